// The macro engine: the text stream over label cells, braces, levels and
// subroutines, repeats, the error reports, Break with the trap, and FOR.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_state.h"
#include "core/string_stack.h"
#include "macro/macro_engine.h"
#include "macro/macro_fixture.h"
#include "platform/speaker.h"
#include "shell/main_loop.h"

namespace {

using MacroEngine = macrotest::MacroTest;

TEST_F(MacroEngine, KeysBracesAndCellsFormOneStream) {
  struct Case {
    std::vector<std::string> cells;  // the macro, from K1 down
    int column, row;                 // where the pointer ends
  } cases[] = {
      {{"{down 3}"}, 1, 4},
      {{"{}{;a comment {with} braces}{RIGHT}"}, 2, 1},
      {{"{R}", "", "{D 2}"}, 2, 3},              // an empty label is passed over
      {{"{PGDN 0}{RIGHT 40000}"}, 2, 1},         // no key, then one: a count above 32000 counts as 1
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
               {"{BEEP -1}", 3600}, {"{BEEP \"x\"}", 520}};
  store::DeleteCells(11, 2, 11, 2);
  for (const Tone& t : tones) {
    column(11, 1, {t.argument});
    run(11, 1);
    EXPECT_EQ(platform::gSpeaker.lastHertz, t.hertz) << t.argument;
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

}  // namespace
