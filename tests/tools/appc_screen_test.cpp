// The screen and entry settings an application source writes, compiled by the
// real `appc` and run by the real `run`: frozen titles, the split and each
// window's default, movement areas, the texts of the screen, in-cell editing,
// entry templates, drill-down areas and unprotected cells without a fill, as a
// user meets them after the keys.
#include <gtest/gtest.h>

#include <string>

#include "harness/command_output.h"
#include "harness/run_session.h"

namespace {

class AppcScreen : public ::testing::Test {
 protected:
  // Compiles the source to APP.OVR and APP.WK1 and runs it headless with the keys.
  harness::RunResult run(const std::string& source, const std::string& keys) {
    session_.writeFile("app.app", source);
    const std::string& d = session_.directory();
    harness::CommandOutput out =
        harness::runCommand(std::string(APPC_BINARY) + " " + d + "/app.app -o " + d + "/APP.OVR --data " + d + "/APP.WK1");
    EXPECT_EQ(out.exitCode, 0) << out.text;
    EXPECT_EQ(out.text, "") << "no warnings";
    return session_.run({"APP"}, keys);
  }

  harness::RunSession session_;
};

// Screen rows: 1 to 3 the panel, 4 window 1's column border, 5 on its cells,
// 25 the status line.
TEST_F(AppcScreen, FrozenTitlesASplitAndEachWindowsDefaultShowAsWritten) {
  std::string source =
      "[columns]\ndefault width=10 fixed:2\n"
      "[window 1]\ntitle-rows = 1..2\ntitle-columns = A\n"
      "[window 2]\nsplit = horizontal 12\ndefault = width=6 fixed:0\n"
      "[cells]\nA1 label = Heading\nA2 label = Units\nA3..A40 label = row\nB5 input = 1.5\nB30 input = 7.25\n";
  // The pointer starts on B3, after the titles; thirty rows down, window 1
  // has scrolled its rows below the titles, which stay.
  harness::RunResult r = run(source, "{DOWN 30}");
  EXPECT_EQ(r.row(4).substr(0, 29), "        A         B         C") << r.text();
  EXPECT_EQ(r.row(5), "1   Heading") << r.text();
  EXPECT_EQ(r.row(6), "2   Units");
  EXPECT_EQ(r.row(7), "25  row");
  EXPECT_EQ(r.row(12), "30  row            7.25") << "window 1's default, fixed:2";
  EXPECT_EQ(r.row(15), "33  row") << "window 1 keeps the rows above row 12 as it started";
  // Window 2, from screen row 16: its own default width and format, window 1's
  // title column, and no title rows.
  EXPECT_EQ(r.row(16).substr(0, 16), "      A     B   ") << r.text();
  EXPECT_EQ(r.row(17), "1   Heading");
  EXPECT_EQ(r.row(21), "5   row       2");
}

// Window 2 starts at its movement area's corner, as every window starts.
TEST_F(AppcScreen, ASideBySideSplitScrollsBothWindowsTogether) {
  std::string source =
      "[window 2]\nsplit = vertical D\nsynchronised = yes\nmovement-area = D1..H60\n"
      "[cells]\nA1..A60 label = left\nD1..D60 label = right\n";
  harness::RunResult r = run(source, "{DOWN 40}");
  EXPECT_EQ(r.row(4), "        A        B        C            D        E        F        G        H") << r.text();
  EXPECT_EQ(r.row(24), "41  left                       41  right") << "window 2 followed window 1 down: " << r.text();
}

TEST_F(AppcScreen, TheMovementAreaHoldsThePointerFromTheStart) {
  std::string source = "[window 1]\nmovement-area = B3..D8\n[cells]\nD8 label = corner\n";
  struct Case {
    const char* keys;
    const char* panel;  // the start of panel line 1
  } cases[] = {
      {"", "B3:"},                    // the area's corner, not A1
      {"{DOWN 20}{RIGHT 9}", "D8:"},  // held at its far corner
      {"{HOME}{UP}{LEFT}", "B3:"},
  };
  for (const Case& c : cases) {
    harness::RunResult r = run(source, c.keys);
    EXPECT_EQ(r.row(1).substr(0, 3), c.panel) << c.keys << "\n" << r.text();
  }
}

TEST_F(AppcScreen, ThePanelTitleTheBorderAndTheStatusLineShowTheirTexts) {
  harness::RunResult r = run(
      "[strings]\npanel-title = Loans|Budget 1992|v2\nborder = Months of the year\nstatus = Press F1 for help\n"
      "[cells]\nB2 input = 5\n",
      "{DOWN}");
  EXPECT_EQ(r.row(1), "Loans" + std::string(29, ' ') + "Budget 1992" + std::string(33, ' ') + "v2") << r.text();
  EXPECT_EQ(r.row(4), "    Months of the year");
  EXPECT_EQ(r.row(25).substr(0, 18), "Press F1 for help ") << r.text();
  EXPECT_NE(r.row(25).find("READY"), std::string::npos);
}

// With in-cell editing the entry is typed in the cell; without, on the panel.
TEST_F(AppcScreen, InCellEditingTypesTheEntryInTheCell) {
  for (bool inCell : {true, false}) {
    harness::RunResult r =
        run(std::string("[settings]\nin-cell-editing = ") + (inCell ? "yes" : "no") + "\n[cells]\nB2 input\n", "{DOWN}{RIGHT}42");
    EXPECT_EQ(r.row(6).find("42") != std::string::npos, inCell) << r.text();
    EXPECT_EQ(r.row(2).find("42") != std::string::npos, !inCell) << r.text();
  }
}

TEST_F(AppcScreen, AnEntryTemplateShapesAndValidatesWhatIsTyped) {
  std::string source =
      "[settings]\ntemplate-table = T2..W2\n"
      "[cells]\nB5 input fixed:2\nT2 number = 0\nU2 label = B5\nV2 label = 999.99\nW2 label = +T1<=0\n";
  // The picture is the edit line; a number the validation refuses (the
  // formula is not 0 for it) stays in it.
  harness::RunResult refused = run(source, "{GOTO}B5~0~");
  EXPECT_EQ(refused.beeps(), 1) << refused.text();
  EXPECT_EQ(refused.row(2).substr(0, 1), "0") << "still on the edit line: " << refused.text();
  EXPECT_EQ(refused.row(9), "5") << "nothing stored";
  harness::RunResult accepted = run(source, "{GOTO}B5~12.5~");
  EXPECT_EQ(accepted.beeps(), 0);
  EXPECT_EQ(accepted.row(9), "5               12.50") << accepted.text();
}

TEST_F(AppcScreen, EnterOnADrillDownCellRunsItsAreasMacro) {
  std::string source =
      "[settings]\ndrill-down-table = L1..M1\nprotect = off\n"
      "[cells]\nB14..B20 input\nL1 label = B14..B20\nM1 label = {LET C1,\"drilled\"}\n";
  EXPECT_NE(run(source, "{GOTO}B16~~").row(5).find("drilled"), std::string::npos);
  EXPECT_EQ(run(source, "{GOTO}B13~~").row(5).find("drilled"), std::string::npos) << "B13 is in no area";
}

// An unprotected cell without a fill is no input cell: the non-input
// protection refuses it while it lets an input cell be written.
TEST_F(AppcScreen, AnUnprotectedCellWithoutFillIsNoInputCell) {
  std::string source = "[settings]\nprotection = non-input\n[cells]\nB2 input fill=none\nB3 input\n";
  harness::RunResult r = run(source, "{GOTO}B3~7~{GOTO}B2~6");
  EXPECT_EQ(r.row(1).substr(0, 12), "Secured cell") << r.text();
  EXPECT_EQ(r.row(7), "3                   7") << r.text();
}

}  // namespace
