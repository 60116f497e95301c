// The worksheet screen drawn from a small sheet in the store and read back
// from video memory: borders, spilling labels, the pointer, the status line,
// two windows and frozen titles.
#include <gtest/gtest.h>
#include <string>

#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "formula/recalculation.h"
#include "harness/headless_fixture.h"
#include "harness/headless_platform.h"
#include "harness/run_session.h"
#include "platform/keyboard.h"
#include "store/cell_store.h"
#include "store/store_fixture.h"

namespace {

using namespace display;
using harness::screenAttribute;
using harness::screenRow;

// Draws a small sheet from the cell store and compares the text and colours in video memory with
// what is expected. The usual path is to put cells in the store, set the pointer with pointerAt,
// call redrawAll or a command, then read back through screenRow and screenAttribute. Both count
// from 1; the column border is on row 4 and the first sheet row on row 5. The state behind this is
// global, so SetUp starts each test afresh. The closing test goes another way: it compiles an
// application and runs it with typed keys.
class WorksheetScreen : public harness::Headless<storetest::StoreTest> {
 protected:
  // The colours come after the base SetUp because that one renews the run-time. Slot s gets 0x10 +
  // s, so an attribute points to exactly one slot.
  void SetUp() override {
    StoreTest::SetUp();  // the whole run-time, fresh (harness::Headless)
    // Distinct colours, so that a test can tell the slots apart.
    for (int s = 0; s < kColourSlots; ++s) gScreen.colours[s] = static_cast<std::uint8_t>(0x10 + s);
  }

  // Sets the global pointer fields and no more: nothing is drawn or scrolled until redrawAll,
  // which brings the pointer into view.
  static void pointerAt(int column, int row) {
    gWorksheet.pointerColumn = static_cast<std::int16_t>(column);
    gWorksheet.pointerRow = static_cast<std::int16_t>(row);
  }
};

TEST_F(WorksheetScreen, ColumnLettersAndNarrowColumns) {
  // The row border takes 4 characters and 25 columns of 3 take 75, together 79, so a 26th column
  // does not fit into 80. A single letter stands in the middle of its column, while two letters
  // start at its first position.
  windowRecord(0).defaultColumnWidth = 3;
  struct Case {
    int firstColumn;
    const char* border;
  } cases[] = {
      {1, "     A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W  X  Y"},
      {26, "     Z AA AB AC AD AE AF AG AH AI AJ AK AL AM AN AO AP AQ AR AS AT AU AV AW AX"},
      {52, "    AZ BA BB BC BD BE BF BG BH BI BJ BK BL BM BN BO BP BQ BR BS BT BU BV BW BX"},
      {256, "    IV"},
  };
  for (const Case& c : cases) {
    windowRecord(0).firstColumn = static_cast<std::int16_t>(c.firstColumn);
    pointerAt(c.firstColumn, 1);
    redrawAll();
    EXPECT_EQ(screenRow(4), c.border) << c.firstColumn;
  }
  windowRecord(0).defaultColumnWidth = 1;
  windowRecord(0).firstColumn = 26;
  pointerAt(26, 1);
  redrawAll();
  EXPECT_EQ(screenRow(4).substr(0, 8), "    Z***") << "a column narrower than its letters shows *";
  EXPECT_EQ(screenAttribute(4, 5), colour(slot::Border));
}

TEST_F(WorksheetScreen, RowNumbersFromTenThousandOn) {
  struct Case {
    int row;
    const char* border;
    // The ten-thousands digit has no room in the four-character border, so colour tells it: this
    // many leading characters are drawn in the RowThousands slot. Row 32000 shows 2000 with 3 of
    // them coloured, row 12345 shows 2345 with 1.
    int thousandsDigits;
  } cases[] = {{9999, "9999", 0}, {10000, "0000", 1}, {12345, "2345", 1}, {32000, "2000", 3}};
  for (const Case& c : cases) {
    pointerAt(1, c.row);
    redrawAll();
    // The pointer's row is the last of the grid.
    EXPECT_EQ(screenRow(24).substr(0, 4), c.border) << c.row;
    for (int x = 1; x <= 4; ++x) {
      EXPECT_EQ(screenAttribute(24, x), colour(x <= c.thousandsDigits ? slot::RowThousands : slot::Border))
          << c.row << " column " << x;
    }
  }
  // Sheet row 31990 is on screen row 5, so the last row, 32000, is on 5 + 10 = 15.
  windowRecord(0).firstRow = 31990;
  pointerAt(1, 31990);
  redrawAll();
  EXPECT_EQ(screenRow(15).substr(0, 4), "2000");
  EXPECT_EQ(screenRow(16), "") << "rows beyond the sheet have no number";
}

// Columns are 9 wide here: A fills screen columns 5 to 13, B 14 to 22. The 21-character label runs
// on over the empty B1 and C1, but on row 2 only its first 9 characters fit before B2. With A
// scrolled away the text starts at its 10th character.
TEST_F(WorksheetScreen, LabelsSpillRightUpToTheNextCell) {
  storetest::putLabel(1, 1, "a label twice as wide");
  storetest::putLabel(1, 2, "a label twice as wide");
  storetest::putReal(2, 2, 7);
  pointerAt(5, 5);
  redrawAll();
  EXPECT_EQ(screenRow(5), "1   a label twice as wide");
  EXPECT_EQ(screenRow(6), "2   a label t       7") << "cut where B2 begins";

  // Scrolled right so that A is off the screen, the part reaching into B shows.
  windowRecord(0).firstColumn = 2;
  pointerAt(2, 1);
  redrawAll();
  EXPECT_EQ(screenRow(5), "1   wice as wide");
  EXPECT_EQ(screenAttribute(5, 5), colour(slot::PointerProtected)) << "the spilled text under the pointer, in its colour";
}

TEST_F(WorksheetScreen, ThePointerAndPanelLineOne) {
  storetest::putLabel(2, 3, "text");
  pointerAt(2, 3);
  redrawAll();
  // The label was made without the protected bit: an input cell.
  EXPECT_EQ(screenAttribute(7, 14), colour(slot::PointerInput));
  EXPECT_EQ(screenAttribute(7, 13), colour(slot::Cell));
  EXPECT_EQ(screenRow(1), "B3: U (F) 'text") << "a special-kind label, with its prefix";
  hideCellPointer();
  EXPECT_EQ(screenAttribute(7, 14), colour(slot::InputCell));

  storetest::putReal(3, 3, 0.5);
  // WriteFlags works on the current cell, so FindCell has to select C3 first; the bit is ORed in
  // to keep the cell's other flags.
  store::FindCell(3, 3);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kProtectedBit));
  gWorksheet.protectionOn = true;
  pointerAt(3, 3);
  redrawAll();
  EXPECT_EQ(screenAttribute(7, 23), colour(slot::PointerProtected));
  EXPECT_EQ(screenRow(1).substr(0, 14), "C3: PR (V) 0.5");
}

