// recalculation.h: bringing formula cells up to date after changes.
//
// There is no dependency graph: the chain is in calculation order, fixed when
// the application was built, and a recalculation runs it once. With a few
// changed cells (changed_cells.h) the pass scans the code and evaluates only
// the blocks that read a changed cell (directly, or through a cell the pass
// has recalculated) or call a volatile function; with many it evaluates every
// block. With circular references and iteration on, further passes follow,
// each evaluating the circular part (from the iteration restart point) again.
#pragma once

#include <cstdint>
#include <span>

#include "core/saved_state.h"
#include "formula/changed_cells.h"

namespace formula {

struct RecalcSettings {
  bool automatic;         // the method: after every change, or when asked (CALC)
  bool circular;          // the application has circular references
  bool iterationOn;       // further passes run only while this is set
  int iterationLimit;     // 1 to 50
  std::int16_t pending;   // not 0 while a recalculation is due ("CALC" shows)
};
extern RecalcSettings gRecalc;

// Automatic, no circular references, no iteration (limit 1), nothing due.
void ResetRecalculation();

// The formula engine's floor as a new application starts, built on a fresh
// store (store::ResetStoreFloor): the evaluator with an empty chain, the
// compiler, the recalculation settings. shell::ResetRunTime calls it.
void ResetFormulaFloor();

// The iteration limit as its prompt sets it: iteration is on when it is above 1.
void SetIterationLimit(int limit);

// The recalculation's members of the saved state (core/saved_state.h): the
// method, circular references found, iteration on, and the iteration limit.
std::span<const core::SavedField> recalculationSavedFields();

// The cell where the application's circular part begins: the iteration
// restart point becomes the start of its block (CHAINEND when the cell has no
// formula). Called once the formulas are loaded.
void SetCircularStart(int column, int row);

// Runs the recalculation now; the wait indicator shows meanwhile.
void Recalculate();

// After a change: recalculates under the automatic method; under the manual
// one marks a recalculation as due and redraws (so that "CALC" shows).
void RecalcIfAutomatic();

// Runs the chain from the block of the formula cell (column, row) to its end
// in the current mode (full outside a recalculation), without looking at the
// changed cells; nothing when the cell has no formula.
void RecalculateFrom(int column, int row);

// Ends the current pass as soon as the current cell's value is stored.
void StopRecalculation();

}  // namespace formula
