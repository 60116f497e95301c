// The data commands run through the main loop: storing into cells (LET, PUT,
// CONTENTS, BLANK), recalculating ranges, keys and answers (GET, LOOK,
// GETLABEL, GETNUMBER, CHARCODE), files and directories, saved positions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/window_layout.h"
#include "formula/evaluator.h"
#include "formula/formula_fixture.h"
#include "formula/recalculation.h"
#include "formula/value_text.h"
#include "macro/macro_engine.h"
#include "macro/macro_fixture.h"
#include "platform/dos_files.h"
#include "shell/startup.h"

namespace {

// A cell as its content reads: "'text" for a label, "LONG 2", "REAL 3.5",
// "ERR", "NA", or "none" for an address without a record.
std::string cell(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) return "none";
  std::uint16_t flags = store::gCurrentCell.flags;
  if (store::isTextKind(flags) && (flags & store::kValueStateMask) == store::kStateValue) {
    return "'" + storetest::textAt(column, row);
  }
  formula::PushCellValue(column, row);
  std::string value = formula::DescribeValue(core::StackLevel());
  core::Pop();
  return value;
}

class DataCommands : public macrotest::MacroTest {
 protected:
  // Runs the macro of `cells` at K1 with `keys` for the keyboard; the text
  // of an error box it shows (answered with Enter), or "" when it shows none.
  static std::string runShowing(const std::vector<std::string>& cells, std::string_view keys = "") {
    store::DeleteCells(11, 1, 11, 20);
    column(11, 1, cells);
    std::string shown;
    harness::onWait([&shown] {
      shown = harness::screenRow(1);
      harness::typeKeys("~");
    });
    run(11, 1, keys);
    harness::onWait(nullptr);
    return shown;
  }
};

TEST_F(DataCommands, LetAndPutStoreTheValueOrTheText) {
  name("R", 13, 1, 16, 4);  // M1..P4
  struct Case {
    const char* macro;
    int column, row;
    const char* stored;
  } cases[] = {
      {"{LET L1, 1+1}", 12, 1, "LONG 2"},
      {"{LET L1, 1+1:STRING}", 12, 1, "'1+1"},
      {"{LET L1, hello}", 12, 1, "'hello"},     // no value: the text as a label
      {"{LET L1, \"abc\"}", 12, 1, "'abc"},     // a string value
      {"{LET L1, 2*3:v}", 12, 1, "LONG 6"},      // the suffix by its first letter
      {"{LET L1, 7/2:VALUE}", 12, 1, "REAL 3.5"},
      {"{LET \"L\"&\"2\", 5}", 12, 2, "LONG 5"},  // a computed location
      {"{PUT R, 1, 2, 7}", 14, 3, "LONG 7"},
      {"{PUT R; 3; 3; x+:s}", 16, 4, "'x+"},
  };
  for (const Case& c : cases) {
    formula::gRecalc.pending = 0;
    EXPECT_EQ(runShowing({c.macro}), "") << c.macro;
    EXPECT_EQ(cell(c.column, c.row), c.stored) << c.macro;
    EXPECT_NE(formula::gRecalc.pending, 0) << "a recalculation is due after " << c.macro;
  }
}

TEST_F(DataCommands, WrongArgumentsStopTheMacro) {
  name("R", 13, 1, 16, 4);
  storetest::putReal(12, 9, 4);
  storetest::putLabel(12, 10, "no position");
  struct Case {
    const char* macro;
    const char* shown;
  } cases[] = {
      {"{LET L1, (1+:VALUE}", "Error in macro command: K1: {LET L1, (1+:VALUE}"},
      {"{LET L1}", "Error in macro command: K1: {LET L1}"},
      {"{PUT R, 4, 0, 1}", "Error in macro command: K1: {PUT R, 4, 0, 1}"},  // four columns: offsets 0 to 3
      {"{PUT R, 0, -1, 1}", "Error in macro command: K1: {PUT R, 0, -1, 1}"},
      {"{PUT R, x, 0, 1}", "Error in macro command: K1: {PUT R, x, 0, 1}"},
      {"{CONTENTS L1}", "Error in macro command: K1: {CONTENTS L1}"},
      {"{CONTENTS L1, A1, 241}", "Error in macro command: K1: {CONTENTS L1, A1, 241}"},
      {"{GETLABEL}", "Error in macro command: K1: {GETLABEL}"},
      {"{GETNUMBER a, b, L1}", "Error in macro command: K1: {GETNUMBER a, b, L1}"},
      {"{RECALC L1, (}", "Error in macro command: K1: {RECALC L1, (}"},
      {"{RESTOREPOS L9}", "Target cell is of wrong type: K1: {RESTOREPOS L9}"},
      {"{RESTOREPOS L10}", "Target cell is of wrong type: K1: {RESTOREPOS L10}"},
  };
  for (const Case& c : cases) {
    display::gWorksheet.pointerRow = 1;
    EXPECT_EQ(runShowing({c.macro, "{DOWN 5}"}), c.shown) << c.macro;
    EXPECT_EQ(pointerRow(), 1) << "the macro stopped: " << c.macro;
  }
}

