// formula_fixture.cpp: the worksheet and entries of the formula tests.
#include "formula/formula_fixture.h"

#include "core/string_stack.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "formula/value_text.h"

namespace formulatest {

using namespace formula;

void FormulaTest::resetFloors() { ResetFormulaFloor(); }

// The text goes onto the string stack and CompileFormula works on it there, so the level taken
// before the push is the baseline for both checks below.
std::string FormulaTest::entry(const std::string& text, EntryKind* kind) {
  int before = core::StackLevel();
  core::PushText(text);
  CompileResult r = CompileFormula();
  if (kind != nullptr) *kind = r.kind;
  // A failed compile must leave nothing on the stack, so this path returns without a Pop.
  if (r.kind == EntryKind::Error) {
    EXPECT_EQ(core::StackLevel(), before) << text;
    return "error at " + std::to_string(gCompiler.errorPosition);
  }
  EXPECT_EQ(core::StackLevel(), before + 1) << text << ": one value replaces the text";
  // The value is described while it is still on top; the Pop then restores the starting level for
  // the next entry.
  std::string out = DescribeValue(core::StackLevel());
  core::Pop();
  return out;
}

void linkCell(int column, int row, const CodeWriter& body, bool integerMode) {
  std::vector<std::uint8_t> block = CellBlock(column, row, body, integerMode);
  LinkLoadedFormula(block.data(), static_cast<int>(block.size()), column, row);
}

void linkFormulaCell(int column, int row, const std::string& text) {
  std::uint8_t code[kMaxFormulaCode];
  int length = ParseFormula(text, code);
  // A failed ASSERT returns from this helper only: no formula is linked, but the calling test runs
  // on.
  ASSERT_GT(length, 0) << text;
  std::vector<std::uint8_t> block = CellBlock(column, row, code, length - 2);  // without FEND
  LinkLoadedFormula(block.data(), static_cast<int>(block.size()), column, row);
}

}  // namespace formulatest
