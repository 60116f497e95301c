// functions.cpp: running an @function: the aggregates, the table of the
// other computations (their bodies are in the families, function_support.h),
// the few functions the evaluator itself relies on: @NA, @ERR, @TRUE, @FALSE
// and @IF, and the state the @functions keep.
#include "formula/functions.h"

#include <iterator>

#include "core/string_stack.h"
#include "formula/aggregates.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/function_support.h"
#include "formula/values.h"
#include "platform/clock.h"

namespace formula {

FunctionsState gFunctions;

void functionNa(int first, int) { ResultKind(first, kNa); }
void functionErr(int first, int) { ResultKind(first, kErr); }
void functionFalse(int first, int) { ResultInt(first, 0); }
void functionTrue(int first, int) { ResultInt(first, 1); }

// @IF(c, a, b): all three were evaluated; an error condition is the result,
// a string condition is false.
void functionIf(int c, int) {
  if (isError(kindAt(c))) {
    ResultOfLevel(c, c);
    return;
  }
  ResultOfLevel(c, truthAt(c) ? c + 1 : c + 2);
}

namespace {

// The body of every @function, in code order from @NA.
struct FunctionRow {
  std::uint16_t code;  // the row's own code: row i is @NA + i
  FunctionBody body;   // null: not run through the table
};
constexpr FunctionRow kBodies[] = {
    {fn::Na, functionNa},
    {fn::Err, functionErr},
    {fn::Abs, functionAbs},
    {fn::Int, functionInt},
    {fn::Sqrt, functionSqrt},
    {fn::Log, functionLog},
    {fn::Ln, functionLn},
    {fn::Pi, functionPi},
    {fn::Sin, functionSin},
    {fn::Cos, functionCos},
    {fn::Tan, functionTan},
    {fn::Atan2, functionAtan2},
    {fn::Atan, functionAtan},
    {fn::Asin, functionAsin},
    {fn::Acos, functionAcos},
    {fn::Exp, functionExp},
    {fn::Mod, functionMod},
    {fn::Choose, nullptr},  // run by the evaluator itself
    {fn::IsNa, functionIsNa},
    {fn::IsErr, functionIsErr},
    {fn::False, functionFalse},
    {fn::True, functionTrue},
    {fn::Rand, functionRand},
    {fn::Date, functionDate},
    {fn::Now, functionNow},
    {fn::Pmt, functionPmt},
    {fn::Pv, functionPv},
    {fn::Fv, functionFv},
    {fn::If, functionIf},
    {fn::Day, functionDay},
    {fn::Month, functionMonth},
    {fn::Year, functionYear},
    {fn::Round, functionRound},
    {fn::Time, functionTime},
    {fn::Hour, functionHour},
    {fn::Minute, functionMinute},
    {fn::Second, functionSecond},
    {fn::IsNumber, functionIsNumber},
    {fn::IsString, functionIsString},
    {fn::Length, functionLength},
    {fn::Value, functionValue},
    {fn::String, functionString},
    {fn::Mid, functionMid},
    {fn::Char, functionChar},
    {fn::Code, functionCharCode},
    {fn::Find, functionFind},
    {fn::DateValue, functionDateValue},
    {fn::TimeValue, functionTimeValue},
    {fn::CellPointer, functionCellPointer},
    {fn::Sum, nullptr},  // RunAggregate
    {fn::Avg, nullptr},  // RunAggregate
    {fn::Count, nullptr},  // RunAggregate
    {fn::Min, nullptr},  // RunAggregate
    {fn::Max, nullptr},  // RunAggregate
    {fn::Vlookup, functionVlookup},
    {fn::Npv, functionNpv},
    {fn::Var, nullptr},  // RunAggregate
    {fn::Std, nullptr},  // RunAggregate
    {fn::Irr, functionIrr},
    {fn::Hlookup, functionHlookup},
    {fn::Dsum, functionDsum},
    {fn::Davg, functionDavg},
    {fn::Dcount, functionDcount},
    {fn::Dmin, functionDmin},
    {fn::Dmax, functionDmax},
    {fn::Dvar, functionDvar},
    {fn::Dstd, functionDstd},
    {fn::Index, functionIndex},
    {fn::Cols, functionCols},
    {fn::Rows, functionRows},
    {fn::Repeat, functionRepeat},
    {fn::Upper, functionUpper},
    {fn::Lower, functionLower},
    {fn::Left, functionLeft},
    {fn::Right, functionRight},
    {fn::Replace, functionReplace},
    {fn::Proper, functionProper},
    {fn::Cell, functionCell},
    {fn::Trim, functionTrim},
    {fn::Clean, functionClean},
    {fn::S, functionS},
    {fn::N, functionN},
    {fn::Exact, functionExact},
    {fn::App, functionApp},
    {fn::Indirect, functionIndirect},
    {fn::Rate, functionRate},
    {fn::Term, functionTerm},
    {fn::Cterm, functionCterm},
    {fn::Sln, functionSln},
    {fn::Syd, functionSyd},
    {fn::Ddb, functionDdb},
};
static_assert(std::size(kBodies) == op::LastFunction - op::FirstFunction + 1, "a row for every @function");

constexpr bool everyRowIsItsCode() {
  for (std::size_t i = 0; i < std::size(kBodies); ++i) {
    if (kBodies[i].code != op::FirstFunction + i) return false;
  }
  return true;
}
static_assert(everyRowIsItsCode(), "row i of the bodies is @NA + i");

}  // namespace

void ResetFunctions() { SeedRandom(platform::clockSeed()); }

void RunFunction(std::uint16_t code, int argumentCount) {
  if (IsAggregate(code)) {
    RunAggregate(code);
  } else {
    int first = topLevel() - argumentCount + 1;
    FunctionBody body = nullptr;
    if (code >= op::FirstFunction && code <= op::LastFunction) body = kBodies[code - op::FirstFunction].body;
    if (first <= gEval.baseLevel) {  // fewer arguments than the code claims: damaged code
      ResultKind(gEval.baseLevel + 1, kErr);
    } else if (body == nullptr) {
      ResultKind(first, kErr);
    } else {
      body(first, argumentCount);
      if (topLevel() != first) ResultKind(first, kErr);  // a body that broke its contract
    }
  }
  int level = topLevel();
  if (gEval.integerMode && (kindAt(level) == kReal || kindAt(level) == kPending)) ConvertTopToLong();
}

}  // namespace formula
