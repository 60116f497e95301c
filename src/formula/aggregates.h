// aggregates.h: the accumulators of @SUM, @AVG, @COUNT, @MIN, @MAX, @VAR and
// @STD, and of the database functions that compute the same results over the
// records a criteria range selects.
//
// In formula code an accumulator is a stack item of its own (kind
// kAccumulator) pushed by AGGINIT before the arguments, fed by the
// accumulate operations and replaced by the result when the function runs.
// Range cells: a blank cell is skipped; NA or ERR makes the result NA or ERR
// (ERR wins); a label counts as 0, a run record once for each of its rows in
// the range. @COUNT counts every non-blank cell, errors included.
#pragma once

#include <cstdint>

#include "core/string_stack.h"

namespace formula {

enum class AccumulatorStart { Sum, Max, Min };

struct Accumulator {
  double sum;              // of the values
  double sumSquares;       // of their squares
  std::int64_t exactSum;   // the sum while every value was an integer
  bool exact;              // no REAL was added and the sum fits 32 bits
  std::int32_t count;      // values counted
  double extreme;          // maximum or minimum so far
  bool hasExtreme;         // a value was compared
  AccumulatorStart start;  // what it was started for
  std::int16_t error;      // NA or ERR met, 0 none (ERR wins)
};

// The accumulators of the runs in progress, one for every stack item of kind
// kAccumulator (its word is the index).
constexpr int kMaxAccumulators = core::kStackLevels;
struct AccumulatorPool {
  Accumulator items[kMaxAccumulators];  // in the order they were pushed
  int count;                            // in use
};
extern AccumulatorPool gAccumulators;

// The ways of accumulating (op::kAggSum ...): 0 sum (and count), 1 count,
// 2 maximum, 3 minimum, 4 variance.

// ---- In formula code ----
void PushAccumulator(AccumulatorStart start);
void AccumulateRange(int way);                      // the cells of the current range
void AccumulateValue(int way);                      // the value on top (popped)
void AccumulateCell(int way, int column, int row);  // one cell (application code)
void ResetAccumulators();                           // empties the pool (a new run)

// True for @SUM .. @STD; their results come from the accumulator on top.
bool IsAggregate(std::uint16_t code);
void RunAggregate(std::uint16_t code);

// ---- For the database functions ----

// A fresh accumulator, not on the stack.
Accumulator NewAccumulator(AccumulatorStart start);

// Adds the cell store's current cell (found; a blank one is skipped).
void AccumulateCurrentCell(Accumulator& a, int way);

// The result of aggregate `code` (@SUM .. @STD) into the item at `level`.
void AggregateResult(std::uint16_t code, int level, const Accumulator& a);

}  // namespace formula
