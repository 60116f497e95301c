// formula_fixture.h: a fresh worksheet with the evaluator and the compiler,
// and typed entries evaluated as a cell entry is, their values as text.
#pragma once

#include <string>

#include "formula/code_writer.h"
#include "formula/compiler.h"
#include "store/store_fixture.h"

namespace formulatest {

class FormulaTest : public storetest::StoreTest {
 protected:
  // The formula engine's floor (formula::ResetFormulaFloor) over the store's.
  void resetFloors() override;

  // The value the entry leaves ("INT 3", "REAL 0.25", "STRING "ab"", "NA",
  // "ERR"), or "error at N" when it does not compile. Checks that exactly one
  // value replaced the text, or none after an error.
  std::string entry(const std::string& text, formula::EntryKind* kind = nullptr);
};

// Links `body` (code without FEND) into the chain as the formula of sheet
// cell (column, row), as a program file brings it.
void linkCell(int column, int row, const formula::CodeWriter& body, bool integerMode = false);

// Compiles `text` as a formula and links it as the formula of (column, row).
void linkFormulaCell(int column, int row, const std::string& text);

// A table row: an entry and the value it must leave.
struct Case {
  const char* text;
  const char* expected;
};

}  // namespace formulatest
