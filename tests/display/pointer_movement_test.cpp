// The cell pointer driven by keys through the key source and the main loop,
// on sheets built in the store: each key's effect on the pointer and the
// window origin, End jumps, hidden columns, titles, Scroll Lock, Tab stops,
// the restricted modes, two windows and F6, GOTO, and the batching of waiting
// keys into one draw. What the screen shows is read back from video memory.
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "core/string_stack.h"
#include "display/pointer_movement.h"
#include "display/range_prompt.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/recalculation.h"
#include "harness/headless_fixture.h"
#include "harness/headless_platform.h"
#include "harness/run_session.h"
#include "macro/macro_engine.h"
#include "platform/keyboard.h"
#include "shell/main_loop.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/store_fixture.h"

namespace {

using namespace display;
using harness::screenAttribute;
using harness::screenRow;

struct Cell {
  int column, row;
  bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& c) {
  return out << "column " << c.column << " row " << c.row;
}

class PointerTest : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();  // the whole run-time, fresh (harness::Headless)
    for (int s = 0; s < kColourSlots; ++s) gScreen.colours[s] = static_cast<std::uint8_t>(0x10 + s);
    redrawAll();
  }
  void TearDown() override {
    platform::gKeyboard.flags = 0;
    macro::gMacro.level = 0;
    StoreTest::TearDown();
  }

  // Types keys and runs the main loop until they are used up.
  static void press(std::string_view keys) {
    harness::typeKeys(keys);
    while (harness::keysLeft()) shell::MainLoopTurn();
    EXPECT_EQ(core::StackLevel(), 0) << keys;
  }

  static void pointerAt(int column, int row) {
    gWorksheet.pointerColumn = static_cast<std::int16_t>(column);
    gWorksheet.pointerRow = static_cast<std::int16_t>(row);
    redrawAll();
  }

  static Cell pointer() { return {gWorksheet.pointerColumn, gWorksheet.pointerRow}; }
  static Cell origin(int w = 0) { return {windowRecord(w).firstColumn, windowRecord(w).firstRow}; }

  static void protect(int column, int row) {
    store::FindCell(column, row);
    store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kProtectedBit));
  }
  static void setFlag(int column, int row, std::uint16_t bit) {
    store::FindCell(column, row);
    store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | bit));
  }

  // The screen cell that shows a sheet cell in a window (-1, -1 when none).
  static Cell onScreen(int column, int row, int w = 0) {
    int y = -1, x = -1;
    if (!cellOnScreen(w, column, row, &y, &x)) return {-1, -1};
    return {x, y};
  }
  static bool highlighted(int column, int row, int w = 0) {
    Cell at = onScreen(column, row, w);
    if (at.row < 0) return false;
    std::uint8_t a = screenAttribute(at.row, at.column);
    return a == colour(slot::PointerInput) || a == colour(slot::PointerProtected);
  }
};

// {==== Plain moves ================================================================

TEST_F(PointerTest, ArrowsStopAtTheMovementAreaAndSkipHiddenColumns) {
  windowRecord(0).movementArea = {2, 2, 6, 30};  // B2..F30
  setHidden(4, true);
  struct Case {
    Cell from;
    const char* keys;
    Cell to;
  } cases[] = {
      {{3, 5}, "{RIGHT}", {5, 5}},   // D is hidden
      {{5, 5}, "{LEFT}", {3, 5}},
      {{2, 5}, "{LEFT}", {2, 5}},    // the area's left edge
      {{6, 5}, "{RIGHT}", {6, 5}},   // its right edge
      {{3, 2}, "{UP}", {3, 2}},
      {{3, 30}, "{DOWN}", {3, 30}},
      {{3, 29}, "{DOWN 5}", {3, 30}},
      {{3, 9}, "{UP 2}{RIGHT}", {5, 7}},
  };
  for (const Case& c : cases) {
    pointerAt(c.from.column, c.from.row);
    press(c.keys);
    EXPECT_EQ(pointer(), c.to) << c.keys << " from " << c.from;
  }
  EXPECT_EQ(harness::beepCount(), 0) << "a blocked move is silent";
}

