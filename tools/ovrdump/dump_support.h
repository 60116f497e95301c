// dump_support.h: what the dumps share: bounds-checked little-endian reads
// from a file's bytes, LZW streams decoded from memory with every failure
// reported rather than trusted, and the texts of addresses and styles.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/coding.h"

namespace ovrdump {

using Bytes = std::vector<std::uint8_t>;
using core::get16;
using core::get32;

// Pulls decoded bytes of one LZW stream that starts at `start` of `file`.
// After a failure every pull fails and `error` says what went wrong.
class StreamReader {
 public:
  StreamReader(const Bytes& file, std::size_t start, const char* name);
  ~StreamReader();
  bool pull(void* dest, std::size_t n);
  bool pull16(std::uint16_t* v);
  // A 16-bit length and that many bytes.
  bool pullText(std::string* text);
  // Ends the stream: the file offset where the next one starts (0 after a failure).
  std::size_t finish();
  bool ok() const { return error.empty(); }
  std::string error;

 private:
  std::size_t start_;
  std::string name_;
  std::size_t pulled_ = 0;
  bool open_ = false;
};

// Code page 437 text as printable UTF-8 in quotes, other bytes as \xNN.
std::string quoted(std::string_view text);

// "B5" for a 1-based sheet address.
std::string address(int column, int row);

// The three style words in words: "currency:2 fill=underscore ...".
std::string describeStyle(std::uint16_t attributes, std::uint16_t formatKind, std::uint16_t numberFormat);

// "0x1A2B".
std::string hex(unsigned value, int digits = 4);

// The dumps; each prints to standard output and answers false (after a
// message on standard error) when the file is broken.
bool DumpProgramFile(const Bytes& file, std::size_t start, std::uint32_t length);
bool DumpDataFile(const Bytes& file);
bool DumpMenuBlock(const Bytes& file, std::size_t blockStart, std::uint32_t length);

}  // namespace ovrdump
