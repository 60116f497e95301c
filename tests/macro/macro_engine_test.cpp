// The macro engine: the text stream over label cells, braces, levels and
// subroutines, repeats, the error reports, Break with the trap, and FOR.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "core/string_stack.h"
#include "macro/macro_engine.h"
#include "macro/macro_fixture.h"
#include "platform/speaker.h"
#include "platform/trace_file.h"
#include "shell/main_loop.h"

namespace {

class MacroEngine : public macrotest::MacroTest {
 protected:
  // Runs the macro of `cells` at K1; the text of the error box it shows
  // (answered with Enter), or "" when it shows none.
  static std::string runShowing(const std::vector<std::string>& cells) {
    store::DeleteCells(11, 1, 11, 20);
    column(11, 1, cells);
    std::string shown;
    harness::onWait([&shown] {
      shown = harness::screenRow(1);
      harness::typeKeys("~");
    });
    run(11, 1);
    harness::onWait(nullptr);
    return shown;
  }
  static double number(int column, int row) {
    store::FindCell(column, row);
    return store::CellFound() ? store::ReadReal() : -1;
  }
  static void pointerHome() {
    display::gWorksheet.pointerColumn = 1;
    display::gWorksheet.pointerRow = 1;
  }
};

TEST_F(MacroEngine, KeysBracesAndCellsFormOneStream) {
  struct Case {
    std::vector<std::string> cells;  // the macro, from K1 down
    int column, row;                 // where the pointer ends
  } cases[] = {
      {{"{down 3}"}, 1, 4},
      {{"{}{;a comment {with} braces}{RIGHT}"}, 2, 1},
      {{"{R}", "", "{D 2}"}, 2, 3},              // an empty label is passed over
      {{"{PGDN 0}{RIGHT 40000}"}, 2, 1},         // no key, then one: a count above 32000 counts as 1
      {{"{DOWN -3}{RIGHT 0}{DOWN 32000}"}, 1, 32000},  // below 1: no key; 32000 is still a count
      {{"{DOWN 2x}{RIGHT 99999}"}, 2, 2},        // a count that is no number, or too large: one key
      {{"{DOWN 2}{UP}", "{RIGHT}"}, 2, 2},
      {{"{ x}{RIGHT}"}, 1, 1},                   // no name: an unknown subroutine ends the level
  };
  for (const Case& c : cases) {
    display::gWorksheet.pointerColumn = 1;
    display::gWorksheet.pointerRow = 1;
    column(11, 1, c.cells);
    run(11, 1);
    EXPECT_EQ(pointerColumn(), c.column) << c.cells[0];
    EXPECT_EQ(pointerRow(), c.row) << c.cells[0];
    EXPECT_EQ(macro::gMacro.level, 0);
    EXPECT_EQ(core::StackLevel(), 0) << c.cells[0];
    store::DeleteCells(11, 1, 11, 10);
  }
}

TEST_F(MacroEngine, TypedCharactersEnterCells) {
  column(11, 1, {"abc~{DOWN}'{{}{~}~", "12"});  // the number cell ends the macro
  storetest::putReal(11, 2, 12);
  run(11, 1);
  EXPECT_EQ(cellText(1, 1), "abc");
  EXPECT_EQ(cellText(1, 2), "{~");
}

TEST_F(MacroEngine, ANameThatIsNoKeywordIsASubroutine) {
  column(11, 1, {"{SUB}{RIGHT}"});
  column(12, 1, {"{DOWN}{DOWN}"});
  name("SUB", 12, 1);
  run(11, 1);
  EXPECT_EQ(pointerRow(), 3) << "the subroutine ran";
  EXPECT_EQ(pointerColumn(), 2) << "and the caller went on after the brace";
  // A name on a cell that holds no macro: the subroutine ends at once.
  name("NOTHING", 14, 5);
  column(11, 1, {"{NOTHING}{RIGHT}"});
  run(11, 1);
  EXPECT_EQ(pointerColumn(), 3);
}

TEST_F(MacroEngine, FiftyOneLevelsOverflow) {
  column(11, 1, {"{K1}"});  // calls itself
  std::string shown;
  harness::onWait([&shown] {
    shown = harness::screenRow(1);
    harness::typeKeys("~");
  });
  run(11, 1);
  EXPECT_EQ(shown, "Macro Stack Overflow");
  EXPECT_EQ(macro::gMacro.level, 0);
}

TEST_F(MacroEngine, CommandErrorsShowTheCellAndTheCommandText) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"{BRANCH}", "Error in macro command: K1: {BRANCH}"},
      {"{DOWN}{BRANCH nowhere}", "Error in macro command: K1: {BRANCH nowhere}"},
      {"{RIGHT", "Error in macro command: K1: {RIGHT"},
      {"{DISPATCH L1}", "Target cell is of wrong type: K1: {DISPATCH L1}"},
  };
  storetest::putReal(12, 1, 5);  // L1 holds no label
  for (const Case& c : cases) {
    column(11, 1, {c.text, "{DOWN 9}"});
    std::string shown;
    harness::onWait([&shown] {
      shown = harness::screenRow(1);
      harness::typeKeys("~");
    });
    display::gWorksheet.pointerRow = 1;
    run(11, 1);
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_LT(pointerRow(), 9) << "all macros stopped: " << c.text;
  }
}

