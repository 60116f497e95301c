// The mathematical @functions as a user types them: the kinds their results
// keep, rounding, the domain errors, NA and ERR, @RAND's range, and the
// results in integer mode.
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "core/string_stack.h"
#include "formula/code_writer.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/formula_fixture.h"
#include "formula/value_text.h"
#include "formula/values.h"
#include "store/store_fixture.h"

namespace {

using namespace formula;
using formulatest::Case;
using Code = formula::CodeWriter;

// Types formulas through the fixture's entry() and compares the text of each result, kind first
// and then value, as in "INT 5" or "REAL 2.5". SetUp supplies a label in A1 and -2.5 in B1 as
// string and real operands, and the tables of cases go through expectAll. The @RAND test draws
// repeatedly instead, and the integer-mode test links hand-built code blocks into the chain, runs
// it and reads the stored cells.
class MathFunctionsTest : public formulatest::FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    storetest::putLabel(1, 1, "text");  // A1
    storetest::putReal(2, 1, -2.5);     // B1
  }

  void expectAll(const Case* begin, const Case* end) {
    // EXPECT lets the loop go on after a mismatch, so one run reports all the failing rows, each
    // with its formula.
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(entry(c->text), c->expected) << c->text;
  }
};

TEST_F(MathFunctionsTest, AbsAndIntKeepIntegers) {
  // The kind widens only when the magnitude needs it: 32768 is past the INT limit of 32767, and
  // 2147483648 is past the LONG limit. @INT cuts toward zero, so -2.7 gives -2 and not -3, and
  // -0.5 gives 0 with no minus sign.
  const Case cases[] = {
      {"@ABS(-5)", "INT 5"},
      {"@ABS(-16384-16384)", "LONG 32768"},  // INT -32768 has no INT magnitude
      {"@ABS(-40000)", "LONG 40000"},
      {"@ABS(-2147483647-1)", "REAL 2147483648"},
      {"@ABS(B1)", "REAL 2.5"},
      {"@ABS(A1)", "INT 0"},
      {"@INT(7)", "INT 7"},
      {"@INT(-40000)", "LONG -40000"},
      {"@INT(-2.7)", "REAL -2"},
      {"@INT(2.7)", "REAL 2"},
      {"@INT(-0.5)", "REAL 0"},
      {"@INT(\"9\")", "INT 0"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(MathFunctionsTest, RoundHalvesAwayFromZeroWithinFifteenPlaces) {
  // A negative n rounds left of the point: 1250 with n = -2 is 12.5 hundreds, which goes to 13
  // hundreds, as a REAL even from an INT. The limit of 15 applies after truncation, so 15.9 passes
  // and 16 fails. The last rows fix the precedence: ERR beats NA, and NA beats an n out of range.
  const Case cases[] = {
      {"@ROUND(2.5,0)", "REAL 3"},
      {"@ROUND(-2.5,0)", "REAL -3"},
      {"@ROUND(B1,0)", "REAL -3"},
      {"@ROUND(1234,-2)", "REAL 1200"},
      {"@ROUND(1250,-2)", "REAL 1300"},
      {"@ROUND(-1.25,1)", "REAL -1.3"},
      {"@ROUND(0.125,2)", "REAL 0.13"},
      {"@ROUND(0.49999999999999994,0)", "REAL 0"},  // just below a half: adding 0.5 would carry
      {"@ROUND(-0.4,0)", "REAL 0"},
      {"@ROUND(123,2)", "INT 123"},  // INT and LONG unchanged for n >= 0
      {"@ROUND(40000,15)", "LONG 40000"},
      {"@ROUND(1,15.9)", "INT 1"},  // n is truncated
      {"@ROUND(1,16)", "ERR"},
      {"@ROUND(1,-16)", "ERR"},
      {"@ROUND(1,40000)", "ERR"},
      {"@ROUND(2.5,\"2\")", "REAL 3"},  // a string n is 0
      {"@ROUND(1E300,2)", "REAL 1e+300"},
      {"@ROUND(1,@NA)", "NA"},
      {"@ROUND(@NA,@ERR)", "ERR"},
      {"@ROUND(@NA,16)", "NA"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(MathFunctionsTest, LogarithmsRootsAndExponentials) {
  // The arguments 700 and 700.001 straddle a limit set by @EXP itself, since a double could hold
  // results up to about e^709. At the other end -800 underflows quietly to 0. In @SQRT and @EXP a
  // string counts as 0, hence the results 0 and 1.
  const Case cases[] = {
      {"@LOG(1000)", "REAL 3"},
      {"@LN(1)", "REAL 0"},
      {"@LOG(0)", "ERR"},
      {"@LN(0)", "ERR"},
      {"@LN(-1)", "ERR"},
      {"@LOG(A1)", "ERR"},  // a string is no number here
      {"@LN(\"\")", "ERR"},
      {"@SQRT(16)", "REAL 4"},
      {"@SQRT(-1)", "ERR"},
      {"@SQRT(A1)", "REAL 0"},
      {"@EXP(0)", "REAL 1"},
      {"@EXP(700)", "REAL 1.0142320547350045e+304"},
      {"@EXP(700.001)", "ERR"},
      {"@EXP(-800)", "REAL 0"},
      {"@EXP(\"x\")", "REAL 1"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(MathFunctionsTest, Trigonometry) {
  // Angles are in radians. @ATAN2 takes x before y, the reverse of C's atan2, so (0,-1) points
  // straight down and gives minus half of pi. Results are compared as text, so a change in the
  // last digit fails the row.
  const Case cases[] = {
      {"@PI", "REAL 3.141592653589793"},
      {"@SIN(@PI/2)", "REAL 1"},
      {"@COS(0)", "REAL 1"},
      {"@TAN(A1)", "REAL 0"},
      {"@ATAN(1)*4", "REAL 3.141592653589793"},
      {"@ATAN2(1,1)", "REAL 0.7853981633974483"},
      {"@ATAN2(-1,0)", "REAL 3.141592653589793"},  // the point (x, y) = (-1, 0)
      {"@ATAN2(0,-1)", "REAL -1.5707963267948966"},
      {"@ASIN(1)", "REAL 1.5707963267948966"},
      {"@ACOS(-1)", "REAL 3.141592653589793"},
      {"@ASIN(1.0000001)", "ERR"},
      {"@ACOS(-2)", "ERR"},
      {"@ASIN(A1)", "REAL 0"},
      {"@ACOS(@NA)", "NA"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(MathFunctionsTest, ModTakesTheSignOfTheDividend) {
  // The quotient is cut toward zero: -7 is -2 times 3 with -1 left over, and 7 is -2 times -3 with
  // 1 left over. The result is REAL even for INT operands, and an exact multiple such as -6 must
  // not show as -0.
  const Case cases[] = {
      {"@MOD(-7,3)", "REAL -1"},
      {"@MOD(7,-3)", "REAL 1"},
      {"@MOD(7.5,2)", "REAL 1.5"},
      {"@MOD(-6,3)", "REAL 0"},
      {"@MOD(7,0)", "ERR"},
      {"@MOD(7,A1)", "ERR"},  // the string divisor counts as 0
      {"@MOD(A1,3)", "REAL 0"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(MathFunctionsTest, NaAndErrArguments) {
  // ERR wins over NA in either argument position, and NA wins over a divisor of 0 that would
  // otherwise give ERR.
  const Case cases[] = {
      {"@ABS(@NA)", "NA"},      {"@INT(@ERR)", "ERR"},        {"@SIN(@NA)", "NA"},
      {"@LOG(@NA)", "NA"},      {"@EXP(@ERR)", "ERR"},        {"@MOD(@NA,0)", "NA"},
      {"@MOD(@NA,@ERR)", "ERR"}, {"@ATAN2(@ERR,@NA)", "ERR"}, {"@ATAN2(@NA,A1)", "NA"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(MathFunctionsTest, TestsOfAValuesKind) {
  // These functions answer 1 or 0 for NA and ERR instead of passing them on. Both count as
  // numbers, and so does the blank cell C9.
  const Case cases[] = {
      {"@ISNA(@NA)", "INT 1"},        {"@ISNA(@ERR)", "INT 0"},     {"@ISNA(1)", "INT 0"},
      {"@ISERR(1/0)", "INT 1"},       {"@ISERR(@NA)", "INT 0"},     {"@ISERR(@SQRT(-1))", "INT 1"},
      {"@ISNUMBER(@NA)", "INT 1"},    {"@ISNUMBER(@ERR)", "INT 1"}, {"@ISNUMBER(B1)", "INT 1"},
      {"@ISNUMBER(A1)", "INT 0"},     {"@ISNUMBER(C9)", "INT 1"},   {"@ISSTRING(A1)", "INT 1"},
      {"@ISSTRING(\"\")", "INT 1"},   {"@ISSTRING(@NA)", "INT 0"},  {"@ISSTRING(C9)", "INT 0"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(MathFunctionsTest, RandIsInTheUnitIntervalAndVaries) {
  std::set<double> seen;
  for (int i = 0; i < 500; ++i) {
    std::string value = entry("@RAND");
    // ASSERT ends the test here because substr(5) and stod below rely on the five-character
    // prefix.
    ASSERT_EQ(value.rfind("REAL ", 0), 0u) << value;
    double x = std::stod(value.substr(5));
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
    seen.insert(x);
  }
  // Up to nine repeats among the 500 draws are tolerated.
  EXPECT_GT(seen.size(), 490u);
  // The set is ordered, so its first element is the smallest draw and its last the largest. For
  // uniform draws the chance that all 500 miss the lowest tenth is 0.9^500, about 1e-23.
  EXPECT_LT(*seen.begin(), 0.1);
  EXPECT_GT(*seen.rbegin(), 0.9);
}

// A cell block begun by CELLBEGININT: every REAL result of a function becomes
// a LONG, halves rounded away from zero; @PI is 3.
TEST_F(MathFunctionsTest, IntegerModeRoundsFunctionResults) {
  auto block = [](int row, const Code& body, bool integer) { formulatest::linkCell(5, row, body, integer); };
  // The code is postfix: pi and 2 are pushed, then multiplied. Blocks 1 and 2 share it and differ
  // only in the integer flag, so pi is already 3 before the product in one and keeps its fraction
  // in the other.
  Code piTimesTwo = Code().code(fn::Pi).integer(2).code(op::Multiply);
  block(1, piTimesTwo, true);
  block(2, piTimesTwo, false);
  block(3, Code().real(12.25).code(fn::Sqrt), true);                        // 3.5
  block(4, Code().real(-7.5).integer(2).code(fn::Mod), true);               // -1.5
  block(5, Code().real(2.4).code(fn::Int), true);                           // 2
  // 3e9 exceeds 2147483647, so the conversion to LONG must give ERR and not a wrapped number.
  block(6, Code().real(3e9).code(fn::Abs), true);                           // beyond 32 bits
  RunChain();
  // The pushed value is described before Pop removes it, which leaves the stack level as it was
  // for the next call.
  auto cell = [](int row) {
    PushCellValue(5, row);
    std::string out = DescribeValue(topLevel());
    core::Pop();
    return out;
  };
  EXPECT_EQ(cell(1), "LONG 6") << "3 * 2";
  EXPECT_EQ(cell(2), "REAL 6.283185307179586");
  EXPECT_EQ(cell(3), "LONG 4");
  EXPECT_EQ(cell(4), "LONG -2");
  EXPECT_EQ(cell(5), "LONG 2");
  EXPECT_EQ(cell(6), "ERR");
}

}  // namespace
