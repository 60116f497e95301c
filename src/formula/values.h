// values.h: the values of the evaluator on the string stack, read and written
// by level, for the operators and the @functions.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/string_stack.h"

namespace formula {

// Kinds of stack items (the string stack's own and the evaluator's).
constexpr std::int16_t kInt = core::kKindInteger;
constexpr std::int16_t kLong = core::kKindLong;
constexpr std::int16_t kString = core::kKindString;
constexpr std::int16_t kReal = core::kKindReal;
constexpr std::int16_t kPending = core::kKindPendingReal;
constexpr std::int16_t kNa = core::kKindNa;
constexpr std::int16_t kErr = core::kKindErr;
constexpr std::int16_t kReference = core::kKindReference;
constexpr std::int16_t kAccumulator = 16;  // the evaluator's aggregate accumulators (internal)

inline int topLevel() { return core::gStack.level; }
inline std::int16_t kindAt(int level) { return core::gStack.kind[level]; }
inline bool isNumber(std::int16_t kind) { return kind == kInt || kind == kLong || kind == kReal || kind == kPending; }
inline bool isError(std::int16_t kind) { return kind == kNa || kind == kErr; }

// A number item's value (a string counts as 0).
inline double realAt(int level) {
  const core::StringStack& s = core::gStack;
  switch (s.kind[level]) {
    case kInt: return static_cast<std::int16_t>(s.word[level]);
    case kLong: return s.longValue[level];
    case kReal:
    case kPending: return s.realValue[level];
    default: return 0.0;
  }
}

// Sets the item at a level (which must exist) to a value of a kind. These
// run for nearly every operation, hence inline.
inline void setInt(int level, std::int32_t value) {
  core::gStack.kind[level] = kInt;
  core::gStack.word[level] = static_cast<std::uint16_t>(value);
}
inline void setLong(int level, std::int32_t value) {
  core::gStack.kind[level] = kLong;
  core::gStack.longValue[level] = value;
}
inline void setReal(int level, double value, bool pending) {
  core::gStack.kind[level] = pending ? kPending : kReal;
  core::gStack.realValue[level] = value;
}
inline void setKind(int level, std::int16_t kind) { core::gStack.kind[level] = kind; }

// An integer result: INT when it fits 16 bits and no operand was a LONG,
// LONG when it fits 32 bits, else REAL (or ERR in integer mode).
void setInteger(int level, std::int64_t value, bool wasLong);

// A floating-point fault: every pending REAL on the stack becomes ERR.
void fault();

// The result of a computation on reals: ERR (a fault) when it is not finite.
inline void setRealResult(int level, double value) {
  if (!std::isfinite(value)) [[unlikely]] {
    fault();
    setKind(level, kErr);
    return;
  }
  setReal(level, value, true);
}

// The truth of an item: a number that is not 0 (a string is false).
inline bool truthAt(int level) { return kindAt(level) != kString && realAt(level) != 0.0; }

// Conversions in place. NA and ERR stay as they are; a string counts as 0.
//   ConvertToInt: a LONG or a REAL (truncated toward zero) must fit 16 bits, else ERR.
//   ConvertToLongRounded: a REAL rounded, halves away from zero; 2^31 or more is ERR.
//   ConvertToReal: INT and LONG exactly; a pending REAL is stored.
//   ConvertToTruth: INT 1 or 0.
void ConvertToInt(int level);
void ConvertToLongRounded(int level);
void ConvertToReal(int level);
void ConvertToTruth(int level);

// The text of a string item.
std::string_view stringAt(int level);

}  // namespace formula
