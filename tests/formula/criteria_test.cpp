// Criteria ranges and the database functions: which records a criteria range
// selects (through @DSUM over amounts that are powers of two, so that the sum
// names the records), the criteria program's layout, stepping through the
// matching records, and the results of @DSUM .. @DSTD.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/string_stack.h"
#include "formula/code_writer.h"
#include "formula/code_listing.h"
#include "formula/compiler.h"
#include "formula/criteria.h"
#include "formula/evaluator.h"
#include "formula/formula_fixture.h"
#include "store/cell_store.h"

namespace {

using namespace formula;
using formulatest::Case;

constexpr int kF = 6, kG = 7;

// A cell from a short text: "'text" a label, "=text" a formula, "#NA" and
// "#ERR" those values, "" a blank cell, anything else a number.
void put(int column, int row, const std::string& text) {
  if (text.empty()) {
    store::CreateCells(column, row, column, row, store::kKindReal | store::kStateEmpty);
  } else if (text[0] == '\'') {
    storetest::putLabel(column, row, text.substr(1));
  } else if (text[0] == '=') {
    formulatest::linkFormulaCell(column, row, text.substr(1));
  } else if (text == "#NA" || text == "#ERR") {
    storetest::putReal(column, row, 0);
    store::FindCell(column, row);
    store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags |
                                                 (text == "#NA" ? store::kStateNa : store::kStateErr)));
  } else {
    storetest::putReal(column, row, std::stod(text));
  }
}

// The database A1..D7:
//   NAME   AMOUNT  CITY  BONUS
//   Smith     1    Rome    10
//   smart     2    Oslo    (none)
//   Jones     4    Rome    "x"
//   123       8    Oslo    30
//   Brown    16    Rome    (blank)
//   Smyth    32    Oslo    50
class CriteriaTest : public formulatest::FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    const char* rows[][4] = {{"'NAME", "'AMOUNT", "'CITY", "'BONUS"}, {"'Smith", "1", "'Rome", "10"},
                             {"'smart", "2", "'Oslo", nullptr},         {"'Jones", "4", "'Rome", "'x"},
                             {"123", "8", "'Oslo", "30"},               {"'Brown", "16", "'Rome", ""},
                             {"'Smyth", "32", "'Oslo", "50"}};
    for (int r = 0; r < 7; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (rows[r][c] != nullptr) put(c + 1, r + 1, rows[r][c]);
      }
    }
  }
};

struct CriteriaCase {
  const char* what;
  std::vector<const char*> cells;  // F1, G1, F2, G2, F3, G3 (nullptr: no cell)
  const char* range;
  const char* expected;  // @DSUM of AMOUNT: the selected records' sum
};

TEST_F(CriteriaTest, CriteriaSelectRecords) {
  const CriteriaCase cases[] = {
      {"field names only select every record", {"'NAME"}, "F1..F1", "REAL 63"},
      {"a trailing star", {"'NAME", nullptr, "'SM*"}, "F1..F2", "REAL 35"},
      {"~ selects the other labels, never numbers", {"'NAME", nullptr, "'~SM*"}, "F1..F2", "REAL 20"},
      {"? is any one character", {"'NAME", nullptr, "'S?ITH"}, "F1..F2", "REAL 1"},
      {"a label pattern must match the whole field", {"'NAME", nullptr, "'SMIT"}, "F1..F2", "LONG 0"},
      {"two conditions in a row both hold", {"'name", "'City", "'SM*", "'rome"}, "F1..G2", "REAL 1"},
      {"conditions in two rows: either", {"'name", "'City", "'SM*", nullptr, nullptr, "'rome"}, "F1..G3",
       "REAL 55"},
      {"a number is compared with =", {"'AMOUNT", nullptr, "4"}, "F1..F2", "REAL 4"},
      {"an NA condition is true", {"'AMOUNT", nullptr, "#NA"}, "F1..F2", "REAL 63"},
      {"an ERR condition is false", {"'AMOUNT", nullptr, "#ERR"}, "F1..F2", "LONG 0"},
      {"a formula tests each record", {"'AMOUNT", nullptr, "=+B2>10"}, "F1..F2", "REAL 48"},
      {"a range in the first record moves too", {"'AMOUNT", nullptr, "=@SUM(B2..B2)>10"}, "F1..F2", "REAL 48"},
      {"a label that compiles, under a number field", {"'AMOUNT", nullptr, "'+B2>10"}, "F1..F2", "REAL 48"},
      {"under a label field the text is a pattern", {"'NAME", nullptr, "'+B2>10"}, "F1..F2", "LONG 0"},
      {"a row of blank cells matches everything", {"'NAME", nullptr, "", nullptr, "'Jones"}, "F1..F3", "REAL 63"},
      {"so does a row without cells", {"'NAME", nullptr, nullptr, nullptr, "'Jones"}, "F1..F3", "REAL 63"},
      {"and a row of empty labels", {"'NAME", nullptr, "'Jones", nullptr, "'"}, "F1..F3", "REAL 63"},
      {"a field name not in the database", {"'PRICE", nullptr, "'a"}, "F1..F2", "ERR"},
      {"a condition without a field name", {nullptr, "'NAME", "'a"}, "F1..G2", "ERR"},
      {"a bad field name after a row matching all", {"'NAME", "'PRICE", nullptr, nullptr, nullptr, "'a"},
       "F1..G3", "ERR"},
      {"an unused criteria column needs no field", {"'NAME", "'PRICE", "'Jones"}, "F1..G2", "REAL 4"},
  };
  for (const CriteriaCase& c : cases) {
    store::DeleteCells(kF, 1, kG, 3);
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      if (c.cells[i] != nullptr) put(kF + static_cast<int>(i % 2), 1 + static_cast<int>(i / 2), c.cells[i]);
    }
    EXPECT_EQ(entry(std::string("@DSUM(A1..D7,1,") + c.range + ")"), c.expected) << c.what;
  }
}

