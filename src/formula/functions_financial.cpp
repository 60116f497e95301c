// functions_financial.cpp: the financial @functions: annuities (@PMT, @PV,
// @FV), growth (@RATE, @TERM, @CTERM), depreciation (@SLN, @SYD, @DDB), and
// the two that read cash flows from a range, @NPV and @IRR.
//
// All but @NPV and @IRR take their arguments as REALs by the rule of the
// multi-argument functions (RealArguments: a string counts as 0, ERR wins
// over NA). A step of a formula that divides by zero or leaves the finite
// numbers is a floating-point fault and gives ERR. The range of @NPV and
// @IRR is the current range; its cells are taken row by row, left to right
// within a row.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/string_stack.h"
#include "formula/function_support.h"
#include "formula/values.h"
#include "store/cell_store.h"
#include "store/range_address.h"

namespace formula {
namespace {

// Sets ERR as the result unless v is a finite number; true when it is.
bool finiteOrErr(int first, double v) {
  if (std::isfinite(v)) return true;
  ResultKind(first, kErr);
  return false;
}

// {==== Annuities and growth ======================================================

constexpr double kMaxPaymentExponent = 700;  // n·ln(1+r) above this: (1+r)^n is taken as infinite

}  // namespace

// @PMT(p, r, n): the payment that repays p in n periods at rate r.
void functionPmt(int first, int) {
  if (!RealArguments(first, 3)) return;
  double p = NumberAt(first), r = NumberAt(first + 1), n = NumberAt(first + 2);
  if (r == 0) {
    ResultReal(first, p / n);
    return;
  }
  double growth = std::log(1 + r);  // 1 + r <= 0 has no logarithm: a fault
  if (!finiteOrErr(first, growth)) return;
  if (n * growth > kMaxPaymentExponent) {
    ResultReal(first, p * r);
    return;
  }
  double q = std::pow(1 + r, n);
  ResultReal(first, p * r * q / (q - 1));
}

// @PV(pmt, r, n): the present value of n payments; r = 0 gives ERR.
void functionPv(int first, int) {
  if (!RealArguments(first, 3)) return;
  double pmt = NumberAt(first), r = NumberAt(first + 1), n = NumberAt(first + 2);
  if (r == 0) {
    ResultKind(first, kErr);
    return;
  }
  ResultReal(first, pmt * (1 - std::pow(1 + r, -n)) / r);
}

// @FV(pmt, r, n): the future value of n payments; r = 0 divides by zero.
void functionFv(int first, int) {
  if (!RealArguments(first, 3)) return;
  double pmt = NumberAt(first), r = NumberAt(first + 1), n = NumberAt(first + 2);
  if (r == 0) {
    ResultKind(first, kErr);
    return;
  }
  ResultReal(first, pmt * (std::pow(1 + r, n) - 1) / r);
}

// @RATE(fv, pv, n): the rate per period that grows pv to fv in n periods,
// (fv/pv)^(1/n) - 1.
void functionRate(int first, int) {
  if (!RealArguments(first, 3)) return;
  double ratio = NumberAt(first) / NumberAt(first + 1);
  double inverse = 1 / NumberAt(first + 2);
  if (!finiteOrErr(first, ratio) || !finiteOrErr(first, inverse)) return;
  ResultReal(first, std::pow(ratio, inverse) - 1);
}

namespace {

// ln(x) / ln(1 + r), the periods of a growth by the factor x; a logarithm of a
// number that is not positive, or a rate of 0, is a fault.
void periodsOfGrowth(int first, double x, double r) {
  if (!finiteOrErr(first, x)) return;
  if (!(x > 0) || !(1 + r > 0)) {
    ResultKind(first, kErr);
    return;
  }
  ResultReal(first, std::log(x) / std::log(1 + r));
}

}  // namespace

// @TERM(pmt, r, fv): the payments of pmt that reach fv, ln(1 + fv·r/pmt) / ln(1 + r).
void functionTerm(int first, int) {
  if (!RealArguments(first, 3)) return;
  double pmt = NumberAt(first), r = NumberAt(first + 1), fv = NumberAt(first + 2);
  periodsOfGrowth(first, 1 + fv * r / pmt, r);
}

// @CTERM(r, fv, pv): the periods that grow pv to fv, ln(fv/pv) / ln(1 + r).
void functionCterm(int first, int) {
  if (!RealArguments(first, 3)) return;
  double r = NumberAt(first), fv = NumberAt(first + 1), pv = NumberAt(first + 2);
  periodsOfGrowth(first, fv / pv, r);
}

// }====

// {==== Depreciation ===============================================================

// @SLN(cost, salvage, life): straight-line depreciation per period.
void functionSln(int first, int) {
  if (!RealArguments(first, 3)) return;
  ResultReal(first, (NumberAt(first) - NumberAt(first + 1)) / NumberAt(first + 2));
}

// @SYD(cost, salvage, life, period): sum-of-the-years'-digits depreciation;
// life < 1, period < 1 or period > life gives ERR.
void functionSyd(int first, int) {
  if (!RealArguments(first, 4)) return;
  double cost = NumberAt(first), salvage = NumberAt(first + 1);
  double life = NumberAt(first + 2), period = NumberAt(first + 3);
  if (life < 1 || period < 1 || period > life) {
    ResultKind(first, kErr);
    return;
  }
  ResultReal(first, (cost - salvage) * (life - period + 1) * 2 / (life * (life + 1)));
}

// @DDB(cost, salvage, life, period): double-declining-balance depreciation:
// twice the book value b = cost·(1 - 2/life)^(period-1) over the life, at
// most b - salvage and at least 0. ERR if period > life, cost < 0, life < 1
// or period < 1.
void functionDdb(int first, int) {
  if (!RealArguments(first, 4)) return;
  double cost = NumberAt(first), salvage = NumberAt(first + 1);
  double life = NumberAt(first + 2), period = NumberAt(first + 3);
  if (period > life || cost < 0 || life < 1 || period < 1) {
    ResultKind(first, kErr);
    return;
  }
  double book = cost * std::pow(1 - 2 / life, period - 1);
  if (!finiteOrErr(first, book)) return;
  double depreciation = 2 * book / life;
  if (depreciation > book - salvage) depreciation = book - salvage;
  if (depreciation < 0) depreciation = 0;
  ResultReal(first, depreciation);
}

// }====

// {==== Cash flows from a range ====================================================

namespace {

// The current range with its corners in order; false when it is invalid (an
// address text that was not one leaves zeros).
bool cashFlowRange(store::RangeAddress& r) {
  r = store::gCurrentRange;
  if (r.firstColumn <= 0 || r.lastColumn <= 0 || r.firstRow <= 0 || r.lastRow <= 0) return false;
  if (r.firstColumn > r.lastColumn) std::swap(r.firstColumn, r.lastColumn);
  if (r.firstRow > r.lastRow) std::swap(r.firstRow, r.lastRow);
  return true;
}

enum class CellIs { Blank, Label, Number, Na, Err };

struct CashFlow {
  CellIs is;
  bool isLong;         // a number stored as a 32-bit integer
  std::int32_t whole;  // its value then
  double value;        // the number as a double (0 unless a number)
};

// What the cell store's current record holds for a cash flow: an empty cell
// is Blank; a label, or a repeated label (run record), is Label.
CashFlow currentCashFlow() {
  std::uint16_t flags = store::gCurrentCell.flags;
  switch (flags & store::kValueStateMask) {
    case store::kStateEmpty: return {CellIs::Blank, false, 0, 0.0};
    case store::kStateErr: return {CellIs::Err, false, 0, 0.0};
    case store::kStateNa: return {CellIs::Na, false, 0, 0.0};
    default: break;
  }
  if (store::isTextKind(flags)) return {CellIs::Label, false, 0, 0.0};
  if ((flags & store::kKindMask) == store::kKindLong) {
    std::int32_t v = store::ReadLong();
    return {CellIs::Number, true, v, static_cast<double>(v)};
  }
  return {CellIs::Number, false, 0, store::ReadReal()};
}

// The same for the cell at an address (a missing cell is Blank; a run record
// covering the address is found).
CashFlow readCashFlow(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) return {CellIs::Blank, false, 0, 0.0};
  return currentCashFlow();
}

// The largest magnitude of log2 of d^n, over a range of n periods, that @NPV
// takes: beyond it d^n leaves the normal range of a double.
constexpr double kMaxNpvExponent = 1022;

}  // namespace