TEST_F(DataCommands, ALetIntoTheMacrosNextCellRunsTheNewText) {
  column(11, 1, {"{LET K2, \"{DOWN 3}\"}", "{RIGHT}"});
  run(11, 1);
  EXPECT_EQ(pointerRow(), 4);
  EXPECT_EQ(pointerColumn(), 1) << "the old text of K2 did not run";
}

TEST_F(DataCommands, ContentsStoresTheCellAsTheGridShowsIt) {
  ASSERT_EQ(runShowing({"{LET A1, 3.5}"}), "");  // a number in the new-cell style: shown by the window's default
  storetest::putLabel(1, 2, "a long label text");
  display::setColumnWidths(1, 1, 6);
  display::redrawAll();
  std::string shownA1 = (harness::screenRow(5) + std::string(80, ' ')).substr(4, 6);  // after the row border
  ASSERT_NE(shownA1.find("3.5"), std::string::npos) << harness::screenRow(5);
  struct Case {
    const char* macro;
    std::string stored;
  } cases[] = {
      {"{CONTENTS L1, A1}", "'" + shownA1},           // the source column's width
      {"{CONTENTS L1, A1, 0, 99}", "'" + shownA1},    // 0: the column's width; the format changes nothing
      {"{CONTENTS L1, A2, 5}", "'a lon"},             // a label is cut to the width
      {"{CONTENTS L1, A9}", "'      "},               // an empty cell: blanks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runShowing({c.macro}), "") << c.macro;
    EXPECT_EQ(cell(12, 1), c.stored) << c.macro;
  }
}

TEST_F(DataCommands, BlankErasesTheRangeAndItsReadersRecalculate) {
  struct Case {
    const char* range;
    int lastColumn, lastRow;  // the range erased, from A1
  } cases[] = {{"A1", 1, 1}, {"A1..C20", 3, 20}};  // one cell; more than the changed-cell list holds
  for (const Case& c : cases) {
    storetest::putReal(1, 1, 5);
    storetest::putReal(3, 20, 1);
    formulatest::linkFormulaCell(5, 1, "A1*2");
    formula::RequestFullRecalc();
    formula::Recalculate();
    ASSERT_EQ(cell(5, 1), "REAL 10");
    EXPECT_EQ(runShowing({std::string("{BLANK ") + c.range + "}~"}), "") << c.range;
    EXPECT_EQ(cell(1, 1), "none") << c.range;
    EXPECT_EQ(cell(c.lastColumn, c.lastRow), "none") << c.range;
    EXPECT_EQ(cell(5, 1), "LONG 0") << "the Enter recalculated the reader of A1: " << c.range;
  }
}

TEST_F(DataCommands, RecalcRunsTheChainFromEachFormulaCellInItsOrder) {
  // The chain holds B1 (a counter) and then A2, which adds B1 to itself. Row
  // by row B1 comes first (B1, A2, then A2 again); column by column A2 does
  // (A2, then B1, A2).
  struct Case {
    const char* macro;
    const char* a2;
    const char* b1;
  } cases[] = {
      {"{RECALC A1..B2}", "REAL 2", "REAL 1"},
      {"{RECALCCOL A1..B2}", "REAL 1", "REAL 1"},
      {"{RECALC B1, 0, 3}", "REAL 6", "REAL 3"},            // three passes from B1
      {"{RECALC B1, B1>=2, 50}", "REAL 3", "REAL 2"},       // until the condition holds
      {"{RECALC B1, 0, 0}", "REAL 1", "REAL 1"},            // clamped to one pass
  };
  for (const Case& c : cases) {
    formula::ResetFormulaFloor();
    display::redrawAll();
    storetest::putReal(2, 1, 0);
    storetest::putReal(1, 2, 0);
    formulatest::linkFormulaCell(2, 1, "B1+1");
    formulatest::linkFormulaCell(1, 2, "A2+B1");
    EXPECT_EQ(runShowing({c.macro}), "") << c.macro;
    EXPECT_EQ(cell(1, 2), c.a2) << c.macro;
    EXPECT_EQ(cell(2, 1), c.b1) << c.macro;
  }
}

