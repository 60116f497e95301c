// evaluator.cpp: the machine that runs formula code: reading operands and
// pushing values, the operations, the cell blocks of the recalculation chain
// as they run (with the scan that skips those reading no changed cell), the
// operation table that names every code and gives its handler, and the one
// dispatch loop. The chain's upkeep between runs (linking, appending, row
// renumbering, storing results) is in chain.cpp.
#include "formula/evaluator.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "core/coding.h"
#include "core/failure.h"
#include "core/string_stack.h"
#include "formula/aggregates.h"
#include "formula/chain.h"
#include "formula/changed_cells.h"
#include "formula/criteria.h"
#include "formula/formula_code.h"
#include "formula/functions.h"
#include "formula/values.h"
#include "store/cell_store.h"
#include "store/ranges.h"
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

// }====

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
  CellPosition position = LocationAt(gEval.pc);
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

// {==== Operations ================================================================
//
// One handler a code (or a family of codes), each headed by what it does:
// "NAME operands: effect". The code pointer is past the code when a handler
// starts, and the handler takes its operands; false ends the run.

// ")" and every code without a name: nothing (any operands are stepped over).
bool opNothing() {
  gEval.pc += operandLength(gEval.pc - 2);
  return true;
}

// {---- Constants and cells

// REAL# Real: pushes the constant.
bool opReal() {
  pushRealValue(takeReal(), false);
  return true;
}
// INT Int: pushes the constant.
bool opInt() {
  pushIntValue(static_cast<std::int16_t>(takeWord()));
  return true;
}
// LONG Long: pushes the constant.
bool opLong() {
  pushLongValue(takeLong());
  return true;
}
// STR String: pushes the text.
bool opString() {
  int n = takeWord();
  core::PushText(std::string_view(reinterpret_cast<const char*>(gEval.pc), static_cast<std::size_t>(n)));
  gEval.pc += n;
  return true;
}
// CELL Cell: pushes the cell's value.
bool opCell() {
  pushCellOperand(false);
  return true;
}
// CELLNUM Cell: pushes the cell's value as a number (a label is INT 0).
bool opCellNum() {
  pushCellOperand(true);
  return true;
}
// LCELL Location: pushes the value of the linked cell.
bool opCellLinked() {
  pushLinkedOperand(false);
  return true;
}
// LCELLNUM Location: pushes the linked cell's value as a number.
bool opCellNumLinked() {
  pushLinkedOperand(true);
  return true;
}
// The top value becomes INT 1 when it is a number other than 0, else INT 0.
bool cellTruth() {
  int l = topLevel();
  setInt(l, isNumber(kindAt(l)) && realAt(l) != 0.0 ? 1 : 0);
  return true;
}
// CELLTRUTH Cell: pushes the cell's truth, INT 1 or 0.
bool opCellTruth() {
  pushCellOperand(true);
  return cellTruth();
}
// LCELLTRUTH Location: pushes the linked cell's truth, INT 1 or 0.
bool opCellTruthLinked() {
  pushLinkedOperand(true);
  return cellTruth();
}
// CELLREL Cell: pushes the cell the record offset rows below.
bool opCellRel() {
  pushCellOperand(false, gEval.recordOffset);
  return true;
}
// CELLERR Filler3: pushes ERR (a reference whose row was deleted).
bool opCellErr() {
  gEval.pc += 3;
  pushKind(kErr);
  return true;
}

// }----

// {---- Range registers

// RANGE Range: the range becomes the current range.
bool opRange() {
  store::gCurrentRange = takeRange(0);
  return true;
}
// RANGEREL Range: the range the record offset rows below becomes the current range.
bool opRangeRel() {
  store::gCurrentRange = takeRange(gEval.recordOffset);
  return true;
}
// DBRANGE Range: the range becomes the database input range.
bool opDbRange() {
  gEval.dbRange = takeRange(0);
  return true;
}
// CRITRANGE Range: the range becomes the criteria range.
bool opCritRange() {
  gEval.criteriaRange = takeRange(0);
  return true;
}
// DBRANGEREL Range: the range the record offset rows below becomes the database input range.
bool opDbRangeRel() {
  gEval.dbRange = takeRange(gEval.recordOffset);
  return true;
}
// CRITRANGEREL Range: the range the record offset rows below becomes the criteria range.
bool opCritRangeRel() {
  gEval.criteriaRange = takeRange(gEval.recordOffset);
  return true;
}
// APPRANGE Range: pushes the range as a reference value (an argument of @APP).
bool opAppRange() {
  store::RangeAddress r = takeRange(0);
  int l = pushSlot(kReference);
  static_assert(sizeof(store::RangeAddress) <= sizeof(double));
  std::memcpy(&gStack.realValue[l], &r, sizeof r);
  return true;
}

// }----

// {---- Operators