// @NPV(rate, r): the flows of the range discounted by d = 1/(1 + rate), the
// one at the i-th address (from 1, row by row) by d^i. Blank and label cells
// are flows of 0 that still take a period; an NA or ERR cell makes the result
// NA or ERR (ERR wins, as it does over an NA rate). Only the records of the
// range are read, column by column, each weighted by its address's period,
// so that a large range with few cells costs little.
void functionNpv(int first, int) {
  std::int16_t rateKind = kindAt(first);
  store::RangeAddress r;
  if (rateKind == kErr || !cashFlowRange(r)) {
    ResultKind(first, kErr);
    return;
  }
  bool na = rateKind == kNa;
  double d = 0;
  int width = r.lastColumn - r.firstColumn + 1;
  if (!na) {
    double base = 1 + NumberAt(first);
    if (base == 0) {
      ResultKind(first, kErr);
      return;
    }
    d = 1 / base;
    double periods = static_cast<double>(width) * (r.lastRow - r.firstRow + 1);
    if (!(periods * std::fabs(std::log2(std::fabs(d))) <= kMaxNpvExponent)) {
      ResultKind(first, kErr);
      return;
    }
  }
  double sum = 0;
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    int row = store::gCurrentCell.row, column = store::gCurrentCell.column;
    if (row < r.firstRow) continue;  // a repeated label begun above the range
    CashFlow c = currentCashFlow();
    if (c.is == CellIs::Err) {
      ResultKind(first, kErr);
      return;
    }
    if (c.is == CellIs::Na) na = true;
    if (!na && c.is == CellIs::Number && c.value != 0) {
      int period = (row - r.firstRow) * width + (column - r.firstColumn) + 1;
      sum += c.value * std::pow(d, period);
    }
  }
  if (na) {
    ResultKind(first, kNa);
  } else {
    ResultReal(first, sum);
  }
}

