// value_text.h: a value of the string stack as a line of text, the kind then
// the value at full precision: "INT 3", "LONG 1000", "REAL 0.25",
// "STRING "a""b"", "NA", "ERR". Used by `appc eval` and by the tests.
#pragma once

#include <string>

namespace formula {

// The item at a level. Reals are written in the shortest form that reads back
// as the same double; a string is quoted, its quotes doubled.
std::string DescribeValue(int level);

}  // namespace formula