TEST_F(PointerTest, MovesInsideTheWindowRedrawOnlyThePointer) {
  storetest::putLabel(2, 3, "b3");
  pointerAt(1, 1);
  press("{RIGHT}{DOWN 2}");
  EXPECT_EQ(pointer(), (Cell{2, 3}));
  EXPECT_EQ(origin(), (Cell{1, 1}));
  EXPECT_EQ(screenRow(1).substr(0, 3), "B3:") << "panel line 1 follows the pointer";
  EXPECT_TRUE(highlighted(2, 3));
  EXPECT_FALSE(highlighted(1, 1)) << "the old pointer cell is drawn in its own colour";
  EXPECT_EQ(screenAttribute(5, 5), colour(slot::Cell));
}

TEST_F(PointerTest, ScrollsWhenThePointerLeavesTheWindow) {
  pointerAt(1, 20);  // the last grid row: screen row 24
  press("{DOWN}");
  EXPECT_EQ(origin(), (Cell{1, 2}));
  EXPECT_EQ(screenRow(5).substr(0, 4), "2") << "the rows scrolled up by one";
  EXPECT_EQ(screenRow(24).substr(0, 4), "21");
  EXPECT_TRUE(highlighted(1, 21));

  pointerAt(8, 1);  // H: the last column that fits
  press("{RIGHT}");
  EXPECT_EQ(origin(), (Cell{2, 1}));
  EXPECT_EQ(screenRow(4).substr(0, 9), "        B");
}

TEST_F(PointerTest, PageKeysMoveAWindowOfRowsWithTheOrigin) {
  pointerAt(3, 5);
  press("{PGDN}");
  EXPECT_EQ(pointer(), (Cell{3, 25}));
  EXPECT_EQ(origin(), (Cell{1, 21}));
  EXPECT_EQ(screenRow(5).substr(0, 4), "21");
  press("{PGUP}{PGUP}");
  EXPECT_EQ(pointer(), (Cell{3, 1}));
  EXPECT_EQ(origin(), (Cell{1, 1}));

  windowRecord(0).movementArea = {1, 1, 256, 30};
  press("{PGDN 3}");
  EXPECT_EQ(pointer(), (Cell{3, 30})) << "clamped to the area";
  EXPECT_EQ(origin(), (Cell{1, 11}));
  EXPECT_EQ(screenRow(24).substr(0, 4), "30");
}

TEST_F(PointerTest, HomeGoesBelowTheTitlesAndEndHomeToTheAreaCorner) {
  pointerAt(3, 3);
  ASSERT_EQ(titlesCommand(3), CommandOutcome::Done);  // rows 1-2 and columns A-B
  pointerAt(7, 40);
  press("{HOME}");
  EXPECT_EQ(pointer(), (Cell{3, 3})) << "the first cell below and right of the titles";

  ASSERT_EQ(titlesCommand(4), CommandOutcome::Done);
  setHidden(1, true);
  press("{HOME}");
  EXPECT_EQ(pointer(), (Cell{2, 1})) << "right past the hidden column";

  windowRecord(0).movementArea = {1, 1, 10, 50};
  setHidden(10, true);
  press("{END}{HOME}");
  EXPECT_EQ(pointer(), (Cell{9, 50})) << "the area's corner, left past the hidden column";
  EXPECT_EQ(origin(), (Cell{1, 31})) << "with A hidden, B..I fit from the first column";
}

