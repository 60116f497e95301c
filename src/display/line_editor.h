// line_editor.h: `EditLine`, the line editor of cell entry and of every
// one-line prompt.
//
// The text being edited is the top string of the string stack (at most 240
// characters); the editor works on it in place and leaves the result there.
// It is shown on the control panel's prompt row (promptRow) after the prompt text.
// Start modes: 0 a typed character starts a new entry, -44 edit a cell, -43
// edit a cell's text without its prefix, -1 macro input, 1 and up the prompt
// modes (1 the one-line prompt, 2 the number prompt).
//
// Cell entry sets up an edit before it calls EditLine: the key that started
// the entry, where the cursor starts, whether the line is drawn in the cell
// and whether it is a template's picture (entry_template.h). The first two
// hold for one edit; the caller clears the other two when its entry ends (F2
// clears the in-cell one, so that the caller sees the switch).
//
// Keys: printable characters go in at the cursor (over the character there in
// overwrite mode, into the next placeholder of a template); Left, Right,
// Home, End, Tab (five right) and Shift-Tab (five left) move; Backspace and
// Del delete; Esc cancels a template, an empty line or a new entry and
// empties any other line; F9 replaces the line by its value; F2 moves an
// in-cell edit to the control panel and makes a new entry an edit; Enter
// accepts. The movement keys that end a cell entry: all of them in a new
// entry (Left and Right stay in a template), Up, Down, PgUp, PgDn and F6 in
// an edit; in macro input and when editing a text alone these five beep.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/key_codes.h"

namespace display {

constexpr int kEditLineMax = 240;

// Results of EditLine.
constexpr int kEditAccepted = 0;
constexpr int kEditEmptied = 1;     // accepted an empty line
constexpr int kEditCancelled = -1;
constexpr int kEditStepped = 2;     // number prompt: Left or Right ended the edit

constexpr std::int16_t kStartNewEntry = 0;
constexpr std::int16_t kStartEditCell = -44;
constexpr std::int16_t kStartEditText = -43;
constexpr std::int16_t kStartMacroInput = -1;
constexpr std::int16_t kStartPrompt = 1;
constexpr std::int16_t kStartNumberPrompt = 2;

struct LineEditorState {
  std::int16_t startMode;       // as given to EditLine; a prompt mode drops to -1 once typed over,
                                // a new entry becomes an edit (-44) with F2
  int cursor;                   // 1-based position in the line
  bool overwrite;               // overwrite mode, shown as "OVR" (Ins toggles it)
  int firstShown;               // first position shown when the line is longer than its area
  char prompt[81];              // the prompt text shown before the line
  int result;                   // the result of the last edit
  core::KeyCode endKey;        // the key that ended the last edit
  // Set up by cell entry for one edit.
  core::KeyCode firstKey;      // a key taken before any other (the entry's first character), 0 none
  int startCursor;              // where the cursor starts; 0: after the text
  bool inCell;                  // the line is drawn in the cell at the pointer
  bool withTemplate;            // the line is the picture of gTemplate
};
extern LineEditorState gLineEditor;

// Insert mode, no edit in progress.
void ResetLineEditor();

// Sets the prompt shown before the line (cut to the screen width), with ": "
// after it unless it ends in a blank.
void setEditPrompt(std::string_view prompt);

// Ins, wherever the program waits (the key source hands it here): overwrite
// mode flips for every edit line, and the status line shows "OVR" or not.
void ToggleOverwrite();

// Edits the top string; returns kEditAccepted, kEditEmptied, kEditCancelled
// or, in the number prompt, kEditStepped. An empty line is accepted as empty
// (kEditEmptied) except in a template and in the cell.
int EditLine(std::int16_t startMode);

// Replaces the value on top of the string stack by the text it is edited as:
// "@ERR", "@NA", a string after an apostrophe, or a number's plain decimal
// text (with the international decimal point).
void ValueToEditText();

}  // namespace display
