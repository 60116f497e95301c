// Typed entries compiled and evaluated once, as a cell entry is: what value
// each leaves, whether it was a number or a formula, and the errors.
#include <gtest/gtest.h>
#include <string>

#include "core/string_stack.h"
#include "formula/formula_fixture.h"

namespace {

using namespace formula;

class CompileFormulaTest : public formulatest::FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    storetest::putReal(1, 1, 10);          // A1
    storetest::putLabel(2, 1, "ab");       // B1
    storetest::putLabel(3, 1, "c");        // C1
    storetest::putReal(1, 2, 0.1 + 0.2);   // A2, one bit above 0.3
    storetest::putReal(2, 2, 0.3);         // B2
    storetest::putReal(1, 3, -(0.1 + 0.2));
    storetest::putReal(2, 3, -0.3);
  }
};

using formulatest::Case;

TEST_F(CompileFormulaTest, FormulasLeaveTheirValue) {
  const Case cases[] = {
      // Precedence and associativity.
      {"1-2*3-4", "INT -9"},
      {"8-2-1", "INT 5"},
      {"2^3^2", "INT 64"},
      {"-2^2", "INT 4"},
      {"B1&C1+1", "INT 1"},  // ("ab"&"c")+1: a string counts as 0
      {"B1&C1", "STRING \"abc\""},
      {"(1+2)*3", "INT 9"},
      // From INT to LONG to REAL.
      {"32767+1", "LONG 32768"},
      {"200*300", "LONG 60000"},
      {"2147483646+1", "LONG 2147483647"},
      {"2147483646+2", "REAL 2147483648"},
      {"7/2", "REAL 3.5"},
      {"1^2000000000", "LONG 1"},  // powers by squaring, at once
      {"(-1)^2000000001", "LONG -1"},
      {"3^40", "REAL 12157665459056928768"},
      {"1/4+A1", "REAL 10.25"},
      // NA and ERR.
      {"1/0", "ERR"},
      {"@NA+1", "NA"},
      {"@NA+@ERR", "ERR"},
      {"@ERR+@NA", "ERR"},
      {"1-@NA*0", "NA"},
      {"@SUM(1,@NA,2)", "NA"},
      // Strings in arithmetic and comparison.
      {"\"abc\"+1", "INT 1"},
      {"5/\"abc\"", "ERR"},
      {"\"ab\"&1", "ERR"},
      {"\"abc\"=\"ABC\"", "INT 1"},
      {"\"ab\"<\"abc\"", "INT 1"},
      {"\"x\"=0", "INT 1"},
      // Stored reals within the last bit are equal; pending ones are exact.
      {"A2=B2", "INT 1"},
      {"A3=B3", "INT 0"},
      {"0.1+0.2=0.3", "INT 0"},
      {"0.1+0.2", "REAL 0.30000000000000004"},
      // @CHOOSE and @IF.
      {"@CHOOSE(3,1,2,3)", "ERR"},
      {"@CHOOSE(-1,1,2)", "ERR"},
      {"@CHOOSE(1.7,10,20)", "INT 20"},
      {"@CHOOSE(0,B1,A1*2)", "STRING \"ab\""},
      {"@CHOOSE(1,B1,A1*2)+1", "REAL 21"},
      {"@IF(A1>5,\"big\",\"small\")", "STRING \"big\""},
      // Aggregates over cells, a label among them.
      {"@SUM(A1..B1,5)", "REAL 15"},
      {"@COUNT(A1..C1)", "LONG 3"},
      {"@MAX(A1,20,-3)", "REAL 20"},
      // Range arguments are not on the stack: a function without its
      // computation yet still takes exactly its own values.
      {"@DSUM(B0,1,A2)+1", "ERR"},
      {"@COLS(A1..C2)&\"x\"", "ERR"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
}

TEST_F(CompileFormulaTest, NumbersAreEntriesWithoutCode) {
  const Case cases[] = {
      {"32759", "INT 32759"},   {"40000", "LONG 40000"}, {"3000000000", "REAL 3e+09"},
      {"1E+3", "LONG 1000"},    {"2.5D-1", "REAL 0.25"}, {"50%", "REAL 0.5"},
      {"1,234", "INT 1234"},    {"(12)", "INT -12"},     {"1 1/2", "REAL 1.5"},
  };
  for (const Case& c : cases) {
    EntryKind kind = EntryKind::Error;
    EXPECT_EQ(entry(c.text, &kind), c.expected) << c.text;
    EXPECT_EQ(kind, EntryKind::Number) << c.text;
  }
  EntryKind kind = EntryKind::Number;
  EXPECT_EQ(entry("1234+1", &kind), "INT 1235");
  EXPECT_EQ(kind, EntryKind::Formula);
}

TEST_F(CompileFormulaTest, AFormulasResultIsInMemory) {
  core::PushText("A1*1.5");
  ASSERT_EQ(CompileFormula().kind, EntryKind::Formula);
  EXPECT_EQ(core::TopKind(), core::kKindReal) << "never left pending";
  EXPECT_EQ(core::TopReal(), 15.0);
  core::Pop();
}

TEST_F(CompileFormulaTest, ErrorsLeaveNothingAndTellWhere) {
  const Case cases[] = {
      {"12,34", "error at 3"},  // neither a number nor a formula
      {"1+", "error at 2"},
      {"(1+2", "error at 4"},
      {"@SUM(", "error at 5"},
      {"A1+@FOO(1)", "error at 7"},
      {"AAAAAAAAAAAAAAAAAAAAAAAAA1+1", "error at 26"},  // no such column
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
}

}  // namespace
