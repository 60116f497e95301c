// line_editor.cpp: the line editor's keys, and its drawing on the control
// panel or in the cell at the pointer.
#include "display/line_editor.h"

#include <charconv>
#include <cstring>

#include "core/international_settings.h"
#include "core/messages.h"
#include "core/string_stack.h"
#include "display/entry_template.h"
#include "display/screen_output.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/compiler.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"
#include "store/cell_store.h"

namespace display {

// Lets the user edit the string on top of the string stack and turns a calculated value into
// editable text. EditLine copies the string into a local Line, then repeats one cycle: draw, take
// a key, change the line or end. Each ending goes through finish, which swaps the old string for
// the line, so the stack keeps its depth. Drawing and key handling share gLineEditor, which holds
// the cursor, the scroll position, the start mode and the caller's choices. A caller therefore
// pushes the text and sets the prompt and any one-edit fields before calling EditLine.
LineEditorState gLineEditor;

namespace {

constexpr int kTabStep = 5;   // Tab and Shift-Tab move this many positions

// While editing, length alone says where the text ends: inserting and deleting keep no terminating
// zero. Read the text through length, not with strlen. The extra byte leaves room for the
// terminator when the string is first copied in.
struct Line {
  char text[kEditLineMax + 1];
  int length;
};

// {==== Drawing ===================================================================

// Moves the first position shown so that the cursor is in an area of `room`.
int firstShownFor(int room) {
  // Scrolls no further than needed. With room 10, first 1 and cursor 15, first becomes 6, so
  // positions 6 to 15 show and the cursor stands in the last place. The value persists between
  // draws, so the view stays still while the cursor moves inside it.
  int& first = gLineEditor.firstShown;
  if (room < 1) room = 1;
  if (gLineEditor.cursor < first) first = gLineEditor.cursor;
  if (gLineEditor.cursor >= first + room) first = gLineEditor.cursor - room + 1;
  if (first < 1) first = 1;
  return first;
}

void writeShown(const Line& line, int first, int room) {
  int shown = line.length - (first - 1);
  if (shown > room) shown = room;
  if (shown < 0) shown = 0;
  core::PushText(std::string_view(line.text + first - 1, static_cast<std::size_t>(shown)));
  writeText();
}

// Shows prompt and line on the panel with the cursor in view.
void drawOnPanel(const Line& line) {
  int promptLength = static_cast<int>(std::strlen(gLineEditor.prompt));
  int room = gScreen.geometry.lastColumn - promptLength;
  int first = firstShownFor(room);
  int row = promptRow();
  core::PushText(gLineEditor.prompt);
  setOutput(row, 1, slot::Prompt);
  writeText();
  writeShown(line, first, room);
  clearToLineEnd();
  // Since first keeps the cursor within room, this column is never beyond lastColumn as long as
  // the prompt leaves at least one column free.
  setCursor(row, promptLength + 1 + gLineEditor.cursor - first);
  cursorOn();
}

// The edit area in the cell at the pointer: the cell's column and the empty
// columns after it, within the window. False when the cell is not shown.
bool cellArea(int* screenRow, int* screenColumn, int* width) {
  int w = currentWindow();
  int column = gWorksheet.pointerColumn, row = gWorksheet.pointerRow;
  if (!cellOnScreen(w, column, row, screenRow, screenColumn)) return false;
  const WindowRecord& r = windowRecord(w);
  int i = 0;
  while (i < r.placedCount && r.placed[i].sheetColumn != column) ++i;
  if (i == r.placedCount) return false;
  *width = r.placed[i].width;
  // Widening stops at a gap between placed columns as well as at the first filled cell, because
  // the line is written as one unbroken run across the screen.
  for (int j = i + 1; j < r.placedCount && r.placed[j].screenColumn == r.placed[j - 1].screenColumn + r.placed[j - 1].width; ++j) {
    store::FindCell(r.placed[j].sheetColumn, row);
    if (store::CellFound()) break;
    *width += r.placed[j].width;
  }
  // Clips at the window's right edge: starting in screen column 10 with width 30 and rightColumn
  // 35 leaves 26 columns.
  if (*width > r.rightColumn - *screenColumn + 1) *width = r.rightColumn - *screenColumn + 1;
  return *width >= 1;
}

// Falls back to the panel when the pointer's cell has no place on screen. inCell stays set, so
// each later draw tries the cell again.
void drawInCell(const Line& line) {
  int y = 0, x = 0, width = 0;
  if (!cellArea(&y, &x, &width)) {
    drawOnPanel(line);
    return;
  }
  int first = firstShownFor(width);
  setOutput(y, x, slot::Prompt);
  writeShown(line, first, width);
  // writeText advances gScreen.column, so the difference is what was just written. Blanks fill the
  // rest of the area; without them, characters from a longer line would stay visible after a
  // deletion.
  int written = gScreen.column - x;
  if (written < width) {
    core::PushEmpty();
    core::AppendBlanks(width - written);
    writeText();
  }
  setCursor(y, x + gLineEditor.cursor - first);
  cursorOn();
}

void drawLine(const Line& line) {
  if (gLineEditor.inCell) {
    drawInCell(line);
  } else {
    drawOnPanel(line);
  }
}

// }====

// {==== Changing the line =========================================================

void insertChar(Line& line, char c) {
  int at = gLineEditor.cursor - 1;
  // Overwriting applies only to an existing character; at the end of the line the character is
  // inserted. The length check comes afterwards, so a full line of 240 can still be overwritten.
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

// Needs a position from 1 to length; callers check this first. Deleting position 2 of "abcd" moves
// the two bytes "cd" down and leaves "acd". The cursor is left to the caller.
void deleteAt(Line& line, int position) {
  int at = position - 1;
  std::memmove(line.text + at, line.text + at + 1, static_cast<std::size_t>(line.length - at - 1));
  --line.length;
}

// Cuts the text at kEditLineMax and leaves the cursor alone, so the caller must put it back within
// 1 to length + 1.
void setLine(Line& line, std::string_view text) {
  std::size_t n = text.size() < static_cast<std::size_t>(kEditLineMax) ? text.size() : kEditLineMax;
  std::memcpy(line.text, text.data(), n);
  line.length = static_cast<int>(n);
}

// F9: the line becomes the text of its value; a line that does not compile
// beeps and stays.
void calculateLine(Line& line) {
  core::PushText(std::string_view(line.text, static_cast<std::size_t>(line.length)));
  formula::CompileResult r = formula::CompileFormula();
  if (r.kind == formula::EntryKind::Error || !r.valueLeft) {
    shell::Beep();
    return;
  }
  // The value becomes text on the stack, is copied into the line and only then popped. That leaves
  // the edit's own string on top again, which finish relies on.
  ValueToEditText();
  setLine(line, core::TopText());
  core::Pop();
  gLineEditor.cursor = line.length + 1;
}

// }====

bool promptMode() { return gLineEditor.startMode >= kStartPrompt; }

// The keys that move the cell pointer (and so may end a cell entry).
bool movesPointer(core::KeyCode k) {
  namespace key = core::key;
  switch (k) {
    case key::Tab: case key::BackTab: case key::F6: case key::Home: case key::Up: case key::PgUp:
    case key::Left: case key::Right: case key::End: case key::Down: case key::PgDn:
      return true;
    default:
      return false;
  }
}

// What a movement key does in the current start mode: end the entry (it is
// then carried out as a movement), beep, or edit.
enum class Movement { Ends, Beeps, Edits };
// In a new entry Home and End finish a template too; only Left and Right stay inside it. The Home
// and End cases of templateKey are thus reached only in other modes, for example after F2.
Movement movementAction(core::KeyCode k) {
  namespace key = core::key;
  if (!movesPointer(k)) return Movement::Edits;
  bool fiveKeys = k == key::Up || k == key::Down || k == key::PgUp || k == key::PgDn || k == key::F6;
  switch (gLineEditor.startMode) {
    case kStartNewEntry:
      if (gLineEditor.withTemplate && (k == key::Left || k == key::Right)) return Movement::Edits;
      return Movement::Ends;
    case kStartEditCell: return fiveKeys ? Movement::Ends : Movement::Edits;
    case kStartMacroInput:
    case kStartEditText: return fiveKeys ? Movement::Beeps : Movement::Edits;
    default: return Movement::Edits;
  }
}

// Ends the edit: the line goes back onto the string stack as its top string.
int finish(const Line& line, int result, core::KeyCode key) {
  // Replaces the string EditLine started from, so anything pushed during the edit must be gone by
  // now. A cancelled edit also leaves a string on top, and the caller has to pop it. Clearing
  // firstKey and startCursor keeps them from leaking into the next edit; inCell and withTemplate
  // are left as they are.
  core::Pop();
  core::PushText(std::string_view(line.text, static_cast<std::size_t>(line.length)));
  cursorOff();
  gLineEditor.result = result;
  gLineEditor.endKey = key;
  gLineEditor.firstKey = 0;
  gLineEditor.startCursor = 0;
  return result;
}

int accept(const Line& line, core::KeyCode k) {
  // F2 clears inCell, so the same empty line gives kEditAccepted in the cell but kEditEmptied once
  // it has moved to the panel.
  bool emptyCounts = !gLineEditor.withTemplate && !gLineEditor.inCell;
  return finish(line, line.length == 0 && emptyCounts ? kEditEmptied : kEditAccepted, k);
}

// A key of a template line; false when it ends the edit with `*result`.
bool templateKey(Line& line, core::KeyCode k, int* result) {
  namespace key = core::key;
  // A reference, so the template functions move the editor's own cursor. No key here changes
  // line.length, which stays the picture's length.
  int& cursor = gLineEditor.cursor;
  bool done = true;
  if (k >= 32 && k <= 255) {
    done = TemplateType(line.text, &cursor, static_cast<char>(k));
  } else {
    switch (k) {
      case key::Left: done = TemplateLeft(&cursor); break;
      case key::Right: done = TemplateRight(&cursor); break;
      case key::Home: cursor = gTemplate.firstPlaceholder == 0 ? 1 : gTemplate.firstPlaceholder; break;
      case key::End: cursor = gTemplate.lastPlaceholder + 1; break;
      case key::Del: done = TemplateDelete(line.text, cursor); break;
      // If there is no placeholder to the left, the && stops before anything is deleted and the
      // key beeps.
      case key::Backspace: done = TemplateLeft(&cursor) && TemplateDelete(line.text, cursor); break;
      case key::Esc:
      case key::Break: *result = finish(line, kEditCancelled, k); return false;
      case key::Enter: *result = accept(line, k); return false;
      // Tab, Shift-Tab and F9 also land here, so they beep in a template whenever they have not
      // already ended the entry.
      default: done = false; break;
    }
  }
  if (!done) shell::Beep();
  return true;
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
  // The suffix may have pushed the text past the 80 characters that fit: a 79-character prompt
  // keeps the colon but loses the blank.
  if (n > sizeof gLineEditor.prompt - 1) n = sizeof gLineEditor.prompt - 1;
  std::memcpy(gLineEditor.prompt, text, n);
  gLineEditor.prompt[n] = '\0';
}

void ValueToEditText() {
  char text[kEditLineMax + 2];
  int n = 0;
  switch (core::TopKind()) {
    case core::kKindString: {
      char value[kEditLineMax + 1];
      core::CopyOut(value);
      text[0] = '\'';
      n = 1 + static_cast<int>(std::strlen(value));
      std::memcpy(text + 1, value, static_cast<std::size_t>(n - 1));
      // The apostrophe counts towards the limit of 240.
      if (n > kEditLineMax) n = kEditLineMax;
      break;
    }
    case core::kKindNa: std::memcpy(text, "@NA", 3), n = 3; break;
    case core::kKindInteger:
      n = static_cast<int>(std::to_chars(text, text + sizeof text, core::TopInteger()).ptr - text);
      break;
    case core::kKindLong:
      n = static_cast<int>(std::to_chars(text, text + sizeof text, core::TopLong()).ptr - text);
      break;
    case core::kKindReal:
    case core::kKindPendingReal: {
      double v = core::TopReal();
      if (v == 0) v = 0;  // no "-0"
      n = static_cast<int>(std::to_chars(text, text + sizeof text, v).ptr - text);
      for (int i = 0; i < n; ++i) {
        // to_chars writes a point whatever the locale, so 1.5 turns into "1,5" when the
        // international decimal point is a comma.
        if (text[i] == '.') text[i] = core::gInternational.decimalPointChar;
      }
      break;
    }
    default: std::memcpy(text, "@ERR", 4), n = 4; break;
  }
  // Popped only now, because the cases above read the value from the top of the stack.
  core::Pop();
  core::PushText(std::string_view(text, static_cast<std::size_t>(n)));
}

void ResetLineEditor() { gLineEditor = LineEditorState{}; }

void ToggleOverwrite() {
  gLineEditor.overwrite = !gLineEditor.overwrite;
  if (gScreen.worksheetShown) drawStatusLine();
}

int EditLine(std::int16_t startMode) {
  namespace key = core::key;
  Line line{};
  core::CopyOut(std::span<char>(line.text, sizeof line.text));
  line.length = static_cast<int>(std::strlen(line.text));
  gLineEditor.startMode = startMode;
  // Position length + 1, just after the text, is valid. For "abc", starts 1 to 4 are used as
  // given, while 0 or 5 gives 4.
  gLineEditor.cursor = gLineEditor.startCursor >= 1 && gLineEditor.startCursor <= line.length + 1
                           ? gLineEditor.startCursor
                           : line.length + 1;
  gLineEditor.firstShown = 1;

  for (;;) {
    drawLine(line);
    core::KeyCode k = gLineEditor.firstKey;
    // Cleared at once, so the preset key is handled a single time and the next pass reads from
    // macro::nextKey.
    gLineEditor.firstKey = 0;
    if (k == key::None) k = macro::nextKey();
    int length = line.length;
    int& cursor = gLineEditor.cursor;

    // Tested before movement and template keys, so F2 works in every mode.
    if (k == key::F2) {
      // To the control panel; a new entry becomes an edit, a prompt a macro input.
      if (gLineEditor.inCell) {
        gLineEditor.inCell = false;
        setEditPrompt(core::messageText(core::Msg::EditContents));
        // Redraws the pointer's row, where the edit line covered the cells; the next pass draws
        // the line on the panel.
        redrawRows(gWorksheet.pointerRow);
      }
      if (gLineEditor.startMode == kStartNewEntry) {
        gLineEditor.startMode = kStartEditCell;
      } else if (promptMode()) {
        gLineEditor.startMode = kStartMacroInput;
      }
      continue;
    }
    // Must come before the template and editing branches, or keys that should end the entry would
    // move the cursor instead.
    Movement movement = movementAction(k);
    if (movement == Movement::Ends) return accept(line, k);
    if (movement == Movement::Beeps) {
      shell::Beep();
      continue;
    }
    if (gLineEditor.withTemplate) {
      int result = 0;
      if (!templateKey(line, k, &result)) return result;
      continue;
    }

    if (k >= 32 && k <= 255) {
      if (promptMode()) {
        // The first character typed replaces the offered text.
        line.length = 0;
        cursor = 1;
        // Leaving the prompt mode makes the replacement happen once; the second character is
        // inserted after the first.
        gLineEditor.startMode = kStartMacroInput;
      }
      insertChar(line, static_cast<char>(k));
      continue;
    }
    // Any editing key takes the offered text as it is: typing no longer replaces it.
    bool stepping = gLineEditor.startMode == kStartNumberPrompt && (k == key::Left || k == key::Right);
    // This runs even for a key that then only beeps. In the number prompt, Left and Right step at
    // first, but after Home, for instance, they move the cursor.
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
        // Stops at the end without a beep: with length 7 and cursor 5, the cursor goes to 8 rather
        // than 10.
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
        // In an edit or a prompt the first Esc empties the line and a second one cancels. A new
        // entry is cancelled at once, even with text in it.
        if (length == 0 || gLineEditor.startMode == kStartNewEntry) {
          return finish(line, kEditCancelled, k);
        }
        line.length = 0;
        cursor = 1;
        break;
      case key::F9:
        calculateLine(line);
        break;
      case key::Break:
        return finish(line, kEditCancelled, k);
      case key::Enter:
        return accept(line, k);
      default:
        shell::Beep();
        break;
    }
  }
}

}  // namespace display
