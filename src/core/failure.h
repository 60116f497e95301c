// failure.h: the one channel through which every layer reports what the user
// must be shown: the error box for errors the program survives, and the
// numbered failures after which it ends.
//
// Lower layers (the store, the virtual memory, the formula engine) cannot show
// anything themselves: they push a text and call ShowError, or call Fail. The
// shell installs the real presenters at start-up (the error box, and the error
// box followed by the program's end); tests install presenters that record.
// Until something is installed, texts go to standard error and a failure ends
// the process through platform::hostExit.
#pragma once

#include <cstdint>

#include "core/messages.h"

namespace core {

enum class FailureKind : std::uint8_t {
  Internal,  // an internal inconsistency: "Unexpected error: MODULE line"
  Memory,    // a numbered failure of the store or the virtual memory (system message `number`)
  Trap,      // the evaluator's fault trap: "Internal error: " and the routine in `module`
};

struct Failure {
  FailureKind kind;
  const char* module;  // Internal: the module name; Trap: the routine ("errortrapon()")
  int line;            // Internal: the line number
  int number;          // Memory: the failure number (5 is out of memory)
};

// Shows the top string of the string stack in the error box and pops it.
using ErrorBoxPresenter = void (*)();
// Shows a failure and ends the program; must not return.
using FailurePresenter = void (*)(const Failure& failure);

// Installs both presenters; a null one stands for the standard-error default.
// The run-time's reset installs them again (a new application: no failure).
void InstallPresenters(ErrorBoxPresenter errorBox, FailurePresenter failure);

// The error box: the top string is shown and popped; the program goes on.
void ShowError();
// PushMessage(id), then ShowError.
void ShowMessageError(Msg id);

// The one way a failure leaves a layer: hands it to the presenter, which ends
// the program. A second failure while the first is shown ends the program
// at once, through platform::hostExit.
[[noreturn]] void Fail(const Failure& failure);

// "Unexpected error: MODULE line", then the end.
[[noreturn]] void InternalError(const char* module, int line);

// The memory-error report: number 10 ("Invalid Coordinate") is shown in the
// error box and the program goes on; every other number is a failure.
void ReportMemoryError(int number);

// Pushes the text a failure shows: system message 32, ": ", the module, a
// blank and the line; message 261 for out of memory; the system message of
// any other memory failure; message 29, ": " and the routine for a trap.
void PushFailureText(const Failure& failure);

}  // namespace core