TEST_F(MacroEngine, BreakStopsTheMacroUnlessTrappedOrOff) {
  // {BREAK} makes a Break pending, as Ctrl-Break does: the loop stops.
  column(11, 1, {"{RIGHT}{BREAK}{BRANCH K1}"});
  run(11, 1);
  EXPECT_EQ(macro::gMacro.level, 0);
  EXPECT_EQ(pointerColumn(), 2);

  // With a trap the first Break branches there (L1 moves down); the trap is
  // then gone, and the second Break stops the macro.
  column(11, 1, {"{ONERROR L1}{BRANCH K2}", "{BREAK}"});
  column(12, 1, {"{DOWN}{BREAK}{DOWN 5}"});
  display::gWorksheet.pointerRow = 1;
  run(11, 1);
  EXPECT_EQ(pointerRow(), 2);

  // With BREAKOFF: a beep, and the macro goes on.
  column(11, 1, {"{BREAKOFF}{BREAK}{DOWN}{BREAKON}", ""});
  int beeps = harness::beepCount();
  display::gWorksheet.pointerRow = 1;
  run(11, 1);
  EXPECT_EQ(harness::beepCount(), beeps + 1);
  EXPECT_EQ(pointerRow(), 2);
}

TEST_F(MacroEngine, IfReadsOnOrGoesToTheNextCell) {
  column(11, 1, {"{IF 0}{BEEP}", "{BEEP 2}"});
  int beeps = harness::beepCount();
  run(11, 1);
  EXPECT_EQ(harness::beepCount(), beeps + 1);
  EXPECT_EQ(platform::gSpeaker.lastHertz, 3350);
  struct Tone {
    const char* argument;
    int hertz;
  } tones[] = {{"{BEEP}", 1040}, {"{BEEP 0}", 520}, {"{BEEP 5}", 1040}, {"{BEEP 3}", 3600},
               {"{BEEP -1}", 3600}, {"{BEEP \"x\"}", 520},
               {"{BEEP 99999}", 3600},  // a tone choice, not a repeat count: one beep
               {"{BEEP 1E300}", 520}};  // the remainder of a number beyond any integer
  store::DeleteCells(11, 2, 11, 2);
  for (const Tone& t : tones) {
    column(11, 1, {t.argument});
    beeps = harness::beepCount();
    run(11, 1);
    EXPECT_EQ(platform::gSpeaker.lastHertz, t.hertz) << t.argument;
    EXPECT_EQ(harness::beepCount(), beeps + 1) << t.argument;
  }
}

TEST_F(MacroEngine, ForRunsItsBodyAndLeavesTheCounterBeyond) {
  struct Case {
    const char* loop;
    int moves;     // times the body ran
    double last;   // the counter afterwards
  } cases[] = {
      {"{FOR L1,1,3,1,BODY}", 3, 4},
      {"{FOR L1,3,1,-1,BODY}", 3, 0},
      {"{FOR L1,5,1,1,BODY}", 0, 5},  // already beyond: no run
      {"{FOR L1,1,3,0,BODY}", 0, 1},  // a zero step goes down: 1 is already below 3
      {"{FOR L1,-3,-1,1,BODY}", 3, 0},
      {"{FOR L1,-1E300,1E300,1E300,BODY}", 3, 2e300},
      {"{FOR L1,1,1E308,1E308,BODY}", 2, std::numeric_limits<double>::infinity()},  // the sum overflows: beyond
  };
  column(13, 1, {"{RIGHT}"});
  name("BODY", 13, 1);
  for (const Case& c : cases) {
    display::gWorksheet.pointerColumn = 1;
    column(11, 1, {c.loop});
    run(11, 1);
    EXPECT_EQ(pointerColumn(), 1 + c.moves) << c.loop;
    store::FindCell(12, 1);
    EXPECT_EQ(store::ReadReal(), c.last) << c.loop;
  }
}

