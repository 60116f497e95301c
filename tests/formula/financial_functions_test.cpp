// The financial @functions as a user types them: annuities, growth and
// depreciation with their checks, and @NPV and @IRR over cash flows in cells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formula/formula_fixture.h"
#include "store/cell_store.h"
#include "store/store_fixture.h"

namespace {

using formulatest::Case;

// The number of a "REAL x" value, NaN for any other.
double realOf(const std::string& value) {
  if (value.rfind("REAL ", 0) != 0) return std::nan("");
  return std::stod(value.substr(5));
}

void putLong(int column, int row, std::int32_t value) {
  store::FindCell(column, row);
  if (!store::CellFound()) {
    store::CreateCells(column, row, column, row, store::kKindLong);
    store::FindCell(column, row);
  }
  store::WriteLong(value);
}

// Makes a cell ERR or NA (store::kStateErr, store::kStateNa).
void putState(int column, int row, std::uint16_t state) {
  storetest::putReal(column, row, 0);
  store::FindCell(column, row);
  store::WriteFlags(static_cast<std::uint16_t>((store::gCurrentCell.flags & ~store::kValueStateMask) | state));
}

class FinancialFunctionsTest : public formulatest::FormulaTest {
 protected:
  void expectAll(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(entry(c->text), c->expected) << c->text;
  }
  // The REAL an entry leaves, NaN when it is no REAL.
  double value(const std::string& text) { return realOf(entry(text)); }
};

TEST_F(FinancialFunctionsTest, Annuities) {
  // The annuity table: 1,000 over 10 periods at 10%.
  EXPECT_NEAR(value("@PMT(1000,0.1,10)"), 162.745394882512, 1e-9);
  EXPECT_NEAR(value("@PV(100,0.1,10)"), 614.456710570468, 1e-9);
  EXPECT_NEAR(value("@FV(100,0.1,10)"), 1593.74246010000, 1e-9);
  const Case cases[] = {
      {"@PMT(1000,0,10)", "REAL 100"},
      {"@PMT(1000,0,0)", "ERR"},
      {"@PMT(1000,0.1,8000)", "REAL 100"},  // n·ln(1+r) above 700: p·r
      {"@PMT(1000,-1,10)", "ERR"},
      {"@PMT(1000,0.1,0)", "ERR"},
      {"@PV(100,0,10)", "ERR"},
      {"@FV(100,0,10)", "ERR"},
      {"@FV(100,0.5,1)", "REAL 100"},
      {"@PV(\"x\",0.1,10)", "REAL 0"},
      {"@PMT(@NA,0.1,10)", "NA"},
      {"@FV(@NA,@ERR,1)", "ERR"},
      {"@PV(@NA,0,10)", "NA"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(FinancialFunctionsTest, Growth) {
  EXPECT_NEAR(value("@RATE(2,1,7)"), 0.104089513673812, 1e-12);
  EXPECT_NEAR(value("@TERM(100,0.1,1000)"), 7.27254089734171, 1e-12);
  EXPECT_NEAR(value("@CTERM(0.1,2,1)"), 7.27254089734171, 1e-12);
  const Case cases[] = {
      {"@RATE(1,0,5)", "ERR"},
      {"@RATE(2,1,0)", "ERR"},
      {"@RATE(-2,1,2)", "ERR"},
      {"@TERM(0,0.1,1000)", "ERR"},
      {"@TERM(100,0,1000)", "ERR"},  // ln(1 + 0) is 0
      {"@TERM(100,0.1,-1000)", "ERR"},
      {"@CTERM(0.1,-2,1)", "ERR"},
      {"@CTERM(-1,2,1)", "ERR"},
      {"@CTERM(@NA,2,1)", "NA"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(FinancialFunctionsTest, Depreciation) {
  // Double-declining balance of 1,000 over 5 periods down to 100: 40% of the
  // book value each period, and in the last only what is left above 100.
  const double ddb[] = {400, 240, 144, 86.4, 29.6};
  for (int period = 1; period <= 5; ++period) {
    EXPECT_NEAR(value("@DDB(1000,100,5," + std::to_string(period) + ")"), ddb[period - 1], 1e-9) << period;
  }
  const Case cases[] = {
      {"@SLN(1000,100,5)", "REAL 180"},
      {"@SLN(1000,100,0)", "ERR"},
      {"@SYD(1000,100,5,1)", "REAL 300"},
      {"@SYD(1000,100,5,5)", "REAL 60"},
      {"@SYD(1000,100,5,6)", "ERR"},
      {"@SYD(1000,100,0.5,0.5)", "ERR"},
      {"@SYD(1000,100,5,0)", "ERR"},
      {"@SYD(1000,100,5,@NA)", "NA"},
      {"@DDB(1000,900,5,2)", "REAL 0"},  // the book value is below the salvage: not negative
      {"@DDB(1000,100,1,1)", "REAL 900"},
      {"@DDB(-1,0,5,1)", "ERR"},
      {"@DDB(1000,100,5,6)", "ERR"},
      {"@DDB(1000,100,0.5,0.5)", "ERR"},
      {"@DDB(1000,100,5,0)", "ERR"},
      {"@DDB(1000,100,1.5,1.25)", "ERR"},  // a negative factor to a fractional power
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(FinancialFunctionsTest, NpvDiscountsRowByRow) {
  storetest::putReal(1, 1, 100);  // A1
  storetest::putReal(2, 1, 200);  // B1
  storetest::putReal(1, 2, 300);  // A2
  storetest::putReal(2, 2, 400);  // B2
  double d = 1 / 1.1;
  EXPECT_NEAR(value("@NPV(0.1,A1..B2)"), 100 * d + 200 * d * d + 300 * d * d * d + 400 * d * d * d * d, 1e-9);
  EXPECT_NEAR(value("@NPV(0.1,B2..A1)"), value("@NPV(0.1,A1..B2)"), 1e-12) << "corners in any order";
  // Blanks, missing cells and labels are flows of 0 that take a period.
  storetest::putReal(1, 5, 100);                                   // A5
  store::CreateCells(1, 6, 1, 6, store::kKindReal | store::kStateEmpty);  // A6 blank
  storetest::putLabel(1, 7, "x");                                  // A7
  storetest::putReal(1, 9, 100);                                   // A8 missing, A9
  EXPECT_NEAR(value("@NPV(0.1,A5..A9)"), 100 * d + 100 * std::pow(d, 5), 1e-9);
  // A repeated label covers rows 11 .. 13.
  storetest::putReal(3, 10, 100);
  storetest::putLabel(3, 11, "-", 3);
  storetest::putReal(3, 14, 100);
  EXPECT_NEAR(value("@NPV(0.1,C10..C14)"), 100 * d + 100 * std::pow(d, 5), 1e-9);
  EXPECT_NEAR(value("@NPV(0.1,C12..C14)"), 100 * std::pow(d, 3), 1e-9) << "the run begins above the range";

  const Case cases[] = {
      {"@NPV(0,A1..B2)", "REAL 1000"},
      {"@NPV(\"x\",A1..B2)", "REAL 1000"},
      {"@NPV(-1,A1..B2)", "ERR"},
      {"@NPV(@NA,A1..B2)", "NA"},
      {"@NPV(@ERR,A1..B2)", "ERR"},
      // d^n beyond the range of a double: ERR, even before any cell is read.
      {"@NPV(9,E1..E300)", "REAL 0"},
      {"@NPV(9,E1..E400)", "ERR"},
      {"@NPV(-0.9,E1..E300)", "REAL 0"},
      {"@NPV(-0.9,E1..E400)", "ERR"},
      {"@NPV(0,E1..IV32000)", "REAL 0"},
  };
  expectAll(std::begin(cases), std::end(cases));

  putState(6, 1, store::kStateNa);   // F1
  putState(6, 3, store::kStateErr);  // F3
  EXPECT_EQ(entry("@NPV(0.1,F1..F2)"), "NA");
  EXPECT_EQ(entry("@NPV(0.1,F2..F3)"), "ERR");
  EXPECT_EQ(entry("@NPV(0.1,F1..F3)"), "ERR") << "ERR wins";
  EXPECT_EQ(entry("@NPV(@NA,F2..F3)"), "ERR");
}

class IrrTest : public FinancialFunctionsTest {
 protected:
  // Puts flows into column A from row 1; returns the range's text.
  std::string flows(std::initializer_list<double> values) {
    int row = 0;
    for (double v : values) storetest::putReal(1, ++row, v);
    return "A1..A" + std::to_string(row);
  }
};

TEST_F(IrrTest, TheEdgeCasesOfTheIteration) {
  std::string r = flows({-100, 110});
  EXPECT_NEAR(value("@IRR(0.1," + r + ")"), 0.1, 1e-15) << "one step";
  EXPECT_NEAR(value("@IRR(-5," + r + ")"), 0.09999997, 5e-9) << "a guess below -1 starts from 0";
  // From 0 the iteration stops as soon as |NPV| < 10^-5, short of 0.1.
  double fromZero = value("@IRR(0," + r + ")");
  EXPECT_NEAR(fromZero, 0.09999997, 5e-9);
  EXPECT_NE(std::round(fromZero * 1e8), 1e7);
  flows({100, -110});
  EXPECT_NEAR(value("@IRR(0.1," + r + ")"), 0.1, 1e-15) << "negated first";
  flows({-100, 0});
  EXPECT_EQ(entry("@IRR(0.1," + r + ")"), "INT -1");
  EXPECT_EQ(entry("@IRR(0.1,A1)"), "INT -1") << "CF0 alone";
}

TEST_F(IrrTest, OrdinaryFlowsGiveTheRateOfZeroNetPresentValue) {
  std::string r = flows({-1000, 300, 400, 500});
  double rate = value("@IRR(0.1," + r + ")");
  EXPECT_NEAR(rate, 0.0889634, 1e-6);
  EXPECT_NEAR(value("A1+@NPV(@IRR(0.1,A1..A4),A2..A4)"), 0, 1e-4);
  flows({1000, -300, -400, -500});
  EXPECT_EQ(value("@IRR(0.1," + r + ")"), rate) << "a positive CF0 negates every flow";
  // A root below -1 is found too: -100 - 50/(1+r) = 0 at r = -1.5.
  flows({-100, -50});
  EXPECT_NEAR(value("@IRR(0.1,A1..A2)"), -1.5, 1e-6);
}

TEST_F(IrrTest, FlowsWithoutARateGiveErr) {
  EXPECT_EQ(entry("@IRR(0.1," + flows({-100, 50, -50}) + ")"), "ERR");
  EXPECT_EQ(entry("@IRR(0.1," + flows({100, 10, 10}) + ")"), "ERR");
}

TEST_F(IrrTest, CellRulesOfTheFlows) {
  // CF0 must be a number other than 0.
  EXPECT_EQ(entry("@IRR(0.1,B1..B2)"), "ERR") << "missing";
  storetest::putLabel(2, 1, "x");
  EXPECT_EQ(entry("@IRR(0.1,B1..B2)"), "ERR") << "a label";
  storetest::putReal(2, 1, 0);
  storetest::putReal(2, 2, 110);
  EXPECT_EQ(entry("@IRR(0.1,B1..B2)"), "ERR") << "zero";
  putState(2, 1, store::kStateNa);
  EXPECT_EQ(entry("@IRR(0.1,B1..B2)"), "NA");
  putState(2, 1, store::kStateErr);
  EXPECT_EQ(entry("@IRR(0.1,B1..B2)"), "ERR");
  // Later cells: blanks and labels are flows of 0 that take a period; an NA
  // or ERR cell is the result.
  std::string r = flows({-100, 0, 121});
  double rate = value("@IRR(0.1," + r + ")");
  EXPECT_NEAR(rate, 0.1, 1e-9);
  storetest::putLabel(1, 2, "x");
  EXPECT_EQ(value("@IRR(0.1," + r + ")"), rate);
  putState(1, 2, store::kStateNa);
  EXPECT_EQ(entry("@IRR(0.1," + r + ")"), "NA");
  putState(1, 2, store::kStateErr);
  EXPECT_EQ(entry("@IRR(0.1," + r + ")"), "ERR");
  // The guess: NA and ERR are the result, a string is 0.
  flows({-100, 110});
  EXPECT_EQ(entry("@IRR(@NA,A1..A2)"), "NA");
  EXPECT_EQ(entry("@IRR(@ERR,A1..A2)"), "ERR");
  EXPECT_EQ(entry("@IRR(\"x\",A1..A2)"), entry("@IRR(0,A1..A2)"));
}

TEST_F(IrrTest, TheFlowsMustFitTheFreeTextArea) {
  // 999 flows after CF0: as LONGs they take 5 bytes each and fit; as REALs 9
  // bytes each, more than the 8,192 bytes of the text area.
  storetest::putReal(1, 1, -10000);
  for (int row = 2; row <= 1000; ++row) putLong(1, row, 1200);
  EXPECT_NEAR(value("@IRR(0.2,A1..A1000)"), 0.12, 1e-6);
  // The strings below keep their text.
  EXPECT_EQ(entry("\"abcdef\"&@CHOOSE(@IRR(0.2,A1..A1000)>0.1,\"-\",\"+\")"), "STRING \"abcdef+\"");
  storetest::putReal(3, 1, -10000);
  for (int row = 2; row <= 1000; ++row) storetest::putReal(3, row, 1200.5);
  EXPECT_EQ(entry("@IRR(0.2,C1..C1000)"), "ERR");
  EXPECT_NEAR(value("@IRR(0.2,C1..C900)"), 0.12, 1e-3) << "899 REALs fit";
  // A zero takes one byte: thousands of blank periods fit.
  storetest::putReal(2, 1, -100);
  storetest::putReal(2, 3000, 100);  // B2 .. B2999 missing
  EXPECT_EQ(entry("@IRR(0,B1..B3000)"), "REAL 0");
}

}  // namespace
