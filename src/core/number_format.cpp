// number_format.cpp: the decimal text of a value and the layout engine that
// lays it into a field by the format words.
#include "core/number_format.h"

#include <charconv>
#include <cstring>

#include "core/international_settings.h"

namespace core {

// {==== Decimal text ===============================================================

int decimalText(double value, char* out) {
  if (value == 0) value = 0;  // no "-0"
  char* end = out + kMaxDecimalText;
  std::to_chars_result r = std::to_chars(out, end, value, std::chars_format::scientific);
  // The shortest text has 17 significant digits at most; 16 is the limit.
  int digits = 0;
  for (char* p = out; p < r.ptr && *p != 'e'; ++p) digits += (*p >= '0' && *p <= '9');
  if (digits > 16) r = std::to_chars(out, end, value, std::chars_format::scientific, 15);
  return static_cast<int>(r.ptr - out);
}

int integerText(long long value, char* out) {
  return static_cast<int>(std::to_chars(out, out + kMaxDecimalText, value).ptr - out);
}

// }====

namespace {

// {==== The number engine ============================================================

constexpr int kMaxDigits = 400;  // a folded exponent of 99 with 16 digits, and room to round

enum class Mode { Asked, General, GeneralRetrying, GeneralScientific };

struct DigitText {
  char digit[kMaxDigits];  // '0' .. '9'
  int count;               // digits in the buffer
  int integerDigits;       // of them, before the point (may be negative while folding)
  int exponent;
  bool negative;
};

bool parseDigits(std::string_view text, DigitText* d) {
  d->count = 0;
  d->integerDigits = 0;
  d->exponent = 0;
  d->negative = false;
  bool inFraction = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') break;
    if (c == '-') {
      d->negative = true;
    } else if (c == '.') {
      inFraction = true;
    } else if (c >= '0' && c <= '9') {
      if (d->count >= 40) return false;  // no value has this many digits
      d->digit[d->count++] = c;
      if (!inFraction) ++d->integerDigits;
    }
  }
  if (i < text.size()) {  // the exponent after its letter
    bool negativeExponent = false;
    if (++i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    int e = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (e < 1000) e = e * 10 + (text[i] - '0');
    }
    d->exponent = negativeExponent ? -e : e;
  }
  return d->count > 0 && d->exponent <= 99 && d->exponent >= -99;
}

void removeLeadingDigit(DigitText* d) {
  std::memmove(d->digit, d->digit + 1, static_cast<std::size_t>(d->count - 1));
  --d->count;
}

void insertLeadingDigit(DigitText* d, char c) {
  std::memmove(d->digit + 1, d->digit, static_cast<std::size_t>(d->count));
  d->digit[0] = c;
  ++d->count;
}

// Leading zeros go while fraction digits are left; the point stays after the
// same number of digits, so each one moves the exponent down.
void stripLeadingZeros(DigitText* d) {
  while (d->count - d->integerDigits > 0 && d->digit[0] == '0') {
    removeLeadingDigit(d);
    --d->exponent;
  }
}

// Exactly one digit before the point.
void toScientific(DigitText* d) {
  if (d->count == 0) d->digit[d->count++] = '0';
  int shift = d->integerDigits - 1;
  d->exponent += shift;
  d->integerDigits = 1;
}

// The exponent folded into the digits.
bool toFixed(DigitText* d) {
  d->integerDigits += d->exponent;
  d->exponent = 0;
  while (d->integerDigits < 0) {
    insertLeadingDigit(d, '0');
    ++d->integerDigits;
  }
  while (d->count < d->integerDigits) {
    if (d->count >= kMaxDigits - 1) return false;
    d->digit[d->count++] = '0';
  }
  return d->count < kMaxDigits - 1;
}

// The fraction made `decimals` digits long: zeros appended, or rounded half
// up (cut when `cut`). Returns whether digits were cut.
bool setDecimals(DigitText* d, int decimals, bool cut, bool scientific) {
  int keep = d->integerDigits + decimals;
  while (d->count < keep) d->digit[d->count++] = '0';
  if (d->count == keep) return false;
  bool roundUp = !cut && d->digit[keep] >= '5';
  d->count = keep;
  if (roundUp) {
    int i = keep - 1;
    for (; i >= 0; --i) {
      if (d->digit[i] == '9') {
        d->digit[i] = '0';
      } else {
        ++d->digit[i];
        break;
      }
    }
    if (i < 0) {
      if (scientific) {
        // 9.99 became 0.00: it is 1.00 of the next power.
        if (d->count > 0) d->digit[0] = '1';
        ++d->exponent;
      } else {
        insertLeadingDigit(d, '1');
        ++d->integerDigits;
      }
    }
  }
  return cut;
}

// Right-to-left writer into the usable positions of a field.
struct FieldWriter {
  char* field;
  int position;  // the next character goes just left of here
  bool put(char c) {
    if (position == 0) return false;
    field[--position] = c;
    return true;
  }
};

bool layoutOnce(const DigitText& parsed, char* field, int usable, std::uint16_t formatKind, std::uint16_t numberFormat,
                Mode mode, int* decimals) {
  DigitText d = parsed;
  const InternationalSettings& in = gInternational;
  bool scientific = mode == Mode::GeneralScientific || (mode == Mode::Asked && (numberFormat & nf::Scientific));

  // Normalize: scientific form starts at the first non-zero digit; fixed
  // form keeps the digits as they came.
  if (scientific) {
    stripLeadingZeros(&d);
    toScientific(&d);
  } else if (!toFixed(&d)) {
    return false;
  }

  // Decimals.
  if (mode == Mode::General) {
    int fraction = d.count - d.integerDigits;
    int most = 11 - d.integerDigits;
    *decimals = most > 0 && fraction > most ? most : fraction;
  }
  int wanted = *decimals;
  bool cut = setDecimals(&d, wanted, mode == Mode::GeneralRetrying, scientific);
  if (d.exponent > 99 || d.exponent < -99) return false;

  // Output, from the right.
  for (int i = 0; i < usable; ++i) field[i] = ' ';
  FieldWriter w{field, usable};
  bool negative = d.negative;
  bool parentheses = negative && (numberFormat & nf::Parentheses);
  bool creditDebit = (numberFormat & nf::CreditDebit) != 0;
  if (creditDebit && !(w.put('R') && w.put(negative ? 'C' : 'D'))) return false;
  if (parentheses && !w.put(')')) return false;
  if ((numberFormat & nf::Currency) && !in.currencyBefore && in.currencyChar && !w.put(in.currencyChar)) return false;
  if ((numberFormat & nf::Percent) && !w.put('%')) return false;
  if (scientific) {
    int e = d.exponent < 0 ? -d.exponent : d.exponent;
    if (!(w.put(static_cast<char>('0' + e % 10)) && w.put(static_cast<char>('0' + e / 10)) &&
          w.put(d.exponent < 0 ? '-' : '+') && w.put('E'))) {
      return false;
    }
  }
  int fractionEnd = d.count;
  if ((numberFormat & nf::DropZeros) && !cut) {
    while (fractionEnd > d.integerDigits && d.digit[fractionEnd - 1] == '0') --fractionEnd;
  }
  if (mode == Mode::GeneralRetrying) {
    // A general value never shows as a bare zero.
    bool allZero = true;
    for (int i = 0; i < fractionEnd; ++i) allZero = allZero && d.digit[i] == '0';
    if (allZero) return false;
  }
  for (int i = fractionEnd - 1; i >= d.integerDigits; --i) {
    if (!w.put(d.digit[i])) return false;
  }
  if ((fractionEnd > d.integerDigits || (numberFormat & nf::Point)) && !w.put(in.decimalPointChar)) return false;
  if (d.integerDigits == 0) {
    if (!w.put('0')) return false;
  } else {
    bool grouped = (numberFormat & nf::Thousands) && in.thousandsSeparatorChar != 0;
    int room = grouped ? d.integerDigits + (d.integerDigits - 1) / 3 : d.integerDigits;
    if (room > w.position) return false;
    for (int i = d.integerDigits - 1, n = 0; i >= 0; --i, ++n) {
      if (grouped && n > 0 && n % 3 == 0) w.put(in.thousandsSeparatorChar);
      w.put(d.digit[i]);
    }
  }
  if ((numberFormat & nf::Currency) && in.currencyBefore && in.currencyChar && !w.put(in.currencyChar)) return false;
  if (!creditDebit) {
    if (parentheses) {
      if (!w.put('(')) return false;
    } else if (formatKind & fk::PlusSign) {
      if (!w.put(negative ? '-' : '+')) return false;
    } else if (negative && !w.put('-')) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool layoutNumber(std::string_view text, char* field, int usable, std::uint16_t formatKind, std::uint16_t numberFormat) {
  if (usable <= 0) return false;
  DigitText parsed;
  if (!parseDigits(text, &parsed)) return false;
  bool scientific = (numberFormat & nf::Scientific) != 0;
  int decimals = numberFormat & nf::Decimals;
  if (scientific || !(formatKind & fk::General)) {
    return layoutOnce(parsed, field, usable, formatKind, numberFormat, Mode::Asked, &decimals);
  }
  // General: fixed form first, unless the value is too large or too small
  // for it; then digits cut one decimal at a time; then scientific with the
  // room that is left.
  DigitText probe = parsed;
  stripLeadingZeros(&probe);
  int place = probe.exponent + probe.integerDigits;
  if (place >= -8 && place <= 15) {
    if (layoutOnce(parsed, field, usable, formatKind, numberFormat, Mode::General, &decimals)) return true;
    while (--decimals >= 0) {
      if (layoutOnce(parsed, field, usable, formatKind, numberFormat, Mode::GeneralRetrying, &decimals)) return true;
    }
  }
  decimals = usable - 7;
  return decimals > 0 && layoutOnce(parsed, field, usable, formatKind, numberFormat, Mode::GeneralScientific, &decimals);
}

namespace {

void fillWith(char* out, int width, char c) {
  for (int i = 0; i < width; ++i) out[i] = c;
}

int withoutLeadingBlanks(char* field, int width) {
  int start = 0;
  while (start < width && field[start] == ' ') ++start;
  std::memmove(field, field + start, static_cast<std::size_t>(width - start));
  return width - start;
}

int formatDigits(const char* digits, int n, std::uint16_t formatKind, std::uint16_t numberFormat, int width,
                 char* out) {
  if (width < 1) return 0;
  if (!gInternational.parenthesesAllowed) numberFormat &= static_cast<std::uint16_t>(~nf::Parentheses);
  if (!layoutNumber(std::string_view(digits, static_cast<std::size_t>(n)), out, width, formatKind, numberFormat)) {
    fillWith(out, width, '*');
    return width;
  }
  return withoutLeadingBlanks(out, width);
}

}  // namespace

int formatValue(double value, std::uint16_t formatKind, std::uint16_t numberFormat, int width, char* out) {
  char digits[kMaxDecimalText];
  int n = decimalText(value, digits);
  return formatDigits(digits, n, formatKind, numberFormat, width, out);
}

int formatValue(std::int32_t value, std::uint16_t formatKind, std::uint16_t numberFormat, int width, char* out) {
  char digits[kMaxDecimalText];
  int n = integerText(value, digits);
  return formatDigits(digits, n, formatKind, numberFormat, width, out);
}

// }====

}  // namespace core