TEST_F(PointerTest, TitlesStopThePointerInReadyButNotInPoint) {
  pointerAt(3, 3);
  ASSERT_EQ(titlesCommand(3), CommandOutcome::Done);
  press("{LEFT}{UP}");
  EXPECT_EQ(pointer(), (Cell{3, 3})) << "READY: the titles stop the pointer";
  EXPECT_EQ(origin(), (Cell{3, 3}));

  // POINT mode: the range prompt's pointer enters the titles.
  harness::typeKeys("{LEFT}{UP}~");
  EXPECT_EQ(display::PromptRange(), display::kRangeAccepted);
  EXPECT_EQ(store::gCurrentRange.firstColumn, 2);
  EXPECT_EQ(store::gCurrentRange.firstRow, 2);
  EXPECT_EQ(store::gCurrentRange.lastColumn, 3);
  EXPECT_EQ(store::gCurrentRange.lastRow, 3);
}

TEST_F(PointerTest, ScrollLockMovesTheOriginAndKeepsTheCellInView) {
  pointerAt(3, 5);
  press("{SCROLLLOCK}{DOWN}");
  EXPECT_EQ(screenRow(25).substr(19, 3), "SCR") << "the key toggled the lock";
  EXPECT_EQ(origin(), (Cell{1, 2}));
  EXPECT_EQ(pointer(), (Cell{3, 5})) << "the pointer keeps its cell";
  EXPECT_EQ(screenRow(5).substr(0, 4), "2");
  press("{DOWN 4}");
  EXPECT_EQ(origin(), (Cell{1, 6}));
  EXPECT_EQ(pointer(), (Cell{3, 6})) << "dragged along when its row left the window";
  press("{RIGHT 3}");
  EXPECT_EQ(origin(), (Cell{4, 6}));
  EXPECT_EQ(pointer(), (Cell{4, 6}));
  press("{UP}{LEFT}");
  EXPECT_EQ(origin(), (Cell{3, 5}));
  EXPECT_EQ(screenRow(4).substr(0, 9), "        C");
  EXPECT_TRUE(highlighted(4, 6));

  // End pending: the arrow jumps, the origin stays unless needed.
  press("{END}{DOWN}");
  EXPECT_EQ(pointer(), (Cell{4, 32000}));
  platform::gKeyboard.flags = 0;
}

// }====

// {==== End jumps ====================================================================

TEST_F(PointerTest, EndJumpsAlongFilledAndEmptyRuns) {
  // Row 1: A B C filled, D E empty, F filled; G1 an empty fixed label, the
  // rest blank. Column A: rows 1-3 filled, 10 filled. H1 an empty value cell.
  for (int c : {1, 2, 3, 6}) storetest::putReal(c, 1, c);
  storetest::putLabel(7, 1, "");
  store::CreateCells(8, 1, 8, 1, store::kKindReal | store::kStateEmpty);
  storetest::putReal(1, 2, 2);
  storetest::putReal(1, 3, 3);
  storetest::putReal(1, 10, 10);
  struct Case {
    Cell from;
    const char* keys;
    Cell to;
  } cases[] = {
      {{1, 1}, "{END}{RIGHT}", {3, 1}},    // to the last cell of the filled run
      {{4, 1}, "{END}{RIGHT}", {6, 1}},    // from a blank cell, to the next filled one
      {{6, 1}, "{END}{RIGHT}", {7, 1}},    // an empty fixed label is not blank
      {{8, 1}, "{END}{RIGHT}", {256, 1}},  // nothing further: the area's edge
      {{5, 1}, "{END}{LEFT}", {3, 1}},
      {{1, 1}, "{END}{DOWN}", {1, 3}},
      {{1, 4}, "{END}{DOWN}", {1, 10}},
      {{1, 11}, "{END}{UP}", {1, 10}},
      {{3, 1}, "{END}{RIGHT}", {6, 1}},    // the last of its run: on to the next run
      {{1, 3}, "{END}{DOWN}", {1, 10}},
      {{1, 10}, "{END}{DOWN}", {1, 32000}},  // the last of its run, nothing below: the edge
      {{1, 11}, "{END}{DOWN}", {1, 32000}},
  };
  for (const Case& c : cases) {
    pointerAt(c.from.column, c.from.row);
    press(c.keys);
    EXPECT_EQ(pointer(), c.to) << c.keys << " from " << c.from;
  }

  windowRecord(0).movementArea = {1, 1, 5, 8};
  pointerAt(1, 4);
  press("{END}{DOWN}");
  EXPECT_EQ(pointer(), (Cell{1, 8})) << "A10 lies outside the area";
}

