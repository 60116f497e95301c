// line_editor.cpp: the line editor's keys and its drawing on the control panel.
#include "display/line_editor.h"

#include <cstring>

#include "display/screen_output.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"
#include "shell/string_stack.h"

namespace display {

LineEditorState gLineEditor;

namespace {

constexpr int kPanelRow = 2;  // the prompt line of the control panel
constexpr int kTabStep = 5;   // Tab and Shift-Tab move this many positions

struct Line {
  char text[kEditLineMax + 1];
  int length;
};

// Shows prompt and line on the panel with the cursor in view.
void drawLine(const Line& line) {
  int promptLength = static_cast<int>(std::strlen(gLineEditor.prompt));
  int lastColumn = gScreen.geometry.lastColumn;
  int room = lastColumn - promptLength;
  if (room < 1) room = 1;
  int& first = gLineEditor.firstShown;
  if (gLineEditor.cursor < first) first = gLineEditor.cursor;
  if (gLineEditor.cursor >= first + room) first = gLineEditor.cursor - room + 1;
  if (first < 1) first = 1;

  shell::PushText(gLineEditor.prompt);
  setOutput(kPanelRow, 1, slot::Prompt);
  writeText();
  int shown = line.length - (first - 1);
  if (shown > room) shown = room;
  if (shown < 0) shown = 0;
  shell::PushText(std::string_view(line.text + first - 1, static_cast<std::size_t>(shown)));
  writeText();
  clearToLineEnd();
  setCursor(kPanelRow, promptLength + 1 + gLineEditor.cursor - first);
  cursorOn();
}

void insertChar(Line& line, char c) {
  int at = gLineEditor.cursor - 1;
  if (gLineEditor.overwrite && at < line.length) {
    line.text[at] = c;
    ++gLineEditor.cursor;
    return;
  }
  if (line.length >= kEditLineMax) {
    shell::Beep();
    return;
  }
  std::memmove(line.text + at + 1, line.text + at, static_cast<std::size_t>(line.length - at));
  line.text[at] = c;
  ++line.length;
  ++gLineEditor.cursor;
}

void deleteAt(Line& line, int position) {
  int at = position - 1;
  std::memmove(line.text + at, line.text + at + 1, static_cast<std::size_t>(line.length - at - 1));
  --line.length;
}

bool promptMode() { return gLineEditor.startMode >= kStartPrompt; }

// Ends the edit: the line goes back onto the string stack as its top string.
int finish(const Line& line, int result, shell::KeyCode key) {
  shell::Pop();
  shell::PushText(std::string_view(line.text, static_cast<std::size_t>(line.length)));
  cursorOff();
  gLineEditor.result = result;
  gLineEditor.endKey = key;
  return result;
}

}  // namespace

void setEditPrompt(std::string_view prompt) {
  // A prompt is followed by ": " unless its text ends in a blank of its own
  // ("Enter label: ") or in a colon, which gets the blank.
  char text[sizeof gLineEditor.prompt + 2];
  std::size_t n = prompt.size() < sizeof gLineEditor.prompt - 1 ? prompt.size() : sizeof gLineEditor.prompt - 1;
  std::memcpy(text, prompt.data(), n);
  if (n > 0 && text[n - 1] != ' ') {
    if (text[n - 1] != ':') text[n++] = ':';
    text[n++] = ' ';
  }
  if (n > sizeof gLineEditor.prompt - 1) n = sizeof gLineEditor.prompt - 1;
  std::memcpy(gLineEditor.prompt, text, n);
  gLineEditor.prompt[n] = '\0';
}

int EditLine(std::int16_t startMode) {
  namespace key = shell::key;
  Line line{};
  shell::CopyOut(std::span<char>(line.text, sizeof line.text));
  line.length = static_cast<int>(std::strlen(line.text));
  gLineEditor.startMode = startMode;
  gLineEditor.cursor = line.length + 1;
  gLineEditor.firstShown = 1;

  for (;;) {
    drawLine(line);
    shell::KeyCode k = macro::nextKey();
    int length = line.length;
    int& cursor = gLineEditor.cursor;
    if (k >= 32 && k <= 255) {
      if (promptMode()) {
        // The first character typed replaces the offered text.
        line.length = 0;
        cursor = 1;
        gLineEditor.startMode = kStartMacroInput;
      }
      insertChar(line, static_cast<char>(k));
      continue;
    }
    // Any editing key takes the offered text as it is: typing no longer replaces it.
    bool stepping = gLineEditor.startMode == kStartNumberPrompt && (k == key::Left || k == key::Right);
    if (promptMode() && !stepping && k != key::Enter) gLineEditor.startMode = kStartMacroInput;
    switch (k) {
      case key::Left:
      case key::Right:
        if (stepping) return finish(line, kEditStepped, k);
        if (k == key::Left ? cursor > 1 : cursor <= length) {
          cursor += k == key::Left ? -1 : 1;
        } else {
          shell::Beep();
        }
        break;
      case key::Home:
        cursor = 1;
        break;
      case key::End:
        cursor = length + 1;
        break;
      case key::Tab:
        cursor = cursor + kTabStep > length + 1 ? length + 1 : cursor + kTabStep;
        break;
      case key::BackTab:
        cursor = cursor - kTabStep < 1 ? 1 : cursor - kTabStep;
        break;
      case key::Backspace:
        if (cursor > 1) {
          deleteAt(line, cursor - 1);
          --cursor;
        } else if (length == 0 && gLineEditor.startMode == kStartNewEntry) {
          return finish(line, kEditCancelled, k);
        } else {
          shell::Beep();
        }
        break;
      case key::Del:
        if (cursor <= length) {
          deleteAt(line, cursor);
        } else {
          shell::Beep();
        }
        break;
      case key::Esc:
        if (length == 0 || gLineEditor.startMode == kStartNewEntry) {
          return finish(line, kEditCancelled, k);
        }
        line.length = 0;
        cursor = 1;
        break;
      case key::Break:
        return finish(line, kEditCancelled, k);
      case key::Enter:
        return finish(line, length == 0 ? kEditEmptied : kEditAccepted, k);
      default:
        shell::Beep();
        break;
    }
  }
}

}  // namespace display