// - (NEG): the top value negated.
bool opNegate() {
  negate(topLevel());
  return true;
}
// + (PLUS): nothing; the value stays as it is.
bool opPlus() { return true; }
// +: left + right.
bool opAdd() {
  binary(Arith::Add, false);
  return true;
}
// -: left - right.
bool opSubtract() {
  binary(Arith::Subtract, false);
  return true;
}
// *: left * right.
bool opMultiply() {
  binary(Arith::Multiply, false);
  return true;
}
// /: left / right; a division by zero gives ERR.
bool opDivide() {
  binary(Arith::Divide, false);
  return true;
}
// ^: left to the power right.
bool opPower() {
  binary(Arith::Power, false);
  return true;
}
// RSUB: right - left (the operands were computed in the other order).
bool opReverseSubtract() {
  binary(Arith::Subtract, true);
  return true;
}
// RDIV: right / left.
bool opReverseDivide() {
  binary(Arith::Divide, true);
  return true;
}
// RPOW: right to the power left.
bool opReversePower() {
  binary(Arith::Power, true);
  return true;
}
// =: INT 1 when left equals right, else INT 0.
bool opEqual() {
  comparison(op::Equal);
  return true;
}
// <>: INT 1 when left differs from right.
bool opNotEqual() {
  comparison(op::NotEqual);
  return true;
}
// <=: INT 1 when left is at most right.
bool opLessEqual() {
  comparison(op::LessEqual);
  return true;
}
// >=: INT 1 when left is at least right.
bool opGreaterEqual() {
  comparison(op::GreaterEqual);
  return true;
}
// <: INT 1 when left is below right.
bool opLess() {
  comparison(op::Less);
  return true;
}
// >: INT 1 when left is above right.
bool opGreater() {
  comparison(op::Greater);
  return true;
}
// #AND#: INT 1 when both are true.
bool opAnd() {
  logical(true);
  return true;
}
// #OR#: INT 1 when either is true.
bool opOr() {
  logical(false);
  return true;
}
// #NOT#: INT 1 when the top value is false.
bool opNot() {
  logicalNot();
  return true;
}
// &: the two strings joined; anything else gives ERR.
bool opConcat() {
  concatenate();
  return true;
}

// The fused forms: a constant or a cell pushed, then the operator Apply run
// (the handler of its plain code, called directly).

// REAL# op Real: pushes the constant, then applies op.
template <OpHandler Apply>
bool opRealThen() {
  pushRealValue(takeReal(), false);
  return Apply();
}
// LONG op Long: pushes the constant, then applies op.
template <OpHandler Apply>
bool opLongThen() {
  pushLongValue(takeLong());
  return Apply();
}
// INT op Int: pushes the constant, then applies op.
template <OpHandler Apply>
bool opIntThen() {
  pushIntValue(static_cast<std::int16_t>(takeWord()));
  return Apply();
}
// STR & String: pushes the text, then joins it to the string below.
bool opStringConcat() {
  opString();
  return opConcat();
}
// CELL op Cell: pushes the cell's value, then applies op.
template <OpHandler Apply>
bool opCellThen() {
  pushCellOperand(false);
  return Apply();
}
// LCELL op Location: pushes the linked cell's value, then applies op.
template <OpHandler Apply>
bool opLinkedThen() {
  pushLinkedOperand(false);
  return Apply();
}
// CELLREL op Cell: pushes the cell the record offset rows below, then applies op.
template <OpHandler Apply>
bool opCellRelThen() {
  pushCellOperand(false, gEval.recordOffset);
  return Apply();
}

// }----

// {---- Conversions

// SPILL: every pending REAL on the stack is moved to memory.
bool opSpill() {
  Spill();
  return true;
}
// TOTRUTH: the top value becomes INT 1 or 0.
bool opToTruth() {
  ConvertToTruth(topLevel());
  return true;
}
// TOLONG: the top value becomes a LONG, halves rounded away from zero.
bool opToLong() {
  ConvertToLongRounded(topLevel());
  return true;
}
// TOREAL: the top value becomes a REAL.
bool opToReal() {
  ConvertToReal(topLevel());
  return true;
}
// TOINT: the top value becomes an INT.
bool opToInt() {
  ConvertToInt(topLevel());
  return true;
}
// NORMALISE: a string on top loses its outer blanks and is put in capitals.
bool opNormalise() {
  if (kindAt(topLevel()) != kString) return true;
  core::Trim();
  std::uint8_t* text = gStack.text + gStack.offset[topLevel()];
  for (int i = 0; i < core::TopLength(); ++i) text[i] = static_cast<std::uint8_t>(upper(static_cast<char>(text[i])));
  return true;
}

// }----

// {---- Control

// JUMP Distance: goes on that many bytes further.
bool opJump() {
  int distance = takeWord();
  gEval.pc += distance;
  return true;
}
// JUMPBACK Distance: goes back that many bytes.
bool opJumpBack() {
  int distance = takeWord();
  gEval.pc -= distance;
  return true;
}
// SKIPIFFALSE Distance: pops the top value and jumps when it is false; an
// error value stays and the jump falls 4 bytes short.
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

// @CHOOSE Choose: k, k offsets of the choices (from the start of the first
// choice), and the length of all of them; only the chosen one runs, and it
// ends with a JUMP past the rest. A selector out of range gives ERR.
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

// FEND: ends the run.
bool opFend() { return false; }

// }----

// {---- References by text (@@)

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
// REFRANGE: the range the top text names becomes the current range.
bool opRefRange() {
  store::gCurrentRange = rangeOfTopText();
  return true;
}
// REFDBRANGE: the range the top text names becomes the database input range.
bool opRefDbRange() {
  gEval.dbRange = rangeOfTopText();
  return true;
}
// REFCRITRANGE: the range the top text names becomes the criteria range.
bool opRefCritRange() {
  gEval.criteriaRange = rangeOfTopText();
  return true;
}
// REFVALUE: pushes the range the top text names as a reference value; ERR when it names none.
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

// }----

// STORECOPY Cell: stores a copy of the top value into the cell; with no
// value the cell gets ERR.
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

// @NA .. @DDB (@APP AppCount): runs the @function on its arguments, which it
// replaces by its result.
bool opFunction() {
  std::uint16_t code = codeAt(gEval.pc - 2);
  const OpInfo& info = opInfo(code);
  int argumentCount = info.argCount - info.rangeArgs;  // the values on the stack
  if (code == op::App) argumentCount = *gEval.pc++ + 1;
  RunFunction(code, argumentCount);
  return true;
}

// {---- Aggregates

