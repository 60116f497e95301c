// macro_arguments.h: an argument of a macro command as the command uses it:
// as a value (evaluated as a formula), as a text (evaluated, and taken as a
// string when the result is one), or as a location (a cell address or range
// name, or an evaluated text that is one). A LET, PUT or DEFINE argument may
// end in ":STRING" or ":VALUE", given by as many leading letters as wanted.
#pragma once

#include <string>
#include <string_view>

#include "store/range_address.h"

namespace macro {

// Evaluates the argument as a formula: its value is left on the string stack
// as one item. False (nothing left) when it does not compile.
bool pushArgumentValue(std::string_view argument);

// The argument's value as a number: false when it does not evaluate or gives
// a string, ERR or NA.
bool argumentNumber(std::string_view argument, double* value);

// The same, as a whole number (the value is truncated towards zero); false
// also for a value outside -32768 to 32767.
bool argumentInteger(std::string_view argument, int* value);

// The argument evaluated, as a string when the result is one; otherwise the
// argument as written.
std::string argumentText(std::string_view argument);

// Whether every corner of a range lies on the sheet: the address parser
// takes a row 0 ("A0"), which holds no cell.
bool onTheSheet(const store::RangeAddress& r);

// The range the argument names: as a cell address, a range or a range name,
// or else evaluated and a string result read so. False when it names none
// or a range off the sheet.
// The current range is left as it was.
bool argumentLocation(std::string_view argument, store::RangeAddress* range);

// The suffix of a value argument; the suffix is taken off the argument.
enum class ValueSuffix { None, String, Value };
ValueSuffix takeValueSuffix(std::string_view* argument);

}  // namespace macro
