// values.h: the values of the evaluator on the string stack, read and written
// by level, for the operators and the @functions.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/string_stack.h"

namespace formula {

// Kinds of stack items (the string stack's own and the evaluator's).
constexpr std::int16_t kInt = shell::kKindInteger;
constexpr std::int16_t kLong = shell::kKindLong;
constexpr std::int16_t kString = shell::kKindString;
constexpr std::int16_t kReal = shell::kKindReal;
constexpr std::int16_t kPending = shell::kKindPendingReal;
constexpr std::int16_t kNa = shell::kKindNa;
constexpr std::int16_t kErr = shell::kKindErr;
constexpr std::int16_t kReference = shell::kKindReference;
constexpr std::int16_t kAccumulator = 16;  // the evaluator's aggregate accumulators (internal)

inline int topLevel() { return shell::gStack.level; }
inline std::int16_t kindAt(int level) { return shell::gStack.kind[level]; }
inline bool isNumber(std::int16_t kind) { return kind == kInt || kind == kLong || kind == kReal || kind == kPending; }
inline bool isError(std::int16_t kind) { return kind == kNa || kind == kErr; }

// A number item's value (a string counts as 0).
double realAt(int level);

// Sets the item at a level (which must exist) to a value of a kind.
void setInt(int level, std::int32_t value);   // INT
void setLong(int level, std::int32_t value);  // LONG
void setReal(int level, double value, bool pending);
void setKind(int level, std::int16_t kind);   // NA, ERR

// An integer result: INT when it fits 16 bits and `smallest` allows, LONG
// when it fits 32 bits, else REAL (or ERR in integer mode).
void setInteger(int level, std::int64_t value, bool wasLong);

// The result of a computation on reals: ERR (a fault) when it is not finite.
void setRealResult(int level, double value);

// A floating-point fault: every pending REAL on the stack becomes ERR.
void fault();

// The text of a string item.
std::string_view stringAt(int level);

}  // namespace formula