// AGGINIT: pushes an accumulator for a sum (@SUM, @AVG, @COUNT, @VAR, @STD).
bool opAggInit() {
  PushAccumulator(AccumulatorStart::Sum);
  return true;
}
// AGGINITMAX: pushes an accumulator for @MAX.
bool opAggInitMax() {
  PushAccumulator(AccumulatorStart::Max);
  return true;
}
// AGGINITMIN: pushes an accumulator for @MIN.
bool opAggInitMin() {
  PushAccumulator(AccumulatorStart::Min);
  return true;
}
// AGGCELL way Cell: adds the cell to the accumulator on top.
template <int Way>
bool opAggCell() {
  int column = gEval.pc[0] + 1;
  int row = get16(gEval.pc + 1);
  gEval.pc += 3;
  AccumulateCell(Way, column, row);
  return true;
}
// AGGRANGE way: adds the cells of the current range to the accumulator on top.
template <int Way>
bool opAggRange() {
  AccumulateRange(Way);
  return true;
}
// AGGVALUE way: pops the top value into the accumulator below it.
template <int Way>
bool opAggValue() {
  AccumulateValue(Way);
  return true;
}

// }----

// {---- Cell blocks of the chain

// The scan's test of a block's code (below, beside the steps it reads).
bool readsChangedCell(const std::uint8_t* folded, bool foldedLinked, const std::uint8_t* item,
                      const std::uint8_t* end);

// Stores the value the last block left into that block's cell.
void storePending() {
  PendingCell& pending = gEval.pending;
  if (!pending.set) return;
  pending.set = false;
  int values = topLevel() - gEval.baseLevel;
  if (values != 1) {
    while (topLevel() > gEval.baseLevel) core::Pop();
    pushKind(kErr);
  }
  if (pending.linked) {
    StoreResultAt(pending.position, pending.column, pending.row);
  } else {
    StoreResult(pending.column, pending.row);
    pending.position = store::gCurrentCell.position;
  }
  // A scan goes on to the blocks that read this cell; past 31 cells it
  // evaluates everything.
  if (gEval.mode == CalcMode::Scan) {
    int column = pending.linked ? store::ColumnOfPosition(pending.position) : pending.column;
    if (!AddCalculatedCell(column, pending.row, pending.position)) gEval.mode = CalcMode::Full;
  }
}

// EOF Page: the chain goes on at the start of that page, which is locked
// while it runs in place of the one left.
bool opEof() {
  int page = takeWord();
  gEval.page = page;
  gEval.pc = gEval.pageBase = store::GetPageForReading(page);
  if (gEval.lockedPage >= 0 && gEval.lockedPage != page) {
    store::UnlockPage(gEval.lockedPage);
    gEval.lockedPage = page;
    store::LockPage(page);
  }
  return true;
}

