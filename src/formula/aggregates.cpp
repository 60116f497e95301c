// aggregates.cpp: the aggregate accumulators.
#include "formula/aggregates.h"

#include <cmath>

#include "core/string_stack.h"
#include "formula/formula_code.h"
#include "formula/values.h"
#include "store/cell_store.h"
#include "store/range_address.h"

namespace formula {

// Gathers the running sum, sum of squares, count, extreme and error behind the aggregate
// functions, and turns them into one result on the evaluation stack. An accumulator lives in this
// pool, and its stack item holds only the pool index. Formula code pushes one, feeds it ranges,
// single cells or values while it is the nearest accumulator to the top, then runs the aggregate,
// which puts the result in its place. Callers with their own accumulator bypass the pool through
// NewAccumulator, AccumulateCurrentCell and AggregateResult.
AccumulatorPool gAccumulators;

namespace {

using core::gStack;

// The accumulator of the item at a level, or null when it is none.
Accumulator* accumulatorAt(int level) {
  // AccumulateValue passes the level below the top, which can be 0, so the bound is tested before
  // the kind is read.
  if (level < 1 || kindAt(level) != kAccumulator) return nullptr;
  int index = gStack.word[level];
  return index < gAccumulators.count ? &gAccumulators.items[index] : nullptr;
}

// ERR outranks NA: it replaces a noted NA, while NA is kept only when nothing was noted before.
void noteError(Accumulator& a, std::int16_t kind) {
  if (kind == kErr || a.error == 0) a.error = kind;
}

void addNumber(Accumulator& a, double value, bool integral, int times) {
  // Repeating the addition tests the 32-bit range at every step. Once exact is false it stays
  // false, and only the floating-point sum goes on.
  for (int i = 0; i < times; ++i) {
    a.sum += value;
    a.sumSquares += value * value;
    ++a.count;
    if (integral && a.exact) {
      a.exactSum += static_cast<std::int64_t>(value);
      if (a.exactSum > INT32_MAX || a.exactSum < INT32_MIN) a.exact = false;
    } else {
      a.exact = false;
    }
  }
  bool better = !a.hasExtreme || (a.start == AccumulatorStart::Max ? value > a.extreme : value < a.extreme);
  if (times > 0 && better) {
    a.extreme = value;
    a.hasExtreme = true;
  }
}

// One record of a range (or a single cell) covering `rows` rows of it.
void addRecord(Accumulator& a, int way, std::uint16_t flags, int rows, bool blankIsZero) {
  std::uint16_t state = flags & store::kValueStateMask;
  if (state == store::kStateEmpty) {
    if (blankIsZero && (way == op::kAggMax || way == op::kAggMin)) addNumber(a, 0.0, true, 1);
    return;
  }
  // Counting comes before the error test, so an ERR or NA cell counts as an item instead of
  // spoiling the count.
  if (way == op::kAggCount) {
    a.count += rows;
    return;
  }
  if (state == store::kStateErr || state == store::kStateNa) {
    noteError(a, state == store::kStateErr ? kErr : kNa);
    return;
  }
  if (store::isTextKind(flags)) {
    addNumber(a, 0.0, true, rows);  // a label counts as 0
    return;
  }
  // The value is read from the store's current record, so the caller must have positioned it
  // there.
  bool integral = (flags & store::kKindMask) == store::kKindLong;
  addNumber(a, integral ? store::ReadLong() : store::ReadReal(), integral, 1);
}

bool validRange(const store::RangeAddress& r) {
  return r.firstColumn > 0 && r.firstRow > 0 && r.lastColumn > 0 && r.lastRow > 0;
}

}  // namespace

void AggregateResult(std::uint16_t code, int level, const Accumulator& a) {
  if (code == op::Count) {
    if (a.error == kErr) {
      setKind(level, kErr);
    } else {
      setLong(level, a.count);
    }
    return;
  }
  if (a.error != 0) {
    setKind(level, a.error);
    return;
  }
  switch (code) {
    case op::Sum:
      // While exact holds, addNumber has kept the sum within 32 bits, so the cast loses nothing;
      // with no items the result is 0.
      if (a.exact) {
        setLong(level, static_cast<std::int32_t>(a.exactSum));
      } else {
        setRealResult(level, a.sum);
      }
      return;
    case op::Avg:
      if (a.count == 0) {
        setKind(level, kErr);
      } else {
        setRealResult(level, a.sum / a.count);
      }
      return;
    case op::Min:
    case op::Max:
      if (!a.hasExtreme) {
        setKind(level, kErr);
      } else {
        setRealResult(level, a.extreme);
      }
      return;
    default: {  // @VAR, @STD: the population variance
      if (a.count == 0) {
        setKind(level, kErr);
        return;
      }
      double n = a.count;
      // For the values 2 and 4: (2 * 20 - 6 * 6) / (2 * 2) = 1. Rounding can push a zero variance
      // slightly below 0, which would break the square root, hence the clamp.
      double variance = (n * a.sumSquares - a.sum * a.sum) / (n * n);
      if (variance < 0) variance = 0;
      setRealResult(level, code == op::Std ? std::sqrt(variance) : variance);
      return;
    }
  }
}

void ResetAccumulators() { gAccumulators.count = 0; }

void PushAccumulator(AccumulatorStart start) {
  int level = ++gStack.level;
  gStack.kind[level] = kAccumulator;
  if (gAccumulators.count == kMaxAccumulators) gAccumulators.count = 0;  // never more than the stack holds
  int index = gAccumulators.count++;
  gStack.word[level] = static_cast<std::uint16_t>(index);
  Accumulator& a = gAccumulators.items[index];
  a = Accumulator{};
  a.exact = true;
  a.start = start;
}

void AccumulateRange(int way) {
  Accumulator* a = accumulatorAt(topLevel());
  if (a == nullptr) return;
  store::RangeAddress r = store::gCurrentRange;
  if (!validRange(r)) {
    noteError(*a, kErr);
    return;
  }
  // The range's corners may come in either order.
  int minRow = r.firstRow < r.lastRow ? r.firstRow : r.lastRow;
  int maxRow = r.firstRow < r.lastRow ? r.lastRow : r.firstRow;
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    std::uint16_t flags = store::gCurrentCell.flags;
    int rows = 1;
    if (store::isRunRecord(flags)) {
      int first = store::gCurrentCell.row;
      int last = first + store::ReadRunCount() - 1;
      // Only the overlap of run and range counts: a run over rows 5 to 14 in a range of rows 8 to
      // 10 gives 10 - 8 + 1 = 3.
      rows = (last < maxRow ? last : maxRow) - (first > minRow ? first : minRow) + 1;
    }
    addRecord(*a, way, flags, rows, false);
  }
}

