// macro_fixture.h: macros written into cells and run through the main loop,
// for the tests of the macro engine and its commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/string_stack.h"
#include "display/worksheet_display.h"
#include "harness/headless_fixture.h"
#include "macro/macro_engine.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/store_fixture.h"

namespace macrotest {

class MacroTest : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override {
    Headless::SetUp();
    display::redrawAll();
  }

  // Labels down a column from `row` (a macro's cells).
  static void column(int column, int row, const std::vector<std::string>& texts) {
    for (const std::string& t : texts) storetest::putLabel(column, row++, t);
  }
  // A range name for a range.
  static void name(const std::string& n, int firstColumn, int firstRow, int lastColumn = 0, int lastRow = 0) {
    store::gCurrentRange = {static_cast<std::int16_t>(firstColumn), static_cast<std::int16_t>(firstRow),
                            static_cast<std::int16_t>(lastColumn > 0 ? lastColumn : firstColumn),
                            static_cast<std::int16_t>(lastRow > 0 ? lastRow : firstRow)};
    core::PushText(n);
    store::CreateRangeName();
  }
  // The address text of a cell ("K1").
  static std::string address(int column, int row) {
    char letters[4];
    int n = store::columnLetters(column, letters);
    return std::string(letters, static_cast<std::size_t>(n)) + std::to_string(row);
  }
  // Queues `keys` for the keyboard, then runs the macro at a cell through
  // the main loop until every macro has ended and the keys are used up.
  static void run(int column, int row, std::string_view keys = "") {
    harness::typeKeys(keys);
    harness::runAsMacro("{BRANCH " + address(column, row) + "}");
  }
  static std::string cellText(int column, int row) { return storetest::textAt(column, row); }
  static int pointerColumn() { return display::gWorksheet.pointerColumn; }
  static int pointerRow() { return display::gWorksheet.pointerRow; }
};

}  // namespace macrotest
