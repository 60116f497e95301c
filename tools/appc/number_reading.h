// number_reading.h: the numbers of a source as the application reads them,
// and the ones an author may have meant otherwise. appc reads numbers as the
// run-time reads what a user types: by the application's decimal point and
// thousands separator. With a decimal point other than "." and "." as the
// thousands separator, 0.375 reads as 375; an author who writes "." as the
// decimal point, as formulas mostly are written, would not see it.
#pragma once

#include <string>
#include <string_view>

namespace appc {

// Whether `text` (a number, or a formula and the numbers in it) reads
// otherwise with "." as the decimal point and no thousands separator, while
// both readings are numbers or formulas. False when the decimal point is ".".
// `asRead`, when given, gets the application's reading of a number ("375"),
// or stays empty for a formula.
bool ReadsOtherwiseWithPoint(std::string_view text, std::string* asRead = nullptr);

}  // namespace appc
