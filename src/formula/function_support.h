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
// The bodies, one a function, are declared below by family; the table of
// them by code is in functions.cpp. A code without a body gives ERR.
#pragma once

#include <cstdint>
#include <string_view>

namespace formula {

using FunctionBody = void (*)(int first, int count);

// ---- The bodies, by family (one file each) ----

// functions.cpp: the ones the evaluator relies on.
void functionNa(int first, int count);
void functionErr(int first, int count);
void functionFalse(int first, int count);
void functionTrue(int first, int count);
void functionIf(int first, int count);

// functions_math.cpp; SeedRandom starts @RAND's generator (gFunctions.random).
void functionAbs(int first, int count);
void functionInt(int first, int count);
void functionSqrt(int first, int count);
void functionLog(int first, int count);
void functionLn(int first, int count);
void functionPi(int first, int count);
void functionSin(int first, int count);
void functionCos(int first, int count);
void functionTan(int first, int count);
void functionAtan2(int first, int count);
void functionAtan(int first, int count);
void functionAsin(int first, int count);
void functionAcos(int first, int count);
void functionExp(int first, int count);
void functionMod(int first, int count);
void functionIsNa(int first, int count);
void functionIsErr(int first, int count);
void functionRand(int first, int count);
void functionRound(int first, int count);
void functionIsNumber(int first, int count);
void functionIsString(int first, int count);
void SeedRandom(std::uint64_t seed);

// functions_financial.cpp
void functionPmt(int first, int count);
void functionPv(int first, int count);
void functionFv(int first, int count);
void functionNpv(int first, int count);
void functionIrr(int first, int count);
void functionRate(int first, int count);
void functionTerm(int first, int count);
void functionCterm(int first, int count);
void functionSln(int first, int count);
void functionSyd(int first, int count);
void functionDdb(int first, int count);

// functions_date.cpp
void functionDate(int first, int count);
void functionNow(int first, int count);
void functionDay(int first, int count);
void functionMonth(int first, int count);
void functionYear(int first, int count);
void functionTime(int first, int count);
void functionHour(int first, int count);
void functionMinute(int first, int count);
void functionSecond(int first, int count);
void functionDateValue(int first, int count);
void functionTimeValue(int first, int count);

// functions_text.cpp
void functionLength(int first, int count);
void functionValue(int first, int count);
void functionMid(int first, int count);
void functionChar(int first, int count);
void functionCharCode(int first, int count);  // @CODE
void functionFind(int first, int count);
void functionRepeat(int first, int count);
void functionUpper(int first, int count);
void functionLower(int first, int count);
void functionLeft(int first, int count);
void functionRight(int first, int count);
void functionReplace(int first, int count);
void functionProper(int first, int count);
void functionTrim(int first, int count);
void functionClean(int first, int count);
void functionExact(int first, int count);
void functionString(int first, int count);

// functions_lookup.cpp
void functionVlookup(int first, int count);
void functionHlookup(int first, int count);
void functionIndex(int first, int count);
void functionCols(int first, int count);
void functionRows(int first, int count);
void functionS(int first, int count);
void functionN(int first, int count);
void functionCell(int first, int count);
void functionCellPointer(int first, int count);
void functionIndirect(int first, int count);
void functionApp(int first, int count);

// functions_database.cpp
void functionDsum(int first, int count);
void functionDavg(int first, int count);
void functionDcount(int first, int count);
void functionDmin(int first, int count);
void functionDmax(int first, int count);
void functionDvar(int first, int count);
void functionDstd(int first, int count);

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
