// The cell pointer in the real program, driven by the keys a user types: the
// range commands Input and taB, which change how the pointer moves, and
// columns that the application hides.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/command_output.h"
#include "harness/run_session.h"

namespace {

using harness::RunResult;
using harness::RunSession;

class PointerProgram : public ::testing::Test {
 protected:
  // The loan example: input cells B5, B6 and B7, all three tab stops.
  RunResult runLoan(const std::string& keys) {
    if (!std::filesystem::exists(session_.directory() + "/LOAN.OVR")) {
      for (const char* name : {"LOAN.OVR", "LOAN.WK1"}) {
        std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/" + name, session_.directory() + "/" + name);
      }
    }
    return session_.run({"LOAN"}, keys);
  }

  // An application of its own, compiled as APP.OVR with its data file.
  void writeApplication(const std::string& source) {
    session_.writeFile("app.app", source);
    const std::string& dir = session_.directory();
    harness::CommandOutput out =
        harness::runCommand(std::string(APPC_BINARY) + " " + dir + "/app.app -o " + dir + "/APP.OVR --data " + dir + "/APP.WK1");
    ASSERT_EQ(out.exitCode, 0) << out.text;
  }
  RunResult runApplication(const std::string& keys) { return session_.run({"APP"}, keys); }

  RunSession session_;
};

// The cell that panel line 1 names (the text before its colon).
std::string cellOf(const RunResult& r) { return r.row(1).substr(0, r.row(1).find(':')); }

// {==== Range Input ===============================================================

TEST_F(PointerProgram, RangeInputVisitsOnlyTheInputCellsOfItsRange) {
  const std::string input = "/RIA1..E20~";
  RunResult r = runLoan(input);
  EXPECT_EQ(r.row(1), "B5: U (V) 150000") << "the first key steps on from A1 to the first input cell\n" << r.text();
  struct Case {
    const char* keys;
    const char* cell;
  } cases[] = {
      {"{DOWN}", "B6"},
      {"{DOWN 3}", "B5"},  // down column B, over C to E and A, back to B5
      {"{RIGHT}", "B6"},   // along row 5 to E, then row 6
      {"{UP}", "B7"},      // up column B, then up from the bottom of A, E, D, C and B
      {"{DOWN}{HOME}", "B5"},
      {"{DOWN}.07{DOWN}", "B7"},  // an entry ended by a movement key moves on within the range
  };
  for (const Case& c : cases) {
    r = runLoan(input + c.keys);
    EXPECT_EQ(cellOf(r), c.cell) << c.keys << "\n" << r.text();
    EXPECT_EQ(r.beeps(), 0) << c.keys;
  }
  r = runLoan(input + "{DOWN}.07{DOWN}");
  EXPECT_NE(r.row(4 + 6).find("7.000%"), std::string::npos) << r.text();
}

TEST_F(PointerProgram, RangeInputRefusesTabGotoAndWindowSwitching) {
  // Without the mode each of these keys moves the pointer or asks for a cell.
  for (const char* key : {"{TAB}", "{BTAB}", "{GOTO}", "{PGDN}"}) {
    RunResult r = runLoan(std::string("/RIA1..E20~") + key);
    EXPECT_EQ(r.beeps(), 1) << key << "\n" << r.text();
    EXPECT_EQ(r.row(1), "B5: U (V) 150000") << key << "\n" << r.text();
  }
  RunResult r = runLoan("{DOWN 9}/WWH{WINDOW}");
  EXPECT_EQ(r.beeps(), 0) << "two windows: F6 switches\n" << r.text();
  r = runLoan("{DOWN 9}/WWH/RIA1..E8~{WINDOW}");
  EXPECT_EQ(r.beeps(), 1) << r.text();
  EXPECT_EQ(cellOf(r), "B5") << r.text();
}

TEST_F(PointerProgram, RangeInputWithoutInputCellsSaysSoAndEnds) {
  RunResult r = runLoan("/RIA13..E15~");
  EXPECT_EQ(r.row(1), "No Input Cells in Input Range") << r.text();
  r = runLoan("/RIA13..E15~~{TAB}");
  EXPECT_EQ(cellOf(r), "B5") << "the mode has ended: Tab goes to the next tab stop\n" << r.text();
  EXPECT_EQ(r.beeps(), 1) << "the error box's";
}

TEST_F(PointerProgram, RangeInputStaysInsideTheMovementArea) {
  writeApplication(
      "[names]\n\\0 = K1\n"
      "[cells]\n"
      "B2 input = 1\n"
      "K1 label = {RESTRICT A1..C10}\n");
  RunResult r = runApplication("/RIA1..E5~{DOWN}");
  EXPECT_EQ(r.beeps(), 1) << "a range reaching out of the area\n" << r.text();
  EXPECT_EQ(cellOf(r), "A2") << "no input range: a plain move\n" << r.text();
  r = runApplication("/RIA1..C5~{DOWN}");
  EXPECT_EQ(r.beeps(), 0) << r.text();
  EXPECT_EQ(cellOf(r), "B2") << r.text();
}

// }====

// {==== Range taB ===================================================================

TEST_F(PointerProgram, RangeTabMakesTabSearchForTabStopsAgain) {
  writeApplication(
      "[settings]\nprotect = off\n"
      "[cells]\n"
      "A1 label = one\nB1 label = two\nC1 label = three\n");
  RunResult r = runApplication("{TAB}");
  EXPECT_EQ(cellOf(r), "I1") << "no tab stops: Tab shows the next screen of columns\n" << r.text();
  r = runApplication("{TAB}{HOME}/RBYA1..C1~{HOME}{TAB}");
  EXPECT_EQ(cellOf(r), "B1") << r.text();
  r = runApplication("{TAB}{HOME}/RBYA1..C1~{HOME}{TAB}{TAB}{TAB}");
  EXPECT_EQ(cellOf(r), "A1") << "C1, then back to the first\n" << r.text();
}

// }====

// {==== Hidden columns ===============================================================

TEST_F(PointerProgram, ThePointerIsPlacedOnAShownColumn) {
  writeApplication(
      "[settings]\nextent = F20\n"
      "[columns]\nA..B hidden\n"
      "[cells]\nA1 label = one\nC1 label = three\n");
  RunResult r = runApplication("");
  EXPECT_EQ(r.row(1), "C1: PR (F) 'three") << r.text();
  EXPECT_EQ(r.row(4).substr(0, 9), "        C") << r.text();
  r = runApplication("{LEFT}{HOME}");
  EXPECT_EQ(cellOf(r), "C1") << r.text();
}

TEST_F(PointerProgram, AllColumnsHiddenIsSaid) {
  writeApplication(
      "[settings]\nextent = C20\n"
      "[columns]\nA..C hidden\n"
      "[cells]\nA1 label = one\n");
  RunResult r = runApplication("");
  EXPECT_EQ(r.row(1), "All columns are hidden") << r.text();
  r = runApplication("~{RIGHT}{DOWN}");
  EXPECT_EQ(cellOf(r), "A2") << "Enter leaves the box; the pointer moves down its column\n" << r.text();

  // A movement area of hidden columns only.
  writeApplication(
      "[columns]\nB..C hidden\n"
      "[names]\n\\0 = K1\n"
      "[cells]\nK1 label = {RESTRICT B1..C5}\n");
  r = runApplication("");
  EXPECT_EQ(r.row(1), "All columns are hidden") << r.text();
}

// }====

}  // namespace
