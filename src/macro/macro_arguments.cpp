// macro_arguments.cpp: values, texts and locations of macro arguments.
#include "macro/macro_arguments.h"

#include <cmath>

#include "core/string_stack.h"
#include "formula/compiler.h"
#include "store/ranges.h"

namespace macro {

// On success the caller owns exactly one stack item and must pop or consume it.
bool pushArgumentValue(std::string_view argument) {
  // The level is noted before the push, so the failure path can remove whatever compiling left,
  // however many items that is.
  int before = core::StackLevel();
  core::PushText(argument);
  formula::CompileResult r = formula::CompileFormula();
  if (r.kind == formula::EntryKind::Error || !r.valueLeft) {
    while (core::StackLevel() > before) core::Pop();
    return false;
  }
  return true;
}

// *value is untouched when the argument fails to compile or gives a string, but it is overwritten
// when a real result is not finite.
bool argumentNumber(std::string_view argument, double* value) {
  if (!pushArgumentValue(argument)) return false;
  std::int16_t kind = core::TopKind();
  bool number = kind == core::kKindInteger || kind == core::kKindLong || kind == core::kKindReal;
  if (number) {
    *value = kind == core::kKindInteger ? core::TopInteger()
             : kind == core::kKindLong  ? static_cast<double>(core::TopLong())
                                        : core::TopReal();
  }
  // The item is popped whatever its kind, which keeps the stack level as the caller had it.
  core::Pop();
  return number && std::isfinite(*value);
}

bool argumentInteger(std::string_view argument, int* value) {
  double number = 0;
  if (!argumentNumber(argument, &number)) return false;
  // Truncating before the range test lets 32767.9 pass as 32767 and -32768.5 as -32768.
  number = std::trunc(number);
  if (number < -32768 || number > 32767) return false;
  *value = static_cast<int>(number);
  return true;
}

std::string argumentText(std::string_view argument) {
  if (!pushArgumentValue(argument)) return std::string(argument);
  // Only a string result replaces the argument: "1+2" stays "1+2" and does not become "3". The
  // text is copied before Pop() removes the item.
  std::string text = core::TopKind() == core::kKindString ? std::string(core::TopText()) : std::string(argument);
  core::Pop();
  return text;
}

// Both corners are tested because they may come in either order; callers such as DISPATCH take the
// smaller one themselves.
bool onTheSheet(const store::RangeAddress& r) {
  return r.firstColumn >= 1 && r.lastColumn >= 1 && r.firstRow >= 1 && r.lastRow >= 1;
}

bool argumentLocation(std::string_view argument, store::RangeAddress* range) {
  if (argument.empty()) return false;
  // ParseRangeQuiet() delivers its result in gCurrentRange, so the old value is kept here and put
  // back on success and failure alike.
  store::RangeAddress saved = store::gCurrentRange;
  core::PushText(argument);
  bool found = store::ParseRangeQuiet();
  // Evaluation is the second choice: an argument that reads as an address names that cell, even if
  // the cell holds the text of another address. The evaluated text is parsed once and not
  // evaluated again.
  if (!found && pushArgumentValue(argument)) {
    if (core::TopKind() == core::kKindString && core::TopLength() > 0) {
      found = store::ParseRangeQuiet();  // pops the text
    } else {
      core::Pop();
    }
  }
  // The address parser lets row 0 through ("A0"); no cell lives there, and
  // a command that wrote there would break the store.
  found = found && onTheSheet(store::gCurrentRange);
  // *range is written on success only.
  if (found) *range = store::gCurrentRange;
  store::gCurrentRange = saved;
  return found;
}

ValueSuffix takeValueSuffix(std::string_view* argument) {
  // The last colon counts, so earlier colons stay in the argument. A colon with nothing after it
  // is no suffix.
  std::size_t colon = argument->rfind(':');
  if (colon == std::string_view::npos || colon + 1 == argument->size()) return ValueSuffix::None;
  std::string_view word = argument->substr(colon + 1);
  // Case is ignored and any leading part matches: "A5:v" gives Value and leaves "A5", while
  // "A5:values" is longer than the word and stays whole.
  auto isPrefixOf = [word](std::string_view full) {
    if (word.size() > full.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char c = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
      if (c != full[i]) return false;
    }
    return true;
  };
  ValueSuffix suffix = isPrefixOf("STRING") ? ValueSuffix::String : isPrefixOf("VALUE") ? ValueSuffix::Value
                                                                                     : ValueSuffix::None;
  if (suffix != ValueSuffix::None) {
    *argument = argument->substr(0, colon);
    while (!argument->empty() && argument->back() == ' ') argument->remove_suffix(1);
  }
  return suffix;
}

}  // namespace macro
