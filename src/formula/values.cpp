// values.cpp: reading and writing the evaluator's values on the string stack.
#include "formula/values.h"

#include <cmath>

#include "formula/evaluator.h"

namespace formula {

using shell::gStack;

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
    if (gStack.kind[l] == kPending) gStack.kind[l] = kErr;
  }
}

std::string_view stringAt(int level) {
  if (gStack.kind[level] != kString) return {};
  return {reinterpret_cast<const char*>(gStack.text + gStack.offset[level]), gStack.word[level]};
}

}  // namespace formula