TEST_F(CriteriaTest, FormulaConditionsKeepReferencesOutsideTheDatabase) {
  put(8, 1, "10");  // H1, in the field names' row but right of the database
  put(kF, 1, "'AMOUNT");
  put(kF, 2, "=+B2>H1");
  EXPECT_EQ(entry("@DSUM(A1..D7,1,F1..F2)"), "REAL 48");
}

// Formulas from an application file: a fused cell form, and a first operand
// folded into the cell block's header (both linked when stored).
TEST_F(CriteriaTest, StoredFormulaFormsBecomeRecordRelative) {
  put(kF, 1, "'AMOUNT");
  formula::CodeWriter fused;  // 4 = B2, as INT 4 then "CELL =" B2
  fused.integer(4).cell(2, 2, 0x121);
  formulatest::linkCell(kF, 2, fused);
  EXPECT_EQ(entry("@DSUM(A1..D7,1,F1..F2)"), "REAL 4");

  formula::CodeWriter greater;  // B2 > 10, B2 folded
  greater.integer(10).code(op::Greater);
  formula::CodeWriter folded;
  folded.code(op::CellBegin).cellOperand(kF, 2).word(0x8000u | static_cast<unsigned>(greater.size())).cellOperand(2, 2);
  folded.bytes.insert(folded.bytes.end(), greater.bytes.begin(), greater.bytes.end());
  LinkLoadedFormula(folded.data(), folded.size(), kF, 2);
  EXPECT_EQ(entry("@DSUM(A1..D7,1,F1..F2)"), "REAL 48");
}

TEST(LabelMatch, Patterns) {
  struct {
    const char* field;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"smart", "SM*", true}, {"SM", "SM*", true},    {"S", "SM*", false},     {"SMYTH", "S?ITH", false},
      {"SMITH", "S?ITH", true}, {"SMITHS", "SMITH", false}, {"AXYZ", "A*C", true}, {"", "*", false},
      {"ABC", "", false},     {"JONES", "~SM*", true}, {"smith", "~SM*", false}, {"ABC", "~", true},
      {"", "~SM*", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LabelMatches(c.field, c.pattern), c.matches) << c.field << " " << c.pattern;
}

TEST_F(CriteriaTest, TheProgramJoinsARowByAndAndRowsByOr) {
  put(kF, 1, "'NAME");
  put(kG, 1, "'AMOUNT");
  put(kF, 2, "'sm*");
  put(kG, 2, "4");
  put(kF, 3, "'Jones");
  gEval.dbRange = {1, 1, 4, 7};
  gEval.criteriaRange = {kF, 1, kG, 3};
  int length = CompileCriteria();
  ASSERT_GT(length, 0);
  EXPECT_EQ(ListCode({gCompiler.buffer + gCompiler.bufferPosition, static_cast<std::size_t>(length)}),
            "0000 CELLREL A2\n"
            "0005 STR \"SM*\"\n"
            "000C CRITLABEL\n"
            "000E CRITAND +17\n"  // a failed test skips to the row's CRITOR
            "0012 CELLREL B2\n"
            "0017 REAL# 4\n"
            "0021 =\n"
            "0023 CRITOR +20\n"  // a matching row skips to CRITTRUTH
            "0027 CELLREL A2\n"
            "002C STR \"JONES\"\n"
            "0035 CRITLABEL\n"
            "0037 CRITOR +0\n"
            "003B CRITTRUTH\n"
            "003D FEND\n");
}

TEST_F(CriteriaTest, NextMatchingRecordStepsBothWaysToTheEnd) {
  put(kF, 1, "'NAME");
  put(kF, 2, "'SM*");
  gEval.dbRange = {1, 1, 4, 7};
  gEval.criteriaRange = {kF, 1, kF, 2};
  ASSERT_GT(CompileCriteria(), 0);
  auto walk = [](int start, int direction) {
    std::vector<int> offsets;
    gEval.recordOffset = start;
    gCriteria.direction = direction;
    while (NextMatchingRecord()) {
      EXPECT_FALSE(gCriteria.atEnd);
      offsets.push_back(gEval.recordOffset);
    }
    EXPECT_TRUE(gCriteria.atEnd);
    return offsets;
  };
  EXPECT_EQ(walk(-1, 1), (std::vector<int>{0, 1, 5}));
  EXPECT_EQ(walk(6, -1), (std::vector<int>{5, 1, 0}));
  EXPECT_EQ(walk(2, 1), (std::vector<int>{5})) << "from a record on";
  EXPECT_EQ(core::StackLevel(), 0);
}

