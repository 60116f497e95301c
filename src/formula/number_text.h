// number_text.h: number text: the numbers a typed entry, a number written in
// a formula and @VALUE stand for, read by the thousands separator, the
// decimal point and the currency of the international settings.
#pragma once

#include <cstdint>
#include <string_view>

namespace formula {

// Converts the string on top of the string stack in place to INT, LONG or
// REAL, or to ERR when it is not a number. Any other item is left alone.
//
// Blanks and one currency character may surround the number; "(" ")" negate;
// an empty text is INT 0; "1 1/2" and "3/4" are fractions (a divisor of 0 is
// not a number). A decimal number is an optional "-" then "+", digits grouped
// by the thousands separator or not, a fraction, an exponent E or D of at most
// 3 digits, "%". Plain digits below 32,760 are INT ("%" keeps an INT that
// divides by 100); any other whole value of magnitude below 2,147,483,647 is
// LONG; the rest REAL.
//
// Precision: up to 18 significant digits are kept (further digits are
// dropped, as the exact 18-digit accumulation does), and that decimal value is
// rounded once, correctly, to the nearest double; a value too large for a
// double is not a number, one too small becomes 0. This is the nearest result
// an exact accumulation can give; scaling by a table of inexact powers of ten
// would be off by a unit in the last place for some texts.
void TextToNumber();

// A number as number text gives it.
struct NumberValue {
  std::int16_t kind;   // core::kKindInteger, kKindLong or kKindReal
  std::int32_t whole;  // INT and LONG
  double real;         // REAL
};

// The number `text` stands for, by the rules of TextToNumber (the formula
// compiler reads the numbers in a formula with it); false when it is none.
bool ConvertNumber(std::string_view text, NumberValue& out);

}  // namespace formula
