// functions.h: running @functions (codes 0x1f to 0x79) for the evaluator.
//
// Each function replaces its arguments on the string stack by one result;
// range arguments arrive through the current range (and, for the database
// functions, the database and criteria ranges of the evaluator). In integer
// mode a REAL result becomes a LONG, rounding halves away from zero. The
// computations live in families (function_support.h); the aggregates'
// accumulators in aggregates.h.
#pragma once

#include <cstdint>

namespace formula {

// What the @functions keep from one call to the next.
struct FunctionsState {
  std::uint64_t random[4];  // the state of @RAND's generator (xoshiro256**), never all zero
};
extern FunctionsState gFunctions;

// Seeds @RAND's generator from the time of day; called when the evaluator is
// reset.
void ResetFunctions();

// Runs @function `code` on the `argumentCount` arguments it has on the stack.
void RunFunction(std::uint16_t code, int argumentCount);

}  // namespace formula
