// entry_fixture.h: a worksheet on the screen over a store-built sheet, with
// keys typed through the main loop's key source, for the tests of cell entry,
// the line editor, templates and the range commands.
#pragma once

#include <cstdint>
#include <string>

#include "harness/headless_fixture.h"
#include "store/range_address.h"
#include "store/store_fixture.h"

namespace entrytest {

class EntryTest : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override;

  // A fresh sheet and screen within a test (the cases of a table).
  void fresh();

  // Types keys (macro notation) into the main loop at the cell pointer, one
  // turn a key, until they are used up.
  static void typeAt(int column, int row, const std::string& keys);

  // The pointer to a cell, redrawn.
  static void pointerAt(int column, int row);

  // A cell as a user sees it: "'text" (its label with the prefix of its
  // alignment), "REAL 3", "LONG 5", "ERR", "NA", "empty", or "none".
  static std::string cell(int column, int row);

  // The flag word of a cell (0 without a record).
  static std::uint16_t flagsAt(int column, int row);

  // A cell with a formula in the recalculation chain (compiled from `text`),
  // its value calculated.
  static void formulaCell(int column, int row, const std::string& text);

  // A styled label (kind 2) as entered: protected, blank input fill.
  static void styledLabel(int column, int row, const std::string& textWithPrefix);

  // A number cell with a style.
  static void numberCell(int column, int row, double value, std::uint16_t attributes, std::uint16_t formatKind,
                         std::uint16_t numberFormat, bool isProtected = false);

  // The current range.
  static void rangeIs(int c1, int r1, int c2, int r2);

  // The attributes word of a cell's style.
  static std::uint16_t attributesAt(int column, int row);
};

}  // namespace entrytest
