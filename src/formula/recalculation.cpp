// recalculation.cpp: the passes of a recalculation.
#include "formula/recalculation.h"

#include "core/run_state.h"
#include "formula/compiler.h"
#include "formula/display_hooks.h"
#include "formula/evaluator.h"
#include "store/cell_store.h"

namespace formula {

RecalcSettings gRecalc = {true, false, false, 1, 0};
DisplayHooks gDisplayHooks;

namespace {

void showStage(RecalcStage stage) {
  if (gDisplayHooks.recalcStage != nullptr) gDisplayHooks.recalcStage(stage);
}

}  // namespace

void ResetRecalculation() {
  gRecalc = RecalcSettings{true, false, false, 1, 0};
  ClearChangedCells();
}

void ResetFormulaFloor() {
  store::ResetStoreFloor();
  ResetEvaluator();
  ResetCompiler();
  ResetRecalculation();
}

void SetIterationLimit(int limit) {
  if (limit < 1) limit = 1;
  if (limit > 50) limit = 50;
  gRecalc.iterationLimit = limit;
  gRecalc.iterationOn = limit > 1;
}

void SetCircularStart(int column, int row) {
  gEval.restartPage = gEval.chainEndPage;
  gEval.restartOffset = gEval.chainEndOffset;
  if (column < 1 || column > store::kSheetColumns) return;
  store::FindCell(formulaColumn(column), row);
  if (!store::CellFound()) return;
  store::LongDataPlace block = store::ReadLongData();
  if (block.length == 0) return;
  gEval.restartPage = block.page;
  gEval.restartOffset = block.offset;
}

void Recalculate() {
  core::gRun.changed = true;  // the worksheet now differs from what was saved
  showStage(RecalcStage::Started);
  for (int pass = 1;; ++pass) {
    if (gEval.blockCount > 0) {
      if (EverythingChanged()) {
        gEval.mode = CalcMode::Full;
      } else {
        // With nothing changed only the volatile formulas (and what reads
        // them) are evaluated.
        PrepareChangedLists();
        gEval.mode = CalcMode::Scan;
      }
      RunChain();
    }
    gEval.mode = CalcMode::Full;
    ClearChangedCells();
    if (gEval.stopRequested) break;
    if (!(gRecalc.circular && gRecalc.iterationOn && pass < gRecalc.iterationLimit)) break;
  }
  gEval.stopRequested = false;
  gRecalc.pending = 0;
  showStage(RecalcStage::Finished);
}

void RecalcIfAutomatic() {
  if (gRecalc.automatic) {
    Recalculate();
    return;
  }
  gRecalc.pending = -1;
  showStage(RecalcStage::Pending);
}

void RecalculateFrom(int column, int row) { RunChainFrom(column, row); }

void StopRecalculation() { gEval.stopRequested = true; }

}  // namespace formula
