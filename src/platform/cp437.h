// cp437.h: the run-time's character set, code page 437, and its bridge to Unicode.
//
// Inside the run-time every character from 128 to 255 is code page 437: in
// cells, files, keys and messages. Only the terminal front end and the host
// file names convert, to UTF-8 on the way out and from UTF-8 on the way in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character that shows byte c on a PC screen (the graphic forms:
// 1 is a smiling face, 205 a double horizontal line). Byte 0 shows as a blank.
char32_t cp437ToUnicode(std::uint8_t c);

// The code page 437 byte for a Unicode character, or -1 when the code page has
// none. Control characters 0 to 31 and 127 map to themselves.
int unicodeToCp437(char32_t u);

// Upper case as DOS folds file names and keys: a-z and the accented lower-case
// letters that code page 437 has an upper-case form for.
std::uint8_t cp437ToUpper(std::uint8_t c);

// Code page 437 text to UTF-8 (graphic forms for control bytes when `graphic`,
// else control bytes pass through unchanged).
std::string cp437ToUtf8(std::string_view text, bool graphic = false);

// UTF-8 text to code page 437. A character the code page lacks becomes
// `missing`; malformed UTF-8 bytes are taken as code page 437 bytes.
std::string utf8ToCp437(std::string_view text, char missing = '?');

// Appends the UTF-8 form of one Unicode character.
void appendUtf8(std::string& out, char32_t u);

// Decodes one UTF-8 sequence at the front of bytes[0..n). Returns the number of
// bytes it takes (1 to 4), 0 when the sequence is incomplete, or -1 when the
// first byte does not start a valid sequence. The code point goes to *out.
int decodeUtf8(const std::uint8_t* bytes, int n, char32_t* out);

}  // namespace platform