// {---- @IRR

namespace {

// The flows after CF0 are kept, in the order of their periods, in the free
// part of the string stack's text area, one record each:
//
//   BYTE  FIELD
//   0     kind: kFlowZero (nothing follows), kLong or kReal
//   1..   the value: 4 bytes (LONG) or 8 bytes (REAL), as in memory
constexpr std::uint8_t kFlowZero = 0;

struct FlowArea {
  std::uint8_t* start;  // the first record
  int size;             // bytes in use
  int room;             // bytes free from start
};

// The free part of the text area: after the text of the nearest string below
// `level`.
FlowArea freeTextArea(int level) {
  int used = 0;
  for (int l = level - 1; l > 0; --l) {
    if (kindAt(l) == kString) {
      used = core::gStack.offset[l] + core::gStack.word[l];
      break;
    }
  }
  if (used > core::kTextAreaSize) used = core::kTextAreaSize;
  return {core::gStack.text + used, 0, core::kTextAreaSize - used};
}

// Appends one flow; false when it does not fit.
bool keepFlow(FlowArea& area, const CashFlow& c) {
  bool zero = c.is != CellIs::Number || c.value == 0;
  int need = zero ? 1 : c.isLong ? 5 : 9;
  if (area.size + need > area.room) return false;
  std::uint8_t* p = area.start + area.size;
  area.size += need;
  if (zero) {
    p[0] = kFlowZero;
  } else if (c.isLong) {
    p[0] = static_cast<std::uint8_t>(kLong);
    std::memcpy(p + 1, &c.whole, 4);
  } else {
    p[0] = static_cast<std::uint8_t>(kReal);
    std::memcpy(p + 1, &c.value, 8);
  }
  return true;
}

// Reads the flow at *offset and moves past it.
double takeFlow(const FlowArea& area, int& offset) {
  const std::uint8_t* p = area.start + offset;
  if (p[0] == kLong) {
    std::int32_t v;
    std::memcpy(&v, p + 1, 4);
    offset += 5;
    return v;
  }
  if (p[0] == kReal) {
    double v;
    std::memcpy(&v, p + 1, 8);
    offset += 9;
    return v;
  }
  offset += 1;
  return 0.0;
}

// The high 16 bits of |x| (sign, exponent and 4 bits of the fraction of a
// double): comparing them compares magnitudes coarsely, by the exponent and
// the first 4 bits of the fraction.
int highBits(double x) { return static_cast<int>(std::bit_cast<std::uint64_t>(std::fabs(x)) >> 48); }

constexpr int kIterationsPerStart = 40;               // then a restart
constexpr int kMaxLargeSteps = 4;                     // one more gives the INT -1
constexpr int kLargeStepMargin = 0x30;                // |S| above about 8·|G|: three binary exponents
constexpr double kRestartRate = -1.4426950408889634;  // -log2(e)
// A restart begins at the same rate every time; what follows depends only on
// the count of large steps carried in, which is 0 to 4. After five restarts
// the sixth would repeat the run of an earlier one, which did not converge.
constexpr int kMaxRestarts = 5;

}  // namespace

