// prompts.h: the interaction primitives built on the message tables and the
// string stack: `Beep`, the error box, the Y/N confirmation, the one-line
// prompt and the number prompt. The error box and the failure presenter are
// installed into core/failure.h, through which every layer reaches them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/failure.h"
#include "core/messages.h"
#include "core/saved_state.h"

namespace shell {

struct PromptState {
  bool bellOff;               // the bell setting is off: Beep is silent
  bool messagesOnBottomLine;  // the application shows errors below the worksheet
  std::int16_t promptResult;  // result of the last PromptLine (0, 1, or cancelled)
};
extern PromptState gPrompts;

// Back to the defaults, with the error box and the failure presenter below
// installed (core::InstallPresenters).
void ResetPrompts();

// The error box (core::ShowError): shows the top string and pops it. The box
// waits for Enter or Esc (or a pending Ctrl-Break); other keys beep. When a
// macro runs with an error trap set, the macro goes on at the trap instead and
// nothing is shown.
void ShowErrorBox();

// A failure (core::Fail): its text in the error box, then EndProgram.
[[noreturn]] void PresentFailure(const core::Failure& failure);

// 1,400 Hz for 85 milliseconds, unless the bell is off.
void Beep();
// Another tone for 85 milliseconds ({BEEP n}), unless the bell is off.
void BeepTone(int hertz);

// The prompts' member of the saved state (core/saved_state.h): the bell off.
std::span<const core::SavedField> promptSavedFields();


// The Y/N question `question` with message 147 " (Y/N)? ". On input `answer`
// -1 makes No the default, 1 Yes, anything else gives no default; on output -1
// means Yes and 0 No. Without a default, Esc and Ctrl-Break leave it unchanged.
void ConfirmYN(core::Msg question, std::int16_t& answer);

// The one-line prompt: message `prompt`, then `value` (a zero-terminated text:
// the default on input) edited after it. Accepted: the trimmed text is stored;
// emptied: the value becomes empty; cancelled: it keeps its default. The result
// code stays in gPrompts.promptResult.
void PromptLine(core::MessageId prompt, std::span<char> value);
void PromptLine(core::Msg prompt, std::span<char> value);

// The number prompt: the caller has pushed the prompt text; " (min-max)" is
// appended, `value` is offered and edited. Left and Right step the offered
// value; a number outside the bounds beeps and offers the nearest bound; a
// text that is no whole number beeps and offers the value again; Esc leaves
// `value` unchanged.
void PromptNumber(std::int16_t& value, std::int16_t minimum, std::int16_t maximum);

// A whole number with optional blanks and sign; false for anything else.
bool parseWholeNumber(std::string_view text, long* value);


}  // namespace shell
