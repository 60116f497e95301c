// function_support.h: what the families of @functions share: the table of
// their computations, and the argument and result rules of the library.
//
// A computation (`FunctionBody`) finds its `count` arguments at the levels
// first .. first + count - 1 of the string stack, the last on top (with no
// arguments `first` is one above the top). Range arguments are not among
// them: they are in the range registers (store::gCurrentRange, and
// gEval.dbRange / gEval.criteriaRange for the database functions). It leaves
// exactly one result at level `first`, which is then the top. The Result*
// calls below do that whatever was on the stack; RunFunction turns a REAL
// result into a LONG in integer mode, so a body need not.
//
// Each family installs its bodies once, when the evaluator starts; a code
// without a body gives ERR.
#pragma once

#include <cstdint>
#include <string_view>

namespace formula {

using FunctionBody = void (*)(int first, int count);

void SetFunctionBody(std::uint16_t code, FunctionBody body);

// The families, one file each.
void InstallMathFunctions();       // functions_math.cpp
void InstallFinancialFunctions();  // functions_financial.cpp
void InstallDateTimeFunctions();   // functions_date.cpp
void InstallTextFunctions();       // functions_text.cpp
void InstallLookupFunctions();     // functions_lookup.cpp
void InstallDatabaseFunctions();   // functions_database.cpp

// ---- Arguments ----

// ERR when an argument is ERR, else NA when one is NA, else 0.
std::int16_t ArgumentError(int first, int count);

// The rule of the multi-argument numeric functions: every argument is made
// a REAL (a string counts as 0); when any is then no number the result is
// set (ERR, or NA when the only non-numbers are NA) and false is returned.
bool RealArguments(int first, int count);

// The value of an INT, LONG or REAL item as a double (a string is 0).
double NumberAt(int level);

// ---- Results (each leaves the one result at `first`, on top) ----
void ResultInt(int first, std::int32_t value);
void ResultLong(int first, std::int32_t value);
void ResultReal(int first, double value);  // ERR when not finite (a floating-point fault)
void ResultKind(int first, std::int16_t kind);  // NA or ERR
void ResultString(int first, std::string_view text);  // text may lie in the stack's own area
void ResultOfLevel(int first, int level);  // the item at `level` (>= first) becomes the result
// An integer value as INT when it fits 16 bits, else LONG, else REAL.
void ResultInteger(int first, std::int64_t value);

}  // namespace formula
