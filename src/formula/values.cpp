// values.cpp: reading and writing the evaluator's values on the string stack.
#include "formula/values.h"

#include <cmath>

#include "formula/evaluator.h"

namespace formula {

using core::gStack;

// Tries the narrowest kind first: 40000 from INT operands becomes LONG, 3 with wasLong set stays
// LONG, and 3000000000 becomes a pending REAL, or ERR in integer mode.
void setInteger(int level, std::int64_t value, bool wasLong) {
  if (!wasLong && value >= -32768 && value <= 32767) {
    setInt(level, static_cast<std::int32_t>(value));
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    setLong(level, static_cast<std::int32_t>(value));
  } else if (gEval.integerMode) {
    setKind(level, kErr);
  } else {
    setReal(level, static_cast<double>(value), true);
  }
}

void fault() {
  gEval.faulted = true;
  for (int l = 1; l <= gStack.level; ++l) {
    // Only pending items change; a REAL already stored by ConvertToReal keeps its kind and value.
    if (gStack.kind[l] == kPending) gStack.kind[l] = kErr;
  }
}

void ConvertToInt(int level) {
  std::int16_t k = kindAt(level);
  if (k == kString) {
    setInt(level, 0);
  } else if (k == kLong) {
    std::int32_t v = gStack.longValue[level];
    if (v >= -32768 && v <= 32767) {
      setInt(level, v);
    } else {
      setKind(level, kErr);
    }
  } else if (k == kReal || k == kPending) {
    double t = std::trunc(gStack.realValue[level]);
    // The negated comparison makes NaN fail too. The check follows truncation, so 32767.9 gives
    // 32767, and precedes the cast, which is undefined for values out of range.
    if (!(std::fabs(t) < 2147483648.0) || t < -32768 || t > 32767) {
      setKind(level, kErr);
    } else {
      setInt(level, static_cast<std::int32_t>(t));
    }
  }
}

void ConvertToLongRounded(int level) {
  std::int16_t k = kindAt(level);
  if (k == kString) {
    setLong(level, 0);
  } else if (k == kInt) {
    setLong(level, static_cast<std::int16_t>(gStack.word[level]));
  } else if (k == kReal || k == kPending) {
    double v = gStack.realValue[level];
    // Rounding the magnitude and restoring the sign afterwards takes -2.5 to 3, then to -3.
    double r = std::floor(std::fabs(v) + 0.5);
    if (!(r < 2147483648.0)) {
      setKind(level, kErr);
    } else {
      setLong(level, static_cast<std::int32_t>(v < 0 ? -r : r));
    }
  }
}

void ConvertToReal(int level) {
  std::int16_t k = kindAt(level);
  if (k == kString) {
    setReal(level, 0.0, false);
  } else if (k == kInt || k == kLong || k == kPending) {
    setReal(level, realAt(level), false);
  }
}

void ConvertToTruth(int level) {
  // The value is tested without truncation, so 0.25 gives 1.
  if (!isError(kindAt(level))) setInt(level, truthAt(level) ? 1 : 0);
}

std::string_view stringAt(int level) {
  if (gStack.kind[level] != kString) return {};
  // The view points into the stack's own text, with its length in word; copy it before anything
  // changes the stack.
  return {reinterpret_cast<const char*>(gStack.text + gStack.offset[level]), gStack.word[level]};
}

}  // namespace formula
