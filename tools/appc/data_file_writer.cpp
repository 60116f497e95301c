// data_file_writer.cpp: the data file of starting values.
#include "data_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace appc {
namespace {

// Builds the whole data file in memory and then writes it in one go. Writer appends to one byte
// vector, so the order of calls is the order in the file: the opening record, the range that
// encloses the values, the cell records, the end record.
constexpr int kBof = 0, kEof = 1, kRange = 6, kInteger = 13, kNumber = 14, kLabel = 15;

struct Writer {
  std::vector<std::uint8_t> bytes;
  // Keeps the low 16 bits, low byte first: 1000 (0x03E8) becomes E8 03, and -2 becomes FE FF.
  void word(int v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void header(int type, int length) {
    word(type);
    word(length);
  }
  // Writes the 5 bytes that start a cell record (format, column, row); the caller must then append
  // exactly `length` bytes, or the next record is misread.
  void cell(int type, int length, const InputValue& v) {
    header(type, 5 + length);
    bytes.push_back(v.format);
    word(v.column - 1);
    word(v.row - 1);
  }
};

}  // namespace

std::vector<std::uint8_t> DataFileBytes(const std::vector<InputValue>& values) {
  Writer w;
  w.header(kBof, 2);
  w.word(0x0404);
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!values.empty()) {
    // Starts high so that the first value replaces it. Cells at column 2, row 3 and column 4, row
    // 1 give 1, 0, 3, 2; with no values all four stay 0.
    c1 = r1 = 256 * 128;
    for (const InputValue& v : values) {
      c1 = std::min(c1, v.column - 1), r1 = std::min(r1, v.row - 1);
      c2 = std::max(c2, v.column - 1), r2 = std::max(r2, v.row - 1);
    }
  }
  w.header(kRange, 8);
  w.word(c1), w.word(r1), w.word(c2), w.word(r2);
  for (const InputValue& v : values) {
    switch (v.kind) {
      case InputValue::Kind::Integer:
        w.cell(kInteger, 2, v);
        w.word(static_cast<int>(v.number));
        break;
      case InputValue::Kind::Real: {
        w.cell(kNumber, 8, v);
        std::uint8_t b[8];
        std::memcpy(b, &v.number, 8);
        w.bytes.insert(w.bytes.end(), b, b + 8);
        break;
      }
      case InputValue::Kind::Label:
        // The extra 1 counts the closing NUL.
        w.cell(kLabel, static_cast<int>(v.text.size()) + 1, v);
        w.bytes.insert(w.bytes.end(), v.text.begin(), v.text.end());
        w.bytes.push_back(0);
        break;
    }
  }
  w.header(kEof, 0);
  return w.bytes;
}

bool WriteDataFile(const std::vector<InputValue>& values, const std::string& hostPath) {
  std::vector<std::uint8_t> bytes = DataFileBytes(values);
  std::FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write; it also
  // reports buffered bytes that could not be written.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(hostPath.c_str());
  return ok;
}

}  // namespace appc
