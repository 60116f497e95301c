// recalculation.cpp: the passes of a recalculation.
#include "formula/recalculation.h"

#include "core/coding.h"
#include "core/run_state.h"
#include "formula/compiler.h"
#include "formula/display_hooks.h"
#include "formula/evaluator.h"
#include "store/cell_store.h"

namespace formula {

// These starting values repeat those in ResetRecalculation, so change both together.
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
  // Derived from the clamped limit: 0 becomes 1 and turns iteration off, 80 becomes 50 and turns
  // it on.
  gRecalc.iterationOn = limit > 1;
}

void SetCircularStart(int column, int row) {
  // The chain end is set first, so each early return below leaves the restart point there instead
  // of at an older block.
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
  // The first pass runs whatever the settings. With circular references, iteration on and a limit
  // of 3, passes 1 and 2 lead to another and pass 3 is the last, unless a stop is requested
  // earlier.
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
    // Full again after each pass, since RecalculateFrom outside a recalculation runs in the mode
    // left here. A stopped pass also comes through here, so the changed cells are cleared then
    // too.
    gEval.mode = CalcMode::Full;
    ClearChangedCells();
    if (gEval.stopRequested) break;
    if (!(gRecalc.circular && gRecalc.iterationOn && pass < gRecalc.iterationLimit)) break;
  }
  // Cleared so that this request does not also cut the next recalculation short.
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

namespace {

// The iteration limit: a number out of 1 to 50 loads as 1.
bool loadIterationLimit(std::span<const std::uint8_t> member, core::SavedStrings) {
  int limit = core::getSigned16(member.data());
  // Unlike SetIterationLimit, which clamps 80 to 50, this turns 80 into 1, and the load still
  // succeeds.
  gRecalc.iterationLimit = limit >= 1 && limit <= 50 ? limit : 1;
  return true;
}
void saveIterationLimit(std::span<std::uint8_t> member, core::SavedStrings) {
  core::put16(member.data(), static_cast<unsigned>(gRecalc.iterationLimit));
}

using core::SavedMember;
// The flags are bound directly to the fields of gRecalc; pending has no row, so a due
// recalculation is not saved here.
constexpr core::SavedField kSavedFields[] = {
    core::flagField<SavedMember::RecalcAutomatic>(&gRecalc.automatic),
    core::flagField<SavedMember::CircularFound>(&gRecalc.circular),
    core::flagField<SavedMember::IterationOn>(&gRecalc.iterationOn),
    core::customField<SavedMember::IterationLimit>(loadIterationLimit, saveIterationLimit),
};

}  // namespace

std::span<const core::SavedField> recalculationSavedFields() { return kSavedFields; }

}  // namespace formula
