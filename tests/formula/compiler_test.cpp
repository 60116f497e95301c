// The formula compiler: number text, the code of formulas (as listings),
// syntax errors with their positions, the database window, code limits, and
// typed file links.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

#include "core/international_settings.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "formula/code_listing.h"
#include "formula/compiler.h"
#include "formula/formula_fixture.h"
#include "formula/number_text.h"
#include "formula/value_text.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/store_fixture.h"

namespace {

using namespace formula;

// ---- TextToNumber ----------------------------------------------------------------

class TextToNumberTest : public ::testing::Test {
 protected:
  // Plain number text needs no sheet, so this fixture resets just the core and the compiler
  // instead of building on the formula fixture used further down.
  void SetUp() override {
    core::ResetCoreFloor();
    ResetCompiler();
  }
};
using TextToNumberCases = TextToNumberTest;

// The converted top item as text: "INT 5", "LONG 40000", "REAL 0.25" (the
// shortest text that reads back as the same double), "ERR".
std::string converted(const std::string& text) {
  // The text is converted where it lies, so StackLevel() after the conversion is still the index
  // of the converted item. Popping it at the end keeps one case from shifting the stack under the
  // next.
  core::PushText(text);
  TextToNumber();
  std::string out = DescribeValue(core::StackLevel());
  core::Pop();
  return out;
}

struct NumberCase {
  const char* text;
  const char* expected;
};

TEST_F(TextToNumberCases, TypesFollowHowTheNumberIsWritten) {
  // Digits alone give INT up to 32759, LONG up to 2147483646 and REAL beyond that. A digit after
  // the decimal point or an exponent rules out INT however small the value is: "5." is INT 5, but
  // "5.0" is LONG 5. A percent sign divides without narrowing the type again, so "40000%" stays
  // LONG although 400 would fit an INT.
  const NumberCase cases[] = {
      {"32759", "INT 32759"},           {"32760", "LONG 32760"},       {"-32759", "INT -32759"},
      {"40000", "LONG 40000"},          {"2147483646", "LONG 2147483646"}, {"2147483647", "REAL 2147483647"},
      {"3000000000", "REAL 3e+09"}, {"1E+3", "LONG 1000"},        {"1e3", "LONG 1000"},
      {"2.5D-1", "REAL 0.25"},          {"2.5d-1", "REAL 0.25"},       {"1.5E3", "LONG 1500"},
      {"5.0", "LONG 5"},                {"5.", "INT 5"},               {".5", "REAL 0.5"},
      {"007", "INT 7"},                 {"50%", "REAL 0.5"},           {"200%", "INT 2"},
      {"150%", "REAL 1.5"},             {"40000%", "LONG 400"},        {"1E2%", "LONG 1"},
      {"", "INT 0"},                    {"   ", "INT 0"},              {" 7 ", "INT 7"},
  };
  // The quotes in the failure message make the empty and the blank-only texts recognizable.
  for (const NumberCase& c : cases) EXPECT_EQ(converted(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(TextToNumberCases, SignsParenthesesFractionsAndGroups) {
  // A minus may be followed by a plus but not the other way round. Groups need one to three digits
  // first and exactly three after each separator, so "12,34" and "1234,567" both fail. Exactly one
  // blank joins a whole number to its fraction, and a fraction that comes out whole is LONG, as
  // 6/3 shows. Too large an exponent is ERR, while too small a one quietly becomes 0.
  const NumberCase cases[] = {
      {"-+5", "INT -5"},       {"+5", "INT 5"},          {"+-5", "ERR"},          {"--5", "ERR"},
      {"-", "ERR"},            {".", "ERR"},             {"%", "ERR"},            {"(12)", "INT -12"},
      {"(1.5)", "REAL -1.5"},  {"(12", "ERR"},           {"12)", "ERR"},          {"1,234", "INT 1234"},
      {"1,234,567", "LONG 1234567"}, {"1,234.5", "REAL 1234.5"}, {"12,34", "ERR"}, {"1,2345", "ERR"},
      {"1234,567", "ERR"},     {"1,23.4", "ERR"},        {",123", "ERR"},         {"1,", "ERR"},
      {"1,234%", "REAL 12.34"}, {"1 1/2", "REAL 1.5"},   {"-1 1/2", "REAL -1.5"}, {"(1 1/2)", "REAL -1.5"},
      {"3/4", "REAL 0.75"},    {"6/3", "LONG 2"},        {"3/0", "ERR"},          {"1 1/0", "ERR"},
      {"1  1/2", "ERR"},       {"1 2", "ERR"},           {"1/2/3", "ERR"},        {"1 1/2 ", "REAL 1.5"},
      {"12a", "ERR"},          {"$12", "ERR"},           {"1E", "ERR"},           {"1E+", "ERR"},
      {"E5", "ERR"},           {"1E1000", "ERR"},        {"1E999", "ERR"},        {"1E-999", "LONG 0"},
      {"1E308", "REAL 1e+308"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(converted(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(TextToNumberCases, ValuesAreTheCorrectlyRoundedDoubleOfEighteenDigits) {
  // Near 10^18 neighbouring doubles are 128 apart, so the midpoint is 10^18 + 64. Cut to 18
  // digits, ...065 becomes ...060 and rounds down to 10^18, while ...070 loses just a zero and
  // rounds up to 10^18 + 128.
  const NumberCase cases[] = {
      // Scaling the digits by inexact powers of ten would miss these by one unit.
      {"0.3", "REAL 0.3"},
      {"1.1", "REAL 1.1"},
      {"0.000123", "REAL 0.000123"},
      {"123.456E-10", "REAL 1.23456e-08"},
      {"9007199254740993", "REAL 9007199254740992"},  // 2^53 + 1: ties to even
      {"0.1000000000000000055511151231257827", "REAL 0.1"},
      // The 19th digit is dropped: 10^18 + 65 lies above the midpoint to the
      // next double, its 18 digits below it.
      {"1000000000000000065", "REAL 1e+18"},
      {"1000000000000000070", "REAL 1000000000000000128"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(converted(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(TextToNumberCases, CurrencyAndSeparatorsComeFromTheSettings) {
  // The settings are read at conversion time, and the assignments in this test build on one
  // another. The currency sign may stand before or after the number, but only once.
  core::gInternational.currencyChar = '$';
  EXPECT_EQ(converted("$12"), "INT 12");
  EXPECT_EQ(converted(" 12$ "), "INT 12");
  EXPECT_EQ(converted("$1,234.50"), "REAL 1234.5");
  EXPECT_EQ(converted("$$12"), "ERR");
  EXPECT_EQ(converted("($12)"), "ERR") << "the currency stands outside the parentheses";
  EXPECT_EQ(converted("$(12)"), "INT -12");
  // Swapping both characters reverses which grouping is legal: the dot now separates thousands, so
  // "1,234.5" has a separator behind the decimal point and fails.
  core::gInternational.decimalPointChar = ',';
  core::gInternational.thousandsSeparatorChar = '.';
  EXPECT_EQ(converted("1.234,5"), "REAL 1234.5");
  EXPECT_EQ(converted("1,234.5"), "ERR");
}

TEST_F(TextToNumberCases, OnlyAStringIsConverted) {
  // An item that is not a string keeps its kind and value. It stays below the text pushed next,
  // which is why the level is 2 after the second conversion.
  core::PushInteger(5);
  TextToNumber();
  EXPECT_EQ(core::TopKind(), core::kKindInteger);
  EXPECT_EQ(core::TopInteger(), 5);
  core::PushText("12");
  TextToNumber();
  EXPECT_EQ(core::StackLevel(), 2) << "converted in place";
}

// ---- Formulas ---------------------------------------------------------------------

using CompilerTest = formulatest::FormulaTest;
using CompilerCode = CompilerTest;
using CompilerErrors = CompilerTest;
using CompilerWindow = CompilerTest;
using CompilerLinks = CompilerTest;

// The compiled code as its listing without offsets, items separated by "  "
// and the final FEND left off; "error N" with the error position.
std::string code(const std::string& text) {
  std::uint8_t buffer[kMaxFormulaCode];
  // Zero can stand for failure because successful code is not empty: even the empty text compiles
  // to INT 0 and FEND, 6 bytes. The error position is meaningful only after such a failure.
  int length = ParseFormula(text, buffer);
  if (length == 0) return "error " + std::to_string(gCompiler.errorPosition);
  std::string listing = ListCode({buffer, static_cast<std::size_t>(length)});
  std::string out;
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find('\n', at);
    // A listing line opens with four hex digits and a blank, hence the 5. For "0000 INT 1" the
    // line break is at 10, so 10 - 0 - 5 = 5 characters remain: "INT 1".
    std::string item = listing.substr(at + 5, end - at - 5);
    at = end + 1;
    // The last line is checked here rather than returned, so the expected texts can omit FEND
    // while code without it still fails the test.
    if (at >= listing.size()) {
      EXPECT_EQ(item, "FEND") << text;
      break;
    }
    out += (out.empty() ? "" : "  ") + item;
  }
  return out;
}

struct CodeCase {
  const char* text;
  const char* expected;
};

void expectCode(std::initializer_list<CodeCase> cases) {
  for (const CodeCase& c : cases) EXPECT_EQ(code(c.text), c.expected) << c.text;
}

TEST_F(CompilerCode, PrecedenceAndAssociativity) {
  // From tightest to loosest, these cases order the operators as "&", sign, "^", "*", then "+" and
  // "-", comparisons, #NOT#, and last #AND# and #OR#. So -2^2 squares -2, while -A1&B1 negates the
  // joined text. Equal operators group from the left, making 2^3^2 equal to 64. A unary plus
  // leaves no code, and SPILL directly precedes "^" once both operands are there.
  expectCode({
      {"", "INT 0"},
      {"1-2*3-4", "INT 2  INT 3  *  INT 1  RSUB  INT 4  -"},
      {"8-2-1", "INT 8  INT 2  -  INT 1  -"},
      {"2^3^2", "INT 2  INT 3  SPILL  ^  INT 2  SPILL  ^"},
      {"-2^2", "INT 2  NEG  INT 2  SPILL  ^"},
      {"A1&B1+1", "CELL A1  CELL B1  &  INT 1  +"},
      {"-A1&B1", "CELL A1  CELL B1  &  NEG"},
      {"1+2=3#AND#4<5", "INT 1  INT 2  +  INT 3  =  INT 4  INT 5  <  #AND#"},
      {"#NOT#1=2#OR#0", "INT 1  INT 2  =  #NOT#  INT 0  #OR#"},
      {"(1+2)*3", "INT 1  INT 2  +  INT 3  *"},
      {"+1", "INT 1"},
      {"--1", "INT 1  NEG  NEG"},
      {"+-+1", "INT 1  NEG"},
      {"2*-3", "INT 2  INT 3  NEG  *"},
  });
}

TEST_F(CompilerCode, TheHeavierOperandComesFirstWithTheMirroredOperator) {
  // Computing the heavier side first keeps the stack shallow: 1-A1*2 holds two items at most
  // instead of three. The left operand then ends up on top, so RSUB takes the lower item from the
  // top one, and "<" turns into ">". Sides of equal weight keep their written order, and so does
  // "&", which has no mirrored form here.
  expectCode({
      {"1-A1*2", "CELL A1  INT 2  *  INT 1  RSUB"},
      {"1/(2+3)", "INT 2  INT 3  +  INT 1  RDIV"},
      {"2^(1+1)", "INT 1  INT 1  +  INT 2  SPILL  RPOW"},
      {"1+2*3", "INT 2  INT 3  *  INT 1  +"},
      {"1<(2+3)", "INT 2  INT 3  +  INT 1  >"},
      {"1>(2+3)", "INT 2  INT 3  +  INT 1  <"},
      {"1<=(2+3)", "INT 2  INT 3  +  INT 1  >="},
      {"1>=(2+3)", "INT 2  INT 3  +  INT 1  <="},
      {"1<>(2+3)", "INT 2  INT 3  +  INT 1  <>"},
      {"1#OR#(2#AND#3)", "INT 2  INT 3  #AND#  INT 1  #OR#"},
      {"A1&(B1&C1)", "CELL A1  CELL B1  CELL C1  &  &"},
      // A call weighs its heaviest argument plus the others.
      {"1-@MOD(A1,2)", "CELL A1  INT 2  @MOD  INT 1  RSUB"},
      {"1-@ABS(A1)", "INT 1  CELL A1  @ABS  -"},
      {"(1+2)-(3+4)", "INT 1  INT 2  +  INT 3  INT 4  +  -"},
  });
}

TEST_F(CompilerCode, OperandsAndNumbers) {
  // Where a value is wanted, a range shrinks to its first cell, after its corners have been
  // sorted: B5..A1*2 reads A1, not B5. Where a range is wanted, the same text stays a range. A
  // number takes in its exponent sign and percent sign, so 1E+3+1 holds only one addition.
  expectCode({
      {"\"ab\"&\"c\"", "STR \"ab\"  STR \"c\"  &"},
      {"1E+3+1", "LONG 1000  INT 1  +"},
      {"2.5D-1*4", "REAL# 0.25  INT 4  *"},
      {"+50%", "REAL# 0.5"},
      {"40000", "LONG 40000"},
      {"3000000000", "REAL# 3e+09"},
      {"A1...B5", "CELL A1"},
      {"@COLS(A1...B5)", "RANGE A1..B5  @COLS"},
      {"@COLS($A$1..B5)", "RANGE A1..B5  @COLS"},
      {"@COLS(B5..A1)", "RANGE A1..B5  @COLS"},
      {"@COLS((a1..b5))", "RANGE A1..B5  @COLS"},
      {"B5..A1*2", "CELL A1  INT 2  *"},
      {"@PI*2", "@PI  INT 2  *"},
      {"@SIN(1)", "INT 1  SPILL  @SIN"},
      {"@ISNA(A1)", "CELL A1  SPILL  @ISNA"},
      {"@ROUND(A1,2)", "CELL A1  INT 2  @ROUND"},
      {"@DATE(99;12;31)", "INT 99  INT 12  INT 31  @DATE"},
  });

  // Two quote characters in a row are one in the text.
  std::uint8_t buffer[kMaxFormulaCode];
  int length = ParseFormula("\"a\"\"b\"", buffer);
  // The nine bytes are 2 for the STR code, 2 for the length word, 3 for the text and 2 for FEND.
  // The comparison covers the first seven, and the explicit length is needed because the expected
  // literal contains zero bytes.
  ASSERT_EQ(length, 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 7), std::string("\x06\x00\x03\x00" "a\"b", 7));
}

TEST_F(CompilerCode, FunctionsWithTheirOwnCodeLayout) {
  // Aggregates fold in one argument at a time, so the accumulator needs its AGGINIT first. @AVG
  // shares SUM's steps and @STD shares VAR's; only the closing function differs. A lone cell is
  // passed as a one-cell range. Other functions push their values first and put ranges last,
  // whatever the written order. Both branches of @IF are computed, with no jump between them. The
  // number after @APP counts the arguments beyond the first.
  expectCode({
      {"@IF(A1,@TRUE,@FALSE)", "SPILL  CELL A1  SPILL  @TRUE  SPILL  @FALSE  @IF"},
      {"@sum(a1..b2)", "AGGINIT  RANGE A1..B2  AGGRANGE SUM  @SUM"},
      {"@SUM(A1,2,B1..B3)", "AGGINIT  RANGE A1..A1  AGGRANGE SUM  INT 2  AGGVALUE SUM  RANGE B1..B3  AGGRANGE SUM  @SUM"},
      {"@AVG(A1+1)", "AGGINIT  CELL A1  INT 1  +  AGGVALUE SUM  @AVG"},
      {"@COUNT(A1..B2)", "AGGINIT  RANGE A1..B2  AGGRANGE COUNT  @COUNT"},
      {"@MAX(A1..A3,5)", "AGGINITMAX  RANGE A1..A3  AGGRANGE MAX  INT 5  AGGVALUE MAX  @MAX"},
      {"@MIN(1)", "AGGINITMIN  INT 1  AGGVALUE MIN  @MIN"},
      {"@VAR(A1..A3)", "AGGINIT  RANGE A1..A3  AGGRANGE VAR  @VAR"},
      {"@STD(A1..A3)", "AGGINIT  RANGE A1..A3  AGGRANGE VAR  @STD"},
      {"@SUM(@@(A1))", "AGGINIT  CELL A1  @@  AGGVALUE SUM  @SUM"},
      {"@VLOOKUP(A1,B1..C5,2)", "CELL A1  INT 2  RANGE B1..C5  @VLOOKUP"},
      {"@HLOOKUP(\"x\",B1..C5,1)", "STR \"x\"  INT 1  RANGE B1..C5  @HLOOKUP"},
      {"@NPV(0.1,A1..A5)", "REAL# 0.1  RANGE A1..A5  @NPV"},
      {"@IRR(0.1,A1..A5)", "REAL# 0.1  RANGE A1..A5  @IRR"},
      {"@CELL(\"type\",A1)", "STR \"type\"  RANGE A1..A1  @CELL"},
      {"@INDEX(A1..C5,1,2)", "INT 1  INT 2  RANGE A1..C5  @INDEX"},
      {"@ROWS(A1..C5)", "RANGE A1..C5  @ROWS"},
      {"@S(A1)", "RANGE A1..A1  @S"},
      {"@N(A1)", "RANGE A1..A1  @N"},
      {"@DSUM(A1..C9,1,E1..E2)", "INT 1  DBRANGE A1..C9  CRITRANGE E1..E2  @DSUM"},
      {"@DSTD(A1..C9,B1,E1..E2)", "CELL B1  DBRANGE A1..C9  CRITRANGE E1..E2  @DSTD"},
      {"@@(A1)+1", "CELL A1  @@  INT 1  +"},
      {"@COLS(@@(A1))", "CELL A1  REFRANGE  @COLS"},
      {"@NPV(A2,(@@(A1)))", "CELL A2  CELL A1  REFRANGE  @NPV"},
      {"@DSUM(@@(A1),1,@@(B1))", "INT 1  CELL A1  REFDBRANGE  CELL B1  REFCRITRANGE  @DSUM"},
      {"@APP(A1,B1..B3,@@(C1),2)", "CELL A1  APPRANGE B1..B3  CELL C1  REFVALUE  INT 2  @APP 3"},
      {"@APP(1)", "INT 1  @APP 0"},
  });
}

TEST_F(CompilerCode, ChooseJumpsOverTheOtherChoices) {
  std::uint8_t buffer[kMaxFormulaCode];
  int length = ParseFormula("@CHOOSE(A1,1,2+3,4)", buffer);
  ASSERT_GT(length, 0);
  // The @CHOOSE item takes 2 + 2 + 3*2 + 2 = 12 bytes, so the choices begin at 0x11 and the
  // offsets count from there: 22 leads to 0x27 and the total 26 to 0x2B. A JUMP counts from its
  // own end: the one at 0x15 ends at 0x19, and 18 more bytes also reach 0x2B.
  EXPECT_EQ(ListCode({buffer, static_cast<std::size_t>(length)}),
            "0000 CELL A1\n"
            "0005 @CHOOSE 3 [0 8 22] 26\n"
            "0011 INT 1\n"
            "0015 JUMP +18\n"
            "0019 INT 2\n"
            "001D INT 3\n"
            "0021 +\n"
            "0023 JUMP +4\n"
            "0027 INT 4\n"
            "002B FEND\n");
  // The last choice runs straight into the code that follows, so a single choice needs no JUMP,
  // and the total 5 is just the size of its CELL item.
  EXPECT_EQ(code("@CHOOSE(1,A1..B2)"), "INT 1  @CHOOSE 1 [0] 5  CELL A1");
}

TEST_F(CompilerCode, RangeNamesAreReferences) {
  store::gCurrentRange = {2, 2, 2, 4};
  core::PushText("prices");
  store::CreateRangeName();
  // Moving the current range to G7 after the name is created shows that the name resolves to its
  // own stored range, and makes it visible if compiling were to overwrite the current one.
  store::gCurrentRange = {7, 7, 7, 7};
  expectCode({
      {"@SUM(Prices)", "AGGINIT  RANGE B2..B4  AGGRANGE SUM  @SUM"},
      {"PRICES*2", "CELL B2  INT 2  *"},
  });
  EXPECT_EQ(store::gCurrentRange.firstColumn, 7) << "the current range is left alone";
  EXPECT_EQ(core::StackLevel(), 0);
}

TEST_F(CompilerErrors, EachErrorEndsAtItsPosition) {
  // Positions count from 1. A bad token is reported at its last character, as in "@FOO", and text
  // that stops too early at its last character rather than one past it. A value given in place of
  // a range is reported only at the closing parenthesis, as the @VLOOKUP, @DSUM and @INDEX cases
  // show.
  expectCode({
      {"@PI()", "error 4"},          // "(" after a function without arguments
      {"@SUM (A1)", "error 5"},      // "@SUM " is no function name
      {"@FOO(1)", "error 4"},        // not in the table
      {"@SUM", "error 4"},           // "(" missing
      {"@ROUND(A1)", "error 10"},    // too few arguments
      {"@ROUND(A1,2,3)", "error 12"},  // a separator beyond the argument count
      {"@CHOOSE(1)", "error 10"},
      {"@VLOOKUP(1,2,3)", "error 15"},  // a value where a range is required
      {"@DSUM(A1..B2,1,3)", "error 17"},
      {"@INDEX(1,1,1)", "error 13"},
      {"@SUM()", "error 6"},
      {"@SUM(1,,2)", "error 8"},
      {"(1,2)", "error 3"},          // a separator inside parentheses
      {"1,2", "error 2"},            // a separator outside a function
      {"\"abc", "error 4"},          // no closing quote
      {"\"a\"\"", "error 4"},
      {"*2", "error 1"},             // an operator where an operand is expected
      {"1+#AND#2", "error 7"},
      {"1#NOT#2", "error 6"},
      {"1+", "error 2"},             // an operator at the end
      {")", "error 1"},
      {"1)", "error 2"},             // ")" without partner
      {"(1", "error 2"},             // not closed
      {"@SUM(1", "error 6"},
      {"1(2)", "error 2"},
      {"(1)2", "error 4"},
      {"A1 B1", "error 5"},          // a blank is part of the reference
      {" 1", "error 2"},
      {"1 +2", "error 2"},
      {"12,34", "error 3"},
      {"XYZ", "error 3"},            // neither a reference nor a name
      {"1+ZZ99", "error 6"},
      {"1E1000", "error 6"},
      {"+<<DATA>>A1", "error 2"},    // a link is no formula
  });
}

TEST_F(CompilerErrors, ParsingLeavesTheStackAsItWas) {
  core::PushText("below");
  // Two of these texts compile and two fail, so both ways out of the parser are covered. The item
  // below would reveal a pop too many as well as a leftover.
  for (const char* text : {"A1+B1", "@SUM(A1..B2,C3)", "XYZ+1", "@VLOOKUP(1,2,3)"}) {
    code(text);
    EXPECT_EQ(core::StackLevel(), 1) << text;
    EXPECT_EQ(core::TopText(), "below") << text;
  }
}

TEST_F(CompilerErrors, CodeIsLimitedTo240Bytes) {
  // "1+1+...": INT 1 is 4 bytes, each "+1" adds 6.
  std::string fits = "1";
  // 4 + 39 * 6 = 238 bytes, and FEND brings the result to 240. One more "+1" would need 244 before
  // FEND.
  for (int i = 0; i < 39; ++i) fits += "+1";
  std::uint8_t buffer[kMaxFormulaCode];
  EXPECT_EQ(ParseFormula(fits, buffer), 240);
  std::string over = fits + "+1";
  EXPECT_EQ(ParseFormula(over, buffer), 0);
  EXPECT_EQ(gCompiler.errorPosition, static_cast<int>(over.size()));

  // The 240 bytes are counted without FEND: 2 + 2 + 236 = 240 is accepted and returned as 242,
  // while one more character is refused.
  EXPECT_EQ(ParseFormula('"' + std::string(236, 'x') + '"', buffer), 242);
  EXPECT_EQ(ParseFormula('"' + std::string(237, 'x') + '"', buffer), 0);

  // The source text has a length limit of its own. These digits amount to about 1.1E240, which a
  // double can hold, so it is not the value that is refused.
  std::string tooLong(241, '1');
  EXPECT_EQ(ParseFormula(tooLong, buffer), 0);
  EXPECT_EQ(gCompiler.errorPosition, 241);

  // Six bytes are exactly INT 1 with FEND, whereas "1+1" needs 4 + 4 + 2 + 2 = 12.
  std::uint8_t small[6];
  EXPECT_EQ(ParseFormula("1+1", small), 0) << "the code does not fit the destination";
  EXPECT_EQ(ParseFormula("1", small), 6);
}

TEST_F(CompilerWindow, ReferencesOfTheFirstRecordAndInsideTheWindowAreRelative) {
  // With field names in row 1, row 2 is the first record. A reference in that row is relative in
  // any column; elsewhere it must lie inside the window. Both corners of a range have to qualify,
  // so E4 makes B2..E4 absolute as a whole. APPRANGE stays as it is even inside the window.
  gCompiler.dbWindow = {1, 1, 3, 10};  // A1..C10, field names in row 1
  expectCode({
      {"B2>100", "CELLREL B2  INT 100  >"},
      {"E2+1", "CELLREL E2  INT 1  +"},   // the first record's row, outside the columns
      {"B5", "CELLREL B5"},
      {"E5", "CELL E5"},
      {"B11", "CELL B11"},
      {"@SUM(B2..C4)", "AGGINIT  RANGEREL B2..C4  AGGRANGE SUM  @SUM"},
      {"@SUM(B2..E4)", "AGGINIT  RANGE B2..E4  AGGRANGE SUM  @SUM"},
      {"@DCOUNT(A1..C10,0,E1..E2)", "INT 0  DBRANGEREL A1..C10  CRITRANGE E1..E2  @DCOUNT"},
      {"@DCOUNT(E1..F10,0,A2..B2)", "INT 0  DBRANGE E1..F10  CRITRANGEREL A2..B2  @DCOUNT"},
      {"@APP(A1..B2)", "APPRANGE A1..B2  @APP 0"},
  });
  // An empty window turns relative references off again, so the same text now gives a plain CELL.
  gCompiler.dbWindow = {};
  EXPECT_EQ(code("B2>100"), "CELL B2  INT 100  >");
}

// ---- Typed file links --------------------------------------------------------------

std::string linkText(const std::string& text) {
  std::uint8_t out[kMaxLinkText];
  // A text that is no link yields a count of 0 and therefore an empty string, which the rejected
  // cases below rely on.
  int n = BuildLinkText(text, out);
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

TEST_F(CompilerLinks, LinkTextsOfAddressesAndNames) {
  using namespace std::string_literals;
  // A link to an address starts with the column and row as low-byte-first words, then four zero
  // bytes, the file text, and the file text's length as the closing word. A named target leaves
  // all eight leading bytes zero and puts its name before the file. The s suffix keeps the zero
  // bytes in the expected strings.
  EXPECT_EQ(linkText("+<<DATA.WK1>>B3"), "\x02\x00\x03\x00\x00\x00\x00\x00" "DATA.WK1" "\x08\x00"s);
  EXPECT_EQ(linkText("<<C:\\Q1.WK1>>$B$3"), "\x02\x00\x03\x00\x00\x00\x00\x00" "C:\\Q1.WK1" "\x09\x00"s);
  EXPECT_EQ(linkText("<<DATA>>Total"), "\x00\x00\x00\x00\x00\x00\x00\x00" "Total" "DATA" "\x04\x00"s);
  // Row 9000, stored as 28 23, lies far beyond this sheet's last row and must still be accepted.
  // The check after it makes sure the wider limit does not stay in force for later references.
  store::gCellStore.sheetLastRow = 100;
  EXPECT_EQ(linkText("<<D>>IV9000"), "\x00\x01\x28\x23\x00\x00\x00\x00" "D" "\x01\x00"s)
      << "the other file's cells are not limited to this sheet";
  EXPECT_FALSE(store::gRanges.extentOverride);
  // A link needs a file, the closing brackets and a target, may follow one plus at most, and must
  // be the whole text.
  for (const char* text : {"<<>>A1", "<<DATA>>", "<<DATA A1", "++<<DATA>>A1", "1+<<DATA>>A1", "<DATA>>A1", "A1"}) {
    EXPECT_EQ(linkText(text), "") << text;
  }
  EXPECT_EQ(core::StackLevel(), 0);
}

}  // namespace
