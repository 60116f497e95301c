// lzw_stream.cpp: the `LZW stream` codec: the pull decoder, the trie encoder,
// and their bit packing in 8-byte groups.
//
// The width rules of the two sides differ by one on purpose. The encoder adds
// the entry for a code right after writing it; the decoder can add the same
// entry only when it reads the code after (it needs that string's first byte),
// so its next free code is one behind at every point where a width is chosen.
// The encoder therefore grows the width when its next free code passes the
// limit, the decoder when its own reaches it, and both change width at the
// same code: with 9 bits for the first 255 codes after a clear, 10 for the
// next 512, 11 for the next 1,024, 12 after that.
//
// The one place where that lag does not hold is the end code: the decoder
// adds an entry for the last data code, but the encoder has nothing to add
// after it. When that entry brings the decoder's next free code to the limit,
// the decoder reads the end code one bit wider, so the encoder writes it one
// bit wider too (FinishLzwWrite).
#include "files/lzw_stream.h"

#include <algorithm>
#include <cstring>

#include "core/coding.h"
#include "store/virtual_memory.h"

namespace files {

LzwState gLzw;

namespace {

using core::get16;
using core::put16;


// The width after the one at `limit` doubles it, capped at the dictionary size.
inline int nextLimit(int limit) { return std::min(limit * 2, kLzwMaxCodes); }

// {==== Working memory ==============================================================

// Borrows a high page and locks it, so that its address stays valid while the
// caller works with other pages between pulls. Running out of memory is
// reported by the virtual memory itself (which ends the program); false here
// means no usable page came back all the same.
bool borrowPage(int* page, std::uint8_t** bytes) {
  int p = store::AllocateHighPage();
  if (p < 0 || p > store::kLastPage) return false;
  store::LockPage(p);
  std::uint8_t* address = store::GetPageForUpdate(p);
  if (address == nullptr) {
    store::UnlockPage(p);
    store::RecyclePage(p);
    return false;
  }
  *page = p;
  *bytes = address;
  return true;
}

void giveBackPage(int page) {
  store::UnlockPage(page);
  store::RecyclePage(page);
}

// }====

// {==== Decoder =====================================================================

void failRead(LzwDecoder& d, LzwError error) {
  if (d.error == LzwError::None) d.error = error;
}

// The next group of the input; false when none came at all.
bool fetchGroup(LzwDecoder& d) {
  std::size_t got = 0;
  if (d.input.stream != nullptr) {
    got = streamRead(d.input.stream, d.group, kLzwGroupBytes);
  } else {
    got = std::min<std::size_t>(kLzwGroupBytes, d.input.size - d.input.used);
    if (got > 0) std::memcpy(d.group, d.input.bytes + d.input.used, got);
  }
  d.input.used += got;
  d.groupFill = static_cast<int>(got);
  d.groupNext = 0;
  return got > 0;
}

// The next code of the current width; false (ShortInput) when the input ends
// first. Bytes are taken one at a time, and a group only when the code needs
// its first bits.
bool readCode(LzwDecoder& d, int* code) {
  while (d.bitCount < d.width) {
    if (d.groupNext == d.groupFill && !fetchGroup(d)) {
      failRead(d, LzwError::ShortInput);
      return false;
    }
    d.bits = d.bits << 8 | d.group[d.groupNext++];
    d.bitCount += 8;
  }
  d.bitCount -= d.width;
  *code = static_cast<int>(d.bits >> d.bitCount) & ((1 << d.width) - 1);
  d.bits &= (1u << d.bitCount) - 1;
  return true;
}

void startDecoding(LzwDecoder& d) {
  d.width = kLzwMinWidth;
  d.limit = kLzwFirstLimit;
  d.nextFree = kLzwFirstFree;
  d.previous = -1;
}

// Pushes the string of `code` (below nextFree) so that its first byte is on
// top; returns that first byte, or -1 when the stack would overflow (which the
// prefix chains, each pointing to a lower code, cannot make happen).
int pushString(LzwDecoder& d, int code) {
  while (code >= kLzwFirstFree) {
    if (d.stackTop == kLzwStackSize) return -1;
    const std::uint8_t* entry = d.dictionary + code * kLzwEntrySize;
    d.stack[d.stackTop++] = entry[2];
    code = static_cast<int>(get16(entry));
  }
  if (d.stackTop == kLzwStackSize) return -1;
  d.stack[d.stackTop++] = static_cast<std::uint8_t>(code);
  return code;
}

// Reads one code and acts on it: its string goes onto the (empty) output
// stack, a clear starts over, the end code sets `ended`, anything out of place
// sets `error`.
void decodeCode(LzwDecoder& d) {
  int code = 0;
  if (!readCode(d, &code)) return;
  if (code == kLzwEnd) {
    d.ended = true;
    return;
  }
  if (d.previous < 0) {  // just after a clear: a literal starts the string
    if (code > 0xFF) return failRead(d, LzwError::NoLiteral);
    d.stack[d.stackTop++] = static_cast<std::uint8_t>(code);
    d.previous = code;
    d.previousFirst = static_cast<std::uint8_t>(code);
    return;
  }
  if (code == kLzwClear) return startDecoding(d);

  int first = -1;
  if (code < d.nextFree) {
    first = pushString(d, code);
  } else if (code == d.nextFree && d.nextFree < kLzwMaxCodes) {
    // The string being defined by this very code: the previous one plus its
    // own first byte.
    d.stack[d.stackTop++] = d.previousFirst;
    first = pushString(d, d.previous);
  }
  if (first < 0) {
    d.stackTop = 0;
    return failRead(d, LzwError::BadCode);
  }

  // A full dictionary takes no more entries; the encoder clears before that.
  if (d.nextFree < kLzwMaxCodes) {
    std::uint8_t* entry = d.dictionary + d.nextFree * kLzwEntrySize;
    put16(entry, static_cast<unsigned>(d.previous));
    entry[2] = static_cast<std::uint8_t>(first);
    entry[3] = 0;
    ++d.nextFree;
    if (d.nextFree >= d.limit && d.width < kLzwMaxWidth) {
      ++d.width;
      d.limit = nextLimit(d.limit);
    }
  }
  d.previous = code;
  d.previousFirst = static_cast<std::uint8_t>(first);
}

bool beginRead(const LzwInput& input) {
  LzwDecoder& d = gLzw.decoder;
  if (d.active) FinishLzwRead();
  d.ended = false;
  d.error = LzwError::None;
  d.input = input;
  d.groupFill = d.groupNext = 0;
  d.bits = 0;
  d.bitCount = 0;
  d.stackTop = 0;
  startDecoding(d);
  if (!borrowPage(&d.page, &d.dictionary)) {
    d.error = LzwError::NoPage;
    return false;
  }
  d.active = true;
  int code = 0;
  if (readCode(d, &code) && code != kLzwClear) failRead(d, LzwError::NoClear);
  if (d.error != LzwError::None) {
    FinishLzwRead();
    return false;
  }
  return true;
}

// }====

// {==== Encoder =====================================================================

void writeGroup(LzwEncoder& e) {
  e.groupFill = 0;
  if (e.error != LzwError::None) return;
  if (e.output.stream != nullptr) {
    if (streamWrite(e.output.stream, e.group, kLzwGroupBytes) != kLzwGroupBytes) e.error = LzwError::WriteFailed;
  } else {
    e.output.out->insert(e.output.out->end(), e.group, e.group + kLzwGroupBytes);
  }
}

void putByte(LzwEncoder& e, std::uint8_t byte) {
  e.group[e.groupFill++] = byte;
  if (e.groupFill == kLzwGroupBytes) writeGroup(e);
}

void putCode(LzwEncoder& e, int code) {
  e.bits = e.bits << e.width | static_cast<std::uint32_t>(code);
  e.bitCount += e.width;
  while (e.bitCount >= 8) {
    e.bitCount -= 8;
    putByte(e, static_cast<std::uint8_t>(e.bits >> e.bitCount));
  }
  e.bits &= (1u << e.bitCount) - 1;
}

std::uint8_t* node(const LzwEncoder& e, int code) { return e.trie + code * kLzwNodeSize; }

// An empty dictionary: the 256 literals without children.
void startEncoding(LzwEncoder& e) {
  for (int c = 0; c <= 0xFF; ++c) put16(node(e, c), 0);
  e.width = kLzwMinWidth;
  e.limit = kLzwFirstLimit;
  e.nextFree = kLzwFirstFree;
}

// Extends the pending string by `byte`, or writes it out and starts a new one.
void encodeByte(LzwEncoder& e, std::uint8_t byte) {
  if (e.pending < 0) {
    e.pending = byte;
    return;
  }
  std::uint8_t* parent = node(e, e.pending);
  for (unsigned child = get16(parent); child != 0; child = get16(node(e, static_cast<int>(child)) + 2)) {
    if (node(e, static_cast<int>(child))[4] == byte) {
      e.pending = static_cast<int>(child);
      return;
    }
  }
  putCode(e, e.pending);
  if (e.nextFree == kLzwMaxCodes) {
    putCode(e, kLzwClear);
    startEncoding(e);
  } else {
    std::uint8_t* added = node(e, e.nextFree);
    put16(added, 0);
    put16(added + 2, get16(parent));
    added[4] = byte;
    put16(parent, static_cast<unsigned>(e.nextFree));
    ++e.nextFree;
    if (e.nextFree > e.limit && e.width < kLzwMaxWidth) {
      ++e.width;
      e.limit = nextLimit(e.limit);
    }
  }
  e.pending = byte;
}

bool beginWrite(const LzwOutput& output) {
  LzwEncoder& e = gLzw.encoder;
  if (e.active) FinishLzwWrite(LzwEnding::Plain);
  e.error = LzwError::None;
  e.output = output;
  e.groupFill = 0;
  e.bits = 0;
  e.bitCount = 0;
  e.pending = -1;
  if (!borrowPage(&e.page, &e.trie)) {
    e.error = LzwError::NoPage;
    return false;
  }
  e.active = true;
  startEncoding(e);
  putCode(e, kLzwClear);
  return true;
}

// }====

}  // namespace

void ResetLzw() {
  if (gLzw.decoder.active) giveBackPage(gLzw.decoder.page);
  if (gLzw.encoder.active) giveBackPage(gLzw.encoder.page);
  gLzw = LzwState{};
}

// {==== Reading =====================================================================

bool BeginLzwRead(Stream* stream) { return beginRead(LzwInput{stream, nullptr, 0, 0}); }

bool BeginLzwReadMemory(std::span<const std::uint8_t> bytes) {
  return beginRead(LzwInput{nullptr, bytes.data(), bytes.size(), 0});
}

std::size_t ReadLzw(void* dest, std::size_t n) {
  LzwDecoder& d = gLzw.decoder;
  auto* out = static_cast<std::uint8_t*>(dest);
  std::size_t got = 0;
  while (got < n && d.active) {
    if (d.stackTop > 0) {
      int take = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(d.stackTop), n - got));
      for (int i = 0; i < take; ++i) out[got++] = d.stack[--d.stackTop];
      continue;
    }
    if (d.ended || d.error != LzwError::None) break;
    decodeCode(d);
  }
  return got;
}

