// function_support.cpp: the table of @function computations and the shared
// argument and result rules.
#include "formula/function_support.h"

#include <cmath>
#include <string>

#include "core/string_stack.h"
#include "formula/formula_code.h"
#include "formula/values.h"

namespace formula {
namespace {

using core::gStack;

// Drops the items above `first`, or makes the slot when there are none;
// answers the level the result goes to. On a full stack that is the top
// (and RunFunction, finding the top below `first`, makes the result ERR).
int slot(int first) {
  while (topLevel() > first) core::Pop();
  if (topLevel() < first) {
    if (gStack.level >= core::kStackLevels) return gStack.level;
    int level = ++gStack.level;
    gStack.kind[level] = kInt;
  }
  return topLevel();
}

}  // namespace

std::int16_t ArgumentError(int first, int count) {
  std::int16_t error = 0;
  for (int l = first; l < first + count; ++l) {
    if (kindAt(l) == kErr) return kErr;
    if (kindAt(l) == kNa) error = kNa;
  }
  return error;
}

bool RealArguments(int first, int count) {
  bool onlyNa = true, fine = true;
  for (int l = first; l < first + count; ++l) {
    ConvertToReal(l);
    if (!isNumber(kindAt(l))) {
      fine = false;
      if (kindAt(l) != kNa) onlyNa = false;
    }
  }
  if (!fine) ResultKind(first, onlyNa ? kNa : kErr);
  return fine;
}

double NumberAt(int level) { return isNumber(kindAt(level)) ? realAt(level) : 0.0; }

void ResultInt(int first, std::int32_t value) {
  setInt(slot(first), value);
}

void ResultLong(int first, std::int32_t value) {
  setLong(slot(first), value);
}

void ResultReal(int first, double value) {
  setRealResult(slot(first), value);
}

void ResultKind(int first, std::int16_t kind) {
  setKind(slot(first), kind);
}

void ResultString(int first, std::string_view text) {
  std::string copy(text);  // the text may lie above `first` in the text area
  while (topLevel() >= first) core::Pop();
  core::PushText(copy);
}

void ResultOfLevel(int first, int level) {
  while (topLevel() > level) core::Pop();
  while (topLevel() > first) core::ReplaceBelow();
}

void ResultInteger(int first, std::int64_t value) {
  setInteger(slot(first), value, false);
}

}  // namespace formula