TEST_F(CriteriaTest, DatabaseFunctionResults) {
  put(kF, 1, "'NAME");                              // F1..F1: every record
  put(kG, 1, "'NAME");                              // G1..G2: none
  put(kG, 2, "'nobody");
  put(9, 1, "'NAME");                               // I1..I2: Smith, smart, Smyth
  put(9, 2, "'SM*");
  const Case cases[] = {
      // BONUS: 10, none, "x", 30, blank, 50; a label counts as 0.
      {"@DSUM(A1..D7,3,F1..F1)", "REAL 90"},
      {"@DCOUNT(A1..D7,3,F1..F1)", "LONG 4"},
      {"@DAVG(A1..D7,3,F1..F1)", "REAL 22.5"},  // the blank and missing cells are not counted
      {"@DMIN(A1..D7,3,F1..F1)", "REAL 0"},
      {"@DMAX(A1..D7,3,F1..F1)", "REAL 50"},
      {"@DVAR(A1..D7,3,F1..F1)", "REAL 368.75"},
      {"@DSTD(A1..D7,3,F1..F1)", "REAL 19.20286436967152"},
      {"@DCOUNT(A1..D7,0,F1..F1)", "LONG 6"},
      {"@DCOUNT(A1..D7,3,I1..I2)", "LONG 2"},
      {"@DAVG(A1..D7,3,I1..I2)", "REAL 30"},
      // No record selected.
      {"@DSUM(A1..D7,1,G1..G2)", "LONG 0"},
      {"@DCOUNT(A1..D7,1,G1..G2)", "LONG 0"},
      {"@DAVG(A1..D7,1,G1..G2)", "ERR"},
      {"@DMIN(A1..D7,1,G1..G2)", "ERR"},
      {"@DMAX(A1..D7,1,G1..G2)", "ERR"},
      {"@DSTD(A1..D7,1,G1..G2)", "ERR"},
      {"@DSUM(A1..D1,1,F1..F1)", "LONG 0"},  // a database without records
      // The field offset.
      {"@DSUM(A1..D7,4,F1..F1)", "ERR"},
      {"@DSUM(A1..D7,-1,F1..F1)", "ERR"},
      {"@DSUM(A1..D7,1.9,F1..F1)", "REAL 63"},  // truncated to 1
      {"@DSUM(A1..D7,@NA,F1..F1)", "NA"},
      // Ranges given as text, one of them invalid.
      {"@DSUM(@@(\"A1..D7\"),1,@@(\"I1..I2\"))", "REAL 35"},
      {"@DSUM(@@(\"no such\"),1,F1..F1)", "ERR"},
      // The typed code runs on after the criteria programs were compiled.
      {"@DSUM(A1..D7,1,I1..I2)+@DCOUNT(A1..D7,1,F1..F1)*100", "REAL 635"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.text), c.expected) << c.text;
  EXPECT_EQ(gCompiler.bufferPosition, 0);
  EXPECT_EQ(gCompiler.dbWindow.firstColumn, 0) << "the database functions close the window";
}

TEST_F(CriteriaTest, ADatabaseFunctionInsideACondition) {
  // A second database L1..L4 of AMOUNTs 3, 5, 7, its criteria N1..N1.
  put(12, 1, "'AMOUNT");
  put(12, 2, "3");
  put(12, 3, "5");
  put(12, 4, "7");
  put(14, 1, "'AMOUNT");
  put(kF, 1, "'AMOUNT");
  put(kF, 2, "=+B2>@DAVG(L1..L4,0,N1..N1)");
  EXPECT_EQ(entry("@DSUM(A1..D7,1,F1..F2)"), "REAL 56");
}

TEST_F(CriteriaTest, AConditionCallingItsOwnFunctionEndsInErr) {
  // The condition runs @DCOUNT over L1..L4 with this same criteria range, so
  // every level starts another. The deepest gives ERR: there every record
  // matches (count 3), one level up none (0), and so on up to the @DSUM.
  put(12, 1, "'AMOUNT");
  put(12, 2, "3");
  put(12, 3, "5");
  put(12, 4, "7");
  put(kF, 1, "'AMOUNT");
  put(kF, 2, "=@ISERR(@DCOUNT(@@(\"L1..L4\"),0,@@(\"F1..F2\")))");
  EXPECT_EQ(entry("@DSUM(A1..D7,1,F1..F2)"), "LONG 0");
  EXPECT_EQ(gCriteria.nesting, 0);
  EXPECT_EQ(gCompiler.bufferPosition, 0);
  EXPECT_EQ(entry("@DCOUNT(A1..D7,0,A1..A1)"), "LONG 6") << "nothing was left behind";
}

}  // namespace
