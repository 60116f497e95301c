// functions_database.cpp: @DSUM, @DAVG, @DCOUNT, @DMIN, @DMAX, @DVAR and
// @DSTD. The input range and the criteria range are in the evaluator's
// database registers, the field offset is the one argument on the stack.
// The criteria range is compiled into a criteria program (criteria.h); the
// field cell of every record it selects, unless blank or missing, goes into
// an accumulator, and the result is the matching aggregate's.
#include <utility>

#include "formula/aggregates.h"
#include "formula/compiler.h"
#include "formula/criteria.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/function_support.h"
#include "formula/values.h"
#include "store/cell_store.h"
#include "store/range_address.h"

namespace formula {
namespace {

// Database functions running one inside another's condition formula; a
// deeper one gives ERR (a condition may call the function it belongs to).
constexpr int kMaxNesting = 4;

// The smaller corners first; false for a range no function can read.
bool orderRange(store::RangeAddress& r) {
  if (r.firstColumn > r.lastColumn) std::swap(r.firstColumn, r.lastColumn);
  if (r.firstRow > r.lastRow) std::swap(r.firstRow, r.lastRow);
  return r.firstColumn >= 1 && r.lastColumn <= store::kSheetColumns && r.firstRow >= 1;
}

// What the accumulator is fed with and which aggregate gives the result.
struct Plan {
  std::uint16_t aggregate;  // @SUM .. @STD
  AccumulatorStart start;
  int way;                  // op::kAggSum ...
};

// Runs the criteria program over the records; false when it does not compile.
bool accumulateRecords(const Plan& plan, int fieldOffset, Accumulator& a) {
  const int position = gCompiler.bufferPosition;
  const int length = CompileCriteria();
  if (length == 0) return false;
  // The program stays where it is while it runs: anything compiled meanwhile
  // (a database function in a condition) goes after it.
  gCompiler.bufferPosition = position + length;
  const store::RangeAddress db = gEval.dbRange;
  gCriteria.direction = 1;
  gEval.recordOffset = -1;
  while (NextMatchingRecord()) {
    store::FindCell(db.firstColumn + fieldOffset, db.firstRow + 1 + gEval.recordOffset);
    if (store::CellFound()) AccumulateCurrentCell(a, plan.way);
  }
  gCompiler.bufferPosition = position;
  return true;
}

// The result into `first`: an error kind, or the aggregate of the records.
void computeResult(const Plan& plan, int first, int count) {
  if (count != 1) {
    ResultKind(first, kErr);
    return;
  }
  if (std::int16_t error = ArgumentError(first, 1)) {
    ResultKind(first, error);
    return;
  }
  ConvertToInt(first);
  store::RangeAddress& db = gEval.dbRange;
  store::RangeAddress& criteria = gEval.criteriaRange;
  if (kindAt(first) != kInt || !orderRange(db) || !orderRange(criteria) || gCriteria.nesting >= kMaxNesting) {
    ResultKind(first, kErr);
    return;
  }
  const int fieldOffset = static_cast<std::int16_t>(core::gStack.word[first]);
  if (fieldOffset < 0 || fieldOffset > db.lastColumn - db.firstColumn) {
    ResultKind(first, kErr);
    return;
  }

  const CriteriaState saved = gCriteria;
  const int savedOffset = gEval.recordOffset;
  ++gCriteria.nesting;
  Accumulator a = NewAccumulator(plan.start);
  bool compiled = accumulateRecords(plan, fieldOffset, a);
  gCriteria = saved;
  gEval.recordOffset = savedOffset;
  if (!compiled) {
    ResultKind(first, kErr);
    return;
  }
  ResultInt(first, 0);  // the slot
  AggregateResult(plan.aggregate, first, a);
}

template <std::uint16_t Aggregate, AccumulatorStart Start, int Way>
void body(int first, int count) {
  computeResult(Plan{Aggregate, Start, Way}, first, count);
  gCompiler.dbWindow = store::RangeAddress{};  // the window closes with the function
}

}  // namespace

void functionDsum(int first, int count) { body<op::Sum, AccumulatorStart::Sum, op::kAggSum>(first, count); }
void functionDavg(int first, int count) { body<op::Avg, AccumulatorStart::Sum, op::kAggSum>(first, count); }
void functionDcount(int first, int count) { body<op::Count, AccumulatorStart::Sum, op::kAggCount>(first, count); }
void functionDmin(int first, int count) { body<op::Min, AccumulatorStart::Min, op::kAggMin>(first, count); }
void functionDmax(int first, int count) { body<op::Max, AccumulatorStart::Max, op::kAggMax>(first, count); }
void functionDvar(int first, int count) { body<op::Var, AccumulatorStart::Sum, op::kAggVariance>(first, count); }
void functionDstd(int first, int count) { body<op::Std, AccumulatorStart::Sum, op::kAggVariance>(first, count); }

}  // namespace formula
