// @CELL("width") and @CELLPOINTER ask the screen: the column widths of the
// window that holds the cell pointer, and the pointer's cell.
#include <gtest/gtest.h>

#include "display/worksheet_display.h"
#include "formula/formula_fixture.h"
#include "harness/headless_fixture.h"
#include "store/store_fixture.h"

namespace {

using formulatest::Case;

// Sets column widths and the pointer directly in the display's state, evaluates formula texts with
// entry and compares the described results. SetUp brings up the whole run-time first and then adds
// the label in C2 that the pointer test reads.
class CellInformation : public harness::Headless<formulatest::FormulaTest> {
 protected:
  void SetUp() override {
    Headless::SetUp();
    storetest::putLabel(3, 2, "four");
  }
};

TEST_F(CellInformation, WidthIsTheWindowsAndZeroForAHiddenColumn) {
  // B is widened and C hidden. A range answers for its first column, so B7..C9 gives B's 14
  // although C alone gives 0.
  display::setColumnWidths(2, 2, 14);
  display::hideColumns(3, 3, true);
  const Case cases[] = {
      {"@CELL(\"width\",A1)", "INT 9"},  // the window default
      {"@CELL(\"width\",B1)", "INT 14"},
      {"@CELL(\"width\",C1)", "INT 0"},  // hidden
      {"@CELL(\"width\",B7..C9)", "INT 14"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
}

TEST_F(CellInformation, CellPointerUsesTheCellUnderThePointer) {
  display::gWorksheet.pointerColumn = 3;
  display::gWorksheet.pointerRow = 2;
  const Case cases[] = {
      {"@CELLPOINTER(\"contents\")", "STRING \"four\""},
      {"@CELLPOINTER(\"ADDRESS\")", "STRING \"$C$2\""},
      {"@CELLPOINTER(\"type\")", "STRING \"l\""},
      {"@CELLPOINTER(\"col\")", "INT 3"},
      {"@CELLPOINTER(\"nothing\")", "ERR"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
  // Z99 has no cell, and the type of a blank cell is "b".
  display::gWorksheet.pointerColumn = 26;
  display::gWorksheet.pointerRow = 99;
  EXPECT_EQ(entry("@CELLPOINTER(\"type\")"), "STRING \"b\"");
}

}  // namespace