bool FinishLzwRead() {
  LzwDecoder& d = gLzw.decoder;
  if (d.active) giveBackPage(d.page);
  d.active = false;
  d.dictionary = nullptr;
  d.stackTop = 0;
  d.groupNext = d.groupFill;  // the rest of the group is filler
  d.bits = 0;
  d.bitCount = 0;
  return d.error == LzwError::None;
}

std::size_t LzwInputUsed() { return gLzw.decoder.input.used; }

bool DecodeLzw(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* out, std::size_t* used) {
  bool ok = BeginLzwReadMemory(bytes);
  while (ok && !gLzw.decoder.ended) {
    std::uint8_t chunk[4096];
    std::size_t got = ReadLzw(chunk, sizeof chunk);
    out->insert(out->end(), chunk, chunk + got);
    if (gLzw.decoder.error != LzwError::None) ok = false;
  }
  ok = FinishLzwRead() && ok;
  if (used != nullptr) *used = LzwInputUsed();
  return ok;
}

// }====

// {==== Writing =====================================================================

bool BeginLzwWrite(Stream* stream) { return beginWrite(LzwOutput{stream, nullptr}); }

bool BeginLzwWriteMemory(std::vector<std::uint8_t>* out) { return beginWrite(LzwOutput{nullptr, out}); }

