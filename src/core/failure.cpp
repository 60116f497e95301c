// failure.cpp: the presenters of the error box and of the failures that end
// the program, and the texts they show.
#include "core/failure.h"

#include <cstdio>

#include "core/string_stack.h"
#include "platform/host.h"

namespace core {
namespace {

// Until the shell installs its own: the text on standard error.
void errorBoxToStandardError() {
  std::string_view text = TopText();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  Pop();
}

void failureToStandardError(const Failure& failure) {
  PushFailureText(failure);
  errorBoxToStandardError();
  platform::hostExit(0);
}

struct Presenters {
  ErrorBoxPresenter errorBox = errorBoxToStandardError;
  FailurePresenter failure = failureToStandardError;
  bool failing = false;  // a failure is being shown and the program is ending
};
Presenters gPresenters;

}  // namespace

void InstallPresenters(ErrorBoxPresenter errorBox, FailurePresenter failure) {
  gPresenters.errorBox = errorBox != nullptr ? errorBox : errorBoxToStandardError;
  gPresenters.failure = failure != nullptr ? failure : failureToStandardError;
  gPresenters.failing = false;
}

void ShowError() { gPresenters.errorBox(); }

void ShowMessageError(Msg id) {
  PushMessage(id);
  ShowError();
}

void Fail(const Failure& failure) {
  // A failure while one is shown (the store failing again as the program
  // ends) ends the program at once: the end actions still run.
  if (gPresenters.failing) platform::hostExit(0);
  gPresenters.failing = true;
  gPresenters.failure(failure);
  // A presenter must end the program; one that returns is ended here.
  platform::hostExit(0);
}

void InternalError(const char* module, int line) { Fail({FailureKind::Internal, module, line, 0}); }

void ReportMemoryError(int number) {
  if (number == 10) {
    PushSystemMessage(static_cast<MessageId>(number));
    ShowError();
    return;
  }
  Fail({FailureKind::Memory, "", 0, number});
}

void PushFailureText(const Failure& failure) {
  switch (failure.kind) {
    case FailureKind::Internal:
      PushSystemMessage(SysMsg::UnexpectedError);
      AppendColonBlank();
      AppendText(failure.module);
      AppendBlank();
      AppendLong(failure.line);
      return;
    case FailureKind::Memory:
      if (failure.number == 5) {
        PushMessage(Msg::OutOfMemorySaveYourData);
      } else {
        PushSystemMessage(static_cast<MessageId>(failure.number));
      }
      return;
    case FailureKind::Trap:
      PushMessage(Msg::InternalErrorPlain);
      AppendColonBlank();
      AppendText(failure.module);
      return;
  }
}

}  // namespace core