// CELLBEGIN and its forms: stores the value of the block before, then begins
// the block of its cell, or skips it: when a scan finds that it reads no
// changed cell, when the cell is gone, when a value was typed over its
// formula. A stop request ends the run here.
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
    if (gEval.page == gEval.restartPage && operands - 2 == gEval.pageBase + gEval.restartOffset) {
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
    position = LocationAt(operands);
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
  gEval.pending = {true, column, row, position, linked};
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
// CELLBEGIN CellBegin: the block of a sheet cell.
bool opCellBegin() { return cellBegin<false, false>(); }
// CELLBEGININT CellBegin: the block of a sheet cell, run in integer mode.
bool opCellBeginInt() { return cellBegin<true, false>(); }
// LCELLBEGIN CellBegin: the block of a sheet cell, its header linked to the record.
bool opCellBeginLinked() { return cellBegin<false, true>(); }
// LCELLBEGININT CellBegin: the block of a sheet cell, its header linked, run in integer mode.
bool opCellBeginIntLinked() { return cellBegin<true, true>(); }
// CHAINEND: stores the value of the last block and ends the run.
bool opChainEnd() {
  storePending();
  return false;
}

// }----

// }====

// {==== The operation table ==========================================================

using O = Operands;
constexpr std::uint8_t kAny = kAnyArgs;

// The rows, in code order: code, name, operand layout, handler, then as far as
// any is not 0: the values taken (kAny: any number), the string-argument mask,
// SPILL before it, the range arguments, volatile. A function of a table, of
// cash flows or of a cell (@VLOOKUP, @NPV, @CELL ...) takes that range in a
// range register, a database function both its ranges. A volatile function
// gives what depends on more than its arguments: the clock, the generator,
// the cell pointer, a cell's attributes, the routine called. The codes not
// here have no name and do nothing.
constexpr OpInfo kRows[] = {
    {0x000, "REAL#",          O::Real,      opReal},
    {0x001, "CELL",           O::Cell,      opCell},
    {0x002, "RANGE",          O::Range,     opRange},
    {0x003, "EOF",            O::Page,      opEof},
    {0x004, ")",              O::None,      opNothing},
    {0x005, "INT",            O::Int,       opInt},
    {0x006, "STR",            O::String,    opString},
    {0x007, "LONG",           O::Long,      opLong},
    {0x008, "-",              O::None,      opNegate,                         1},
    {0x009, "+",              O::None,      opAdd,                            2},
    {0x00a, "-",              O::None,      opSubtract,                       2},
    {0x00b, "*",              O::None,      opMultiply,                       2},
    {0x00c, "/",              O::None,      opDivide,                         2},
    {0x00d, "^",              O::None,      opPower,                          2,    0, true},
    {0x00e, "=",              O::None,      opEqual,                          2},
    {0x00f, "<>",             O::None,      opNotEqual,                       2},
    {0x010, "<=",             O::None,      opLessEqual,                      2},
    {0x011, ">=",             O::None,      opGreaterEqual,                   2},
    {0x012, "<",              O::None,      opLess,                           2},
    {0x013, ">",              O::None,      opGreater,                        2},
    {0x014, "#AND#",          O::None,      opAnd,                            2},
    {0x015, "#OR#",           O::None,      opOr,                             2},
    {0x016, "#NOT#",          O::None,      opNot,                            1},
    {0x017, "+",              O::None,      opPlus,                           1},
    {0x018, "&",              O::None,      opConcat,                         2},
    {0x01f, "@NA",            O::None,      opFunction},
    {0x020, "@ERR",           O::None,      opFunction},
    {0x021, "@ABS",           O::None,      opFunction,                       1},
    {0x022, "@INT",           O::None,      opFunction,                       1},
    {0x023, "@SQRT",          O::None,      opFunction,                       1},
    {0x024, "@LOG",           O::None,      opFunction,                       1},
    {0x025, "@LN",            O::None,      opFunction,                       1},
    {0x026, "@PI",            O::None,      opFunction},
    {0x027, "@SIN",           O::None,      opFunction,                       1,    0, true},
    {0x028, "@COS",           O::None,      opFunction,                       1,    0, true},
    {0x029, "@TAN",           O::None,      opFunction,                       1,    0, true},
    {0x02a, "@ATAN2",         O::None,      opFunction,                       2},
    {0x02b, "@ATAN",          O::None,      opFunction,                       1,    0, true},
    {0x02c, "@ASIN",          O::None,      opFunction,                       1,    0, true},
    {0x02d, "@ACOS",          O::None,      opFunction,                       1,    0, true},
    {0x02e, "@EXP",           O::None,      opFunction,                       1,    0, true},
    {0x02f, "@MOD",           O::None,      opFunction,                       2},
    {0x030, "@CHOOSE",        O::Choose,    opChoose,                         kAny},
    {0x031, "@ISNA",          O::None,      opFunction,                       1,    0, true},
    {0x032, "@ISERR",         O::None,      opFunction,                       1,    0, true},
    {0x033, "@FALSE",         O::None,      opFunction},
    {0x034, "@TRUE",          O::None,      opFunction},
    {0x035, "@RAND",          O::None,      opFunction,                       0,    0, false, 0, true},
    {0x036, "@DATE",          O::None,      opFunction,                       3},
    {0x037, "@NOW",           O::None,      opFunction,                       0,    0, false, 0, true},
    {0x038, "@PMT",           O::None,      opFunction,                       3},
    {0x039, "@PV",            O::None,      opFunction,                       3},
    {0x03a, "@FV",            O::None,      opFunction,                       3},
    {0x03b, "@IF",            O::None,      opFunction,                       3},
    {0x03c, "@DAY",           O::None,      opFunction,                       1},
    {0x03d, "@MONTH",         O::None,      opFunction,                       1},
    {0x03e, "@YEAR",          O::None,      opFunction,                       1},
    {0x03f, "@ROUND",         O::None,      opFunction,                       2},
    {0x040, "@TIME",          O::None,      opFunction,                       3},
    {0x041, "@HOUR",          O::None,      opFunction,                       1,    0, true},
    {0x042, "@MINUTE",        O::None,      opFunction,                       1,    0, true},
    {0x043, "@SECOND",        O::None,      opFunction,                       1,    0, true},
    {0x044, "@ISNUMBER",      O::None,      opFunction,                       1,    0, true},
    {0x045, "@ISSTRING",      O::None,      opFunction,                       1,    0, true},
    {0x046, "@LENGTH",        O::None,      opFunction,                       1,    1},
    {0x047, "@VALUE",         O::None,      opFunction,                       1,    1, false, 0, true},
    {0x048, "@STRING",        O::None,      opFunction,                       2,    0, false, 0, true},
    {0x049, "@MID",           O::None,      opFunction,                       3,    1},
    {0x04a, "@CHAR",          O::None,      opFunction,                       1},
    {0x04b, "@CODE",          O::None,      opFunction,                       1,    1},
    {0x04c, "@FIND",          O::None,      opFunction,                       3,    3},
    {0x04d, "@DATEVALUE",     O::None,      opFunction,                       1,    1, false, 0, true},
    {0x04e, "@TIMEVALUE",     O::None,      opFunction,                       1,    1, false, 0, true},
    {0x04f, "@CELLPOINTER",   O::None,      opFunction,                       1,    1, false, 0, true},
    {0x050, "@SUM",           O::None,      opFunction,                       kAny},
    {0x051, "@AVG",           O::None,      opFunction,                       kAny},
    {0x052, "@COUNT",         O::None,      opFunction,                       kAny},
    {0x053, "@MIN",           O::None,      opFunction,                       kAny},
    {0x054, "@MAX",           O::None,      opFunction,                       kAny},
    {0x055, "@VLOOKUP",       O::None,      opFunction,                       3,    0, false, 1},
    {0x056, "@NPV",           O::None,      opFunction,                       2,    0, false, 1},
    {0x057, "@VAR",           O::None,      opFunction,                       kAny},
    {0x058, "@STD",           O::None,      opFunction,                       kAny},
    {0x059, "@IRR",           O::None,      opFunction,                       2,    0, false, 1},
    {0x05a, "@HLOOKUP",       O::None,      opFunction,                       3,    0, false, 1},
    {0x05b, "@DSUM",          O::None,      opFunction,                       3,    0, false, 2},
    {0x05c, "@DAVG",          O::None,      opFunction,                       3,    0, false, 2},
    {0x05d, "@DCOUNT",        O::None,      opFunction,                       3,    0, false, 2},
    {0x05e, "@DMIN",          O::None,      opFunction,                       3,    0, false, 2},
    {0x05f, "@DMAX",          O::None,      opFunction,                       3,    0, false, 2},
    {0x060, "@DVAR",          O::None,      opFunction,                       3,    0, false, 2},
    {0x061, "@DSTD",          O::None,      opFunction,                       3,    0, false, 2},
    {0x062, "@INDEX",         O::None,      opFunction,                       3,    0, false, 1},
    {0x063, "@COLS",          O::None,      opFunction,                       1,    0, false, 1},
    {0x064, "@ROWS",          O::None,      opFunction,                       1,    0, false, 1},
    {0x065, "@REPEAT",        O::None,      opFunction,                       2,    1},
    {0x066, "@UPPER",         O::None,      opFunction,                       1,    1},
    {0x067, "@LOWER",         O::None,      opFunction,                       1,    1},
    {0x068, "@LEFT",          O::None,      opFunction,                       2,    1},
    {0x069, "@RIGHT",         O::None,      opFunction,                       2,    1},
    {0x06a, "@REPLACE",       O::None,      opFunction,                       4,    9},
    {0x06b, "@PROPER",        O::None,      opFunction,                       1,    1},
    {0x06c, "@CELL",          O::None,      opFunction,                       2,    1, false, 1, true},
    {0x06d, "@TRIM",          O::None,      opFunction,                       1,    1},
    {0x06e, "@CLEAN",         O::None,      opFunction,                       1,    1},
    {0x06f, "@S",             O::None,      opFunction,                       1,    0, false, 1},
    {0x070, "@N",             O::None,      opFunction,                       1,    0, false, 1},
    {0x071, "@EXACT",         O::None,      opFunction,                       2,    3},
    {0x072, "@APP",           O::AppCount,  opFunction,                       kAny, 0, false, 0, true},
    {0x073, "@@",             O::None,      opFunction,                       1,    1},
    {0x074, "@RATE",          O::None,      opFunction,                       3},
    {0x075, "@TERM",          O::None,      opFunction,                       3},
    {0x076, "@CTERM",         O::None,      opFunction,                       3},
    {0x077, "@SLN",           O::None,      opFunction,                       3},
    {0x078, "@SYD",           O::None,      opFunction,                       4},
    {0x079, "@DDB",           O::None,      opFunction,                       4},
    {0x100, "CELLTRUTH",      O::Cell,      opCellTruth},
    {0x101, "CELLBEGIN",      O::CellBegin, opCellBegin},
    {0x102, "CELLBEGININT",   O::CellBegin, opCellBeginInt},
    {0x103, "CHAINEND",       O::None,      opChainEnd},
    {0x104, "CELLREL",        O::Cell,      opCellRel},
    {0x105, "LCELLBEGIN",     O::CellBegin, opCellBeginLinked},
    {0x106, "LCELLBEGININT",  O::CellBegin, opCellBeginIntLinked},
    {0x107, "LCELL",          O::Location,  opCellLinked},
    {0x108, "LCELLNUM",       O::Location,  opCellNumLinked},
    {0x109, "CELLNUM",        O::Cell,      opCellNum},
    {0x10a, "RSUB",           O::None,      opReverseSubtract,                2},
    {0x10b, "LCELLTRUTH",     O::Location,  opCellTruthLinked},
    {0x10c, "RDIV",           O::None,      opReverseDivide,                  2},
    {0x10d, "RPOW",           O::None,      opReversePower,                   2,    0, true},
    {0x10e, "REAL# +",        O::Real,      opRealThen<opAdd>,                1},
    {0x10f, "LONG +",         O::Long,      opLongThen<opAdd>,                1},
    {0x110, "INT +",          O::Int,       opIntThen<opAdd>,                 1},
    {0x111, "REAL# -",        O::Real,      opRealThen<opSubtract>,           1},
    {0x112, "LONG -",         O::Long,      opLongThen<opSubtract>,           1},
    {0x113, "INT -",          O::Int,       opIntThen<opSubtract>,            1},
    {0x114, "REAL# *",        O::Real,      opRealThen<opMultiply>,           1},
    {0x115, "LONG *",         O::Long,      opLongThen<opMultiply>,           1},
    {0x116, "INT *",          O::Int,       opIntThen<opMultiply>,            1},
    {0x117, "STR &",          O::String,    opStringConcat,                   1},
    {0x119, "INT #AND#",      O::Int,       opIntThen<opAnd>,                 1},
    {0x11a, "INT #OR#",       O::Int,       opIntThen<opOr>,                  1},
    {0x11b, "CELL NEG",       O::Cell,      opCellThen<opNegate>},
    {0x11c, "CELL +",         O::Cell,      opCellThen<opAdd>,                1},
    {0x11d, "CELL -",         O::Cell,      opCellThen<opSubtract>,           1},
    {0x11e, "CELL *",         O::Cell,      opCellThen<opMultiply>,           1},
    {0x11f, "CELL /",         O::Cell,      opCellThen<opDivide>,             1},
    {0x120, "CELL ^",         O::Cell,      opCellThen<opPower>,              1},
    {0x121, "CELL =",         O::Cell,      opCellThen<opEqual>,              1},
    {0x122, "CELL <>",        O::Cell,      opCellThen<opNotEqual>,           1},
    {0x123, "CELL <=",        O::Cell,      opCellThen<opLessEqual>,          1},
    {0x124, "CELL >=",        O::Cell,      opCellThen<opGreaterEqual>,       1},
    {0x125, "CELL <",         O::Cell,      opCellThen<opLess>,               1},
    {0x126, "CELL >",         O::Cell,      opCellThen<opGreater>,            1},
    {0x127, "CELL #AND#",     O::Cell,      opCellThen<opAnd>,                1},
    {0x128, "CELL #OR#",      O::Cell,      opCellThen<opOr>,                 1},
    {0x129, "CELL #NOT#",     O::Cell,      opCellThen<opNot>},
    {0x12b, "CELL &",         O::Cell,      opCellThen<opConcat>,             1},
    {0x12e, "CELLERR",        O::Filler3,   opCellErr},
    {0x130, "REFRANGE",       O::None,      opRefRange,                       1},
    {0x131, "REFDBRANGE",     O::None,      opRefDbRange,                     1},
    {0x132, "REFCRITRANGE",   O::None,      opRefCritRange,                   1},
    {0x133, "CELL RSUB",      O::Cell,      opCellThen<opReverseSubtract>,    1},
    {0x134, "REFVALUE",       O::None,      opRefValue,                       1},
    {0x135, "CELL RDIV",      O::Cell,      opCellThen<opReverseDivide>,      1},
    {0x136, "CELL RPOW",      O::Cell,      opCellThen<opReversePower>,       1},
    {0x137, "LCELL RSUB",     O::Location,  opLinkedThen<opReverseSubtract>,  1},
    {0x139, "LCELL RDIV",     O::Location,  opLinkedThen<opReverseDivide>,    1},
    {0x13a, "LCELL RPOW",     O::Location,  opLinkedThen<opReversePower>,     1},
    {0x13b, "INT RSUB",       O::Int,       opIntThen<opReverseSubtract>,     1},
    {0x13d, "INT RDIV",       O::Int,       opIntThen<opReverseDivide>,       1},
    {0x13e, "INT RPOW",       O::Int,       opIntThen<opReversePower>,        1},
    {0x140, "LONG RSUB",      O::Long,      opLongThen<opReverseSubtract>,    1},
    {0x142, "LONG RDIV",      O::Long,      opLongThen<opReverseDivide>,      1},
    {0x143, "LONG RPOW",      O::Long,      opLongThen<opReversePower>,       1},
    {0x144, "REAL# RSUB",     O::Real,      opRealThen<opReverseSubtract>,    1},
    {0x146, "REAL# RDIV",     O::Real,      opRealThen<opReverseDivide>,      1},
    {0x147, "REAL# RPOW",     O::Real,      opRealThen<opReversePower>,       1},
    {0x149, "REAL# /",        O::Real,      opRealThen<opDivide>,             1},
    {0x14a, "LONG /",         O::Long,      opLongThen<opDivide>,             1},
    {0x14b, "INT /",          O::Int,       opIntThen<opDivide>,              1},
    {0x14c, "REAL# ^",        O::Real,      opRealThen<opPower>,              1},
    {0x14d, "LONG ^",         O::Long,      opLongThen<opPower>,              1},
    {0x14e, "INT ^",          O::Int,       opIntThen<opPower>,               1},
    {0x14f, "REAL# =",        O::Real,      opRealThen<opEqual>,              1},
    {0x150, "LONG =",         O::Long,      opLongThen<opEqual>,              1},
    {0x151, "INT =",          O::Int,       opIntThen<opEqual>,               1},
    {0x152, "REAL# <>",       O::Real,      opRealThen<opNotEqual>,           1},
    {0x153, "LONG <>",        O::Long,      opLongThen<opNotEqual>,           1},
    {0x154, "INT <>",         O::Int,       opIntThen<opNotEqual>,            1},
    {0x15a, "REAL# <=",       O::Real,      opRealThen<opLessEqual>,          1},
    {0x15b, "LONG <=",        O::Long,      opLongThen<opLessEqual>,          1},
    {0x15c, "INT <=",         O::Int,       opIntThen<opLessEqual>,           1},
    {0x15d, "REAL# >=",       O::Real,      opRealThen<opGreaterEqual>,       1},
    {0x15e, "LONG >=",        O::Long,      opLongThen<opGreaterEqual>,       1},
    {0x15f, "INT >=",         O::Int,       opIntThen<opGreaterEqual>,        1},
    {0x160, "REAL# <",        O::Real,      opRealThen<opLess>,               1},
    {0x161, "LONG <",         O::Long,      opLongThen<opLess>,               1},
    {0x162, "INT <",          O::Int,       opIntThen<opLess>,                1},
    {0x16d, "REAL# >",        O::Real,      opRealThen<opGreater>,            1},
    {0x16e, "LONG >",         O::Long,      opLongThen<opGreater>,            1},
    {0x16f, "INT >",          O::Int,       opIntThen<opGreater>,             1},
    {0x1ad, "CELLREL RSUB",   O::Cell,      opCellRelThen<opReverseSubtract>, 1},
    {0x1af, "CELLREL RDIV",   O::Cell,      opCellRelThen<opReverseDivide>,   1},
    {0x1b0, "CELLREL RPOW",   O::Cell,      opCellRelThen<opReversePower>,    1},
    {0x1b1, "CELLREL NEG",    O::Cell,      opCellRelThen<opNegate>},
    {0x1b2, "CELLREL +",      O::Cell,      opCellRelThen<opAdd>,             1},
    {0x1b3, "CELLREL -",      O::Cell,      opCellRelThen<opSubtract>,        1},
    {0x1b4, "CELLREL *",      O::Cell,      opCellRelThen<opMultiply>,        1},
    {0x1b5, "CELLREL /",      O::Cell,      opCellRelThen<opDivide>,          1},
    {0x1b6, "CELLREL ^",      O::Cell,      opCellRelThen<opPower>,           1},
    {0x1b7, "CELLREL =",      O::Cell,      opCellRelThen<opEqual>,           1},
    {0x1b8, "CELLREL <>",     O::Cell,      opCellRelThen<opNotEqual>,        1},
    {0x1b9, "CELLREL <=",     O::Cell,      opCellRelThen<opLessEqual>,       1},
    {0x1ba, "CELLREL >=",     O::Cell,      opCellRelThen<opGreaterEqual>,    1},
    {0x1bb, "CELLREL <",      O::Cell,      opCellRelThen<opLess>,            1},
    {0x1bc, "CELLREL >",      O::Cell,      opCellRelThen<opGreater>,         1},
    {0x1bd, "CELLREL #AND#",  O::Cell,      opCellRelThen<opAnd>,             1},
    {0x1be, "CELLREL #OR#",   O::Cell,      opCellRelThen<opOr>,              1},
    {0x1bf, "CELLREL #NOT#",  O::Cell,      opCellRelThen<opNot>},
    {0x1c0, "APPRANGE",       O::Range,     opAppRange},
    {0x1c1, "CELLREL &",      O::Cell,      opCellRelThen<opConcat>,          1},
    {0x1c2, "DBRANGE",        O::Range,     opDbRange},
    {0x1c3, "CRITRANGE",      O::Range,     opCritRange},
    {0x1c4, "JUMP",           O::Distance,  opJump},
    {0x1c5, "JUMPBACK",       O::Distance,  opJumpBack},
    {0x1c6, "AGGINIT",        O::None,      opAggInit},
    {0x1c7, "AGGINITMAX",     O::None,      opAggInitMax},
    {0x1c8, "AGGINITMIN",     O::None,      opAggInitMin},
    {0x1c9, "AGGCELL SUM",    O::Cell,      opAggCell<op::kAggSum>},
    {0x1ca, "AGGCELL COUNT",  O::Cell,      opAggCell<op::kAggCount>},
    {0x1cb, "AGGCELL MAX",    O::Cell,      opAggCell<op::kAggMax>},
    {0x1cc, "AGGCELL MIN",    O::Cell,      opAggCell<op::kAggMin>},
    {0x1cd, "AGGCELL VAR",    O::Cell,      opAggCell<op::kAggVariance>},
    {0x1ce, "AGGRANGE SUM",   O::None,      opAggRange<op::kAggSum>},
    {0x1cf, "AGGRANGE COUNT", O::None,      opAggRange<op::kAggCount>},
    {0x1d0, "AGGRANGE MAX",   O::None,      opAggRange<op::kAggMax>},
    {0x1d1, "AGGRANGE MIN",   O::None,      opAggRange<op::kAggMin>},
    {0x1d2, "AGGRANGE VAR",   O::None,      opAggRange<op::kAggVariance>},
    {0x1d3, "AGGVALUE SUM",   O::None,      opAggValue<op::kAggSum>,          1},
    {0x1d4, "AGGVALUE COUNT", O::None,      opAggValue<op::kAggCount>,        1},
    {0x1d5, "AGGVALUE MAX",   O::None,      opAggValue<op::kAggMax>,          1},
    {0x1d6, "AGGVALUE MIN",   O::None,      opAggValue<op::kAggMin>,          1},
    {0x1d7, "AGGVALUE VAR",   O::None,      opAggValue<op::kAggVariance>,     1},
    {0x1d8, "SKIPIFFALSE",    O::Distance,  opSkipIfFalse,                    1},
    {0x1d9, "CRITAND",        O::Distance,  RunCritAnd,                       1},
    {0x1da, "CRITOR",         O::Distance,  RunCritOr,                        1},
    {0x1db, "CRITTRUTH",      O::None,      RunCritTruth,                     1},
    {0x1dc, "CRITLABEL",      O::None,      RunCritLabel,                     2},  // the field value, then the pattern
    {0x1dd, "RANGEREL",       O::Range,     opRangeRel},
    {0x1de, "DBRANGEREL",     O::Range,     opDbRangeRel},
    {0x1df, "CRITRANGEREL",   O::Range,     opCritRangeRel},
    {0x1e7, "LCELL NEG",      O::Location,  opLinkedThen<opNegate>},
    {0x1e8, "LCELL +",        O::Location,  opLinkedThen<opAdd>,              1},
    {0x1e9, "LCELL -",        O::Location,  opLinkedThen<opSubtract>,         1},
    {0x1ea, "LCELL *",        O::Location,  opLinkedThen<opMultiply>,         1},
    {0x1eb, "LCELL /",        O::Location,  opLinkedThen<opDivide>,           1},
    {0x1ec, "LCELL ^",        O::Location,  opLinkedThen<opPower>,            1},
    {0x1ed, "LCELL =",        O::Location,  opLinkedThen<opEqual>,            1},
    {0x1ee, "LCELL <>",       O::Location,  opLinkedThen<opNotEqual>,         1},
    {0x1ef, "LCELL <=",       O::Location,  opLinkedThen<opLessEqual>,        1},
    {0x1f0, "LCELL >=",       O::Location,  opLinkedThen<opGreaterEqual>,     1},
    {0x1f1, "LCELL <",        O::Location,  opLinkedThen<opLess>,             1},
    {0x1f2, "LCELL >",        O::Location,  opLinkedThen<opGreater>,          1},
    {0x1f3, "LCELL #AND#",    O::Location,  opLinkedThen<opAnd>,              1},
    {0x1f4, "LCELL #OR#",     O::Location,  opLinkedThen<opOr>,               1},
    {0x1f5, "LCELL #NOT#",    O::Location,  opLinkedThen<opNot>},
    {0x1f7, "LCELL &",        O::Location,  opLinkedThen<opConcat>,           1},
    {0x1f8, "NORMALISE",      O::None,      opNormalise,                      1},
    {0x1f9, "STORECOPY",      O::Cell,      opStoreCopy,                      1},
    {0x1fa, "SPILL",          O::None,      opSpill},
    {0x1fb, "TOTRUTH",        O::None,      opToTruth,                        1},
    {0x1fc, "FEND",           O::None,      opFend},
    {0x1fd, "TOLONG",         O::None,      opToLong,                         1},
    {0x1fe, "TOREAL",         O::None,      opToReal,                         1},
    {0x1ff, "TOINT",          O::None,      opToInt,                          1},
};

// The operands' length when the layout fixes it, else -1.
constexpr std::int8_t fixedBytes(Operands operands) {
  switch (operands) {
    case O::None: return 0;
    case O::Real: return 8;
    case O::Int: return 2;
    case O::Long: return 4;
    case O::Cell: return 3;
    case O::Location: return 3;
    case O::Range: return 6;
    case O::Page: return 2;
    case O::AppCount: return 1;
    case O::Distance: return 2;
    case O::Filler3: return 3;
    case O::String:
    case O::CellBegin:
    case O::Choose: return -1;
  }
  return -1;
}

// The rows in code order, each code once, every one named. (That each has a
// handler is checked by a test: where null pointer checks are kept, as in the
// sanitizer build, a function's address is not known here to be non-null.)
constexpr bool rowsWellFormed() {
  int previous = -1;
  for (const OpInfo& row : kRows) {
    if (row.code <= previous || row.code >= kOpCount || row.name.empty()) return false;
    previous = row.code;
  }
  return true;
}
static_assert(rowsWellFormed(), "the rows are in code order, each code once, with a name");

// Every code's row: the one above, or an unnamed one that does nothing.
constexpr std::array<OpInfo, kOpCount> buildTable() {
  std::array<OpInfo, kOpCount> table{};
  for (int code = 0; code < kOpCount; ++code) {
    table[static_cast<std::size_t>(code)] = {static_cast<std::uint16_t>(code), "", O::None, opNothing};
  }
  for (const OpInfo& row : kRows) table[row.code] = row;
  for (OpInfo& row : table) row.operandBytes = fixedBytes(row.operands);
  return table;
}

}  // namespace

