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
// characters as Ctrl-letters, CR and LF as Enter, DEL and BS as Backspace, and
// UTF-8 characters converted to code page 437 (scan code 0); characters the
// code page lacks are dropped.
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

// The decoder's state: its table and the bytes not yet decoded.
struct KeyDecoder {
  std::vector<KeySequence> sequences;  // terminfo key sequences, in no particular order
  std::string pending;                 // bytes received but not yet decoded
};

// Empties the decoder and loads the key sequences of terminfo entry `term`.
// Returns false when terminfo has no such entry; the decoder still works then,
// with the generic sequences only.
bool keyDecoderInit(KeyDecoder& decoder, const char* term);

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
