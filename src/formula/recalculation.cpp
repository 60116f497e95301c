// recalculation.cpp: the passes of a recalculation.
#include "formula/recalculation.h"

#include "display/worksheet_display.h"
#include "formula/evaluator.h"
#include "shell/startup.h"
#include "store/cell_store.h"

namespace formula {

RecalcSettings gRecalc = {true, false, false, 1, 0};

void ResetRecalculation() {
  gRecalc = RecalcSettings{true, false, false, 1, 0};
  ClearChangedCells();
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
  shell::gStartup.changed = true;  // the worksheet now differs from what was saved
  std::int16_t savedMode = display::gWorksheet.mode;
  display::setMode(display::kModeWait);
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
  display::setMode(savedMode);
  gRecalc.pending = 0;
  display::redrawAll();
}

void RecalcIfAutomatic() {
  if (gRecalc.automatic) {
    Recalculate();
    return;
  }
  gRecalc.pending = -1;
  display::drawStatusLine();
  display::redrawAll();
}

void RecalculateFrom(int column, int row) { RunChainFrom(column, row); }

void StopRecalculation() { gEval.stopRequested = true; }

}  // namespace formula
