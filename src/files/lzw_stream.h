// lzw_stream.h: the `LZW stream` codec, the compression of the menu resource
// block, the program file's streams, help pages and compressed data files.
//
// Codes are 9 to 12 bits wide, packed most significant bit first:
//
//   code   meaning
//   0-255  a literal byte
//   256    clear: the dictionary starts over at 9 bits; a literal follows
//   257    end of the data (written only by the data-file variant)
//   258..  dictionary strings, at most up to 3,275
//
// A stream is a sequence of 8-byte groups. The reader takes one group at a
// time (four big-endian words, which is the byte order), so the bits run
// through a group byte by byte, top bit first, and straight on into the next:
//
//   bytes    0x80     0x10     0x4.
//   bits  10000000 00010000 01......
//         [256 (9 bits)][65 (9 bits)]      the clear code, then a literal 'A'
//
// Every stream starts with code 256. The writer ends a stream with its pending
// code (and code 257 in the data-file variant), pushes the last partial byte
// out with its bits at the top, and fills a partly used group with 0x55 up to
// its seventh byte and 0xFF as its eighth. A stream therefore always ends on a
// group boundary, and the next stream of a file starts at the next group.
//
// The program file's streams carry no end code: their reader knows how many
// bytes it wants. So the decoder is a pull reader: ReadLzw decodes codes only
// while the caller still wants bytes (never the filler after the last code),
// and FinishLzwRead drops the rest of the current group, which leaves the input
// at the next stream. A data file is pulled until ReadLzw comes back short with
// `ended` set.
//
// Working memory: the decoder's dictionary and the writer's trie each live in
// one borrowed high page of the virtual memory, locked while the stream is
// open, and recycled by Finish. One stream can be read and one written at a
// time; their state is gLzw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "files/file_stream.h"

