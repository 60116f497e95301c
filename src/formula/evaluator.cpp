// evaluator.cpp: the dispatch loop and the operations of formula code, the
// cell blocks of the recalculation chain, linking, and row renumbering.
#include "formula/evaluator.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/coding.h"
#include "core/failure.h"
#include "core/string_stack.h"
#include "formula/aggregates.h"
#include "formula/changed_cells.h"
#include "formula/criteria.h"
#include "formula/formula_code.h"
#include "formula/functions.h"
#include "formula/values.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/structural_edits.h"
#include "store/virtual_memory.h"

namespace formula {

EvaluatorState gEval;

namespace {

using core::get16;
using core::put16;

using core::gStack;
using store::CellPosition;

constexpr int kMaxNesting = 20;  // standalone runs inside runs

// {==== Reading operands =======================================================


std::uint16_t takeWord() {
  std::uint16_t w = get16(gEval.pc);
  gEval.pc += 2;
  return w;
}
std::int32_t takeLong() {
  const std::uint8_t* p = gEval.pc;
  gEval.pc += 4;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
double takeReal() {
  double d;
  std::memcpy(&d, gEval.pc, sizeof d);
  gEval.pc += 8;
  return d;
}

// A linked operand: page bits 0-7, then a word of offset * 4 + page bits 8-11
// (an offset is a multiple of 12, so the low four bits of offset * 4 are free).
CellPosition locationAt(const std::uint8_t* p) {
  std::uint16_t w = get16(p + 1);
  return {static_cast<std::int16_t>(p[0] | (w & 0x0F) << 8), static_cast<std::int16_t>((w & 0xFFF0) >> 2)};
}
void putLocation(std::uint8_t* p, CellPosition position) {
  p[0] = static_cast<std::uint8_t>(position.page & 0xFF);
  put16(p + 1, static_cast<unsigned>(position.offset * 4 + (position.page >> 8)));
}

// }====

int gNesting;  // standalone runs in progress

void StoreResultAt(CellPosition position, int column, int row);

// {==== Pushing values ==========================================================

int pushSlot(std::int16_t kind) {
  if (gStack.level >= core::kStackLevels) {
    // Too many values pending: the formula is refused as ERR rather than
    // overrunning the stack.
    gStack.kind[gStack.level] = kErr;
    return gStack.level;
  }
  int l = ++gStack.level;
  gStack.kind[l] = kind;
  return l;
}

void pushIntValue(std::int32_t v) { setInt(pushSlot(kInt), v); }
void pushLongValue(std::int32_t v) { setLong(pushSlot(kLong), v); }
void pushRealValue(double v, bool pending) { setReal(pushSlot(kReal), v, pending); }
void pushKind(std::int16_t kind) { pushSlot(kind); }

// Pushes the value of a record found or made current.
void pushRecord() {
  if (!store::CellFound()) {
    pushIntValue(0);
    return;
  }
  std::uint16_t flags = store::gCurrentCell.flags;
  switch (flags & store::kValueStateMask) {
    case store::kStateEmpty: pushIntValue(0); return;
    case store::kStateErr: pushKind(kErr); return;
    case store::kStateNa: pushKind(kNa); return;
    default: break;
  }
  if (store::isTextKind(flags)) {
    store::PushCellText();
    return;
  }
  if ((flags & store::kKindMask) == store::kKindLong) {
    pushLongValue(store::ReadLong());
  } else {
    pushRealValue(store::ReadReal(), false);
  }
}

// The value of a cell as a number: labels and blanks are INT 0.
void pushRecordNumber() {
  if (store::CellFound() && store::isTextKind(store::gCurrentCell.flags) &&
      (store::gCurrentCell.flags & store::kValueStateMask) == store::kStateValue) {
    pushIntValue(0);
    return;
  }
  pushRecord();
}

// A cell operand (column byte, row word) read and the cell pushed.
void pushCellOperand(bool numberOnly, int rowOffset = 0) {
  int column = gEval.pc[0] + 1;
  int row = get16(gEval.pc + 1);
  gEval.pc += 3;
  if (row > kMaxDeletedRow) {  // the reference's row was deleted
    pushKind(kErr);
    return;
  }
  store::FindCell(column, row + rowOffset);
  if (numberOnly && !gEval.integerMode) {
    pushRecordNumber();
  } else {
    pushRecord();
  }
}

// A linked operand: the record is read where it lies, without a lookup.
void pushLinkedOperand(bool numberOnly) {
  CellPosition position = locationAt(gEval.pc);
  gEval.pc += 3;
  const std::uint8_t* rec = store::RecordForReading(position);
  std::uint16_t flags = get16(rec);
  std::uint16_t state = flags & store::kValueStateMask;
  if (state == store::kStateValue && !store::isTextKind(flags)) {
    if ((flags & store::kKindMask) == store::kKindLong) {
      std::int32_t v;
      std::memcpy(&v, rec + store::kPayloadOffset, sizeof v);
      pushLongValue(v);
    } else {
      double v;
      std::memcpy(&v, rec + store::kPayloadOffset, sizeof v);
      pushRealValue(v, false);
    }
    return;
  }
  // Texts, empty cells and errors: through the cell store.
  store::MakeCurrentAt(position);
  if (numberOnly && !gEval.integerMode) {
    pushRecordNumber();
  } else {
    pushRecord();
  }
}

// A range operand into a range register; a last row of 0 or less is the
// sheet's last row.
store::RangeAddress takeRange(int rowOffset) {
  const std::uint8_t* p = gEval.pc;
  gEval.pc += 6;
  store::RangeAddress r;
  r.firstColumn = static_cast<std::int16_t>(p[0] + 1);
  r.lastColumn = static_cast<std::int16_t>(p[1] + 1);
  r.firstRow = static_cast<std::int16_t>(static_cast<std::int16_t>(get16(p + 2)) + rowOffset);
  int last = static_cast<std::int16_t>(get16(p + 4));
  r.lastRow = static_cast<std::int16_t>(last <= 0 ? store::gCellStore.sheetLastRow : last + rowOffset);
  return r;
}

// }====

// {==== Arithmetic ==============================================================

enum class Arith { Add, Subtract, Multiply, Divide, Power };

// The operand rules: ERR on the right wins, then NA on the right unless the
// left is ERR, then an error on the left. True when an error decided it.
bool errorResult(int left, int right) {
  std::int16_t a = kindAt(left), b = kindAt(right);
  if (b == kErr) {
    setKind(left, kErr);
  } else if (b == kNa) {
    setKind(left, a == kErr ? kErr : kNa);
  } else if (a == kNa || a == kErr) {
    // the left operand is the result
  } else {
    return false;
  }
  return true;
}

bool isIntegral(std::int16_t kind) { return kind == kInt || kind == kLong; }
std::int64_t integerAt(int level) {
  return kindAt(level) == kInt ? static_cast<std::int16_t>(gStack.word[level])
                               : kindAt(level) == kLong ? gStack.longValue[level] : 0;
}

// An integer power by squaring; false when it leaves 40 bits (then the power
// is computed in floating point).
bool integerPower(std::int64_t base, std::int64_t exponent, std::int64_t* result) {
  constexpr std::int64_t kLimit = INT64_C(1) << 40;
  auto fits = [](std::int64_t v) { return v <= kLimit && v >= -kLimit; };
  std::int64_t r = 1;
  while (exponent > 0) {
    if ((exponent & 1) && (__builtin_mul_overflow(r, base, &r) || !fits(r))) return false;
    exponent >>= 1;
    if (exponent > 0 && (__builtin_mul_overflow(base, base, &base) || !fits(base))) {
      // 0, 1 and -1 squared stay small; anything larger has left the range.
      return false;
    }
  }
  *result = r;
  return true;
}

// left op right into `left`; the right operand is dropped by the caller.
void arithmetic(int left, int right, Arith op) {
  if (errorResult(left, right)) return;
  std::int16_t a = kindAt(left), b = kindAt(right);
  if (a == kString) setInt(left, 0), a = kInt;
  if (b == kString) setInt(right, 0), b = kInt;
  if (isIntegral(a) && isIntegral(b) && (op != Arith::Divide || gEval.integerMode)) {
    std::int64_t x = integerAt(left), y = integerAt(right), r = 0;
    bool wasLong = a == kLong || b == kLong;
    switch (op) {
      case Arith::Add: r = x + y; break;
      case Arith::Subtract: r = x - y; break;
      case Arith::Multiply: r = x * y; break;
      case Arith::Divide:
        if (y == 0) {
          fault();
          setKind(left, kErr);
          return;
        }
        r = x / y;  // truncates toward zero
        break;
      case Arith::Power:
        if (y < 0 || !integerPower(x, y, &r)) {
          double p = std::pow(static_cast<double>(x), static_cast<double>(y));
          if (gEval.integerMode && std::isfinite(p)) {
            setInteger(left, static_cast<std::int64_t>(std::trunc(p)), true);
          } else {
            setRealResult(left, p);
          }
          return;
        }
        break;
    }
    setInteger(left, r, wasLong);
    return;
  }
  double x = realAt(left), y = realAt(right), r = 0;
  switch (op) {
    case Arith::Add: r = x + y; break;
    case Arith::Subtract: r = x - y; break;
    case Arith::Multiply: r = x * y; break;
    case Arith::Divide:
      if (y == 0.0) {
        fault();
        setKind(left, kErr);
        return;
      }
      r = x / y;
      break;
    case Arith::Power: r = std::pow(x, y); break;
  }
  if (gEval.integerMode && std::isfinite(r) && isIntegral(a) && isIntegral(b)) {
    setInteger(left, static_cast<std::int64_t>(std::trunc(r)), true);
    return;
  }
  setRealResult(left, r);
}

// The top two values, left below right, combined into one.
void binary(Arith op, bool reversed) {
  int right = topLevel(), left = right - 1;
  std::int16_t a = kindAt(left), b = kindAt(right);
  if ((a == kReal || a == kPending) && (b == kReal || b == kPending) && op != Arith::Power) {
    // Two reals, the commonest case by far, without the general rules.
    double x = gStack.realValue[left], y = gStack.realValue[right];
    if (reversed) std::swap(x, y);
    if (op != Arith::Divide || y != 0.0) {
      double r = op == Arith::Add ? x + y : op == Arith::Subtract ? x - y : op == Arith::Multiply ? x * y : x / y;
      setRealResult(left, r);
      core::Pop();
      return;
    }
  }
  if (reversed) {
    // The top value is the left operand.
    std::swap(gStack.kind[left], gStack.kind[right]);
    std::swap(gStack.word[left], gStack.word[right]);
    std::swap(gStack.offset[left], gStack.offset[right]);
    std::swap(gStack.longValue[left], gStack.longValue[right]);
    std::swap(gStack.realValue[left], gStack.realValue[right]);
  }
  arithmetic(left, right, op);
  core::Pop();
}

void negate(int level) {
  std::int16_t k = kindAt(level);
  if (k == kString) setInt(level, 0), k = kInt;
  if (k == kInt || k == kLong) {
    setInteger(level, -integerAt(level), k == kLong);
  } else if (k == kReal || k == kPending) {
    setReal(level, -gStack.realValue[level], k == kPending);
  }
}

// }====

// {==== Comparison and logic ====================================================

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int compareStrings(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(upper(a[i]));
    auto y = static_cast<unsigned char>(upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Reals held in memory are equal within the tolerance of their last bits:
// two positive reals (or zeros) whose first 48 bits agree and whose last 16
// differ by at most 1; negative reals only when identical. -0 counts as positive.
bool toleranceEqual(double a, double b) {
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  auto positive = [](std::uint64_t bits) { return (bits >> 63) == 0 || (bits >> 48) == 0x8000; };
  if (!positive(x) || !positive(y)) return x == y;
  if ((x >> 16) != (y >> 16)) {
    // -0 and 0 differ in their first bits but are the same number.
    return ((x >> 48) == 0x8000 || x == 0) && ((y >> 48) == 0x8000 || y == 0) && a == b;
  }
  std::int64_t low = static_cast<std::int64_t>(x & 0xFFFF) - static_cast<std::int64_t>(y & 0xFFFF);
  return low >= -1 && low <= 1;
}

int compareValues(int left, int right) {
  std::int16_t a = kindAt(left), b = kindAt(right);
  if (a == kString && b == kString) return compareStrings(stringAt(left), stringAt(right));
  double x = a == kString ? 0.0 : realAt(left);
  double y = b == kString ? 0.0 : realAt(right);
  if (a == kReal && b == kReal && toleranceEqual(x, y)) return 0;
  return x < y ? -1 : (x > y ? 1 : 0);
}

void comparison(std::uint16_t code) {
  int right = topLevel(), left = right - 1;
  if (!errorResult(left, right)) {
    int c = compareValues(left, right);
    bool result = false;
    switch (code) {
      case op::Equal: result = c == 0; break;
      case op::NotEqual: result = c != 0; break;
      case op::LessEqual: result = c <= 0; break;
      case op::GreaterEqual: result = c >= 0; break;
      case op::Less: result = c < 0; break;
      default: result = c > 0; break;
    }
    setInt(left, result ? 1 : 0);
  }
  core::Pop();
}

void logical(bool isAnd) {
  int right = topLevel(), left = right - 1;
  if (!errorResult(left, right)) {
    bool a = truthAt(left), b = truthAt(right);
    setInt(left, (isAnd ? a && b : a || b) ? 1 : 0);
  }
  core::Pop();
}

void logicalNot() {
  int l = topLevel();
  if (!isError(kindAt(l))) setInt(l, truthAt(l) ? 0 : 1);
}

void concatenate() {
  int right = topLevel(), left = right - 1;
  if (errorResult(left, right)) {
    core::Pop();
    return;
  }
  if (kindAt(left) != kString || kindAt(right) != kString) {
    setKind(left, kErr);
    core::Pop();
    return;
  }
  core::Concat();
}

// }====

// {==== Conversions ==============================================================

// To INT: a LONG that fits 16 bits, a REAL truncated that fits 31 then 16
// bits, a string as 0; NA and ERR stay.

// }====

// {==== Operations ================================================================

using Handler = bool (*)();  // runs one operation; false leaves the loop
Handler gHandlers[kOpCount];

bool opNothing() {
  gEval.pc += operandLength(gEval.pc - 2);
  return true;
}

bool opReal() {
  pushRealValue(takeReal(), false);
  return true;
}
bool opInt() {
  pushIntValue(static_cast<std::int16_t>(takeWord()));
  return true;
}
bool opLong() {
  pushLongValue(takeLong());
  return true;
}
bool opString() {
  int n = takeWord();
  core::PushText(std::string_view(reinterpret_cast<const char*>(gEval.pc), static_cast<std::size_t>(n)));
  gEval.pc += n;
  return true;
}
bool opCell() {
  pushCellOperand(false);
  return true;
}
bool opCellNum() {
  pushCellOperand(true);
  return true;
}
bool opCellLinked() {
  pushLinkedOperand(false);
  return true;
}
bool opCellNumLinked() {
  pushLinkedOperand(true);
  return true;
}
bool cellTruth() {
  int l = topLevel();
  setInt(l, isNumber(kindAt(l)) && realAt(l) != 0.0 ? 1 : 0);
  return true;
}
bool opCellTruth() {
  pushCellOperand(true);
  return cellTruth();
}
bool opCellTruthLinked() {
  pushLinkedOperand(true);
  return cellTruth();
}
bool opCellRel() {
  pushCellOperand(false, gEval.recordOffset);
  return true;
}
bool opCellErr() {
  gEval.pc += 3;
  pushKind(kErr);
  return true;
}
bool opRange() {
  store::gCurrentRange = takeRange(0);
  return true;
}
bool opRangeRel() {
  store::gCurrentRange = takeRange(gEval.recordOffset);
  return true;
}
bool opDbRange() {
  gEval.dbRange = takeRange(0);
  return true;
}
bool opCritRange() {
  gEval.criteriaRange = takeRange(0);
  return true;
}
bool opDbRangeRel() {
  gEval.dbRange = takeRange(gEval.recordOffset);
  return true;
}
bool opCritRangeRel() {
  gEval.criteriaRange = takeRange(gEval.recordOffset);
  return true;
}
bool opAppRange() {
  store::RangeAddress r = takeRange(0);
  int l = pushSlot(kReference);
  static_assert(sizeof(store::RangeAddress) <= sizeof(double));
  std::memcpy(&gStack.realValue[l], &r, sizeof r);
  return true;
}

bool opNegate() {
  negate(topLevel());
  return true;
}
bool opPlus() { return true; }
template <Arith A, bool Reversed>
bool opArith() {
  binary(A, Reversed);
  return true;
}
template <std::uint16_t Code>
bool opCompare() {
  comparison(Code);
  return true;
}
bool opAnd() {
  logical(true);
  return true;
}
bool opOr() {
  logical(false);
  return true;
}
bool opNot() {
  logicalNot();
  return true;
}
bool opConcat() {
  concatenate();
  return true;
}

// The operator a fused code applies after its push.
void applyCode(std::uint16_t code) { gHandlers[code](); }

// Fused forms: a constant or cell pushed, then an operator.
template <std::uint16_t Operator>
bool opRealThen() {
  pushRealValue(takeReal(), false);
  applyCode(Operator);
  return true;
}
template <std::uint16_t Operator>
bool opLongThen() {
  pushLongValue(takeLong());
  applyCode(Operator);
  return true;
}
template <std::uint16_t Operator>
bool opIntThen() {
  pushIntValue(static_cast<std::int16_t>(takeWord()));
  applyCode(Operator);
  return true;
}
bool opStringConcat() {
  opString();
  concatenate();
  return true;
}
template <std::uint16_t Operator>
bool opCellThen() {
  pushCellOperand(false);
  applyCode(Operator);
  return true;
}
template <std::uint16_t Operator>
bool opLinkedThen() {
  pushLinkedOperand(false);
  applyCode(Operator);
  return true;
}
template <std::uint16_t Operator>
bool opCellRelThen() {
  pushCellOperand(false, gEval.recordOffset);
  applyCode(Operator);
  return true;
}

bool opSpill() {
  Spill();
  return true;
}
bool opToTruth() {
  ConvertToTruth(topLevel());
  return true;
}
bool opToLong() {
  ConvertToLongRounded(topLevel());
  return true;
}
bool opToReal() {
  ConvertToReal(topLevel());
  return true;
}
bool opToInt() {
  ConvertToInt(topLevel());
  return true;
}
bool opNormalise() {
  if (kindAt(topLevel()) != kString) return true;
  core::Trim();
  std::uint8_t* text = gStack.text + gStack.offset[topLevel()];
  for (int i = 0; i < core::TopLength(); ++i) text[i] = static_cast<std::uint8_t>(upper(static_cast<char>(text[i])));
  return true;
}

bool opJump() {
  int distance = takeWord();
  gEval.pc += distance;
  return true;
}
bool opJumpBack() {
  int distance = takeWord();
  gEval.pc -= distance;
  return true;
}

bool opSkipIfFalse() {
  int distance = takeWord();
  int l = topLevel();
  if (isError(kindAt(l))) {
    gEval.pc += distance - 4;
    return true;
  }
  bool truth = truthAt(l);
  core::Pop();
  if (!truth) gEval.pc += distance;
  return true;
}

// @CHOOSE: k, k offsets of the choices (from the start of the first choice),
// and the length of all of them; only the chosen one runs, and it ends with a
// JUMP past the rest.
bool opChoose() {
  int k = takeWord();
  const std::uint8_t* offsets = gEval.pc;
  int total = get16(offsets + 2 * k);
  const std::uint8_t* choices = offsets + 2 * (k + 1);
  int l = topLevel();
  ConvertToInt(l);
  if (kindAt(l) == kInt) {
    int n = static_cast<std::int16_t>(gStack.word[l]);
    if (n >= 0 && n < k) {
      core::Pop();
      gEval.pc = choices + get16(offsets + 2 * n);
      return true;
    }
    setKind(l, kErr);
  }
  gEval.pc = choices + total;
  return true;
}

// Parses the top string as an address or range name into a register; an
// invalid text leaves an invalid (zero) range.
store::RangeAddress rangeOfTopText() {
  store::RangeAddress r{};
  if (kindAt(topLevel()) != kString) {
    core::Pop();
    return r;
  }
  store::RangeAddress saved = store::gCurrentRange;
  if (store::ParseRangeQuiet()) r = store::gCurrentRange;
  store::gCurrentRange = saved;
  return r;
}
bool opRefRange() {
  store::gCurrentRange = rangeOfTopText();
  return true;
}
bool opRefDbRange() {
  gEval.dbRange = rangeOfTopText();
  return true;
}
bool opRefCritRange() {
  gEval.criteriaRange = rangeOfTopText();
  return true;
}
bool opRefValue() {
  store::RangeAddress r = rangeOfTopText();
  if (r.firstColumn <= 0) {
    pushKind(kErr);
    return true;
  }
  int l = pushSlot(kReference);
  std::memcpy(&gStack.realValue[l], &r, sizeof r);
  return true;
}

// Stores a copy of the top value into a cell; no value gives the cell ERR.
bool opStoreCopy() {
  int column = gEval.pc[0] + 1;
  int row = get16(gEval.pc + 1);
  gEval.pc += 3;
  if (topLevel() <= gEval.baseLevel) {
    pushKind(kErr);
    StoreResult(column, row);
    return true;
  }
  // Duplicate the top item, then store the copy.
  int l = topLevel();
  if (kindAt(l) == kString) {
    std::string copy(stringAt(l));
    core::PushText(copy);
  } else {
    int c = pushSlot(kindAt(l));
    gStack.word[c] = gStack.word[l];
    gStack.longValue[c] = gStack.longValue[l];
    gStack.realValue[c] = gStack.realValue[l];
  }
  StoreResult(column, row);
  return true;
}

bool opFend() { return false; }

bool opFunction() {
  std::uint16_t code = codeAt(gEval.pc - 2);
  const OpInfo& info = opInfo(code);
  int argumentCount = info.argCount - info.rangeArgs;  // the values on the stack
  if (code == op::App) argumentCount = *gEval.pc++ + 1;
  RunFunction(code, argumentCount);
  return true;
}

// {---- Aggregates

bool opAggInit() {
  PushAccumulator(AccumulatorStart::Sum);
  return true;
}
bool opAggInitMax() {
  PushAccumulator(AccumulatorStart::Max);
  return true;
}
bool opAggInitMin() {
  PushAccumulator(AccumulatorStart::Min);
  return true;
}
template <int Way>
bool opAggCell() {
  int column = gEval.pc[0] + 1;
  int row = get16(gEval.pc + 1);
  gEval.pc += 3;
  AccumulateCell(Way, column, row);
  return true;
}
template <int Way>
bool opAggRange() {
  AccumulateRange(Way);
  return true;
}
template <int Way>
bool opAggValue() {
  AccumulateValue(Way);
  return true;
}

// }----

// {---- The chain

struct PendingCell {
  bool set;               // a block's value waits to be stored
  int column, row;        // its cell
  CellPosition position;  // and the cell's record, when the header was linked
  bool linked;
};
PendingCell gPending;
const std::uint8_t* gPageBase;  // the start of the chain page being run

// Stores the value the last block left into that block's cell.
void storePending() {
  if (!gPending.set) return;
  gPending.set = false;
  int values = topLevel() - gEval.baseLevel;
  if (values != 1) {
    while (topLevel() > gEval.baseLevel) core::Pop();
    pushKind(kErr);
  }
  if (gPending.linked) {
    StoreResultAt(gPending.position, gPending.column, gPending.row);
  } else {
    StoreResult(gPending.column, gPending.row);
    gPending.position = store::gCurrentCell.position;
  }
  // A scan goes on to the blocks that read this cell; past 31 cells it
  // evaluates everything.
  if (gEval.mode == CalcMode::Scan) {
    int column = gPending.linked ? store::ColumnOfPosition(gPending.position) : gPending.column;
    if (!AddCalculatedCell(column, gPending.row, gPending.position)) gEval.mode = CalcMode::Full;
  }
}

// What the scan must do with each code: step over it, or test its operand.
enum class ScanAction : std::uint8_t { Step, StepVariable, Cell, Location, Range, Hit };
struct ScanStep {
  ScanAction action;
  std::uint8_t length;  // the whole item, for Step and the tests
};
ScanStep gScanSteps[kOpCount];

void buildScanSteps() {
  for (int code = 0; code < kOpCount; ++code) {
    const OpInfo& info = opInfo(static_cast<std::uint16_t>(code));
    ScanStep& step = gScanSteps[code];
    step.length = static_cast<std::uint8_t>(2 + (info.operandBytes > 0 ? info.operandBytes : 0));
    if (info.isVolatile) {
      step.action = ScanAction::Hit;
    } else if (info.operandBytes < 0) {
      step.action = ScanAction::StepVariable;
    } else if (info.operands == Operands::Cell) {
      step.action = ScanAction::Cell;
    } else if (info.operands == Operands::Location) {
      step.action = ScanAction::Location;
    } else if (info.operands == Operands::Range) {
      step.action = ScanAction::Range;
    } else {
      step.action = ScanAction::Step;
    }
  }
}

// True when the code from `item` to `end` reads a changed cell (a cell
// operand, a linked one, a range that holds one) or calls a volatile
// function. `folded` is the block's folded first operand, or null.
bool readsChangedCell(const std::uint8_t* folded, bool foldedLinked, const std::uint8_t* item,
                      const std::uint8_t* end) {
  if (folded != nullptr) {
    if (foldedLinked ? PlaceChanged(folded) : CellChanged(folded[0] + 1, get16(folded + 1))) return true;
  }
  while (item < end) {
    const ScanStep step = gScanSteps[get16(item) & 0x1FF];
    if (step.action == ScanAction::Step) {  // most items: constants and operators
      item += step.length;
      continue;
    }
    const std::uint8_t* operands = item + 2;
    switch (step.action) {
      case ScanAction::Step: break;
      case ScanAction::StepVariable: item += itemLength(item); continue;
      case ScanAction::Cell:
        if (CellChanged(operands[0] + 1, get16(operands + 1))) return true;
        break;
      case ScanAction::Location:
        if (PlaceChanged(operands)) return true;
        break;
      case ScanAction::Range: {
        const std::uint8_t* saved = gEval.pc;
        gEval.pc = operands;
        store::RangeAddress r = takeRange(0);
        gEval.pc = saved;
        if (RangeChanged(r)) return true;
        break;
      }
      case ScanAction::Hit: return true;
    }
    item += step.length;
  }
  return false;
}

// Chain pages: EOF continues at the start of another page.
bool opEof() {
  int page = takeWord();
  gEval.page = page;
  gEval.pc = gPageBase = store::GetPageForReading(page);
  return true;
}

template <bool integer, bool linked>
bool cellBegin() {
  constexpr std::uint16_t kCode = linked ? (integer ? op::CellBeginIntLinked : op::CellBeginLinked)
                                         : (integer ? op::CellBeginInt : op::CellBegin);
  storePending();
  if (gEval.stopRequested) return false;
  const std::uint8_t* operands;
  std::uint16_t w;
  const std::uint8_t* folded;
  const std::uint8_t* next;
  for (;;) {
    operands = gEval.pc;
    w = get16(operands + 3);
    gEval.pc += 5;
    folded = (w & 0x8000) ? gEval.pc : nullptr;
    if (folded != nullptr) gEval.pc += 3;
    next = gEval.pc + (w & 0x3FFF);
    if (gEval.mode != CalcMode::Scan) break;
    // From the iteration restart point on, a scan evaluates everything.
    if (gEval.page == gEval.restartPage && operands - 2 == gPageBase + gEval.restartOffset) {
      gEval.mode = CalcMode::Full;
      break;
    }
    // The scan looks at the code only; a block it skips costs no record
    // access, and the blocks after it of the same form are looked at here.
    if (readsChangedCell(folded, (w & 0x4000) != 0, gEval.pc, next)) break;
    if ((get16(next) & 0x1FF) != kCode) {
      gEval.pc = next;
      return true;
    }
    gEval.pc = next + 2;
  }
  int column = 0, row = 0;
  CellPosition position{0, -1};
  if constexpr (linked) {
    // The record is there; its column is worked out only for whoever must
    // be told of the stored value.
    position = locationAt(operands);
    const std::uint8_t* rec = store::RecordForReading(position);
    if (get16(rec) & store::kOverrideBit) {
      gEval.pc = next;
      return true;
    }
    row = get16(rec + store::kRowOffset);
    if (gEval.cellStored != nullptr) column = store::ColumnOfPosition(position);
  } else {
    column = operands[0] + 1;
    row = get16(operands + 1);
    store::FindCell(column, row);
    // A cell that is gone, or whose value was typed over its formula, keeps its value.
    if (!store::CellFound() || (store::gCurrentCell.flags & store::kOverrideBit)) {
      gEval.pc = next;
      return true;
    }
  }
  ++gEval.blocksEvaluated;
  gPending = {true, column, row, position, linked};
  gEval.integerMode = integer;
  gEval.cellColumn = column;
  gEval.cellRow = row;
  if (folded != nullptr) {
    const std::uint8_t* saved = gEval.pc;
    gEval.pc = folded;
    if (w & 0x4000) {
      pushLinkedOperand(false);
    } else {
      pushCellOperand(false);
    }
    gEval.pc = saved;
  }
  return true;
}
bool opCellBegin() { return cellBegin<false, false>(); }
bool opCellBeginInt() { return cellBegin<true, false>(); }
bool opCellBeginLinked() { return cellBegin<false, true>(); }
bool opCellBeginIntLinked() { return cellBegin<true, true>(); }
bool opChainEnd() {
  storePending();
  return false;
}

// }----

void installHandlers() {
  buildScanSteps();
  for (Handler& h : gHandlers) h = opNothing;
  gHandlers[op::Real] = opReal;
  gHandlers[op::Cell] = opCell;
  gHandlers[op::Range] = opRange;
  gHandlers[op::Eof] = opEof;
  gHandlers[op::Int] = opInt;
  gHandlers[op::Str] = opString;
  gHandlers[op::Long] = opLong;
  gHandlers[op::Negate] = opNegate;
  gHandlers[op::Add] = opArith<Arith::Add, false>;
  gHandlers[op::Subtract] = opArith<Arith::Subtract, false>;
  gHandlers[op::Multiply] = opArith<Arith::Multiply, false>;
  gHandlers[op::Divide] = opArith<Arith::Divide, false>;
  gHandlers[op::Power] = opArith<Arith::Power, false>;
  gHandlers[op::Equal] = opCompare<op::Equal>;
  gHandlers[op::NotEqual] = opCompare<op::NotEqual>;
  gHandlers[op::LessEqual] = opCompare<op::LessEqual>;
  gHandlers[op::GreaterEqual] = opCompare<op::GreaterEqual>;
  gHandlers[op::Less] = opCompare<op::Less>;
  gHandlers[op::Greater] = opCompare<op::Greater>;
  gHandlers[op::And] = opAnd;
  gHandlers[op::Or] = opOr;
  gHandlers[op::Not] = opNot;
  gHandlers[op::Plus] = opPlus;
  gHandlers[op::Concat] = opConcat;
  for (int code = op::FirstFunction; code <= op::LastFunction; ++code) gHandlers[code] = opFunction;
  gHandlers[op::Choose] = opChoose;

  gHandlers[op::CellTruth] = opCellTruth;
  gHandlers[op::CellBegin] = opCellBegin;
  gHandlers[op::CellBeginInt] = opCellBeginInt;
  gHandlers[op::ChainEnd] = opChainEnd;
  gHandlers[op::CellRel] = opCellRel;
  gHandlers[op::CellBeginLinked] = opCellBeginLinked;
  gHandlers[op::CellBeginIntLinked] = opCellBeginIntLinked;
  gHandlers[op::CellLinked] = opCellLinked;
  gHandlers[op::CellNumLinked] = opCellNumLinked;
  gHandlers[op::CellNum] = opCellNum;
  gHandlers[op::ReverseSubtract] = opArith<Arith::Subtract, true>;
  gHandlers[op::CellTruthLinked] = opCellTruthLinked;
  gHandlers[op::ReverseDivide] = opArith<Arith::Divide, true>;
  gHandlers[op::ReversePower] = opArith<Arith::Power, true>;
  gHandlers[0x10e] = opRealThen<op::Add>;
  gHandlers[0x10f] = opLongThen<op::Add>;
  gHandlers[0x110] = opIntThen<op::Add>;
  gHandlers[0x111] = opRealThen<op::Subtract>;
  gHandlers[0x112] = opLongThen<op::Subtract>;
  gHandlers[0x113] = opIntThen<op::Subtract>;
  gHandlers[0x114] = opRealThen<op::Multiply>;
  gHandlers[0x115] = opLongThen<op::Multiply>;
  gHandlers[0x116] = opIntThen<op::Multiply>;
  gHandlers[0x117] = opStringConcat;
  gHandlers[0x119] = opIntThen<op::And>;
  gHandlers[0x11a] = opIntThen<op::Or>;
  // Cell, linked cell and record-relative cell, then an operator.
#define RUN_FUSED_CELL(offset, operatorCode)                      \
  gHandlers[0x11b + (offset)] = opCellThen<operatorCode>;         \
  gHandlers[0x1e7 + (offset)] = opLinkedThen<operatorCode>;       \
  gHandlers[0x1b1 + (offset)] = opCellRelThen<operatorCode>;
  RUN_FUSED_CELL(0, op::Negate)
  RUN_FUSED_CELL(1, op::Add)
  RUN_FUSED_CELL(2, op::Subtract)
  RUN_FUSED_CELL(3, op::Multiply)
  RUN_FUSED_CELL(4, op::Divide)
  RUN_FUSED_CELL(5, op::Power)
  RUN_FUSED_CELL(6, op::Equal)
  RUN_FUSED_CELL(7, op::NotEqual)
  RUN_FUSED_CELL(8, op::LessEqual)
  RUN_FUSED_CELL(9, op::GreaterEqual)
  RUN_FUSED_CELL(10, op::Less)
  RUN_FUSED_CELL(11, op::Greater)
  RUN_FUSED_CELL(12, op::And)
  RUN_FUSED_CELL(13, op::Or)
  RUN_FUSED_CELL(14, op::Not)
#undef RUN_FUSED_CELL
  gHandlers[0x12b] = opCellThen<op::Concat>;
  gHandlers[0x1f7] = opLinkedThen<op::Concat>;
  gHandlers[0x1c1] = opCellRelThen<op::Concat>;
  gHandlers[op::CellErr] = opCellErr;
  gHandlers[op::RefRange] = opRefRange;
  gHandlers[op::RefDbRange] = opRefDbRange;
  gHandlers[op::RefCritRange] = opRefCritRange;
  gHandlers[0x133] = opCellThen<op::ReverseSubtract>;
  gHandlers[op::RefValue] = opRefValue;
  gHandlers[0x135] = opCellThen<op::ReverseDivide>;
  gHandlers[0x136] = opCellThen<op::ReversePower>;
  gHandlers[0x137] = opLinkedThen<op::ReverseSubtract>;
  gHandlers[0x139] = opLinkedThen<op::ReverseDivide>;
  gHandlers[0x13a] = opLinkedThen<op::ReversePower>;
  gHandlers[0x13b] = opIntThen<op::ReverseSubtract>;
  gHandlers[0x13d] = opIntThen<op::ReverseDivide>;
  gHandlers[0x13e] = opIntThen<op::ReversePower>;
  gHandlers[0x140] = opLongThen<op::ReverseSubtract>;
  gHandlers[0x142] = opLongThen<op::ReverseDivide>;
  gHandlers[0x143] = opLongThen<op::ReversePower>;
  gHandlers[0x144] = opRealThen<op::ReverseSubtract>;
  gHandlers[0x146] = opRealThen<op::ReverseDivide>;
  gHandlers[0x147] = opRealThen<op::ReversePower>;
  constexpr std::uint16_t kConstantOperators[] = {op::Divide, op::Power, op::Equal, op::NotEqual,
                                                  op::LessEqual, op::GreaterEqual, op::Less, op::Greater};
  constexpr int kConstantStarts[] = {0x149, 0x14c, 0x14f, 0x152, 0x15a, 0x15d, 0x160, 0x16d};
  Handler realThen[] = {opRealThen<op::Divide>, opRealThen<op::Power>, opRealThen<op::Equal>,
                        opRealThen<op::NotEqual>, opRealThen<op::LessEqual>, opRealThen<op::GreaterEqual>,
                        opRealThen<op::Less>, opRealThen<op::Greater>};
  Handler longThen[] = {opLongThen<op::Divide>, opLongThen<op::Power>, opLongThen<op::Equal>,
                        opLongThen<op::NotEqual>, opLongThen<op::LessEqual>, opLongThen<op::GreaterEqual>,
                        opLongThen<op::Less>, opLongThen<op::Greater>};
  Handler intThen[] = {opIntThen<op::Divide>, opIntThen<op::Power>, opIntThen<op::Equal>,
                       opIntThen<op::NotEqual>, opIntThen<op::LessEqual>, opIntThen<op::GreaterEqual>,
                       opIntThen<op::Less>, opIntThen<op::Greater>};
  static_assert(std::size(kConstantOperators) == 8);
  for (int i = 0; i < 8; ++i) {
    gHandlers[kConstantStarts[i]] = realThen[i];
    gHandlers[kConstantStarts[i] + 1] = longThen[i];
    gHandlers[kConstantStarts[i] + 2] = intThen[i];
  }
  gHandlers[0x1ad] = opCellRelThen<op::ReverseSubtract>;
  gHandlers[0x1af] = opCellRelThen<op::ReverseDivide>;
  gHandlers[0x1b0] = opCellRelThen<op::ReversePower>;
  gHandlers[op::AppRange] = opAppRange;
  gHandlers[op::DbRange] = opDbRange;
  gHandlers[op::CritRange] = opCritRange;
  gHandlers[op::Jump] = opJump;
  gHandlers[op::JumpBack] = opJumpBack;
  gHandlers[op::AggInit] = opAggInit;
  gHandlers[op::AggInitMax] = opAggInitMax;
  gHandlers[op::AggInitMin] = opAggInitMin;
  gHandlers[op::AggCell + op::kAggSum] = opAggCell<op::kAggSum>;
  gHandlers[op::AggCell + op::kAggCount] = opAggCell<op::kAggCount>;
  gHandlers[op::AggCell + op::kAggMax] = opAggCell<op::kAggMax>;
  gHandlers[op::AggCell + op::kAggMin] = opAggCell<op::kAggMin>;
  gHandlers[op::AggCell + op::kAggVariance] = opAggCell<op::kAggVariance>;
  gHandlers[op::AggRange + op::kAggSum] = opAggRange<op::kAggSum>;
  gHandlers[op::AggRange + op::kAggCount] = opAggRange<op::kAggCount>;
  gHandlers[op::AggRange + op::kAggMax] = opAggRange<op::kAggMax>;
  gHandlers[op::AggRange + op::kAggMin] = opAggRange<op::kAggMin>;
  gHandlers[op::AggRange + op::kAggVariance] = opAggRange<op::kAggVariance>;
  gHandlers[op::AggValue + op::kAggSum] = opAggValue<op::kAggSum>;
  gHandlers[op::AggValue + op::kAggCount] = opAggValue<op::kAggCount>;
  gHandlers[op::AggValue + op::kAggMax] = opAggValue<op::kAggMax>;
  gHandlers[op::AggValue + op::kAggMin] = opAggValue<op::kAggMin>;
  gHandlers[op::AggValue + op::kAggVariance] = opAggValue<op::kAggVariance>;
  gHandlers[op::SkipIfFalse] = opSkipIfFalse;
  gHandlers[op::CritAnd] = RunCritAnd;
  gHandlers[op::CritOr] = RunCritOr;
  gHandlers[op::CritTruth] = RunCritTruth;
  gHandlers[op::CritLabel] = RunCritLabel;
  gHandlers[op::RangeRel] = opRangeRel;
  gHandlers[op::DbRangeRel] = opDbRangeRel;
  gHandlers[op::CritRangeRel] = opCritRangeRel;
  gHandlers[op::Normalise] = opNormalise;
  gHandlers[op::StoreCopy] = opStoreCopy;
  gHandlers[op::Spill] = opSpill;
  gHandlers[op::ToTruth] = opToTruth;
  gHandlers[op::Fend] = opFend;
  gHandlers[op::ToLong] = opToLong;
  gHandlers[op::ToReal] = opToReal;
  gHandlers[op::ToInt] = opToInt;
}

// The dispatch loop: fetch a code, run its operation, until one leaves.
void dispatch() {
  for (;;) {
    std::uint16_t code = get16(gEval.pc) & 0x1FF;
    gEval.pc += 2;
    if (!gHandlers[code]()) return;
  }
}

// }====

}  // namespace

// {==== Interfaces ===================================================================

void ResetEvaluator() {
  if (gHandlers[0] == nullptr) {
    installHandlers();
    InstallFunctions();
  }
  gEval = EvaluatorState{};
  gPending = PendingCell{};
  gNesting = 0;
  // An empty chain: a CHAINEND where blocks will be appended.
  std::uint8_t* page = store::GetPageForUpdate(store::gCellStore.chainWritePage);
  put16(page + store::gCellStore.chainWriteOffset, op::ChainEnd);
  gEval.chainFirstPage = gEval.chainEndPage = store::gCellStore.chainWritePage;
  gEval.chainFirstOffset = gEval.chainEndOffset = store::gCellStore.chainWriteOffset;
  gEval.restartPage = gEval.chainEndPage;
  gEval.restartOffset = gEval.chainEndOffset;
  gEval.chainLinked = true;
  store::gCellStore.beforeSheetRecordsMove = UnlinkChain;
  ResetAccumulators();
}

void RunStandalone(const std::uint8_t* code) {
  if (gHandlers[0] == nullptr) installHandlers();
  if (gNesting >= kMaxNesting) {
    core::Fail({core::FailureKind::Trap, "errortrapon()", 0, 0});
  }
  // The run's own state is saved, so that a standalone run may happen while
  // another (a macro's, a command's, the chain's) is in progress.
  const std::uint8_t* pc = gEval.pc;
  int page = gEval.page;
  std::int16_t base = gEval.baseLevel;
  bool integer = gEval.integerMode;
  bool faulted = gEval.faulted;
  ++gNesting;
  gEval.pc = code;
  gEval.page = -1;
  gEval.baseLevel = core::StackLevel();
  gEval.integerMode = false;
  gEval.faulted = false;
  dispatch();
  if (core::StackLevel() - gEval.baseLevel != 1) {
    while (core::StackLevel() > gEval.baseLevel) core::Pop();
    pushKind(kErr);
  }
  --gNesting;
  gEval.pc = pc;
  gEval.page = page;
  gEval.baseLevel = base;
  gEval.integerMode = integer;
  gEval.faulted = faulted;
}

namespace {

// Runs the chain from a place in it to CHAINEND. The chain's pages are read
// through EOF; each is locked in turn so that the code being run stays where
// it is.
void runChainAt(int page, int offset) {
  if (gHandlers[0] == nullptr) installHandlers();
  gEval.page = page;
  gEval.pc = gPageBase = store::GetPageForReading(page);
  gEval.pc += offset;
  store::LockPage(gEval.page);
  int lockedPage = gEval.page;
  gEval.baseLevel = core::StackLevel();
  gEval.faulted = false;
  gEval.stopRequested = false;
  gPending = PendingCell{};
  for (;;) {
    std::uint16_t code = get16(gEval.pc) & 0x1FF;
    gEval.pc += 2;
    bool goOn = gHandlers[code]();
    if (gEval.page != lockedPage) {
      store::UnlockPage(lockedPage);
      lockedPage = gEval.page;
      store::LockPage(lockedPage);
    }
    if (!goOn) break;
  }
  store::UnlockPage(lockedPage);
  while (core::StackLevel() > gEval.baseLevel) core::Pop();
  gEval.cellColumn = gEval.cellRow = 0;
}

}  // namespace

void RunChain() {
  if (!gEval.chainLinked) LinkChain();
  runChainAt(gEval.chainFirstPage, gEval.chainFirstOffset);
}

void RunChainFrom(int column, int row) {
  if (column < 1 || column > store::kSheetColumns) return;
  store::FindCell(formulaColumn(column), row);
  if (!store::CellFound()) return;
  store::LongDataPlace block = store::ReadLongData();
  if (block.length == 0) return;
  if (!gEval.chainLinked) LinkChain();
  runChainAt(block.page, block.offset);
}

void Spill() {
  for (int l = gStack.level; l >= 1; --l) {
    if (gStack.kind[l] == kPending) gStack.kind[l] = kReal;
  }
}

void ApplyOperator(std::uint16_t code) {
  if (gHandlers[0] == nullptr) installHandlers();
  gHandlers[code & 0x1FF]();
}

void ConvertTopToInt() { ConvertToInt(topLevel()); }
void ConvertTopToReal() { ConvertToReal(topLevel()); }
void ConvertTopToLong() { ConvertToLongRounded(topLevel()); }
void ConvertTopToTruth() { ConvertToTruth(topLevel()); }

void PushCellValue(int column, int row) {
  if (row > kMaxDeletedRow) {
    pushKind(kErr);
    return;
  }
  store::FindCell(column, row);
  pushRecord();
}

// }====

// {==== Storing results ==============================================================

namespace {

// The default style of a cell a formula creates.
constexpr store::CellStyle kNewCellStyle = {0, 0x4200, 0};

// Pops the top value into the current record, which is (column, row).
void storeTopInCurrent(int column, int row) {
  int l = topLevel();
  std::int16_t kind = kindAt(l);
  std::uint16_t flags = store::gCurrentCell.flags;
  std::uint16_t kept = static_cast<std::uint16_t>(flags & ~(store::kValueStateMask));
  bool text = store::isTextKind(flags);
  auto numberKind = [&](std::uint16_t kindBits) {
    if (text) store::DropText();
    std::uint16_t f = static_cast<std::uint16_t>((kept & ~store::kKindMask) | kindBits);
    if (store::isSpecialKind(flags)) f = static_cast<std::uint16_t>(f & ~store::kStyleMask);
    store::WriteFlags(f);
  };
  switch (kind) {
    case kInt:
    case kLong:
      numberKind(store::kKindLong);
      store::WriteReal(0.0);
      store::WriteLong(kind == kInt ? static_cast<std::int16_t>(gStack.word[l]) : gStack.longValue[l]);
      break;
    case kReal:
    case kPending:
      numberKind(store::kKindReal);
      store::WriteReal(gStack.realValue[l]);
      break;
    case kString: {
      if (!text) {
        store::WriteReal(0.0);  // the payload held a number: no old text to give back
        store::WriteFlags(static_cast<std::uint16_t>((kept & ~store::kKindMask) | store::kKindLabel));
      } else {
        store::WriteFlags(kept);
      }
      std::string_view value = stringAt(l);
      store::StoreText(value.data(), static_cast<int>(value.size()), 0);
      break;
    }
    case kNa:
      store::WriteFlags(static_cast<std::uint16_t>(kept | store::kStateNa));
      break;
    default:  // ERR, and anything that is no value
      store::WriteFlags(static_cast<std::uint16_t>(kept | store::kStateErr));
      break;
  }
  core::Pop();
  if (gEval.cellStored != nullptr) gEval.cellStored(column, row);
}

void StoreResultAt(CellPosition position, int column, int row) {
  int l = topLevel();
  std::int16_t kind = kindAt(l);
  // Numbers into number cells, the common case, straight into the record.
  if (kind == kReal || kind == kPending || kind == kInt || kind == kLong) {
    bool isLong = kind == kInt || kind == kLong;
    std::int32_t v = kind == kInt ? static_cast<std::int16_t>(gStack.word[l]) : gStack.longValue[l];
    if (store::StoreNumberAt(position, isLong, v, gStack.realValue[l])) {
      core::Pop();
      if (gEval.cellStored != nullptr) gEval.cellStored(column, row);
      return;
    }
  }
  store::MakeCurrentAt(position);
  storeTopInCurrent(column, row);
}

}  // namespace

void StoreResult(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) {
    store::CreateCells(column, row, column, row, store::kKindReal);
    store::FindCell(column, row);
    store::gStyles.working = kNewCellStyle;
    store::SetCellStyle();
  }
  storeTopInCurrent(column, row);
}

// }====

// {==== Linking ======================================================================

namespace {

// The linked form of each code that has one, and back.
struct LinkTable {
  std::uint16_t linked[kOpCount];    // 0: the code has no linked form
  std::uint16_t unlinked[kOpCount];  // 0: the code is no linked form
};

constexpr LinkTable buildLinkTable() {
  LinkTable t{};
  auto pair = [&t](int code, int linkedCode) {
    t.linked[code] = static_cast<std::uint16_t>(linkedCode);
    t.unlinked[linkedCode] = static_cast<std::uint16_t>(code);
  };
  pair(op::Cell, op::CellLinked);
  pair(op::CellNum, op::CellNumLinked);
  pair(op::CellTruth, op::CellTruthLinked);
  pair(op::CellBegin, op::CellBeginLinked);
  pair(op::CellBeginInt, op::CellBeginIntLinked);
  pair(0x133, 0x137);
  pair(0x135, 0x139);
  pair(0x136, 0x13a);
  for (int i = 0; i < 15; ++i) pair(0x11b + i, 0x1e7 + i);
  pair(0x12b, 0x1f7);
  return t;
}
constexpr LinkTable kLinks = buildLinkTable();

// The place of an existing cell that is no run record, or offset -1.
CellPosition placeOf(int column, int row) {
  if (row > kMaxDeletedRow) return {0, -1};
  store::FindCell(column, row);
  if (!store::CellFound() || store::isRunRecord(store::gCurrentCell.flags)) return {0, -1};
  return store::gCurrentCell.position;
}

// Links one item in place (its cell operand, and a cell block's folded one).
void linkItem(std::uint8_t* item) {
  std::uint16_t code = codeAt(item);
  std::uint16_t linked = kLinks.linked[code];
  if (opInfo(code).operands == Operands::CellBegin && (item[6] & 0x80) && !(item[6] & 0x40)) {
    CellPosition p = placeOf(item[7] + 1, get16(item + 8));
    if (p.offset >= 0) {
      putLocation(item + 7, p);
      item[6] |= 0x40;
    }
  }
  if (linked == 0) return;
  CellPosition p = placeOf(item[2] + 1, get16(item + 3));
  if (p.offset < 0) return;
  putLocation(item + 2, p);
  put16(item, linked);
}

// The column and row a location stands for.
void cellOfLocation(const std::uint8_t* operand, int* column, int* row) {
  CellPosition p = locationAt(operand);
  *column = store::ColumnOfPosition(p);
  *row = get16(store::GetPageForReading(p.page) + p.offset + store::kRowOffset);
}

void unlinkItem(std::uint8_t* item) {
  std::uint16_t code = codeAt(item);
  if (opInfo(code).operands == Operands::CellBegin && (item[6] & 0xC0) == 0xC0) {
    int column, row;
    cellOfLocation(item + 7, &column, &row);
    item[7] = static_cast<std::uint8_t>(column - 1);
    put16(item + 8, static_cast<unsigned>(row));
    item[6] &= static_cast<std::uint8_t>(~0x40);
  }
  std::uint16_t unlinked = kLinks.unlinked[code];
  if (unlinked == 0) return;
  int column, row;
  cellOfLocation(item + 2, &column, &row);
  item[2] = static_cast<std::uint8_t>(column - 1);
  put16(item + 3, static_cast<unsigned>(row));
  put16(item, unlinked);
}

// Visits every item of the chain, in place. The page being walked is locked:
// the visit may look cells up.
template <typename Visit>
void walkChain(Visit visit) {
  int page = gEval.chainFirstPage;
  int offset = gEval.chainFirstOffset;
  store::LockPage(page);
  for (;;) {
    std::uint8_t* item = store::GetPageForUpdate(page) + offset;
    std::uint16_t code = codeAt(item);
    if (code == op::ChainEnd) break;
    if (code == op::Eof) {
      store::UnlockPage(page);
      page = get16(item + 2);
      offset = 0;
      store::LockPage(page);
      continue;
    }
    int length = itemLength(item);
    visit(item);
    offset += length;
  }
  store::UnlockPage(page);
}

void linkBlock(std::uint8_t* block, int length) {
  for (int at = 0; at < length;) {
    int n = itemLength(block + at);
    linkItem(block + at);
    at += n;
  }
}

}  // namespace

void LinkChain() {
  walkChain(linkItem);
  gEval.chainLinked = true;
}

void UnlinkChain() {
  if (!gEval.chainLinked) return;
  gEval.chainLinked = false;  // first: looking cells up here must not come back
  walkChain(unlinkItem);
}

void LinkLoadedFormula(const std::uint8_t* block, int length, int column, int row) {
  // The sheet cell is calculated; the formula record holds the block.
  store::FindCell(column, row);
  if (!store::CellFound()) {
    store::CreateCells(column, row, column, row, static_cast<std::uint16_t>(store::kKindReal | store::kStateEmpty));
    store::FindCell(column, row);
  }
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kCalculatedBit));
  int recordColumn = formulaColumn(column);
  store::FindCell(recordColumn, row);
  if (!store::CellFound()) {
    store::CreateCells(recordColumn, row, recordColumn, row,
                       static_cast<std::uint16_t>(store::kKindSpecial | store::kLongDataBit));
  }

