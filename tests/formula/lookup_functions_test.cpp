// The lookup, reference and cell-information @functions over small
// worksheets: @VLOOKUP, @HLOOKUP, @INDEX, @COLS, @ROWS, @S, @N, @CELL,
// @CELLPOINTER, @@ and @APP.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "core/string_stack.h"
#include "formula/formula_fixture.h"
#include "store/cell_store.h"
#include "store/range_address.h"
#include "store/ranges.h"

namespace {

using formulatest::Case;
using storetest::putLabel;
using storetest::putReal;

// Gives an existing cell a value state (ERR or NA) or more flag bits.
void addFlags(int column, int row, std::uint16_t bits) {
  store::FindCell(column, row);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | bits));
}

// A label stored with its prefix character, in a special-kind cell or in a
// cell with a style of its own (kind 2).
void putPrefixedLabel(int column, int row, const std::string& text, bool styled) {
  store::CreateCells(column, row, column, row, styled ? store::kKindLabel : store::kKindSpecial);
  store::FindCell(column, row);
  store::StoreLabel(text.data(), static_cast<int>(text.size()), 0);
}

class LookupFunctionsTest : public formulatest::FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    // A1..C3: a vertical table with number keys.
    const double keys[] = {1, 4, 7};
    const char* names[] = {"one", "four", "seven"};
    for (int i = 0; i < 3; ++i) {
      putReal(1, i + 1, keys[i]);
      putReal(2, i + 1, keys[i] * 10);
      putLabel(3, i + 1, names[i]);
    }
    // E1..F6: string keys, "fig" a run record over rows 3 to 5.
    putLabel(5, 1, "apple");
    putLabel(5, 2, "Pear");
    putLabel(5, 3, "fig", 3);
    putLabel(5, 6, "kiwi");
    for (int r = 1; r <= 6; ++r) putReal(6, r, r);
    // A8..C10: a horizontal table: number keys, labels, numbers.
    for (int c = 1; c <= 3; ++c) {
      putReal(c, 8, keys[c - 1]);
      putLabel(c, 9, std::string(1, static_cast<char>('a' + c - 1)));
      putReal(c, 10, c * 100);
    }
    // G1..H3 and I1..J3: error entries (G2 ERR, I2 NA) between good ones.
    putReal(7, 1, 1);
    putReal(7, 2, 0);
    addFlags(7, 2, store::kStateErr);
    putReal(7, 3, 5);
    putLabel(9, 1, "a");
    putReal(9, 2, 0);
    addFlags(9, 2, store::kStateNa);
    putLabel(9, 3, "b");
    for (int r = 1; r <= 3; ++r) {
      putReal(8, r, r * 11);
      putReal(10, r, r * 11);
    }
    // M1..N3: 1, 5, then NA.
    putReal(13, 1, 1);
    putReal(13, 2, 5);
    putReal(13, 3, 0);
    addFlags(13, 3, store::kStateNa);
    for (int r = 1; r <= 3; ++r) putReal(14, r, r * 11);
    // K1 holds 0.1 + 0.2 (the last bit above 0.3), L1 its value.
    putReal(11, 1, 0.1 + 0.2);
    putReal(12, 1, 99);
  }
};