bool WriteLzw(const void* bytes, std::size_t n) {
  LzwEncoder& e = gLzw.encoder;
  if (!e.active) return false;
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < n; ++i) encodeByte(e, in[i]);
  return e.error == LzwError::None;
}

bool FinishLzwWrite(LzwEnding ending) {
  LzwEncoder& e = gLzw.encoder;
  if (!e.active) return false;
  if (e.pending >= 0) putCode(e, e.pending);
  e.pending = -1;
  if (ending == LzwEnding::EndCode) {
    // The decoder has added the entry for the code just written, and grows
    // the width when that brings its next free code to the limit (see the
    // file header).
    if (e.nextFree >= e.limit && e.width < kLzwMaxWidth) ++e.width;
    putCode(e, kLzwEnd);
  }
  if (e.bitCount > 0) {
    putByte(e, static_cast<std::uint8_t>(e.bits << (8 - e.bitCount)));
    e.bits = 0;
    e.bitCount = 0;
  }
  if (e.groupFill > 0) {
    while (e.groupFill < kLzwGroupBytes - 1) e.group[e.groupFill++] = kLzwFill;
    putByte(e, kLzwGroupEnd);
  }
  giveBackPage(e.page);
  e.active = false;
  e.trie = nullptr;
  return e.error == LzwError::None;
}

bool EncodeLzw(std::span<const std::uint8_t> data, LzwEnding ending, std::vector<std::uint8_t>* out) {
  if (!BeginLzwWriteMemory(out)) return false;
  bool ok = WriteLzw(data.data(), data.size());
  return FinishLzwWrite(ending) && ok;
}

// }====

}  // namespace files