TEST_F(PointerTest, EndIsShownUntilTheNextMovementKey) {
  press("{END}");
  EXPECT_TRUE(gWorksheet.indicators.endPending);
  EXPECT_EQ(screenRow(25).substr(6, 4), "END ");
  press("{END}");
  EXPECT_FALSE(gWorksheet.indicators.endPending) << "a second End clears it";
  press("{END}{DOWN}");
  EXPECT_FALSE(gWorksheet.indicators.endPending);
  EXPECT_EQ(screenRow(25).substr(6, 4), "    ");
}

TEST_F(PointerTest, EndJumpsStopAtTheTitles) {
  storetest::putReal(3, 1, 1);
  pointerAt(3, 3);
  ASSERT_EQ(titlesCommand(1), CommandOutcome::Done);  // rows 1-2
  pointerAt(3, 9);
  press("{END}{UP}");
  EXPECT_EQ(pointer(), (Cell{3, 3})) << "C1 is filled, but in the titles";
}

// }====

// {==== Tab stops =======================================================================

TEST_F(PointerTest, TabVisitsTabStopsRowByRowAndWraps) {
  storetest::putLabel(5, 2, "stop");
  setFlag(5, 2, store::kTabStopBit);  // a fixed label with its tab-stop bit
  storetest::putReal(2, 7, 1);        // a styled cell with the tab-stop attribute
  store::FindCell(2, 7);
  store::gStyles.working = {attr::TabStop, fk::General, 0};
  store::SetCellStyle();
  storetest::putLabel(3, 3, "no stop");
  pointerAt(1, 1);
  press("{TAB}");
  EXPECT_EQ(pointer(), (Cell{5, 2}));
  press("{TAB}");
  EXPECT_EQ(pointer(), (Cell{2, 7}));
  press("{TAB}");
  EXPECT_EQ(pointer(), (Cell{5, 2})) << "wrapped to the first";
  press("{BTAB}");
  EXPECT_EQ(pointer(), (Cell{2, 7})) << "Shift-Tab wraps back";
  setHidden(5, true);
  press("{TAB}");
  EXPECT_EQ(pointer(), (Cell{2, 7})) << "a stop in a hidden column is skipped";
  press("{TAB}");
  EXPECT_EQ(pointer(), (Cell{2, 7})) << "the only stop left: the scan comes back to it";
  EXPECT_FALSE(gPointer.noTabStops);
}

TEST_F(PointerTest, TabWithoutTabStopsPagesThroughColumns) {
  storetest::putLabel(3, 3, "no stop");
  pointerAt(2, 4);
  press("{TAB}");
  EXPECT_TRUE(gPointer.noTabStops);
  EXPECT_EQ(origin(), (Cell{9, 1})) << "the next screen: A..H were shown";
  EXPECT_EQ(pointer(), (Cell{10, 4})) << "the pointer keeps its place among the columns";
  EXPECT_EQ(screenRow(4).substr(0, 9), "        I");
  press("{TAB}");
  EXPECT_EQ(origin(), (Cell{17, 1}));
  press("{BTAB}{BTAB}");
  EXPECT_EQ(origin(), (Cell{1, 1}));
  EXPECT_EQ(pointer(), (Cell{2, 4}));
  EXPECT_EQ(harness::beepCount(), 0);
  press("{BTAB}");
  EXPECT_EQ(harness::beepCount(), 1) << "no screen of columns before A";
  EXPECT_EQ(origin(), (Cell{1, 1}));
}

// }====

// {==== Batching ======================================================================