TEST_F(WorksheetScreen, ModeIndicatorAndStatusIndicators) {
  redrawAll();
  EXPECT_EQ(screenRow(25).size(), 80u);
  EXPECT_EQ(screenRow(25).substr(75), "READY") << "ends at column 80";
  // setMode draws the indicator itself, without a redraw. READY is one letter longer than MENU, so
  // column 76 has to be blanked.
  setMode(kModeMenu);
  EXPECT_EQ(screenRow(25).substr(70), "      MENU") << "no letter of READY is left";

  // Several indicators are on at once to show that each keeps to its own place on the line and
  // none overwrites its neighbour.
  formula::gRecalc.pending = -1;
  gWorksheet.indicators.endPending = true;
  files::gDataFile.reserved = false;
  gWorksheet.indicators.saveMode = 1;
  platform::gKeyboard.flags = platform::kFlagNumLock | platform::kFlagCapsLock;
  drawStatusLine();
  std::string line = screenRow(25);
  EXPECT_EQ(line.substr(6, 4), "END ");
  EXPECT_EQ(line.substr(10, 4), "BOTH");
  EXPECT_EQ(line.substr(23, 3), "NUM");
  EXPECT_EQ(line.substr(27, 3), "CAP");
  EXPECT_EQ(line.substr(35, 4), "CALC");
  EXPECT_EQ(line.substr(40, 2), "RO");
  EXPECT_EQ(screenAttribute(25, 36), colour(slot::Indicator));
  platform::gKeyboard.flags = 0;
}

TEST_F(WorksheetScreen, TwoWindowsEachWithItsOwnBorders) {
  storetest::putLabel(1, 1, "top");
  pointerAt(1, 11);
  redrawAll();
  // The split is made at the pointer: row 11 is on screen row 15, which becomes window 2's column
  // border, and row 11 itself moves down to 16.
  ASSERT_EQ(windowCommand(1), CommandOutcome::Done);
  // Window 1 keeps rows 4 to 14 (border and A1 .. A10), window 2 the rest.
  EXPECT_EQ(screenRow(4).substr(0, 9), "        A");
  EXPECT_EQ(screenRow(5), "1   top");
  EXPECT_EQ(screenRow(15).substr(0, 9), "        A") << "window 2's column border";
  EXPECT_EQ(screenRow(16), "11");
  EXPECT_EQ(gWorksheet.pointerRow, 10) << "the pointer moved up to stay in window 1";
  EXPECT_EQ(windowCommand(1), CommandOutcome::Beep) << "two windows already";
  ASSERT_EQ(windowCommand(3), CommandOutcome::Done);
  EXPECT_EQ(screenRow(15), "11") << "one window again";

  pointerAt(3, 2);
  redrawAll();
  ASSERT_EQ(windowCommand(2), CommandOutcome::Done);
  // Window 1 keeps screen columns 1 to 22 (border, A, B), window 2 from 23 on.
  EXPECT_EQ(screenRow(4).substr(0, 23), "        A        B     ");
  EXPECT_EQ(screenRow(5).substr(22), "1") << "window 2's row border";
  EXPECT_EQ(screenRow(4).substr(22, 9), "        C");
  EXPECT_EQ(gWorksheet.pointerColumn, 2) << "the pointer moved left to stay in window 1";
  EXPECT_EQ(windowCommand(3), CommandOutcome::Done);
  EXPECT_EQ(windowCommand(3), CommandOutcome::Beep) << "one window";
}

