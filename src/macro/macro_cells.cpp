// macro_cells.cpp: storing into cells for macro commands.
#include "macro/macro_cells.h"

#include "core/string_stack.h"
#include "formula/changed_cells.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "store/cell_store.h"
#include "store/structural_edits.h"

namespace macro {

// Consumes the value on top of the string stack, so one must have been pushed.
void storeTopInCell(int column, int row) {
  store::FindCell(column, row);
  // A cell held in a run record is split out before the result is stored there.
  if (store::CellFound() && store::isRunRecord(store::gCurrentCell.flags)) store::SplitRunAt(column, row);
  formula::StoreResult(column, row);
  formula::NoteChangedCell(column, row);
}

void storeLabelInCell(int column, int row, std::string_view text) {
  // The text is pushed without evaluation, so "12" is stored as a string.
  core::PushText(text);
  storeTopInCell(column, row);
}

void storeNumberInCell(int column, int row, double value) {
  core::PushReal(value);
  storeTopInCell(column, row);
}

// Kept apart from the stores so that a command filling several cells, such as DEFINE, calls it
// once at the end.
void flagRecalculation() { formula::gRecalc.pending = -1; }

}  // namespace macro