constexpr std::array<OpInfo, kOpCount> kOperationTable = buildTable();

namespace {

// What the order of the rows promises, checked on the table itself.
constexpr bool everyRowIsItsCode() {
  for (int code = 0; code < kOpCount; ++code) {
    if (kOperationTable[static_cast<std::size_t>(code)].code != code) return false;
  }
  return true;
}
static_assert(everyRowIsItsCode(), "row i of the table is code i");
static_assert(kOperationTable[op::Sum].name == "@SUM" && kOperationTable[op::LastFunction].name == "@DDB" &&
              kOperationTable[op::Choose].name == "@CHOOSE");
static_assert(kOperationTable[op::FirstFunction].name == "@NA" && kOperationTable[op::Indirect].name == "@@" &&
              kOperationTable[fn::Time].name == "@TIME");

// }====

// {==== The scan of changed cells =====================================================

// What the scan must do with each code: step over it, or test its operand.
enum class ScanAction : std::uint8_t { Step, StepVariable, Cell, Location, Range, Hit };
struct ScanStep {
  ScanAction action;    // what is done with an item of the code
  std::uint8_t length;  // the whole item, for Step and the tests
};

// The scan's step for every code, from its row of the table.
constexpr std::array<ScanStep, kOpCount> buildScanSteps() {
  std::array<ScanStep, kOpCount> steps{};
  for (int code = 0; code < kOpCount; ++code) {
    const OpInfo& info = kOperationTable[static_cast<std::size_t>(code)];
    ScanStep& step = steps[static_cast<std::size_t>(code)];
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
  return steps;
}
constexpr std::array<ScanStep, kOpCount> kScanSteps = buildScanSteps();

// True when the code from `item` to `end` reads a changed cell (a cell
// operand, a linked one, a range that holds one) or calls a volatile
// function. `folded` is the block's folded first operand, or null.
bool readsChangedCell(const std::uint8_t* folded, bool foldedLinked, const std::uint8_t* item,
                      const std::uint8_t* end) {
  if (folded != nullptr) {
    if (foldedLinked ? PlaceChanged(folded) : CellChanged(folded[0] + 1, get16(folded + 1))) return true;
  }
  while (item < end) {
    const ScanStep step = kScanSteps[get16(item) & 0x1FF];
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

// }====

// The dispatch loop: fetch a code, run its handler, until one ends the run.
void dispatch() {
  for (;;) {
    std::uint16_t code = get16(gEval.pc) & 0x1FF;
    gEval.pc += 2;
    if (!kOperationTable[code].handler()) return;
  }
}

}  // namespace

// {==== Interfaces ===================================================================

void ResetEvaluator() {
  gEval = EvaluatorState{};
  gEval.lockedPage = -1;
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
  ResetFunctions();
}

void RunStandalone(const std::uint8_t* code) {
  if (gEval.nesting >= kMaxNesting) {
    core::Fail({core::FailureKind::Trap, "errortrapon()", 0, 0});
  }
  // The run's own state is saved, so that a standalone run may happen while
  // another (a macro's, a command's, the chain's) is in progress.
  const std::uint8_t* pc = gEval.pc;
  int page = gEval.page;
  int lockedPage = gEval.lockedPage;
  std::int16_t base = gEval.baseLevel;
  bool integer = gEval.integerMode;
  bool faulted = gEval.faulted;
  ++gEval.nesting;
  gEval.pc = code;
  gEval.page = -1;
  gEval.lockedPage = -1;
  gEval.baseLevel = core::StackLevel();
  gEval.integerMode = false;
  gEval.faulted = false;
  dispatch();
  if (core::StackLevel() - gEval.baseLevel != 1) {
    while (core::StackLevel() > gEval.baseLevel) core::Pop();
    pushKind(kErr);
  }
  --gEval.nesting;
  gEval.pc = pc;
  gEval.page = page;
  gEval.lockedPage = lockedPage;
  gEval.baseLevel = base;
  gEval.integerMode = integer;
  gEval.faulted = faulted;
}

namespace {

// Runs the chain from a place in it to CHAINEND. The chain's pages are read
// through EOF; each is locked in turn so that the code being run stays where
// it is.
void runChainAt(int page, int offset) {
  gEval.page = page;
  gEval.pc = gEval.pageBase = store::GetPageForReading(page);
  gEval.pc += offset;
  store::LockPage(page);
  gEval.lockedPage = page;
  gEval.baseLevel = core::StackLevel();
  gEval.faulted = false;
  gEval.stopRequested = false;
  gEval.pending = PendingCell{};
  dispatch();
  store::UnlockPage(gEval.lockedPage);
  gEval.lockedPage = -1;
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

void ApplyOperator(std::uint16_t code) { kOperationTable[code & 0x1FF].handler(); }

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

}  // namespace formula
