// number_format.h: the format words of a number and the text a value shows
// by them: the cell display, @STRING and the file formats all lay numbers out
// here.
//
// The layout engine (`layoutNumber`) works on the decimal text of a value:
//
//   parse      sign, digits (integer and fraction), exponent after E or D
//   normalize  general and scientific strip leading zeros; general picks
//              fixed form for 1e-9 <= |x| < 1e15 (by the digits' position),
//              else scientific with U - 7 decimals
//   decimals   zeros appended, or rounded half up (general retrying: cut)
//   output     from the right: CR/DR, ")", currency after, "%", exponent,
//              fraction and point, grouped integer digits, currency before,
//              sign; then blanks
//
// A general number that does not fit is laid out again with one decimal
// fewer, its digits cut rather than rounded, down to no decimals, and then in
// scientific form; a general value never shows as a bare zero.
#pragma once

#include <cstdint>
#include <string_view>

namespace core {

// formatKind
namespace fk {
constexpr std::uint16_t Marked = 0x0080;         // set by choice 1; no effect on display
constexpr std::uint16_t General = 0x0100;        // general format
constexpr std::uint16_t FollowDefault = 0x0200;  // use the window's default style
constexpr std::uint16_t PlusSign = 0x0800;       // "+" before positive numbers
constexpr std::uint16_t Bar = 0x1000;            // the integer part as a row of "+" or "-"
constexpr std::uint16_t YesNo = 0x2000;          // "Y" for non-zero, "N" for zero
constexpr std::uint16_t NewEntry = 0x4000;       // set for newly entered cells; no effect on display
constexpr std::uint16_t Cleared = 0x3580;        // what a format choice clears first
constexpr std::uint16_t NewCell = NewEntry | FollowDefault;  // the formatKind of a new cell
}  // namespace fk

// numberFormat
namespace nf {
constexpr std::uint16_t Decimals = 0x000F;     // 0 to 15 decimals, or the date/time code
constexpr std::uint16_t Thousands = 0x0010;    // thousands separators
constexpr std::uint16_t Point = 0x0020;        // the decimal point even without decimals
constexpr std::uint16_t Scientific = 0x0040;   // scientific notation
constexpr std::uint16_t Integer = 0x0080;      // rounded to a 32-bit integer first
constexpr std::uint16_t DropZeros = 0x0100;    // no trailing zeros in the fraction
constexpr std::uint16_t Currency = 0x0200;     // the currency indicator
constexpr std::uint16_t Percent = 0x0400;      // times 100, "%" after
constexpr std::uint16_t DateTime = 0x0800;     // Decimals holds a date/time code
constexpr std::uint16_t CreditDebit = 0x1000;  // "CR" after negative, "DR" after positive; no sign
constexpr std::uint16_t BlankZero = 0x4000;    // blank when zero
constexpr std::uint16_t Parentheses = 0x8000;  // negative numbers in parentheses (when allowed)
}  // namespace nf

// Lays a value's decimal text (sign, digits, optional point, optional
// exponent after E, e, D or d) into the `usable` positions of `field`, right
// aligned, blanks to its left. False when it does not fit (the field then
// holds rubbish; callers fill it with asterisks).
bool layoutNumber(std::string_view digits, char* field, int usable, std::uint16_t formatKind,
                  std::uint16_t numberFormat);

// The decimal text of a value: the shortest text that reads back as the same
// value, or the nearest of 16 significant digits when that needs more, in
// scientific notation ("-1.25e+03"). `out` has room for kMaxDecimalText
// characters. Returns the length.
constexpr int kMaxDecimalText = 32;
int decimalText(double value, char* out);

// The decimal digits of a whole number into `out` (room for kMaxDecimalText).
int integerText(long long value, char* out);

// A value laid out with the given words in `width` positions (1 to 240), all
// usable, without the display's nudge, percent multiplication and integer
// path; leading blanks removed. Asterisks when it does not fit. Parentheses
// only where the international settings allow them. Returns the length
// written to `out`, which has room for `width` characters (for @STRING and
// other texts made from numbers).
int formatValue(double value, std::uint16_t formatKind, std::uint16_t numberFormat, int width, char* out);
int formatValue(std::int32_t value, std::uint16_t formatKind, std::uint16_t numberFormat, int width, char* out);

}  // namespace core
