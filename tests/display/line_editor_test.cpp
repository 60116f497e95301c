// The line editor in cell entry: the editing keys, the keys that end an
// entry in each start mode, F9, F2, and editing in the cell.
#include <gtest/gtest.h>
#include <string>

#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/entry_fixture.h"
#include "display/line_editor.h"
#include "display/worksheet_display.h"
#include "harness/headless_platform.h"

namespace {

using namespace display;
using harness::screenRow;

class LineEditor : public entrytest::EntryTest {};

TEST_F(LineEditor, EditingKeys) {
  struct Case {
    const char* keys;
    const char* stored;
    int beeps;
  } cases[] = {
      {"{F2}{HOME}{RIGHT}X~", "'Xabcdefgh", 0},
      {"{F2}{BIGLEFT}{DEL}~", "'abcefgh", 0},    // five left of the end: on the d
      {"{F2}{HOME}{TAB}{BS}~", "'abcefgh", 0},   // five right of the start: after the d
      {"{F2}{INS}{HOME}{RIGHT}XY{INS}~", "'XYcdefgh", 0},  // overwrite
      {"{F2}{END}{RIGHT}{DEL}~", "'abcdefgh", 2},  // nothing past the end
      {"{F2}{HOME}{LEFT}{BS}~", "'abcdefgh", 2},
      {"{F2}{ESC}new~", "'new", 0},              // Esc empties an edited line
      {"{F2}{ESC}{ESC}", "'abcdefgh", 0},        // and cancels an empty one
      {"{F2}{LEFT}{LEFT}x{UP}", "'abcdefxgh", 0},  // Left edits, Up ends the edit
      {"ab{F2}{LEFT}x~", "'axb", 0},             // F2 makes a new entry an edit
  };
  for (const Case& c : cases) {
    fresh();
    styledLabel(1, 1, "'abcdefgh");
    typeAt(1, 1, c.keys);
    EXPECT_EQ(cell(1, 1), c.stored) << c.keys;
    EXPECT_EQ(harness::beepCount(), c.beeps) << c.keys;
  }
}

TEST_F(LineEditor, TheFiveKeysBeepWhenEditingATextAlone) {
  styledLabel(1, 1, "^abc");
  pointerAt(1, 1);
  harness::typeKeys("{UP}{PGDN}{F6}{LEFT}x~");
  EXPECT_EQ(EnterCell(kStartEditText), 0);
  EXPECT_EQ(harness::beepCount(), 3);
  EXPECT_EQ(cell(1, 1), "'abxc") << "the text was edited without its prefix; the default one is put in front";
}

TEST_F(LineEditor, F9ReplacesTheLineByItsValue) {
  storetest::putReal(1, 1, 2.5);
  struct Case {
    const char* keys;
    const char* line;  // the line after F9
    int beeps;
  } cases[] = {
      {"+A1*2{F9}", "5", 0},
      {"+\"a\"&\"b\"{F9}", "'ab", 0},
      {"1/4{F9}", "0.25", 0},
      {"@ERR{F9}", "@ERR", 0},
      {"@FOO{F9}", "@FOO", 1},  // does not compile: beeps, the line stays
  };
  for (const Case& c : cases) {
    std::string line;
    harness::onWait([&] {
      line = screenRow(2);
      harness::typeKeys("{ESC}{ESC}");
    });
    typeAt(2, 2, c.keys);
    EXPECT_EQ(line, c.line) << c.keys;
  }
  EXPECT_EQ(harness::beepCount(), 1);
}

TEST_F(LineEditor, InCellEditingUsesTheCellAndTheEmptyColumnsAfterIt) {
  gCellEntry.inCellEditing = true;
  storetest::putLabel(3, 1, "C1");
  std::string row5, panel;
  harness::onWait([&] {
    row5 = screenRow(5);
    panel = screenRow(2);
    harness::typeKeys("~");
  });
  typeAt(1, 1, "a label longer than a column");
  EXPECT_EQ(row5, "1   ger than a column C1") << "the edit area is A1 and B1; the line scrolls in it";
  EXPECT_EQ(panel, "");
  EXPECT_EQ(cell(1, 1), "'a label longer than a column");
}

TEST_F(LineEditor, F2MovesAnInCellEditToThePanel) {
  gCellEntry.inCellEditing = true;
  styledLabel(1, 1, "^abc");
  std::string inCell, panelBefore, panelAfter, cellAfter;
  harness::onWait([&] {
    inCell = screenRow(5);
    panelBefore = screenRow(2);
    harness::onWait([&] {
      panelAfter = screenRow(2);
      cellAfter = screenRow(5);
      harness::typeKeys("d~");
    });
    harness::typeKeys("{F2}");
  });
  typeAt(1, 1, "{F2}");
  EXPECT_EQ(inCell, "1   abc") << "the prefix is set aside while the text is edited in the cell";
  EXPECT_EQ(panelBefore, "");
  EXPECT_EQ(panelAfter, "Edit contents: abc");
  EXPECT_EQ(cellAfter, "1      abc") << "the cell shows its stored label again";
  EXPECT_EQ(cell(1, 1), "^abcd") << "the prefix set aside is put back";
}

}  // namespace