void AccumulateValue(int way) {
  int level = topLevel();
  // The value lies on top with its accumulator just below; the pop at the end brings the
  // accumulator back to the top for the next argument.
  Accumulator* a = accumulatorAt(level - 1);
  if (a == nullptr) return;
  std::int16_t kind = kindAt(level);
  if (way == op::kAggCount) {
    ++a->count;
  } else if (isError(kind)) {
    noteError(*a, kind);
  } else {
    addNumber(*a, kind == kString ? 0.0 : realAt(level), kind == kInt || kind == kLong || kind == kString, 1);
  }
  core::Pop();
}

void AccumulateCell(int way, int column, int row) {
  Accumulator* a = accumulatorAt(topLevel());
  if (a == nullptr) return;
  store::FindCell(column, row);
  if (!store::CellFound()) {
    // A missing cell named singly is 0 for the extremes and ignored otherwise, just as addRecord
    // treats an empty record here; in a range, empty cells are skipped.
    if (way == op::kAggMax || way == op::kAggMin) addNumber(*a, 0.0, true, 1);
    return;
  }
  addRecord(*a, way, store::gCurrentCell.flags, 1, true);
}

bool IsAggregate(std::uint16_t code) {
  return code == op::Sum || code == op::Avg || code == op::Count || code == op::Min || code == op::Max ||
         code == op::Var || code == op::Std;
}

void RunAggregate(std::uint16_t code) {
  int level = topLevel();
  Accumulator* a = accumulatorAt(level);
  if (a == nullptr) {  // damaged code: no accumulator below the arguments
    setKind(++gStack.level, kErr);
    return;
  }
  Accumulator copy = *a;
  // Slots are released last in, first out, so a nested aggregate must finish before the one around
  // it.
  --gAccumulators.count;
  AggregateResult(code, level, copy);
}

Accumulator NewAccumulator(AccumulatorStart start) {
  Accumulator a{};
  a.exact = true;
  a.start = start;
  return a;
}

void AccumulateCurrentCell(Accumulator& a, int way) { addRecord(a, way, store::gCurrentCell.flags, 1, false); }

}  // namespace formula
