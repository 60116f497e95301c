// formula_fixture.h: a fresh worksheet with the evaluator and the compiler,
// and typed entries evaluated as a cell entry is, their values as text.
#pragma once

#include <string>

#include "formula/compiler.h"
#include "store/store_fixture.h"

namespace formulatest {

class FormulaTest : public storetest::StoreTest {
 protected:
  void SetUp() override;

  // The value the entry leaves ("INT 3", "REAL 0.25", "STRING "ab"", "NA",
  // "ERR"), or "error at N" when it does not compile. Checks that exactly one
  // value replaced the text, or none after an error.
  std::string entry(const std::string& text, formula::EntryKind* kind = nullptr);
};

// A table row: an entry and the value it must leave.
struct Case {
  const char* text;
  const char* expected;
};

}  // namespace formulatest