TEST_F(PointerTest, WaitingMovementKeysAreDrawnOnce) {
  pointerAt(1, 18);
  std::uint32_t draws = gPointer.drawCount;
  press("{DOWN 3}{RIGHT}");
  EXPECT_EQ(gPointer.drawCount, draws + 1) << "one draw for the burst";
  EXPECT_EQ(pointer(), (Cell{2, 21}));
  EXPECT_EQ(origin(), (Cell{1, 2}));
  EXPECT_EQ(screenRow(24).substr(0, 4), "21");
  EXPECT_TRUE(highlighted(2, 21));
  EXPECT_FALSE(highlighted(1, 19));

  // PgUp and PgDn are not taken into a burst; F2 is no movement key.
  draws = gPointer.drawCount;
  press("{DOWN}{PGDN}{DOWN}");
  EXPECT_EQ(gPointer.drawCount, draws + 2);
  EXPECT_EQ(pointer(), (Cell{2, 43}));

  // While a macro runs, every key is drawn.
  draws = gPointer.drawCount;
  harness::runAsMacro("{UP 3}");
  EXPECT_EQ(gPointer.drawCount, draws + 3);
  EXPECT_EQ(pointer(), (Cell{2, 40}));
}

// }====

// {==== Restricted modes =================================================================

TEST_F(PointerTest, InputRangeModeVisitsOnlyInputCells) {
  // B2..D4 filled with protected cells, except the input cells C3 and B4.
  for (int c = 2; c <= 4; ++c) {
    for (int r = 2; r <= 4; ++r) {
      storetest::putReal(c, r, c * 10 + r);
      if (!((c == 3 && r == 3) || (c == 2 && r == 4))) protect(c, r);
    }
  }
  gPointer.inputRangeMode = true;
  gPointer.inputRange = {2, 2, 4, 4};
  pointerAt(1, 1);
  struct Step {
    const char* keys;
    Cell to;
  } steps[] = {
      {"{HOME}", {2, 4}},   // B2 is protected: on as Down
      {"{DOWN}", {3, 3}},   // off the bottom of B, to the top of C
      {"{RIGHT}", {2, 4}},  // off the right end of row 3, to row 4
      {"{LEFT}", {3, 3}},
      {"{UP}", {2, 4}},
      {"{END}", {3, 3}},    // D4 is protected: on as Up
  };
  for (const Step& s : steps) {
    press(s.keys);
    EXPECT_EQ(pointer(), s.to) << s.keys;
  }
  press("{TAB}{WINDOW}{PGDN}");
  EXPECT_EQ(harness::beepCount(), 3);
  EXPECT_EQ(pointer(), (Cell{3, 3}));
  press("{GOTO}");
  EXPECT_EQ(harness::beepCount(), 4) << "GOTO beeps in input-range mode";
  EXPECT_TRUE(gPointer.inputRangeMode);
}

TEST_F(PointerTest, InputRangeWithoutInputCellsEndsTheModeOnce) {
  storetest::putReal(2, 2, 1);
  protect(2, 2);
  gPointer.inputRangeMode = true;
  gPointer.inputRange = {2, 2, 3, 3};
  pointerAt(2, 2);
  int shown = 0;
  harness::onWait([&] {
    EXPECT_EQ(screenRow(1), "No Input Cells in Input Range");
    ++shown;
    harness::typeKeys("~{DOWN}");  // Enter leaves the box; Down waits behind it
  });
  press("{DOWN}");
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(gPointer.inputRangeMode);
  EXPECT_EQ(pointer(), (Cell{2, 3})) << "the waiting Down is a plain move";
}

