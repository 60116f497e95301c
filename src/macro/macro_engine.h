// macro_engine.h: the key source of the whole program, `nextKey`, and the
// state of the macro engine that other parts consult.
//
// Every part that waits for a key asks `nextKey`. It returns the next key of
// the running macro or, when no macro runs or the macro waits for input, a key
// read from the keyboard. On the way it handles a pending Ctrl-Break and the
// keys that act wherever the program waits (Ins, Ctrl-End, Ctrl-F10). Reading
// macro text from cells, the macro stack and the error trap come with the
// worksheet store and the macro commands; until then no macro runs and keys
// come from the keyboard.
#pragma once

#include <cstdint>
#include <span>

#include "core/key_codes.h"
#include "core/saved_state.h"

namespace macro {

// Pause bits.
constexpr std::uint16_t kPauseInput = 1;    // "{?}" waits for Enter
constexpr std::uint16_t kPauseGetKey = 2;   // a command reads one key or menu choice
constexpr std::uint16_t kPauseHalt = 4;     // halted by {PAUSE}
constexpr std::uint16_t kPausePage = 8;     // halted by {PAUSEPG}
constexpr std::uint16_t kPauseHold = 16;    // held until Ctrl-End

struct MacroState {
  std::int16_t level;           // macro level: 0 when no macro runs, up to 50
  std::uint16_t pauseBits;      // why the running macro waits
  std::int16_t keyFromKeyboard; // -1: the last key came from the user; 0: from a macro or a repeat
  core::KeyCode repeatKey;     // pending repeat: this key is delivered repeatCount more times
  std::int16_t repeatCount;     //   before any other
  bool escapeLock;              // {ESCAPEOFF}: Esc is refused by the key reader
  bool slashLock;               // {SLASHOFF}: "/" opens no menu
  bool breakOff;                // {BREAKOFF}: Ctrl-Break only beeps
  bool breakEnabled;            // the application lets Ctrl-Break interrupt
  std::uint8_t shownKeyboardFlags;  // lock flags as the status line last showed them
};
extern MacroState gMacro;

// No macro, no pause, no locks; Ctrl-Break enabled.
void ResetMacroState();

// The macro engine's members of the saved state (core/saved_state.h): the
// Esc and "/" locks.
std::span<const core::SavedField> macroSavedFields();

// The next key; never 0.
core::KeyCode nextKey();

// Called by the error box for an error shown while a macro runs: true when an
// error trap takes the error (the macro goes on at the trap and nothing is
// shown); otherwise all macros stop and the box shows the error.
bool trapError();

// Ends every macro level.
void stopAllMacros();

}  // namespace macro
