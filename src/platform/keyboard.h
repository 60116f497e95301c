// keyboard.h: the BIOS keyboard services, fed by the terminal or by a script.
//
// A key word is what INT 16h returns: the scan code in the high byte and the
// character in the low byte (0 or 0xE0 for extended keys). Key words come from
// three places, taken in this order:
//   1. the BIOS type-ahead buffer (keys stored with function 05h, and keys the
//      terminal front end has decoded);
//   2. the scripted keys of `--keys` and `--keys-file`, before the keyboard;
//   3. the terminal, read only once the script is used up.
// Keys from the terminal and the script arrive as the keyboard interrupt
// hands them on (`keyboardPress`): the Scroll Lock key toggles its bit of the
// flags byte and types nothing; every other key goes into the buffer.
// Reading never waits. A caller that has nothing to do until a key arrives
// calls `keyboardIdle`, which blocks until input may be there; in headless mode
// with the script used up it calls the exhausted handler instead, which ends the
// program as Quit would.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

constexpr int kKeyBufferSize = 15;  // keys the BIOS type-ahead buffer holds

// Bits of the keyboard flags byte at 0040h:0017h.
constexpr std::uint8_t kFlagRightShift = 0x01;
constexpr std::uint8_t kFlagLeftShift = 0x02;
constexpr std::uint8_t kFlagCtrl = 0x04;
constexpr std::uint8_t kFlagAlt = 0x08;
constexpr std::uint8_t kFlagScrollLock = 0x10;
constexpr std::uint8_t kFlagNumLock = 0x20;
constexpr std::uint8_t kFlagCapsLock = 0x40;
constexpr std::uint8_t kFlagInsert = 0x80;

// The Scroll Lock key's word (scan code 46h, no character). It never reaches
// the buffer: pressing it toggles kFlagScrollLock. Terminals have no such key;
// the key decoder gives this word for Ctrl-S (key_decoder.h), the key script
// for {SCROLLLOCK}.
constexpr std::uint16_t kScrollLockWord = 0x4600;

struct KeyboardState {
  std::uint16_t buffer[kKeyBufferSize];  // type-ahead ring
  int head;                              // index of the oldest key in the ring
  int count;                             // keys in the ring
  std::vector<std::uint16_t> script;     // scripted key words
  std::size_t scriptNext;                // index of the next scripted key
  bool headless;                         // no terminal: the script is the only keyboard
  std::uint8_t flags;                    // the flags byte: Scroll Lock toggled by its key, the
                                         // other modifier and lock bits set by the terminal
                                         // where it reports them (terminal.h)
  void (*exhaustedHandler)();            // called when a headless program waits with no keys left
};
extern KeyboardState gKeyboard;

// Empties the buffer and the script and sets the mode.
void keyboardReset(bool headless);

// Appends key words to the script.
void keyboardAddScript(std::span<const std::uint16_t> words);

// Whether the script still holds keys.
bool keyboardScriptPending();

// A key pressed, as the keyboard interrupt takes it: the Scroll Lock word
// toggles the lock, any other word is stored at the end of the buffer. False
// when the buffer is full and the key was not taken.
bool keyboardPress(std::uint16_t word);

// INT 16h function 01h (11h): the next key word without taking it, or false.
bool biosKeyPeek(std::uint16_t* word);

// INT 16h function 00h (10h): takes the next key word. Only call it after
// `biosKeyPeek` has answered true; with no key it returns 0.
std::uint16_t biosKeyRead();

// INT 16h function 05h: stores a key word at the end of the buffer; false when
// the buffer is full.
bool biosKeyStore(std::uint16_t word);

// INT 16h function 02h: the keyboard flags byte.
std::uint8_t biosKeyboardFlags();

// Blocks until a key may be waiting (terminal input, a signal, a resize, or
// a short time-out so that clocks can be redrawn), after showing the screen.
// Headless with the script used up: calls the exhausted handler.
void keyboardIdle();

// The program waits for a time, not for a key ({WAIT}): the screen is shown
// and the terminal's input goes into the buffer (so that Ctrl-Break arrives)
// for up to `ms` milliseconds; headless, the time just passes.
void keyboardPause(int ms);

}  // namespace platform