TEST_F(WorksheetScreen, TitlesStayWhileTheSheetScrolls) {
  storetest::putLabel(1, 1, "heading");
  storetest::putLabel(2, 40, "far down");
  pointerAt(1, 1);
  EXPECT_EQ(titlesCommand(1), CommandOutcome::Beep) << "the pointer on the first row shown";
  pointerAt(2, 2);
  // Freezes what lies above and to the left of B2: row 1 and column A. The grid has 20 rows,
  // screen rows 5 to 24; the title takes one, so the other 19 show sheet rows 22 to 40 when the
  // pointer is on 40.
  ASSERT_EQ(titlesCommand(3), CommandOutcome::Done);
  pointerAt(2, 40);
  redrawAll();
  EXPECT_EQ(screenRow(5), "1   heading");
  EXPECT_EQ(screenRow(24), "40           far down");
  EXPECT_EQ(screenRow(6), "22") << "the scrolled rows follow the title row";

  setHidden(3, true);
  // With the pointer in D the columns to freeze would be A to C, and the hidden C among them makes
  // the command refuse.
  pointerAt(4, 40);
  EXPECT_EQ(titlesCommand(4), CommandOutcome::Done);
  EXPECT_EQ(titlesCommand(2), CommandOutcome::HiddenInTitles);
}

TEST_F(WorksheetScreen, HiddenColumnsAndWidths) {
  setColumnWidths(1, 1, 3);
  hideColumns(2, 2, true);
  pointerAt(1, 1);
  redrawAll();
  EXPECT_EQ(screenRow(4).substr(0, 12), "     A     C") << "B is not shown";
  gWorksheet.choosingColumns = true;
  redrawAll();
  EXPECT_EQ(screenRow(4).substr(0, 21), "     A    B*        C") << "while choosing, hidden columns are marked";
}

TEST_F(WorksheetScreen, LineCodes) {
  storetest::putLabel(3, 3, "from a cell");
  storetest::putReal(4, 4, 1234.5);
  // SetCellStyle gives the working style to the current cell, so D4 has to be found first.
  store::FindCell(4, 4);
  store::gStyles.working = {0, 0, 2 | nf::Point};  // Fixed 2
  store::SetCellStyle();
  struct Case {
    const char* text;
    int width;
    const char* expected;
  } cases[] = {
      {"\"quoted\"", 20, "quoted"},
      {"left|centre|right", 21, "left   centre   right"},
      {"page #", 10, "page 3"},
      {"\\C3", 20, "from a cell"},
      {"\\D4", 20, "1234.50"},
      {"\\Q99", 20, ""},
  };
  // The third argument is the page number that replaces #. The bars part the text into left,
  // centre and right: 4 + 3 + 6 + 3 + 5 characters fill the width of 21.
  for (const Case& c : cases) EXPECT_EQ(expandLineCodes(c.text, c.width, 3), c.expected) << c.text;
}

// {==== The real program =================================================================

TEST(PanelLineOneInTheProgram, ANumberShowsInGeneralWithoutTrailingZerosWhateverItsFormat) {
  harness::RunSession session;
  harness::CommandOutput out = session.compileApplication("APP",
                                                          "[cells]\n"
                                                          "A1 formula general = 0.1+0.2+36.12\n"
                                                          "A2 formula fixed:2 = 1.5\n"
                                                          "A3 formula general = 2/3\n"
                                                          "A4 formula general = 5\n");
  ASSERT_EQ(out.exitCode, 0) << out.text;
  struct Case {
    const char* keys;
    const char* panel;
  } cases[] = {
      {"", "A1: PR F (V) 36.42"},  // not 36.420000000
      {"{DOWN}", "A2: PR F (V) 1.5"},
      {"{DOWN 2}", "A3: PR F (V) 0.6666666666"},  // the digits that fit 12 positions
      {"{DOWN 3}", "A4: PR F (V) 5"},
  };
  for (const Case& c : cases) {
    // Each case is a new run that starts at A1, so its keys count from there and not from the case
    // before.
    harness::RunResult r = session.run({"APP"}, c.keys);
    EXPECT_EQ(r.row(1), c.panel) << r.text();
  }
}

// }====

}  // namespace
