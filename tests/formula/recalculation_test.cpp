// Recalculation: which cell blocks a pass evaluates after which changes
// (counted), the values it leaves, the manual method, iteration and the stop.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/string_stack.h"
#include "formula/code_writer.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/formula_fixture.h"
#include "formula/recalculation.h"
#include "formula/value_text.h"

namespace {

using namespace formula;

class Recalculation : public formulatest::FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    ResetRecalculation();
  }

  // Compiles `text` and appends it to the chain as the formula of a cell.
  void formula(int column, int row, const std::string& text) {
    formulatest::linkFormulaCell(column, row, text);
  }

  // Blocks evaluated by one recalculation.
  long recalculate() {
    long before = gEval.blocksEvaluated;
    Recalculate();
    return gEval.blocksEvaluated - before;
  }

  static std::string value(int column, int row) {
    PushCellValue(column, row);
    std::string out = DescribeValue(core::StackLevel());
    core::Pop();
    return out;
  }
};

TEST_F(Recalculation, OneChangeEvaluatesItsDependentsAndTheVolatileFormulas) {
  storetest::putReal(1, 1, 1);  // A1
  storetest::putReal(1, 2, 5);  // A2
  formula(2, 1, "A1*2");        // B1
  formula(3, 1, "B1+1");        // C1: through B1
  formula(4, 1, "A2*3");        // D1: not reached
  formula(5, 1, "@RAND");       // E1: volatile
  formula(6, 1, "E1+0");        // F1: reads the volatile cell
  formula(7, 1, "@SUM(A1..A9)");  // G1: a range holding A1
  RequestFullRecalc();
  EXPECT_EQ(recalculate(), 6) << "a full pass after loading";

  storetest::putReal(1, 1, 10);
  storetest::putReal(1, 2, 50);  // changed without being noted: D1 keeps 15
  NoteChangedCell(1, 1);
  EXPECT_EQ(recalculate(), 5) << "B1, C1, E1, F1, G1";
  EXPECT_EQ(value(2, 1), "REAL 20");
  EXPECT_EQ(value(3, 1), "REAL 21");
  EXPECT_EQ(value(4, 1), "REAL 15") << "D1 does not read A1";
  EXPECT_EQ(value(7, 1), "REAL 60");

  EXPECT_EQ(recalculate(), 2) << "with nothing changed: the volatile formula and its reader";
}

TEST_F(Recalculation, ThirtyTwoChangesEvaluateEverything) {
  for (int row = 1; row <= 40; ++row) {
    storetest::putReal(1, row, row);
    formula(2, row, "A" + std::to_string(row) + "+1");
  }
  formula(3, 1, "A40*0");
  RequestFullRecalc();
  recalculate();
  // Each recalculated cell joins the list: 15 changes and their 15 readers
  // still fit its 31 places.
  for (int row = 1; row <= 15; ++row) NoteChangedCell(1, row);
  EXPECT_EQ(recalculate(), 15);
  for (int row = 1; row <= 32; ++row) NoteChangedCell(1, row);
  EXPECT_EQ(recalculate(), 41) << "the 32nd change makes it everything";
}

TEST_F(Recalculation, AnOverflowDuringThePassTurnsToEverything) {
  // One changed input read by a chain of 40 cells: each stored value is
  // added to the list, and the 32nd no longer fits.
  storetest::putReal(1, 1, 1);
  formula(2, 1, "A1+1");
  for (int row = 2; row <= 40; ++row) formula(2, row, "B" + std::to_string(row - 1) + "+1");
  formula(3, 1, "A2");  // reads nothing that changes
  RequestFullRecalc();
  recalculate();
  NoteChangedCell(1, 1);
  EXPECT_EQ(recalculate(), 41) << "after 31 calculated cells the rest of the pass is full";
  EXPECT_EQ(value(2, 40), "REAL 41");
}

TEST_F(Recalculation, AnIndirectReferenceIsNotADependency) {
  storetest::putReal(1, 3, 7);       // A3
  storetest::putLabel(8, 1, "A3");   // H1 holds the address
  formula(7, 1, "@@(H1)");           // G1
  RequestFullRecalc();
  recalculate();
  EXPECT_EQ(value(7, 1), "REAL 7");

  storetest::putReal(1, 3, 8);
  NoteChangedCell(1, 3);
  EXPECT_EQ(recalculate(), 0) << "A3 is read only through @@";
  EXPECT_EQ(value(7, 1), "REAL 7");

  NoteChangedCell(8, 1);
  EXPECT_EQ(recalculate(), 1) << "the cell holding the address";
}

TEST_F(Recalculation, ManualMethodWaitsForTheCalcKey) {
  storetest::putReal(1, 1, 1);
  formula(2, 1, "A1*2");
  RequestFullRecalc();
  recalculate();
  gRecalc.automatic = false;
  storetest::putReal(1, 1, 4);
  NoteChangedCell(1, 1);
  long before = gEval.blocksEvaluated;
  RecalcIfAutomatic();
  EXPECT_EQ(gEval.blocksEvaluated, before);
  EXPECT_NE(gRecalc.pending, 0) << "CALC is due";
  EXPECT_EQ(value(2, 1), "REAL 2");
  EXPECT_EQ(recalculate(), 1);
  EXPECT_EQ(gRecalc.pending, 0);
  EXPECT_EQ(value(2, 1), "REAL 8");
}

TEST_F(Recalculation, IterationRepeatsTheCircularPart) {
  storetest::putReal(1, 1, 1);
  formula(2, 1, "A1+0");       // before the circular part
  formula(3, 1, "D1/2+1");     // C1 and D1 read each other
  formula(4, 1, "C1");
  SetCircularStart(3, 1);
  RequestFullRecalc();

  struct Case {
    bool circular;
    int limit;
    long blocks;
  } cases[] = {{false, 50, 3}, {true, 1, 3}, {true, 50, 3 + 49 * 2}};
  for (const Case& c : cases) {
    gRecalc.circular = c.circular;
    SetIterationLimit(c.limit);
    RequestFullRecalc();
    EXPECT_EQ(recalculate(), c.blocks) << c.circular << " " << c.limit;
  }
  PushCellValue(3, 1);
  EXPECT_NEAR(core::TopReal(), 2.0, 1e-12) << "C1 = C1/2 + 1, iterated, tends to 2";
  core::Pop();
}

TEST_F(Recalculation, RecalculateFromRunsToTheEndAndTheStopEndsThePass) {
  storetest::putReal(1, 1, 1);
  formula(2, 1, "A1+1");
  formula(3, 1, "A1+2");
  formula(4, 1, "A1+3");
  long before = gEval.blocksEvaluated;
  RecalculateFrom(3, 1);
  EXPECT_EQ(gEval.blocksEvaluated - before, 2) << "C1 and the blocks after it";
  EXPECT_EQ(value(4, 1), "REAL 4");
  RecalculateFrom(5, 1);  // no formula there
  EXPECT_EQ(gEval.blocksEvaluated - before, 2);

  gEval.cellStored = [](int, int) { StopRecalculation(); };
  RequestFullRecalc();
  EXPECT_EQ(recalculate(), 1) << "the pass ends after the first stored value";
  gEval.cellStored = nullptr;
  RequestFullRecalc();
  EXPECT_EQ(recalculate(), 3) << "and the next one runs in full";
}

}  // namespace