TEST_F(PointerTest, DrillModeGoesFromDrillCellToDrillCell) {
  storetest::putReal(3, 5, 1);
  setFlag(3, 5, store::kDrillBit);
  storetest::putReal(5, 2, 2);
  setFlag(5, 2, store::kDrillBit);
  windowRecord(0).movementArea = {1, 1, 8, 20};
  gPointer.drillMode = kDrillEntered;
  pointerAt(1, 1);
  press("{HOME}");
  EXPECT_EQ(pointer(), (Cell{5, 2})) << "from A1 on as Right: row 2 comes before row 5";
  EXPECT_EQ(gPointer.drillMode, kDrillActive);
  EXPECT_EQ(gWorksheet.mode, kModeReady) << "the mode indicator is back";
  press("{DOWN}");
  EXPECT_EQ(pointer(), (Cell{3, 5})) << "down column E, wrapping to the first column";
  press("{LEFT}");
  EXPECT_EQ(pointer(), (Cell{5, 2}));
  press("{END}");
  EXPECT_EQ(pointer(), (Cell{3, 5})) << "from the area's last cell on as Left";
  press("{WINDOW}");
  EXPECT_EQ(harness::beepCount(), 1);

  gPointer.drillMode = kDrillKept;
  press("{UP}");
  EXPECT_EQ(gPointer.drillMode, kDrillKept);

  store::FindCell(3, 5);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags & ~store::kDrillBit));
  store::FindCell(5, 2);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags & ~store::kDrillBit));
  harness::onWait([] {
    EXPECT_EQ(screenRow(1), "No drill down cells in area");
    harness::typeKeys("~");
  });
  press("{DOWN}");
  EXPECT_EQ(gPointer.drillMode, kDrillOff);
}

// }====

// {==== Two windows ======================================================================

TEST_F(PointerTest, F6WithOneWindowBeeps) {
  press("{WINDOW}");
  EXPECT_EQ(harness::beepCount(), 1);
  EXPECT_EQ(pointer(), (Cell{1, 1}));
}

TEST_F(PointerTest, F6SwitchesWindowsEachWithItsOwnPointer) {
  pointerAt(1, 11);
  ASSERT_EQ(windowCommand(1), CommandOutcome::Done);  // window 2 shows rows 11 on
  pointerAt(2, 3);
  press("{WINDOW}");
  EXPECT_EQ(gWindows.current, 2);
  EXPECT_EQ(pointer(), (Cell{1, 11})) << "window 2's pointer from the split";
  EXPECT_TRUE(highlighted(1, 11, 2));
  EXPECT_FALSE(highlighted(2, 3, 1));

  // Unsynchronised: scrolling window 2 right leaves window 1 alone.
  press("{RIGHT 9}");
  EXPECT_EQ(origin(2).column, 3);
  EXPECT_EQ(origin(1).column, 1);
  EXPECT_EQ(screenRow(4).substr(0, 9), "        A");
  EXPECT_EQ(screenRow(15).substr(0, 9), "        C");
  press("{WINDOW}");
  EXPECT_EQ(pointer(), (Cell{2, 3})) << "window 1's own pointer";

  // Synchronised: the windows share their first column.
  EXPECT_EQ(windowCommand(4), CommandOutcome::Done);
  EXPECT_EQ(origin(1).column, 1);
  EXPECT_EQ(origin(2).column, 1) << "the other window takes the current one's column";
  press("{RIGHT 9}");
  EXPECT_EQ(origin(1).column, 4);
  EXPECT_EQ(origin(2).column, 4);
  EXPECT_EQ(screenRow(15).substr(0, 9), "        D");
  press("{WINDOW}");
  EXPECT_EQ(pointer(), (Cell{11, 11})) << "synchronised: the column stays, the row is window 2's";
}

TEST_F(PointerTest, F6SideBySideSynchronisedKeepsTheRow) {
  pointerAt(3, 2);
  ASSERT_EQ(windowCommand(2), CommandOutcome::Done);  // window 2 from column C
  ASSERT_EQ(windowCommand(4), CommandOutcome::Done);
  press("{DOWN 30}");
  EXPECT_EQ(origin(1).row, 13);
  EXPECT_EQ(origin(2).row, 13) << "side by side, the rows scroll together";
  press("{WINDOW}");
  EXPECT_EQ(pointer(), (Cell{3, 32}));
  EXPECT_EQ(screenRow(24).substr(22, 2), "32");
}