  // The block goes where the chain ends, over its CHAINEND; a block that
  // does not fit the page (with room for an EOF) starts a new page.
  int page = store::gCellStore.chainWritePage;
  int offset = store::gCellStore.chainWriteOffset;
  constexpr int kContinuation = 4;
  if (offset + length + kContinuation > store::kPageUsable) {
    int next = store::AllocateHighPage();
    std::uint8_t* old = store::GetPageForUpdate(page) + offset;
    put16(old, op::Eof);
    put16(old + 2, static_cast<unsigned>(next));
    page = next;
    offset = 0;
  }
  std::uint8_t* bytes = store::GetPageForUpdate(page) + offset;
  std::memcpy(bytes, block, static_cast<std::size_t>(length));
  put16(bytes + length, op::ChainEnd);
  store::gCellStore.chainWritePage = page;
  store::gCellStore.chainWriteOffset = offset + length;
  gEval.chainEndPage = page;
  gEval.chainEndOffset = offset + length;
  gEval.restartPage = page;
  gEval.restartOffset = offset + length;
  ++gEval.blockCount;

  store::FindCell(recordColumn, row);
  store::SetLongData(length, offset, page);
  if (gEval.chainLinked) {
    store::LockPage(page);
    linkBlock(store::GetPageForUpdate(page) + offset, length);
    store::UnlockPage(page);
  }
}

// }====

// {==== Row renumbering ==============================================================

namespace {

bool isCellOperandCode(std::uint16_t code) {
  return code == op::Cell || code == op::CellTruth || code == op::CellNum || (code >= 0x11b && code <= 0x129) ||
         code == 0x12b || code == 0x133 || code == 0x135 || code == 0x136 ||
         (code >= op::AggCell && code <= op::AggCell + 4) || code == op::StoreCopy;
}

bool isRangeOperandCode(std::uint16_t code) {
  return code == op::Range || code == op::DbRange || code == op::CritRange || code == op::AppRange;
}

void adjustRange(std::uint8_t* operand, bool insert, int a, int b, int sheetLastRow) {
  int first = static_cast<std::int16_t>(get16(operand + 2));
  int last = static_cast<std::int16_t>(get16(operand + 4));
  if (insert) {
    store::AdjustSpanForInsert(first, last, a, b);
  } else {
    store::AdjustSpanForDelete(first, last, a, b, sheetLastRow);
  }
  put16(operand + 2, static_cast<unsigned>(first));
  put16(operand + 4, static_cast<unsigned>(last));
}

void renumber(bool insert, int a, int b) {
  UnlinkChain();
  int k = b - a + 1;
  int sheetLastRow = store::gCellStore.sheetLastRow;
  auto newRow = [&](int row, bool* gone) {
    *gone = false;
    if (row > kMaxDeletedRow) return row;
    if (insert) return row >= a ? row + k : row;
    if (row < a) return row;
    if (row <= b) {
      *gone = true;
      return row;
    }
    return row - k;
  };
  walkChain([&](std::uint8_t* item) {
    std::uint16_t code = codeAt(item);
    if (opInfo(code).operands == Operands::CellBegin && (item[6] & 0x80)) {
      bool gone = false;
      int row = newRow(get16(item + 8), &gone);
      put16(item + 8, static_cast<unsigned>(gone ? kMaxDeletedRow + 1 : row));
    } else if (isCellOperandCode(code)) {
      bool gone = false;
      int row = newRow(get16(item + 3), &gone);
      if (gone) {
        put16(item, op::CellErr);  // the reference was deleted: it gives ERR
      } else {
        put16(item + 3, static_cast<unsigned>(row));
      }
    } else if (isRangeOperandCode(code)) {
      adjustRange(item + 2, insert, a, b, sheetLastRow);
    }
  });
}

}  // namespace

void RenumberRowsForInsert(int a, int b) { renumber(true, a, b); }
void RenumberRowsForDelete(int a, int b) { renumber(false, a, b); }

// }====

}  // namespace formula
