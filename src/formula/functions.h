// functions.h: the @functions of formula code, and the accumulators of the
// aggregate functions.
//
// Each function replaces its arguments on the string stack by one result;
// range arguments arrive through the current range (and, for the database
// functions, the database and criteria ranges of the evaluator). In integer
// mode a REAL result becomes a LONG, rounding halves away from zero.
#pragma once

#include <cstdint>

namespace formula {

// Runs @function `code` on the `argumentCount` arguments it has on the stack.
void RunFunction(std::uint16_t code, int argumentCount);

// The accumulators of @SUM, @AVG, @COUNT, @VAR, @STD (sum), @MAX and @MIN:
// pushed as one stack item before the arguments, fed by the accumulate
// operations, and replaced by the result when the function runs.
enum class AccumulatorStart { Sum, Max, Min };
void PushAccumulator(AccumulatorStart start);

// The ways of accumulating (op::kAggSum ...): `way` 0 sum (and count), 1
// count, 2 maximum, 3 minimum, 4 variance.
void AccumulateRange(int way);               // the cells of the current range
void AccumulateValue(int way);               // the value on top (popped)
void AccumulateCell(int way, int column, int row);  // one cell (application code)

// Empties the accumulator pool (a new run).
void ResetAccumulators();

}  // namespace formula
