// prompts.cpp: the error box, confirmations, prompts and the presenter of failures.
#include "shell/prompts.h"

#include <cstdlib>
#include <cstring>

#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "macro/macro_engine.h"
#include "platform/speaker.h"
#include "shell/key_reader.h"
#include "shell/startup.h"

namespace shell {

PromptState gPrompts;

namespace {

constexpr int kBeepHertz = 1400;
constexpr int kBeepMilliseconds = 85;

// Puts the control panel back after a prompt drew over it.
void restorePanel() {
  if (display::gScreen.worksheetShown) display::drawPanel();
}

// The row the error box uses.
int errorRow() {
  return gPrompts.messagesOnBottomLine ? display::gScreen.geometry.statusRow + 1 : 1;
}

// The error box up to the key that dismisses it: the top string in the error
// row, popped; Enter, Esc or a pending Ctrl-Break ends the wait, other keys
// beep. False when a macro's error trap took the error and nothing was shown.
// Only the screen and the keyboard are used, never the store.
bool showErrorAndWait() {
  if (!display::gScreen.worksheetShown) display::clearScreen(0x07);
  if (macro::trapError()) {
    core::Pop();
    return false;
  }
  int row = errorRow();
  core::SetLength(display::gScreen.geometry.screenColumns);
  display::setOutput(row, 1, display::slot::Error);
  display::writeText();

  ClearKeyText();
  for (;;) {
    Beep();
    core::KeyCode k = WaitForKey();
    if (k == core::key::Enter || k == core::key::Esc || k == core::key::None) break;
  }
  return true;
}

}  // namespace

bool parseWholeNumber(std::string_view text, long* value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 12) return false;
  char buffer[16];
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  char* end = nullptr;
  *value = std::strtol(buffer, &end, 10);
  return end != buffer && *end == '\0';
}

void ResetPrompts() {
  gPrompts = PromptState{};
  core::InstallPresenters(ShowErrorBox, PresentFailure);
}

void Beep() { BeepTone(kBeepHertz); }

void BeepTone(int hertz) {
  if (!gPrompts.bellOff) platform::speakerSound(hertz, kBeepMilliseconds);
}

void ShowErrorBox() {
  if (!showErrorAndWait() || !display::gScreen.worksheetShown) return;
  if (gPrompts.messagesOnBottomLine) {
    display::drawStatusLine();
  } else {
    display::drawPanel();
  }
}

void ConfirmYN(core::Msg question, std::int16_t& answer) {
  std::int16_t savedMode = display::gWorksheet.mode;
  display::setMode(display::kModeMenu);
  char defaultLetter = answer == -1 ? 'N' : answer == 1 ? 'Y' : 0;
  core::PushMessage(question);
  core::AppendMessage(core::Msg::YesNoQuestion);
  if (defaultLetter != 0) core::AppendChar(static_cast<std::uint8_t>(defaultLetter));
  int textLength = core::TopLength();
  int row = display::promptRow();
  display::setOutput(row, 1, display::slot::Prompt);
  display::writeText();
  display::clearToLineEnd();
  display::setCursor(row, textLength + 1);
  display::cursorOn();

  for (;;) {
    core::KeyCode k = macro::nextKey();
    if (k >= 'a' && k <= 'z') k = static_cast<core::KeyCode>(k - 'a' + 'A');
    if (k == 'Y' || k == 'N') {
      answer = k == 'Y' ? -1 : 0;
      break;
    }
    if (k == core::key::Enter || k == core::key::Esc || k == core::key::Break) {
      if (defaultLetter != 0) {
        answer = defaultLetter == 'Y' ? -1 : 0;
        break;
      }
      if (k != core::key::Enter) break;
    }
    Beep();
  }

  display::cursorOff();
  display::setMode(savedMode);
  restorePanel();
}

void PromptLine(core::MessageId prompt, std::span<char> value) {
  display::setEditPrompt(core::messageText(prompt));
  core::PushText(std::string_view(value.data(), std::strlen(value.data())));
  int result = display::EditLine(display::kStartPrompt);
  if (result == display::kEditAccepted) {
    core::Trim();
    core::CopyOut(value);
  } else if (result == display::kEditEmptied) {
    value[0] = '\0';
  }
  core::Pop();
  gPrompts.promptResult = static_cast<std::int16_t>(result);
  restorePanel();
}

void PromptLine(core::Msg prompt, std::span<char> value) {
  PromptLine(static_cast<core::MessageId>(prompt), value);
}

void PromptNumber(std::int16_t& value, std::int16_t minimum, std::int16_t maximum) {
  core::AppendText(" (");
  core::AppendInteger(minimum);
  core::AppendChar('-');
  core::AppendInteger(maximum);
  core::AppendChar(')');
  char prompt[display::kPanelLineMax + 1];
  core::PopOut(prompt);

  long offered = value;
  for (;;) {
    display::setEditPrompt(prompt);
    core::PushEmpty();
    core::AppendLong(static_cast<std::int32_t>(offered));
    int result = display::EditLine(display::kStartNumberPrompt);
    if (result == display::kEditCancelled) {
      core::Pop();
      break;
    }
    if (result == display::kEditStepped) {
      core::Pop();
      long step = display::gLineEditor.endKey == core::key::Left ? -1 : 1;
      if (offered + step >= -32768 && offered + step <= 32767) offered += step;
      continue;
    }
    long number = 0;
    bool isNumber = parseWholeNumber(core::TopText(), &number);
    core::Pop();
    if (!isNumber) {
      Beep();
    } else if (number < minimum) {
      Beep();
      offered = minimum;
    } else if (number > maximum) {
      Beep();
      offered = maximum;
    } else {
      value = static_cast<std::int16_t>(number);
      break;
    }
  }
  restorePanel();
}

void PresentFailure(const core::Failure& failure) {
  core::PushFailureText(failure);
  // The box, but not the panel put back after it: the program ends next, and
  // the panel shows the current cell, read from the store that may be what
  // has just failed. A swap file that cannot be written would fail again, and
  // its box would come back after every Enter.
  showErrorAndWait();
  EndProgram();
}

namespace {
constexpr core::SavedField kSavedFields[] = {
    core::flagField<core::SavedMember::BellOff>(&gPrompts.bellOff),
};
}  // namespace

std::span<const core::SavedField> promptSavedFields() { return kSavedFields; }

}  // namespace shell
