// functions.cpp: running an @function: the aggregates, the table of the
// other computations (filled by the families, function_support.h), and the
// few functions the evaluator itself relies on: @NA, @ERR, @TRUE, @FALSE and
// @IF.
#include "formula/functions.h"

#include "core/string_stack.h"
#include "formula/aggregates.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/function_support.h"
#include "formula/values.h"

namespace formula {
namespace {

FunctionBody gBodies[op::LastFunction - op::FirstFunction + 1];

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

void installBodies() {
  SetFunctionBody(fn::Na, functionNa);
  SetFunctionBody(fn::Err, functionErr);
  SetFunctionBody(fn::False, functionFalse);
  SetFunctionBody(fn::True, functionTrue);
  SetFunctionBody(fn::If, functionIf);
}

}  // namespace

void SetFunctionBody(std::uint16_t code, FunctionBody body) {
  if (code >= op::FirstFunction && code <= op::LastFunction) gBodies[code - op::FirstFunction] = body;
}

void InstallFunctions() {
  for (FunctionBody& b : gBodies) b = nullptr;
  installBodies();
  InstallMathFunctions();
  InstallFinancialFunctions();
  InstallDateTimeFunctions();
  InstallTextFunctions();
  InstallLookupFunctions();
  InstallDatabaseFunctions();
}

void RunFunction(std::uint16_t code, int argumentCount) {
  if (IsAggregate(code)) {
    RunAggregate(code);
  } else {
    int first = topLevel() - argumentCount + 1;
    if (first <= gEval.baseLevel) {  // fewer arguments than the code claims: damaged code
      ResultKind(gEval.baseLevel + 1, kErr);
    } else if (code < op::FirstFunction || code > op::LastFunction || gBodies[code - op::FirstFunction] == nullptr) {
      ResultKind(first, kErr);
    } else {
      gBodies[code - op::FirstFunction](first, argumentCount);
      if (topLevel() != first) ResultKind(first, kErr);  // a body that broke its contract
    }
  }
  int level = topLevel();
  if (gEval.integerMode && (kindAt(level) == kReal || kindAt(level) == kPending)) ConvertTopToLong();
}

}  // namespace formula
