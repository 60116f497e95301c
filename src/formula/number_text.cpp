// number_text.cpp: number text: reading a decimal number (grouped digits, a
// fraction, an exponent, "%"), fractions and the signs and currency around a
// number, and TextToNumber, which turns a string on the stack into the number
// it writes.
#include "formula/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/international_settings.h"
#include "core/string_stack.h"

namespace formula {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr int kMaxSignificant = 18;       // digits accumulated exactly
constexpr int kMaxExponentDigits = 3;
constexpr std::uint64_t kIntLimit = 32760;   // plain digits below this are an INT
constexpr double kLongLimit = 2147483647.0;  // whole values of smaller magnitude are a LONG

// A decimal number as read: mantissa * 10^scale, and how it was written.
struct Decimal {
  std::uint64_t mantissa = 0;  // the significant digits, at most 18
  int kept = 0;                // digits in the mantissa
  int scale = 0;
  bool negative = false;
  bool plainDigits = true;     // no fraction digits and no exponent
  bool percent = false;
};

// Reads a decimal number from s at i, leaving i where it stopped; false when
// what is there is not a well-formed number.
bool parseDecimal(std::string_view s, std::size_t& i, Decimal& d) {
  auto at = [&](std::size_t k) { return k < s.size() ? s[k] : '\0'; };
  if (at(i) == '-') {
    d.negative = true;
    ++i;
  }
  if (at(i) == '+') ++i;
  bool anyDigit = false;
  auto addDigit = [&](int digit, bool fraction) {
    anyDigit = true;
    if (d.kept == 0 && digit == 0) {  // a leading zero is not significant
      if (fraction) --d.scale;
      return;
    }
    if (d.kept < kMaxSignificant) {
      d.mantissa = d.mantissa * 10 + static_cast<std::uint64_t>(digit);
      ++d.kept;
      if (fraction) --d.scale;
    } else if (!fraction) {
      ++d.scale;  // a dropped digit of the whole part still counts its place
    }
  };

  // Whole part: plain digits, or groups of 1-3 digits then exactly 3.
  const char separator = core::gInternational.thousandsSeparatorChar;
  int group = 0;
  bool grouped = false;
  for (;;) {
    char c = at(i);
    if (isDigit(c)) {
      if (grouped && group == 3) return false;
      addDigit(c - '0', false);
      ++group;
      ++i;
    } else if (separator != 0 && c == separator && group >= 1 && (grouped ? group == 3 : group <= 3)) {
      grouped = true;
      group = 0;
      ++i;
    } else {
      break;
    }
  }
  if (grouped && group != 3) return false;  // also: the point only at a group boundary

  if (core::gInternational.decimalPointChar != 0 && at(i) == core::gInternational.decimalPointChar) {
    ++i;
    while (isDigit(at(i))) {
      addDigit(at(i) - '0', true);
      d.plainDigits = false;
      ++i;
    }
  }
  if (!anyDigit) return false;

  char e = upper(at(i));
  if (e == 'E' || e == 'D') {
    ++i;
    bool minus = at(i) == '-';
    if (at(i) == '+' || at(i) == '-') ++i;
    int digits = 0, exponent = 0;
    while (isDigit(at(i))) {
      if (++digits > kMaxExponentDigits) return false;
      exponent = exponent * 10 + (at(i) - '0');
      ++i;
    }
    if (digits == 0) return false;
    d.scale += minus ? -exponent : exponent;
    d.plainDigits = false;
  }
  if (at(i) == '%') {
    d.percent = true;
    ++i;
  }
  return true;
}

// mantissa * 10^(scale + extra) rounded once to the nearest double; false
// when it is too large for one, 0 when it is too small.
bool magnitude(const Decimal& d, int extra, double& out) {
  out = 0;
  if (d.mantissa == 0) return true;
  char text[48];
  char* end = text + sizeof text;
  char* p = std::to_chars(text, end - 16, d.mantissa).ptr;  // at most 18 digits
  *p++ = 'e';
  p = std::to_chars(p, end, d.scale + extra).ptr;
  double value = 0;
  if (std::from_chars(text, p, value).ec == std::errc::result_out_of_range) return d.kept + d.scale + extra <= 0;
  if (!std::isfinite(value)) return false;
  out = value;
  return true;
}

NumberValue typedValue(double v) {
  if (v == std::trunc(v) && std::fabs(v) < kLongLimit) return {core::kKindLong, static_cast<std::int32_t>(v), 0};
  return {core::kKindReal, 0, v};
}

bool decimalValue(const Decimal& d, NumberValue& n) {
  if (d.plainDigits && d.scale == 0 && d.mantissa < kIntLimit) {
    auto v = static_cast<std::int32_t>(d.mantissa);
    if (!d.percent || v % 100 == 0) {
      if (d.percent) v /= 100;
      n = {core::kKindInteger, d.negative ? -v : v, 0};
      return true;
    }
  }
  double m = 0;
  if (!magnitude(d, d.percent ? -2 : 0, m)) return false;
  n = typedValue(d.negative ? -m : m);
  return true;
}

double asDouble(const NumberValue& n) { return n.kind == core::kKindReal ? n.real : static_cast<double>(n.whole); }

}  // namespace

bool ConvertNumber(std::string_view s, NumberValue& out) {
  const char currency = core::gInternational.currencyChar;
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (currency != 0 && !s.empty() && s.back() == currency) s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (currency != 0 && !s.empty() && s.front() == currency) s.remove_prefix(1);
  bool negate = false;
  if (!s.empty() && s.front() == '(') {
    if (s.size() < 2 || s.back() != ')') return false;
    s = s.substr(1, s.size() - 2);
    negate = true;
  }
  NumberValue n{core::kKindInteger, 0, 0};
  if (!s.empty()) {
    std::size_t i = 0;
    Decimal first;
    if (!parseDecimal(s, i, first) || !decimalValue(first, n)) return false;
    if (i < s.size()) {
      // "whole a/b" or "a/b".
      bool mixed = s[i] == ' ';
      if (!mixed && s[i] != '/') return false;
      NumberValue numerator = n;
      if (mixed) {
        Decimal a;
        ++i;
        if (!parseDecimal(s, i, a) || i >= s.size() || s[i] != '/' || !decimalValue(a, numerator)) return false;
      }
      ++i;
      Decimal b;
      NumberValue divisor;
      if (!parseDecimal(s, i, b) || i != s.size() || !decimalValue(b, divisor)) return false;
      if (asDouble(divisor) == 0) return false;
      double q = asDouble(numerator) / asDouble(divisor);
      // A mixed fraction takes the whole part's sign: -1 1/2 is -1.5.
      double v = mixed ? asDouble(n) + (first.negative ? -q : q) : q;
      if (!std::isfinite(v)) return false;
      n = typedValue(v);
    }
  }
  if (negate) {
    n.whole = -n.whole;
    n.real = -n.real;
  }
  out = n;
  return true;
}

void TextToNumber() {
  if (core::TopKind() != core::kKindString) return;
  std::string text(core::TopText());
  NumberValue n{};
  bool valid = ConvertNumber(text, n);
  core::Pop();
  if (!valid) {
    core::PushErr();
  } else if (n.kind == core::kKindInteger) {
    core::PushInteger(static_cast<std::int16_t>(n.whole));
  } else if (n.kind == core::kKindLong) {
    core::PushLong(n.whole);
  } else {
    core::PushReal(n.real);
  }
}

}  // namespace formula