TEST_F(MacroEngine, ForBreakEndsTheLoopFromItsBody) {
  column(13, 1, {"{RIGHT}{FORBREAK}{RIGHT 5}"});
  name("BODY", 13, 1);
  column(11, 1, {"{FOR L1,1,9,1,BODY}{DOWN}"});
  run(11, 1);
  EXPECT_EQ(pointerColumn(), 2);
  EXPECT_EQ(pointerRow(), 2) << "the caller goes on after the FOR";
  int beeps = harness::beepCount();
  column(11, 1, {"{FORBREAK}"});
  run(11, 1);
  EXPECT_EQ(harness::beepCount(), beeps + 1) << "outside a loop: a beep";
}

TEST_F(MacroEngine, ClassicCommands) {
  column(11, 1, {"/xgK3~"});
  column(11, 3, {"{DOWN}/XCSUB~{DOWN}"});
  column(13, 1, {"{RIGHT}/XR{RIGHT}"});
  name("SUB", 13, 1);
  run(11, 1);
  EXPECT_EQ(pointerRow(), 3);
  EXPECT_EQ(pointerColumn(), 2);
}

TEST_F(MacroEngine, StartMacrosAndTheEscMacro) {
  column(11, 1, {"{DOWN}"});
  name("\\0", 11, 1);
  column(11, 5, {"{RIGHT}"});
  name("\\1", 11, 5);
  macro::startStartupMacros();  // "\1", then "\0" one level higher: "\0" runs first
  EXPECT_EQ(macro::gMacro.level, 2);
  harness::typeKeys("{ESC}");  // in READY with no macro running: "\1" again
  while (macro::gMacro.level > 0 || harness::keysLeft()) shell::MainLoopTurn();
  EXPECT_EQ(pointerRow(), 2);
  EXPECT_EQ(pointerColumn(), 3);
}

// A brace is read inside its cell, to the first "}" outside double quotes.
TEST_F(MacroEngine, UnbalancedBracesStayInTheirCell) {
  struct Case {
    std::vector<std::string> cells;
    const char* shown;  // the error box; "" for none
    int column, row;    // where the pointer ends
  } cases[] = {
      {{"{RIGHT}{"}, "Error in macro command: K1: {", 2, 1},  // a brace at the end of the cell
      {{"{DOWN", "}{RIGHT}"}, "Error in macro command: K1: {DOWN", 1, 1},  // it does not close in the next cell
      {{"{RIGHT}{LET L1,\"a}"}, "Error in macro command: K1: {LET L1,\"a}", 2, 1},  // the quote hides the "}"
      {{"{{RIGHT}}{DOWN}"}, "", 1, 1},  // "{RIGHT" is no keyword and names no cell: the level ends
      {{"{;a comment without its end", "{DOWN}"}, "", 1, 2},  // it ends with its cell
  };
  for (const Case& c : cases) {
    pointerHome();
    EXPECT_EQ(runShowing(c.cells), c.shown) << c.cells[0];
    EXPECT_EQ(pointerColumn(), c.column) << c.cells[0];
    EXPECT_EQ(pointerRow(), c.row) << c.cells[0];
    EXPECT_EQ(macro::gMacro.level, 0);
    EXPECT_EQ(cellText(12, 1), "") << "nothing was stored: " << c.cells[0];
  }
  // A "}" with no brace open is a key; a brace inside a brace is closed by the
  // first "}", and the second is a key again.
  pointerHome();
  EXPECT_EQ(runShowing({"{RIGHT}}~", "{LET L1,{DOWN}}~"}), "");
  EXPECT_EQ(cellText(2, 1), "}");
  EXPECT_EQ(cellText(12, 1), "{DOWN");
  EXPECT_EQ(pointerRow(), 1) << "{DOWN} was only text";
}

// A program file may hold longer texts than a label typed or loaded from a
// data file (240 characters).
TEST_F(MacroEngine, AMacroCellLongerThanALabelIsReadToItsEnd) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "{RIGHT}";
  text += "{DOWN}";  // 286 characters
  pointerHome();
  EXPECT_EQ(runShowing({text}), "");
  EXPECT_EQ(pointerColumn(), 41);
  EXPECT_EQ(pointerRow(), 2);

  // One brace of 300 characters, a name that names nothing, in the trace.
  ASSERT_TRUE(platform::traceCreate("trace.txt"));
  EXPECT_EQ(runShowing({"{" + std::string(298, 'x') + "}{DOWN}"}), "");
  platform::traceClose();
  EXPECT_EQ(pointerRow(), 2) << "the level ended at the name";
  std::ifstream in("trace.txt");
  std::string line;
  std::getline(in, line);  // the BRANCH that starts the test's macro
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line.rfind("1 K1 {xxx", 0), 0u) << line;
  EXPECT_LT(line.size(), 300u) << "the trace line is cut";
  EXPECT_EQ(line.find_first_not_of('x', 6), std::string::npos) << line;
}

