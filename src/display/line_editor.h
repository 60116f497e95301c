// line_editor.h: `EditLine`, the line editor of cell entry and of every
// one-line prompt.
//
// The text being edited is the top string of the string stack (at most 240
// characters); the editor works on it in place and leaves the result there.
// It is shown on the control panel's second line after the prompt text.
// Start modes: 0 a typed character starts a new entry, -44 edit a cell, -43
// edit a cell's text without its prefix, -1 macro input, 1 and up the prompt
// modes (1 the one-line prompt, 2 the number prompt).
//
// This is the editor's core: cursor movement, insert and overwrite, deleting,
// accepting and cancelling. Templates, in-cell editing, F9 and F2 and the
// movement keys that end a cell entry come with cell entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/key_codes.h"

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
  std::int16_t startMode;       // as given to EditLine; a prompt mode drops to -1 once typed over
  int cursor;                   // 1-based position in the line
  bool overwrite;               // overwrite mode, shown as "OVR" (Ins toggles it)
  int firstShown;               // first position shown when the line is longer than the panel
  char prompt[81];              // the prompt text shown before the line
  int result;                   // the result of the last edit
  shell::KeyCode endKey;        // the key that ended the last edit
};
extern LineEditorState gLineEditor;

// Sets the prompt shown before the line (cut to the screen width), with ": "
// after it unless it ends in a blank.
void setEditPrompt(std::string_view prompt);

// Edits the top string; returns kEditAccepted, kEditEmptied, kEditCancelled
// or, in the number prompt, kEditStepped.
int EditLine(std::int16_t startMode);

}  // namespace display
