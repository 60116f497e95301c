// functions_text.cpp: the string @functions: @LENGTH, @VALUE, @MID, @CHAR,
// @CODE, @FIND, @REPEAT, @UPPER, @LOWER, @LEFT, @RIGHT, @REPLACE, @PROPER,
// @TRIM, @CLEAN, @EXACT, @STRING.
//
// Strings are bytes of code page 437; positions count from 0. Only the
// letters a-z and A-Z have a case.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/number_format.h"
#include "core/string_stack.h"
#include "formula/formula_code.h"
#include "formula/function_support.h"
#include "formula/number_text.h"
#include "formula/values.h"

namespace formula {
namespace {

constexpr std::size_t kMaxString = core::kMaxConcatLength;  // 240: the longest string a function makes

bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char toCapital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char toSmall(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The argument rule of the string functions. The arguments that the code's
// string mask marks must be strings; the others are numbers, made INTs when
// `integers` is set (a string counts as 0). The result is ERR when an
// argument is ERR, a marked one is a number, or a number does not convert
// (or the count is not the code's); otherwise NA when one is NA. Answers
// false with that result set.
bool stringArguments(std::uint16_t code, int first, int count, bool integers = true) {
  const OpInfo& info = opInfo(code);
  if (count != info.argCount) {
    ResultKind(first, kErr);
    return false;
  }
  bool na = false;
  for (int i = 0; i < count; ++i) {
    int level = first + i;
    bool wantsString = (info.stringArgs >> i & 1) != 0;
    if (!wantsString && integers) ConvertToInt(level);
    std::int16_t kind = kindAt(level);
    if (kind == kNa) {
      na = true;
    } else if (kind == kErr || (wantsString ? kind != kString : !isNumber(kind) && kind != kString)) {
      ResultKind(first, kErr);
      return false;
    }
  }
  if (na) ResultKind(first, kNa);
  return !na;
}

int intAt(int level) { return static_cast<int>(realAt(level)); }

// The string made from `text`, or ERR when it is longer than a string may be.
void resultChecked(int first, std::string_view text) {
  if (text.size() > kMaxString) {
    ResultKind(first, kErr);
  } else {
    ResultString(first, text);
  }
}

}  // namespace

// @LENGTH(s): INT number of characters.
void functionLength(int first, int count) {
  if (!stringArguments(fn::Length, first, count)) return;
  ResultInteger(first, static_cast<std::int64_t>(stringAt(first).size()));
}

// @VALUE(s): the number written in s (TextToNumber); ERR when it is none. A
// number, NA and ERR are the result unchanged.
void functionValue(int first, int count) {
  if (count != 1 || first != topLevel()) {
    ResultKind(first, kErr);
  } else if (kindAt(first) == kString) {
    TextToNumber();
  } else if (!isNumber(kindAt(first)) && !isError(kindAt(first))) {
    ResultKind(first, kErr);
  }
}

// @MID(s, start, n): up to n characters from start; "" from beyond the end.
void functionMid(int first, int count) {
  if (!stringArguments(fn::Mid, first, count)) return;
  int start = intAt(first + 1), n = intAt(first + 2);
  if (start < 0 || n < 0) {
    ResultKind(first, kErr);
    return;
  }
  std::string_view s = stringAt(first);
  ResultString(first, static_cast<std::size_t>(start) >= s.size() ? std::string_view{} : s.substr(start, n));
}

// @CHAR(n): the one character with code n, 1 .. 255.
void functionChar(int first, int count) {
  if (!stringArguments(fn::Char, first, count)) return;
  int code = intAt(first);
  if (code < 1 || code > 255) {
    ResultKind(first, kErr);
    return;
  }
  char c = static_cast<char>(code);
  ResultString(first, std::string_view(&c, 1));
}

// @CODE(s): INT code of the first character; "" gives ERR.
void functionCharCode(int first, int count) {
  if (!stringArguments(fn::Code, first, count)) return;
  std::string_view s = stringAt(first);
  if (s.empty()) {
    ResultKind(first, kErr);
  } else {
    ResultInt(first, static_cast<unsigned char>(s[0]));
  }
}

// @FIND(search, s, start): INT position of the first search at or after
// start, case counting. ERR when it is not there, when s is empty, or when
// start is not within 0 .. length(s) - length(search); "" is found at start.
void functionFind(int first, int count) {
  if (!stringArguments(fn::Find, first, count)) return;
  std::string_view search = stringAt(first), s = stringAt(first + 1);
  int start = intAt(first + 2);
  if (s.empty() || start < 0 || start > static_cast<int>(s.size()) - static_cast<int>(search.size())) {
    ResultKind(first, kErr);
    return;
  }
  std::size_t at = s.find(search, static_cast<std::size_t>(start));
  if (at == std::string_view::npos) {
    ResultKind(first, kErr);
  } else {
    ResultInt(first, static_cast<std::int32_t>(at));
  }
}

// @REPEAT(s, n): s n times, cut to 240 characters; n < 0 gives ERR.
void functionRepeat(int first, int count) {
  if (!stringArguments(fn::Repeat, first, count)) return;
  int n = intAt(first + 1);
  if (n < 0) {
    ResultKind(first, kErr);
    return;
  }
  std::string_view s = stringAt(first);
  std::string out;
  for (int i = 0; i < n && !s.empty() && out.size() < kMaxString; ++i) out += s;
  if (out.size() > kMaxString) out.resize(kMaxString);
  ResultString(first, out);
}

// @UPPER(s), @LOWER(s): the letters in capitals, in small letters.
void functionUpper(int first, int count) {
  if (!stringArguments(fn::Upper, first, count)) return;
  std::string out(stringAt(first));
  for (char& c : out) c = toCapital(c);
  ResultString(first, out);
}

void functionLower(int first, int count) {
  if (!stringArguments(fn::Lower, first, count)) return;
  std::string out(stringAt(first));
  for (char& c : out) c = toSmall(c);
  ResultString(first, out);
}

namespace {

// The n of @LEFT and @RIGHT: truncated toward zero, any size; -1 when it is
// negative (ERR).
std::size_t takeCount(int level, std::size_t length) {
  double n = std::trunc(NumberAt(level));
  if (!(n >= 0)) return static_cast<std::size_t>(-1);
  return n >= static_cast<double>(length) ? length : static_cast<std::size_t>(n);
}

}  // namespace

// @LEFT(s, n), @RIGHT(s, n): the first, the last n characters; all of s when
// n is its length or more; a negative n gives ERR.
void functionLeft(int first, int count) {
  if (!stringArguments(fn::Left, first, count, false)) return;
  std::string_view s = stringAt(first);
  std::size_t n = takeCount(first + 1, s.size());
  if (n > s.size()) {
    ResultKind(first, kErr);
  } else {
    ResultString(first, s.substr(0, n));
  }
}

void functionRight(int first, int count) {
  if (!stringArguments(fn::Right, first, count, false)) return;
  std::string_view s = stringAt(first);
  std::size_t n = takeCount(first + 1, s.size());
  if (n > s.size()) {
    ResultKind(first, kErr);
  } else {
    ResultString(first, s.substr(s.size() - n));
  }
}

// @REPLACE(s, start, n, new): n characters from start replaced by new (fewer
// at the end); new is appended when start lies beyond the end. A negative
// start or n, or a result longer than 240 characters, gives ERR.
void functionReplace(int first, int count) {
  if (!stringArguments(fn::Replace, first, count)) return;
  int start = intAt(first + 1), n = intAt(first + 2);
  if (start < 0 || n < 0) {
    ResultKind(first, kErr);
    return;
  }
  std::string_view s = stringAt(first), replacement = stringAt(first + 3);
  std::size_t from = std::min(static_cast<std::size_t>(start), s.size());
  std::size_t to = std::min(from + static_cast<std::size_t>(n), s.size());
  std::string out(s.substr(0, from));
  out += replacement;
  out += s.substr(to);
  resultChecked(first, out);
}

// @PROPER(s): every letter after a non-letter (and the first) in capitals,
// the other letters in small letters.
void functionProper(int first, int count) {
  if (!stringArguments(fn::Proper, first, count)) return;
  std::string out(stringAt(first));
  bool afterLetter = false;
  for (char& c : out) {
    bool letter = isLetter(static_cast<unsigned char>(c));
    if (letter) c = afterLetter ? toSmall(c) : toCapital(c);
    afterLetter = letter;
  }
  ResultString(first, out);
}

// @TRIM(s): no blanks at either end, and one blank for each run inside.
void functionTrim(int first, int count) {
  if (!stringArguments(fn::Trim, first, count)) return;
  std::string out;
  bool blank = false;
  for (char c : stringAt(first)) {
    if (c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  ResultString(first, out);
}

// @CLEAN(s): s without the characters whose codes are below 32.
void functionClean(int first, int count) {
  if (!stringArguments(fn::Clean, first, count)) return;
  std::string out;
  for (char c : stringAt(first)) {
    if (static_cast<unsigned char>(c) >= 32) out += c;
  }
  ResultString(first, out);
}

// @EXACT(a, b): INT 1 when the two are the same bytes (case counts), else 0.
void functionExact(int first, int count) {
  if (stringArguments(fn::Exact, first, count)) ResultInt(first, stringAt(first) == stringAt(first + 1) ? 1 : 0);
}

// @STRING(x, n): x in Fixed with n decimals (0 .. 15) in 40 positions,
// without the leading blanks; a string x counts as 0. A number too wide for
// the field gives its asterisks, as a column would.
void functionString(int first, int count) {
  if (!stringArguments(fn::String, first, count, false)) return;
  ConvertToInt(first + 1);
  if (kindAt(first + 1) != kInt || intAt(first + 1) < 0 || intAt(first + 1) > 15) {
    ResultKind(first, kErr);
    return;
  }
  int decimals = intAt(first + 1);
  double value = kindAt(first) == kString ? 0.0 : NumberAt(first);
  std::uint16_t format = static_cast<std::uint16_t>(decimals | (decimals == 0 ? core::nf::Integer : core::nf::Point));
  char text[40];
  int length = core::formatValue(value, 0, format, 40, text);
  ResultString(first, std::string_view(text, static_cast<std::size_t>(length)));
}

}  // namespace formula