// The cell being read is read again when a command changes it; reading goes
// on at the same place in the new text.
TEST_F(MacroEngine, AMacroThatRewritesItsOwnCellGoesOnInTheNewText) {
  struct Case {
    const char* first;  // K1; K2 holds {DOWN}
    int row;            // where the pointer ends; the old rest of K1 ({RIGHT}) never runs
  } cases[] = {
      {"{LET K1,\"{DOWN 5}\"}{RIGHT}", 2},     // the new text ends before that place: on in K2
      {"{LET K1,@REPEAT(\"{D}\",20)}{RIGHT}", 13},  // eleven of its twenty {D} lie after it, then K2
      {"{LET K1,5}{RIGHT}", 1},                // no longer a label: the macro ends
      {"{BLANK K1}{RIGHT}", 1},
  };
  for (const Case& c : cases) {
    pointerHome();
    EXPECT_EQ(runShowing({c.first, "{DOWN}"}), "") << c.first;
    EXPECT_EQ(pointerRow(), c.row) << c.first;
    EXPECT_EQ(pointerColumn(), 1) << c.first;
  }
}

// The address parser lets row 0 through ("A0"); a command must not write there.
TEST_F(MacroEngine, ALocationOffTheSheetIsAWrongArgument) {
  column(13, 1, {"{RIGHT}"});
  name("BODY", 13, 1);
  storetest::putLabel(12, 5, "A0");
  for (const char* command : {"{LET A0,5}", "{LET A0,\"abc\"}", "{BLANK A0..A3}", "{PUT A0..B3,0,0,7}",
                              "{CONTENTS A0,K1}", "{FOR A0,1,2,1,BODY}", "{RECALC A0..B2}", "{BRANCH A0}",
                              "{BRANCH A32001}", "{BRANCH IW1}", "{MACSUB IW1}", "{DISPATCH L5}"}) {
    pointerHome();
    EXPECT_EQ(runShowing({std::string(command) + "{DOWN}"}), std::string("Error in macro command: K1: ") + command);
    EXPECT_EQ(pointerRow(), 1) << "the macro stopped: " << command;
    EXPECT_EQ(pointerColumn(), 1) << command;
  }
  // Written as a subroutine call it names no cell, as an unknown name does: the level ends.
  for (const char* call : {"{A0}{DOWN}", "{A32001}{DOWN}", "{NOWHERE}{DOWN}"}) {
    pointerHome();
    EXPECT_EQ(runShowing({call}), "") << call;
    EXPECT_EQ(pointerRow(), 1) << call;
  }
}

TEST_F(MacroEngine, AnEleventhNestedLoopBeepsAndIsLeftOut) {
  // NEST counts its runs in L2 and starts one more loop inside itself.
  column(13, 1, {"{LET L2,L2+1}{FOR L1,1,1,1,NEST}"});
  name("NEST", 13, 1);
  int beeps = harness::beepCount();
  pointerHome();
  EXPECT_EQ(runShowing({"{LET L2,0}{FOR L1,1,1,1,NEST}{DOWN}"}), "");
  EXPECT_EQ(number(12, 2), 10) << "ten loops ran their body";
  EXPECT_EQ(harness::beepCount(), beeps + 1);
  EXPECT_EQ(pointerRow(), 2) << "every loop ended and the macro went on";
}

TEST_F(MacroEngine, AWaitForATimeGoneByGoesOnAtOnce) {
  for (const char* wait : {"{WAIT 0}", "{WAIT @NOW-1}", "{WAIT -1E300}"}) {
    pointerHome();
    EXPECT_EQ(runShowing({std::string(wait) + "{DOWN}"}), "") << wait;
    EXPECT_EQ(pointerRow(), 2) << wait;
    EXPECT_EQ(harness::screenRow(25).substr(75), "READY") << wait;
  }
  EXPECT_EQ(runShowing({"{WAIT \"noon\"}"}), "Error in macro command: K1: {WAIT \"noon\"}");
}

}  // namespace