// @IRR(guess, r): the rate at which the flows of the range have a net present
// value of 0, by Newton steps from the guess (see the loop below). CF0, the
// first address, must be a number other than 0. Results: the rate; the INT
// -1 after too many steps towards -1; ERR when it does not converge.
void functionIrr(int first, int) {
  if (isError(kindAt(first))) return;  // an NA or ERR guess is the result
  double rate = NumberAt(first);
  if (rate < -1) rate = 0;
  store::RangeAddress range;
  if (!cashFlowRange(range)) {
    ResultKind(first, kErr);
    return;
  }

  // Gather the flows: CF0 and the later ones into the text area.
  FlowArea area = freeTextArea(first);
  double cf0 = 0;
  int flows = 0;
  bool atFirst = true;
  double lastNonZero = 0;
  for (int row = range.firstRow; row <= range.lastRow; ++row) {
    for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
      CashFlow c = readCashFlow(column, row);
      if (c.is == CellIs::Na || c.is == CellIs::Err) {
        ResultKind(first, c.is == CellIs::Na ? kNa : kErr);
        return;
      }
      if (atFirst) {
        if (c.is != CellIs::Number || c.value == 0) {
          ResultKind(first, kErr);
          return;
        }
        cf0 = c.value;
        lastNonZero = cf0;
        atFirst = false;
        continue;
      }
      if (!keepFlow(area, c)) {
        ResultKind(first, kErr);
        return;
      }
      ++flows;
      if (c.is == CellIs::Number && c.value != 0) lastNonZero = c.value;
    }
  }
  // With CF0 positive every flow is negated (the rate is the same).
  double sign = cf0 > 0 ? -1.0 : 1.0;
  cf0 *= sign;
  bool lastPositive = lastNonZero * sign > 0;
  double tolerance = 1e-7 * std::fabs(cf0);

  int iterations = 0, largeSteps = 0, restarts = 0;
  for (;;) {
    // S, the net present value at the rate, and G, its slope by the weights
    // k + 1.
    double v = 1 / (1 + rate);
    if (!finiteOrErr(first, v)) return;
    double s = cf0, g = 0, power = 1;
    int offset = 0;
    for (int k = 1; k <= flows; ++k) {
      double c = takeFlow(area, offset) * sign;
      power *= v;
      if (c != 0) {
        s += c * power;
        g -= (k + 1) * c * power * v;
      }
    }
    if (!finiteOrErr(first, s) || !finiteOrErr(first, g)) return;

    if (highBits(s) - kLargeStepMargin > highBits(g)) {
      // Far from a root: halfway towards -1.
      if (++largeSteps > kMaxLargeSteps) {
        ResultInt(first, -1);
        return;
      }
      rate = (rate - 1) / 2;
    } else {
      double next = rate - s / g;
      if (!finiteOrErr(first, next)) return;
      largeSteps = 0;
      bool accepted = false;
      if (next < -1) {
        if (rate <= -1) {
          accepted = true;
        } else {
          rate = (rate - 1) / 2;
        }
      } else if (rate < -1) {
        rate = (rate - 1) / 2;
      } else if (next > -0.9 || rate < -0.9) {
        if (g < 0) {
          accepted = true;
        } else if (lastPositive) {
          rate = (rate - 1) / 2;
        } else {
          rate = rate + (rate + 1) / 2;
        }
      } else {
        rate = (rate - 1) / 2;
      }
      if (accepted) {
        rate = next;
        if (std::fabs(s) < tolerance) {
          ResultReal(first, rate);
          return;
        }
      }
    }

    if (++iterations <= kIterationsPerStart) continue;
    if (rate < -1 || ++restarts > kMaxRestarts) {
      ResultKind(first, kErr);
      return;
    }
    rate = kRestartRate;
    iterations = 0;
  }
}

// }----

// }====

}  // namespace formula