TEST_F(DataCommands, RecalcIterationsAboveAThousandAreAThousand) {
  storetest::putReal(3, 1, 0);
  formulatest::linkFormulaCell(3, 1, "C1+1");
  EXPECT_EQ(runShowing({"{RECALC C1, 0, 5000}"}), "");
  EXPECT_EQ(cell(3, 1), "REAL 1000");
}

TEST_F(DataCommands, GetStoresTheNameOfTheKey) {
  struct Case {
    const char* key;
    const char* stored;
  } cases[] = {
      {"{F4}", "'{ABS}"}, {"~", "'~"}, {"x", "'x"}, {"{DOWN}", "'{DOWN}"},
      {"{ESC}", "'{ESCAPE}"},  // the longest of the key's names
      {"{INS}", "'{INSERT}"},  // taken as a key, not as the overwrite switch
  };
  for (const Case& c : cases) {
    bool overwrite = display::gLineEditor.overwrite;
    EXPECT_EQ(runShowing({"{GET L1}{RIGHT}"}, c.key), "") << c.key;
    EXPECT_EQ(cell(12, 1), c.stored) << c.key;
    EXPECT_EQ(display::gLineEditor.overwrite, overwrite) << c.key;
  }
  EXPECT_EQ(pointerColumn(), 1 + 6) << "the macro went on after each GET";
}

TEST_F(DataCommands, LookLeavesTheKeyWaiting) {
  column(11, 1, {"{LOOK L1}"});
  run(11, 1, "x~");
  EXPECT_EQ(cell(12, 1), "'x");
  EXPECT_EQ(cell(1, 1), "'x") << "the key was typed into the cell afterwards";
  run(11, 1);
  EXPECT_EQ(cell(12, 1), "'") << "no key waiting: an empty label";
}

TEST_F(DataCommands, GetLabelAndGetNumberAskTheUser) {
  struct Case {
    const char* macro;
    const char* keys;
    const char* stored;
  } cases[] = {
      {"{GETLABEL \"Your name\", L1}{DOWN}", "Bob~", "'Bob"},
      {"{GETLABEL L1}{DOWN}", "~", "'"},
      {"{GETNUMBER \"Amount: \"; L1}{DOWN}", "2*3~", "LONG 6"},
      {"{GETNUMBER L1}{DOWN}", "1.5~", "REAL 1.5"},
      {"{GETNUMBER L1}{DOWN}", "abc~", "ERR"},
      {"{GETNUMBER L1}{DOWN}", "~", "ERR"},
      {"/XLName~L1~{DOWN}", "Ann~", "'Ann"},
      {"/XNName~L1~{DOWN}", "4~", "LONG 4"},
  };
  for (const Case& c : cases) {
    display::gWorksheet.pointerRow = 1;
    store::DeleteCells(12, 1, 12, 1);
    EXPECT_EQ(runShowing({c.macro}, c.keys), "") << c.macro;
    EXPECT_EQ(cell(12, 1), c.stored) << c.macro;
    EXPECT_EQ(pointerRow(), 2) << "the answer came from the keyboard, the macro went on: " << c.macro;
  }
}

TEST_F(DataCommands, GetLabelShowsThePromptAndEscStoresNothing) {
  storetest::putLabel(12, 1, "old");
  column(11, 1, {"{GETLABEL \"Your name\", L1}"});
  std::string prompt;
  harness::onWait([&prompt] {
    prompt = harness::screenRow(2);
    harness::typeKeys("{ESC}");
  });
  run(11, 1);
  EXPECT_EQ(prompt, "Your name:");
  EXPECT_EQ(cell(12, 1), "'old");
  EXPECT_EQ(harness::screenRow(2), "") << "the prompt line is cleared";
}

TEST_F(DataCommands, TheDefaultSwitchOffersTheCellsContent) {
  struct Case {
    const char* keys;
    const char* stored;
  } cases[] = {{"~", "'old"}, {"{END}r~", "'oldr"}, {"n~", "'n"}};  // typing replaces the offer
  for (const Case& c : cases) {
    storetest::putLabel(12, 1, "old");
    EXPECT_EQ(runShowing({"{GETDEFAULTON}{GETLABEL L1}"}, c.keys), "") << c.keys;
    EXPECT_EQ(cell(12, 1), c.stored) << c.keys;
  }
  storetest::putReal(12, 1, 2.5);
  EXPECT_EQ(runShowing({"{GETNUMBER L1}"}, "{END}0~"), "");
  EXPECT_EQ(cell(12, 1), "REAL 2.5");  // "2.50"
  // GETDEFAULTOFF: nothing is offered.
  storetest::putLabel(12, 1, "old");
  EXPECT_EQ(runShowing({"{GETDEFAULTOFF}{GETLABEL L1}"}, "n~"), "");
  EXPECT_EQ(cell(12, 1), "'n");
}

