// key_reader.h: `ReadKey`, which turns BIOS key words into `KeyCode`s, and
// the key text of the last key read.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/key_codes.h"

namespace shell {

struct KeyReaderState {
  std::uint8_t keyText[2];  // the last key as the macro language stores it
  int keyTextLength;        // 1 for a character, 2 for NUL and scan code; 0 cleared
};
extern KeyReaderState gKeyReader;

// No key read yet.
void ResetKeyReader();

// The next key from the keyboard, or 0 when none is waiting; never waits.
// Ctrl-C (and the key word 0xFFFF) set the break flag and give 3; Esc under
// the escape lock and control characters other than Tab, Enter, Backspace and
// Ctrl-C beep and give 0.
core::KeyCode ReadKey();

// Waits for a key from the keyboard, never from a macro, showing the screen
// while it waits; 0 when a Ctrl-Break is pending instead. The error box and
// the start pause wait here.
core::KeyCode WaitForKey();

// The key ReadKey would give next, without taking it and without acting on
// it (no beep, no break flag); 0 when none is waiting or the reader would
// refuse it.
core::KeyCode PeekKey();

// The key text: one character for codes below 256, NUL and the scan code for
// extended keys.
std::string_view KeyText();
void ClearKeyText();

// The BIOS key word that the key reader turns into `code`, for keys fed in by
// a script; 0 for a code that is no key.
std::uint16_t keyWordForKeyCode(core::KeyCode code);

}  // namespace shell