namespace files {

constexpr int kLzwClear = 256;       // starts the dictionary over
constexpr int kLzwEnd = 257;         // ends the data (data-file variant)
constexpr int kLzwFirstFree = 258;   // first dictionary code after a clear
constexpr int kLzwMaxCodes = 3276;   // codes 0..3,275; the writer clears before 3,276
constexpr int kLzwMinWidth = 9;
constexpr int kLzwMaxWidth = 12;
constexpr int kLzwFirstLimit = 512;  // next free code at which the width first grows
constexpr int kLzwGroupBytes = 8;    // the unit of input and of padding
constexpr std::uint8_t kLzwFill = 0x55;      // filler of a partly used last group
constexpr std::uint8_t kLzwGroupEnd = 0xFF;  // eighth byte of a filled group
constexpr int kLzwStackSize = 3276;  // longest string: a chain through every code

// Dictionary entry of the decoder (4 bytes per code, at code × 4 in its page):
//   OFFSET SIZE DESCRIPTION
//   0      2    prefix code (little-endian)
//   2      1    last byte of the string
//   3      1    not used
constexpr int kLzwEntrySize = 4;

// Trie node of the writer (5 bytes per code, at code × 5 in its page):
//   OFFSET SIZE DESCRIPTION
//   0      2    first child: the longest code extending this string, 0 = none
//   2      2    next sibling: another code with the same prefix, 0 = none
//   4      1    last byte of the string
constexpr int kLzwNodeSize = 5;
static_assert(kLzwMaxCodes * kLzwNodeSize == 16380, "the trie fills a page's usable bytes");

// The two stream endings.
enum class LzwEnding : std::uint8_t {
  Plain,    // no end code: the reader knows the length (program file, menu block)
  EndCode,  // code 257 after the data (data files)
};

// Why a stream failed; the first failure sticks until the next Begin.
enum class LzwError : std::uint8_t {
  None,
  NoClear,      // the first code is not 256
  NoLiteral,    // after a clear came a code that is neither a literal nor 257
  BadCode,      // a code beyond the next free code (or past a full dictionary)
  ShortInput,   // the input ended inside the stream
  WriteFailed,  // the output stream took fewer bytes than it was given
  NoPage,       // no page for the working memory
};

// Where a coded stream is read from: a file stream, or bytes in memory.
struct LzwInput {
  Stream* stream;             // the file stream, or null for memory
  const std::uint8_t* bytes;  // the memory input
  std::size_t size;           // its length
  std::size_t used;           // bytes of it taken so far (whole groups)
};

struct LzwDecoder {
  bool active;             // between BeginLzwRead and FinishLzwRead
  bool ended;              // code 257 was read
  LzwError error;          // first failure, None while all is well
  LzwInput input;          // where the groups come from
  std::uint8_t group[kLzwGroupBytes];  // the current group
  int groupFill;           // bytes of it that came (8, fewer at the input's end)
  int groupNext;           // next byte of it to take into `bits`
  std::uint32_t bits;      // bits taken from the group but not yet coded
  int bitCount;            // how many of them (low bits of `bits`)
  int width;               // bits of the next code
  int limit;               // next free code at which the width grows
  int nextFree;            // code of the next dictionary entry
  int previous;            // the last code read, -1 just after a clear
  std::uint8_t previousFirst;  // first byte of the previous code's string
  int page;                // the borrowed page holding the dictionary
  std::uint8_t* dictionary;    // its bytes (the page is locked)
  // The output stack: the rest of the current string, its next byte on top.
  // It is a buffer of its own rather than the top of the string stack's text
  // area, because a pull reader keeps bytes here between calls while its
  // caller builds texts on the string stack (title lines, saved strings).
  std::uint8_t stack[kLzwStackSize];
  int stackTop;            // bytes on the stack
};

// Where a coded stream goes: a file stream, or a vector (tools and tests).
struct LzwOutput {
  Stream* stream;                  // the file stream, or null for memory
  std::vector<std::uint8_t>* out;  // the memory output, appended to
};

struct LzwEncoder {
  bool active;             // between BeginLzwWrite and FinishLzwWrite
  LzwError error;          // first failure (WriteFailed), None while all is well
  LzwOutput output;        // where the groups go
  std::uint8_t group[kLzwGroupBytes];  // the group being filled
  int groupFill;           // bytes of it filled
  std::uint32_t bits;      // code bits not yet making a whole byte
  int bitCount;            // how many (low bits of `bits`)
  int width;               // bits of the next code
  int limit;               // next free code beyond which the width grows
  int nextFree;            // code the next new string gets
  int pending;             // code of the longest string matched so far, -1 none
  int page;                // the borrowed page holding the trie
  std::uint8_t* trie;      // its bytes (the page is locked)
};

struct LzwState {
  LzwDecoder decoder;
  LzwEncoder encoder;
};
extern LzwState gLzw;

// Gives back any page still borrowed and clears the state (tests).
void ResetLzw();

// ---- Reading -----------------------------------------------------------------

// Starts reading a stream at the current position of `stream` (or at the start
// of `bytes`): borrows the dictionary page and reads the first code, which
// must be 256. False on failure (gLzw.decoder.error says why; the page is
// given back already). A stream still being read is finished first.
bool BeginLzwRead(Stream* stream);
bool BeginLzwReadMemory(std::span<const std::uint8_t> bytes);

// Decodes up to n bytes into dest; returns how many came. Fewer than n means
// the end code was read (gLzw.decoder.ended) or the stream is malformed
// (gLzw.decoder.error). Codes are read only as far as the n bytes need.
std::size_t ReadLzw(void* dest, std::size_t n);

// Ends reading: drops the rest of the current group (the input is then at the
// next group) and gives back the page. True when no error occurred.
bool FinishLzwRead();

// Bytes of the memory input taken so far: after FinishLzwRead, where the next
// stream starts.
std::size_t LzwInputUsed();

// A whole data-file stream from memory, up to its end code, appended to out;
// `used` (may be null) receives the bytes the stream took. False when the
// stream is malformed or ends without code 257.
bool DecodeLzw(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* out, std::size_t* used);

// ---- Writing -----------------------------------------------------------------

// Starts writing a stream at the current position of `stream` (or at the end
// of `out`): borrows the trie page and writes code 256. False on failure. A
// stream still being written is finished first (without an end code).
bool BeginLzwWrite(Stream* stream);
bool BeginLzwWriteMemory(std::vector<std::uint8_t>* out);

// Compresses n bytes. False once a write has failed.
bool WriteLzw(const void* bytes, std::size_t n);

// Ends the stream as described above and gives back the page. True when every
// byte was written.
bool FinishLzwWrite(LzwEnding ending);

// A whole stream of `data`, appended to out.
bool EncodeLzw(std::span<const std::uint8_t> data, LzwEnding ending, std::vector<std::uint8_t>* out);

}  // namespace files