// }====

// {==== GOTO ==============================================================================

TEST_F(PointerTest, GotoAVisibleCellMovesOnlyThePointer) {
  press("{GOTO}c7~");
  EXPECT_EQ(pointer(), (Cell{3, 7}));
  EXPECT_EQ(origin(), (Cell{1, 1}));
  EXPECT_TRUE(highlighted(3, 7));
}

TEST_F(PointerTest, GotoACellOffTheScreenMakesItTheTopLeftCell) {
  storetest::putLabel(27, 100, "far");
  press("{GOTO}AA100~");
  EXPECT_EQ(pointer(), (Cell{27, 100}));
  EXPECT_EQ(origin(), (Cell{27, 100}));
  EXPECT_EQ(screenRow(4).substr(0, 9), "       AA");
  EXPECT_EQ(screenRow(5), "100 far");
}

TEST_F(PointerTest, GotoARangeNameTakesItsFirstCell) {
  store::gCurrentRange = {4, 30, 6, 40};
  core::PushText("totals");
  store::CreateRangeName();
  store::gCurrentRange = {1, 1, 1, 1};
  press("{GOTO}TOTALS~");
  EXPECT_EQ(pointer(), (Cell{4, 30}));
  EXPECT_EQ(store::gCurrentRange.lastRow, 1) << "the current range is left alone";
}

TEST_F(PointerTest, GotoRefusals) {
  windowRecord(0).movementArea = {1, 1, 10, 50};
  setHidden(2, true);
  pointerAt(3, 3);
  struct Case {
    const char* keys;
    bool fromMacro;
    const char* shown;  // what the error box shows, or nullptr for none
    int beeps;          // the error box beeps once when it opens
    Cell to;
  } cases[] = {
      {"{GOTO}Z9~", false, nullptr, 1, {3, 3}},  // outside the area, typed: a beep
      {"{GOTO}Z9~", true, nullptr, 0, {26, 9}},  // from a macro it goes
      {"{GOTO}B5~", false, "Column hidden", 1, {26, 9}},
      {"{GOTO}IW1~", true, "Invalid cell or range address: IW1", 1, {26, 9}},
      {"{GOTO}nowhere~", false, "Invalid cell or range address: nowhere", 1, {26, 9}},
      {"{GOTO}{ESC}", false, nullptr, 0, {26, 9}},
  };
  for (const Case& c : cases) {
    int beeps = harness::beepCount();
    std::string shown;
    if (c.shown != nullptr) {
      harness::onWait([&] {
        shown = screenRow(1);
        harness::typeKeys("~");
      });
    }
    if (c.fromMacro) {
      harness::runAsMacro(c.keys);
    } else {
      press(c.keys);
    }
    EXPECT_EQ(pointer(), c.to) << c.keys;
    if (c.shown != nullptr) {
      EXPECT_EQ(shown, c.shown) << c.keys;
    }
    EXPECT_EQ(harness::beepCount(), beeps + c.beeps) << c.keys;
  }
}

// }====

// {==== The real program =================================================================

TEST(PointerInTheProgram, TheMainLoopHandsMovementKeysAndGotoOn) {
  harness::RunSession session;
  session.writeProgramFile("APP.OVR");
  harness::RunResult r = session.run({"APP"}, "{DOWN 3}{RIGHT}{END}{DOWN}{GOTO}Z100~{UP}");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(1), "Z99:") << r.text();
  EXPECT_EQ(r.row(4).substr(0, 9), "        Z") << "Z100 was made the top-left cell";
  EXPECT_EQ(r.row(5).substr(0, 3), "99") << "Up scrolled one row";
  EXPECT_EQ(r.beeps(), 0);
}

// }====

}  // namespace