TEST_F(LookupFunctionsTest, VlookupWithNumberKeys) {
  const Case cases[] = {
      {"@VLOOKUP(5,A1..C3,1)", "REAL 40"},  // stops at 7, takes the row of 4
      {"@VLOOKUP(5,A1..C3,2)", "STRING \"four\""},
      {"@VLOOKUP(4,A1..C3,1)", "REAL 40"},  // an equal entry is not greater
      {"@VLOOKUP(100,A1..C3,1)", "REAL 70"},
      {"@VLOOKUP(1,A1..C3,0)", "REAL 1"},  // offset 0: the key column's own cell
      {"@VLOOKUP(0,A1..C3,1)", "ERR"},     // below the first entry
      {"@VLOOKUP(-3,A1..C3,1)", "ERR"},
      {"@VLOOKUP(5,A1..C3,1.9)", "REAL 40"},  // the offset is truncated
      {"@VLOOKUP(5,A1..C3,\"x\")", "REAL 4"},  // a string offset counts as 0
      {"@VLOOKUP(0.3,K1..L1,1)", "REAL 99"},  // compared as "<" compares stored reals
      {"@VLOOKUP(2,A1..C3,-1)", "ERR"},
      {"@VLOOKUP(2,A1..C3,3)", "ERR"},  // outside the table's width
      {"@VLOOKUP(2,A1..C3,40000)", "ERR"},
      {"@VLOOKUP(@NA,A1..C3,1)", "NA"},
      {"@VLOOKUP(@NA,A1..C3,@ERR)", "ERR"},
      {"@VLOOKUP(2,@@(\"nowhere\"),1)", "ERR"},  // an invalid range
      // Entries met during the search.
      {"@VLOOKUP(3,G1..H3,1)", "ERR"},   // passes the ERR in G2
      {"@VLOOKUP(3,M1..N3,1)", "REAL 11"},  // the NA lies beyond the first greater entry
      {"@VLOOKUP(6,M1..N3,1)", "NA"},
      // Labels read as 0 for a number key: all lie below 5, so the last row
      // is taken; all lie above -1.
      {"@VLOOKUP(5,C1..C3,0)", "STRING \"seven\""},
      {"@VLOOKUP(5,E1..F6,1)", "REAL 6"},
      {"@VLOOKUP(-1,C1..C3,0)", "ERR"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
}

TEST_F(LookupFunctionsTest, VlookupWithStringKeys) {
  const Case cases[] = {
      {"@VLOOKUP(\"Pear\",E1..F6,1)", "REAL 2"},
      {"@VLOOKUP(\"pear\",E1..F6,1)", "ERR"},  // byte for byte: case counts
      {"@VLOOKUP(\"app\",E1..F6,1)", "ERR"},   // no prefix match
      {"@VLOOKUP(\"grape\",E1..F6,1)", "ERR"},
      {"@VLOOKUP(\"apple\",E1..F6,0)", "INT 0"},  // offset 0: the position
      {"@VLOOKUP(\"Pear\",E1..F6,0)", "INT 1"},
      // The run record stands for three rows.
      {"@VLOOKUP(\"fig\",E1..F6,0)", "INT 2"},
      {"@VLOOKUP(\"fig\",E1..F6,1)", "REAL 3"},
      {"@VLOOKUP(\"kiwi\",E1..F6,0)", "INT 5"},
      {"@VLOOKUP(\"kiwi\",E1..F6,1)", "REAL 6"},
      {"@VLOOKUP(\"kiwi\",E1..F6,2)", "ERR"},
      {"@VLOOKUP(\"one\",A1..C3,0)", "ERR"},  // numbers never match a string
      // Entries met during the search.
      {"@VLOOKUP(\"b\",I1..J3,1)", "NA"},
      {"@VLOOKUP(\"a\",I1..J3,1)", "REAL 11"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
}

TEST_F(LookupFunctionsTest, HlookupSearchesTheFirstRow) {
  const Case cases[] = {
      {"@HLOOKUP(5,A8..C10,1)", "STRING \"b\""},
      {"@HLOOKUP(5,A8..C10,2)", "REAL 200"},
      {"@HLOOKUP(9,A8..C10,2)", "REAL 300"},
      {"@HLOOKUP(0,A8..C10,1)", "ERR"},
      {"@HLOOKUP(5,A8..C10,3)", "ERR"},  // outside the table's height
      {"@HLOOKUP(5,A8..C10,-1)", "ERR"},
      {"@HLOOKUP(\"c\",A9..C10,0)", "INT 2"},
      {"@HLOOKUP(\"b\",A9..C10,1)", "REAL 200"},
      {"@HLOOKUP(\"B\",A9..C10,1)", "ERR"},
      {"@HLOOKUP(3,G2..H2,0)", "ERR"},  // the ERR entry is met first
      {"@HLOOKUP(\"x\",I2..J2,0)", "NA"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
}

TEST_F(LookupFunctionsTest, IndexColsAndRows) {
  const Case cases[] = {
      {"@INDEX(A1..C3,0,0)", "REAL 1"},
      {"@INDEX(A1..C3,2,1)", "STRING \"four\""},
      {"@INDEX(A1..C3,1.9,2)", "REAL 70"},
      {"@INDEX(E1..F6,0,3)", "STRING \"fig\""},  // a row inside the run
      {"@INDEX(A1..C3,3,0)", "ERR"},
      {"@INDEX(A1..C3,0,3)", "ERR"},
      {"@INDEX(A1..C3,-1,0)", "ERR"},
      {"@INDEX(A1..C3,0,-1)", "ERR"},
      {"@INDEX(A1..C3,@NA,0)", "NA"},
      {"@INDEX(A1..C3,@NA,@ERR)", "ERR"},
      {"@INDEX(Z1..Z9,0,4)", "INT 0"},  // a missing cell
      {"@INDEX(G1..G3,0,1)", "ERR"},    // an ERR cell
      {"@COLS(A1..C3)", "INT 3"},
      {"@ROWS(A1..C3)", "INT 3"},
      {"@COLS(B7)", "INT 1"},
      {"@ROWS(A1..A32000)", "INT 32000"},
      {"@COLS(@@(\"B2..IV9\"))", "INT 255"},
      {"@ROWS(@@(\"nothing\"))", "ERR"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
}

TEST_F(LookupFunctionsTest, SAndNReadTheFirstCell) {
  const Case cases[] = {
      {"@S(C1)", "STRING \"one\""},
      {"@S(C1..C3)", "STRING \"one\""},
      {"@S(E4)", "STRING \"fig\""},  // inside the run
      {"@S(A1)", "STRING \"\""},
      {"@S(Z99)", "STRING \"\""},
      {"@S(G2)", "ERR"},
      {"@S(I2)", "NA"},
      {"@N(A1)", "REAL 1"},
      {"@N(B2..C3)", "REAL 40"},
      {"@N(C1)", "INT 0"},
      {"@N(Z99)", "INT 0"},
      {"@N(G2)", "ERR"},
      {"@N(I2)", "NA"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
}

TEST_F(LookupFunctionsTest, CellAttributes) {
  putPrefixedLabel(1, 20, "\"right", false);
  putPrefixedLabel(2, 20, "^centre", true);
  putPrefixedLabel(3, 20, "\\-", false);
  putPrefixedLabel(4, 20, "|hidden", true);
  putPrefixedLabel(5, 20, "'left", true);
  addFlags(1, 1, store::kProtectedBit);  // A1 protected, B1 not
  putLabel(1, 30, "TYPE" + std::string(300, ' '));  // a longer attribute than any
  std::snprintf(core::gRun.dataFileName, sizeof core::gRun.dataFileName, "C:\\WORK\\SALES.WK1");
  const Case cases[] = {
      {"@CELL(\"type\",Z99)", "STRING \"b\""},
      {"@CELL(\"type\",A1)", "STRING \"v\""},
      {"@CELL(\"type\",C1)", "STRING \"l\""},
      {"@CELL(\"type\",E5)", "STRING \"l\""},
      {"@CELL(\"type\",G2)", "STRING \"v\""},
      {"@CELL(\"TyPe\",C1..C3)", "STRING \"l\""},
      {"@CELL(\"contents\",C2)", "STRING \"four\""},
      {"@CELL(\"contents\",B3)", "REAL 70"},
      {"@CELL(\"contents\",Z99)", "INT 0"},
      {"@CELL(\"contents\",I2)", "NA"},
      {"@CELL(\"protect\",A1)", "INT 1"},
      {"@CELL(\"protect\",B1)", "INT 0"},
      {"@CELL(\"protect\",Z99)", "INT 1"},  // a missing cell counts as protected
      {"@CELL(\"prefix\",C1)", "STRING \"'\""},
      {"@CELL(\"prefix\",A20)", "STRING \"\"\"\""},
      {"@CELL(\"prefix\",B20)", "STRING \"^\""},
      {"@CELL(\"prefix\",C20)", "STRING \"\\\""},
      {"@CELL(\"prefix\",D20)", "STRING \"|\""},
      {"@CELL(\"prefix\",E20)", "STRING \"'\""},
      {"@CELL(\"prefix\",A1)", "STRING \"\""},
      {"@CELL(\"prefix\",Z99)", "STRING \"\""},
      {"@CELL(\"address\",B7)", "STRING \"$B$7\""},
      {"@CELL(\"address\",AB300..AC310)", "STRING \"$AB$300\""},
      {"@CELL(\"address\",IV32000)", "STRING \"$IV$32000\""},
      {"@CELL(\"row\",AB300)", "INT 300"},
      {"@CELL(\"col\",AB300)", "INT 28"},
      {"@CELL(\"filename\",A1)", "STRING \"C:\\WORK\\SALES.WK1\""},
      {"@CELL(\"width\",A1)", "ERR"},  // only a screen has widths (tests/display/cell_information_test.cpp)
      {"@CELL(\"bogus\",A1)", "ERR"},
      {"@CELL(\"\",A1)", "ERR"},
      {"@CELL(\"row \",A1)", "ERR"},
      {"@CELL(A30,A1)", "ERR"},
      {"@CELL(1,A1)", "ERR"},
      {"@CELL(@NA,A1)", "NA"},
      {"@CELL(\"row\",@@(\"no such\"))", "ERR"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;

  core::gRun.dataFileName[0] = '\0';
  EXPECT_EQ(entry("@CELL(\"filename\",A1)"), "STRING \"\"") << "no data file yet";
}

// Without a screen there is no cell pointer (the display's own tests show it).
TEST_F(LookupFunctionsTest, CellPointerWithoutAScreenIsErr) {
  EXPECT_EQ(entry("@CELLPOINTER(\"type\")"), "ERR");
  EXPECT_EQ(entry("@CELLPOINTER(\"nothing\")"), "ERR");
}

TEST_F(LookupFunctionsTest, IndirectReadsTheFirstCellQuietly) {
  core::PushText("TABLE");
  store::gCurrentRange = {2, 2, 3, 3};  // B2..C3
  store::CreateRangeName();
  const Case cases[] = {
      {"@@(\"A1\")", "REAL 1"},
      {"@@(\"a2\")", "REAL 4"},
      {"@@(\"$B$3\")", "REAL 70"},
      {"@@(\"C3..B1\")", "REAL 10"},  // the range's first cell
      {"@@(\"table\")", "REAL 40"},
      {"@@(\"E5\")", "STRING \"fig\""},
      {"@@(\"I2\")", "NA"},
      {"@@(\"Z99\")", "INT 0"},
      {"@@(\"nosuch\")", "ERR"},
      {"@@(\"A1B\")", "ERR"},
      {"@@(\"\")", "ERR"},
      {"@@(C1)", "ERR"},  // "one" is no address or name
      {"@@(5)", "ERR"},
      {"@@(A1)", "ERR"},
      {"@@(@NA)", "NA"},
      {"@@(\"A\"&\"2\")+1", "REAL 5"},
  };
  store::gCurrentRange = {5, 5, 6, 6};
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
  EXPECT_EQ(store::gCurrentRange.firstColumn, 5) << "the current range is left as it was";
  EXPECT_EQ(store::gCurrentRange.lastRow, 6);
  EXPECT_TRUE(storetest::takeShownErrors().empty()) << "no message for an invalid text";
}

TEST_F(LookupFunctionsTest, AppPlaceholdersShowTheirNameAndGiveErr) {
  struct AppCase {
    const char* text;
    const char* shown;
  };
  const AppCase cases[] = {
      {"@APP(\"aaadummy\")", "Invalid PDF: AAADUMMY"},
      {"@APP(\"JJJDUMMY\",1,A1..B2,\"x\")", "Invalid PDF: JJJDUMMY"},
      {"@APP(\"eeedummy-and-more\",2)", "Invalid PDF: EEEDUMMY"},  // cut to 8 characters
  };
  for (const AppCase& c : cases) {
    EXPECT_EQ(entry(c.text), "ERR") << c.text;
    EXPECT_EQ(storetest::takeShownErrors(), std::vector<std::string>{c.shown}) << c.text;
  }
  // No box for these (the fixture fails a test that leaves one untaken).
  const Case quiet[] = {
      {"@APP(\"ZZZDUMMY\")", "ERR"},
      {"@APP(\"AAADUMM\")", "ERR"},
      {"@APP(1)", "ERR"},
      {"@APP(0,\"AAADUMMY\")", "ERR"},
      {"@APP(A1..B2)", "ERR"},
      {"@APP(@NA,1)", "NA"},
  };
  for (const Case& c : quiet) EXPECT_EQ(entry(c.text), c.expected) << c.text;
}

}  // namespace
