// key_decoder.h: turns the bytes a terminal sends into BIOS key words.
//
// This file implements the input half of the terminal front end, with no I/O
// of its own: bytes go in as they arrive, BIOS enhanced-keyboard key words
// (scan code << 8 | character) come out. Escape sequences are recognised in two
// ways, tried in this order:
//   1. the key capabilities of the terminal's terminfo entry (kf1, kcuu1,
//      kLFT5 ...), which cover terminals with sequences of their own;
//   2. the generic grammar of the xterm/VT family, so that modified keys work
//      where terminfo does not list them: CSI "ESC [ params final" and SS3
//      "ESC O final" with xterm modifier parameters (2 Shift, 3 Alt, 5 Ctrl
//      ...), "ESC [ n ~" keys, the Linux console's "ESC [ [ A".."E", rxvt's
//      "$", "^" and "@" forms, and "ESC ESC sequence" as the Alt form of a key.
// A sequence that is not complete waits for more bytes. A CSI sequence that
// names no key is swallowed whole and never typed as text. ESC followed by a
// character is that character with Alt.
//
// A lone ESC cannot be told from the start of a sequence until the terminal
// stays quiet: the caller calls keyDecoderFlush after a short time with no
// byte, and the flush decides. ESC alone is Esc; "ESC O" is Alt-O and
// "ESC [" is Alt-[ (what the Alt key makes of those letters); an unfinished
// longer sequence is dropped; so is the start of an unfinished UTF-8
// character.
//
// Other bytes: printable ASCII with the US-layout scan code, control
// characters as Ctrl-letters, CR and LF as Enter, DEL and BS as Backspace,
// Ctrl-S as the Scroll Lock key (kScrollLockWord: no terminal sends Scroll
// Lock, and the run-time has no use for Ctrl-S, which only beeps), and
// UTF-8 characters converted to code page 437 (scan code 0); characters the
// code page lacks are dropped.
//
// The keyboard protocol. Terminals of the kitty family (kitty, foot, WezTerm,
// Ghostty, Alacritty and others) can report every key as
// "CSI code:shifted:base ; modifiers:event ; text u" (or "CSI n ; m:e ~" and
// "CSI 1 ; m:e A" for the legacy functional keys), presses, repeats and
// releases alike, the modifier keys themselves included; the modifier field is
// 1 + bits (Shift 1, Alt 2, Ctrl 4, Super 8, Hyper 16, Meta 32, Caps Lock 64,
// Num Lock 128). With keyDecoderUseProtocol on, such events give the same key
// words as the terminal's old encoding of the same key (where that encoding
// mixed Alt and Ctrl, Alt wins), on press and on repeat; a release gives none. Besides, every event tells which modifier keys
// are down and the state of Caps Lock and Num Lock, and keyDecoderFlags gives
// them as the BIOS keyboard flags byte. Scroll Lock, whose state the protocol
// does not report, gives kScrollLockWord on each press of its key (not on its
// repeats), and the keyboard toggles the lock (keyboard.h). Ctrl-C
// (and Ctrl-Pause) arrive as events instead of the interrupt character: they
// are counted in `breaks` for the caller to raise as Ctrl-Break. A key held
// with Super or Hyper, which a PC keyboard lacks, gives no word. A focus-out
// report ("CSI O") lets go of every modifier key.
//
// Answers of the terminal to the front end's queries, "CSI ? flags u" (the
// protocol's flags) and "CSI ? ... c" (primary device attributes), are noted
// in the decoder and never give keys, whether the protocol is on or not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A key sequence from the terminfo entry and the key word it stands for.
struct KeySequence {
  std::string bytes;  // what the terminal sends, starting with ESC
  std::uint8_t key;   // the key, a KeyId of key_decoder.cpp
  std::uint8_t mods;  // modifier bits of that key (Shift 1, Alt 2, Ctrl 4)
};

// The decoder's state: its table, the bytes not yet decoded, and what the
// keyboard protocol and the terminal's answers have told.
struct KeyDecoder {
  std::vector<KeySequence> sequences;  // terminfo key sequences, in no particular order
  std::string pending;                 // bytes received but not yet decoded

  // The keyboard protocol.
  bool protocol;           // CSI key events are decoded in the protocol's form
  std::uint8_t heldKeys;   // the modifier keys down, one bit per key (key_decoder.cpp)
  std::uint8_t locks;      // kFlagCapsLock and kFlagNumLock as last known
  int breaks;              // Ctrl-Break presses the caller has not taken yet

  // The terminal's answers.
  int protocolAnswer;      // the flags of the last "CSI ? flags u", -1 when none came
  bool attributesAnswer;   // a primary device attributes answer came
};

// Empties the decoder and loads the key sequences of terminfo entry `term`.
// Returns false when terminfo has no such entry; the decoder still works then,
// with the generic sequences only. The protocol is off, no answer has come.
bool keyDecoderInit(KeyDecoder& decoder, const char* term);

// Turns the decoding of the keyboard protocol on or off. Either way no
// modifier key counts as held any more: its release may have gone elsewhere.
void keyDecoderUseProtocol(KeyDecoder& decoder, bool on);

// The bits of the BIOS keyboard flags byte that the protocol's events tell:
// left and right Shift, Ctrl, Alt, Caps Lock and Num Lock. 0 until the protocol
// has reported anything.
std::uint8_t keyDecoderFlags(const KeyDecoder& decoder);

// Adds n bytes and appends the key words of everything now complete to `out`.
// Bytes that may start a longer sequence stay pending.
void keyDecoderFeed(KeyDecoder& decoder, const std::uint8_t* bytes, int n,
                    std::vector<std::uint16_t>& out);

// Decides everything pending, as no more bytes will follow it (see above), and
// appends the key words to `out`. Afterwards nothing is pending.
void keyDecoderFlush(KeyDecoder& decoder, std::vector<std::uint16_t>& out);

// Whether bytes are waiting for the rest of a sequence (the caller then flushes
// after its escape time-out).
bool keyDecoderPending(const KeyDecoder& decoder);

}  // namespace platform
