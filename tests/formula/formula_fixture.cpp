// formula_fixture.cpp: the worksheet and entries of the formula tests.
#include "formula/formula_fixture.h"

#include "display/international_settings.h"
#include "formula/evaluator.h"
#include "formula/value_text.h"
#include "shell/string_stack.h"

namespace formulatest {

using namespace formula;

void FormulaTest::SetUp() {
  StoreTest::SetUp();
  ResetEvaluator();
  ResetCompiler();
  display::ResetInternationalSettings();
}

std::string FormulaTest::entry(const std::string& text, EntryKind* kind) {
  int before = shell::StackLevel();
  shell::PushText(text);
  CompileResult r = CompileFormula();
  if (kind != nullptr) *kind = r.kind;
  if (r.kind == EntryKind::Error) {
    EXPECT_EQ(shell::StackLevel(), before) << text;
    return "error at " + std::to_string(gCompiler.errorPosition);
  }
  EXPECT_EQ(shell::StackLevel(), before + 1) << text << ": one value replaces the text";
  std::string out = DescribeValue(shell::StackLevel());
  shell::Pop();
  return out;
}

}  // namespace formulatest