TEST_F(DataCommands, CharCodeGivesTheKeyOrBeeps) {
  runShowing({"abc{CHARCODE 13}"});
  EXPECT_EQ(cell(1, 1), "'abc") << "13 acts as Enter";
  for (const char* macro : {"{CHARCODE 0}", "{CHARCODE 1000}", "{CHARCODE \"x\"}"}) {
    int beeps = harness::beepCount();
    EXPECT_EQ(runShowing({macro}), "") << macro;
    EXPECT_EQ(harness::beepCount(), beeps + 1) << macro;
  }
}

TEST_F(DataCommands, FileExistsAndTheDirectories) {
  std::ofstream("present.txt") << "here";
  ASSERT_EQ(mkdir("sub", 0777), 0);
  struct Case {
    const char* name;
    const char* stored;
  } cases[] = {{"\"present.txt\"", "REAL 1"}, {"\"PRESENT.TXT\"", "REAL 1"}, {"\"absent.txt\"", "REAL 0"},
               {"\"sub\"", "REAL 0"}, {"\"nodir\\present.txt\"", "REAL 0"}, {"\"\"", "REAL 0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(runShowing({std::string("{FEXISTREPL ") + c.name + ", L1}"}), "") << c.name;
    EXPECT_EQ(cell(12, 1), c.stored) << c.name;
  }

  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  char dosHere[platform::kDosPathMax];
  ASSERT_EQ(platform::dosNameForHostPath(here, dosHere), platform::kDosOk);
  std::snprintf(shell::gStartup.startDirectory, sizeof shell::gStartup.startDirectory, "%s", dosHere);
  ASSERT_EQ(platform::dosChangeDirectory("sub"), platform::kDosOk);
  EXPECT_EQ(runShowing({"{GETDIR L1}{GETDEFDIR L2}"}), "");
  EXPECT_EQ(cell(12, 1), "'" + std::string(dosHere) + "\\SUB");
  EXPECT_EQ(cell(12, 2), "'" + std::string(dosHere)) << "the directory the run-time started in";
  platform::dosChangeDirectory(dosHere);
}

TEST_F(DataCommands, RestorePosBringsBackThePointerTheOriginAndTheTitles) {
  display::gWorksheet.pointerColumn = 3;
  display::gWorksheet.pointerRow = 40;
  display::redrawAll();
  ASSERT_EQ(display::titlesCommand(3), display::CommandOutcome::Done);
  const display::WindowRecord& w = display::windowRecord(display::currentWindow());
  const display::WindowRecord saved = w;
  EXPECT_EQ(runShowing({"{SAVEPOS L1}{GOTO}Z900~"}), "");
  ASSERT_EQ(pointerRow(), 900);
  ASSERT_EQ(display::titlesCommand(4), display::CommandOutcome::Done);
  EXPECT_EQ(runShowing({"{RESTOREPOS L1}"}), "");
  EXPECT_EQ(pointerColumn(), 3);
  EXPECT_EQ(pointerRow(), 40);
  EXPECT_EQ(w.firstColumn, saved.firstColumn);
  EXPECT_EQ(w.firstRow, saved.firstRow);
  EXPECT_EQ(w.titleRows, saved.titleRows);
  EXPECT_EQ(w.titleFirstRow, saved.titleFirstRow);
  EXPECT_EQ(w.titleColumns, saved.titleColumns);
  EXPECT_EQ(w.titleFirstColumn, saved.titleFirstColumn);
  EXPECT_GT(w.titleRows, 0);

  // A label of the right length whose pointer column is 0, or whose title
  // rows run past the sheet, is refused and changes nothing.
  for (int word : {0, 4}) {
    std::string text = storetest::textAt(12, 1);
    ASSERT_EQ(text.size(), 16u);
    text[2 * word] = word == 0 ? '\0' : '\x7F';
    text[2 * word + 1] = word == 0 ? '\0' : '\x7F';
    storetest::putLabel(12, 2, text);
    EXPECT_EQ(runShowing({"{RESTOREPOS L2}"}), "Target cell is of wrong type: K1: {RESTOREPOS L2}") << word;
    EXPECT_EQ(pointerRow(), 40) << word;
  }
}

}  // namespace
