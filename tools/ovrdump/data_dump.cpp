// data_dump.cpp: a data file record by record: type, length and what the
// run-time makes of it. A compressed file (first byte 0x80) is decoded first.
#include <cstdio>
#include <cstring>
#include <string>

#include "dump_support.h"
#include "files/lzw_stream.h"

namespace ovrdump {
namespace {

// Walks a data file from front to back and prints one line a record, with the offset, type and
// length from the four-byte header and a decoded value where the type is known. DumpDataFile first
// chooses the bytes to walk, raw or decoded, and the loop then sees no difference. An unknown type
// gets an empty name and is stepped over by its length.
const char* typeName(int type) {
  switch (type) {
    case 0: return "BOF";
    case 1: return "EOF";
    case 6: return "RANGE";
    case 11: case 71: return "NAME";
    case 12: return "BLANK";
    case 13: return "INTEGER";
    case 14: return "NUMBER";
    case 15: return "LABEL";
    case 16: return "FORMULA";
    case 51: return "STRING";
    case 211: return "OVERRIDE";
    default: return "";
  }
}

std::string realText(const std::uint8_t* p) {
  // The bytes are little-endian, so p[7] and p[6] hold the sign and exponent. These two patterns
  // lie outside the finite numbers and are named before any conversion.
  if (p[7] == 0xFF && p[6] == 0xF0) return "NA";
  if (p[7] == 0x7F && p[6] == 0xF0) return "ERR";
  double v;
  std::memcpy(&v, p, 8);
  char b[40];
  // Seventeen significant digits are enough to tell any two doubles apart.
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

}  // namespace

bool DumpDataFile(const Bytes& raw) {
  Bytes decoded;
  const Bytes* file = &raw;
  if (!raw.empty() && raw[0] == 0x80) {
    std::size_t used = 0;
    if (!files::DecodeLzw(raw, &decoded, &used)) {
      std::fflush(stdout);
      std::fprintf(stderr, "ovrdump: the compressed data file does not decode\n");
      return false;
    }
    // From here on the offsets printed count decoded bytes, not bytes of the file on disk.
    file = &decoded;
    std::printf("data file: %zu bytes, compressed (%zu bytes decoded)\n", raw.size(), decoded.size());
  } else {
    std::printf("data file: %zu bytes\n", raw.size());
  }
  const Bytes& f = *file;
  std::size_t at = 0;
  int records = 0;
  while (at < f.size()) {
    if (f.size() - at < 4) {
      std::fflush(stdout);
      std::fprintf(stderr, "ovrdump: a record header is cut at byte %zu\n", at);
      return false;
    }
    int type = get16(f.data() + at), length = get16(f.data() + at + 2);
    const std::uint8_t* d = f.data() + at + 4;
    // The length is compared with what is left before d is read, so the branches below need only
    // check the length itself.
    if (f.size() - at - 4 < static_cast<std::size_t>(length)) {
      std::fflush(stdout);
      std::fprintf(stderr, "ovrdump: record %d at byte %zu (type %d) runs past the end\n", records, at, type);
      return false;
    }
    std::string what;
    bool cell = (type >= 12 && type <= 16) || type == 51 || type == 211;
    // A cell record holds a format byte, then column and row as zero-based words, then its value
    // from d + 5. One too short for its value is still listed, without it.
    if (cell && length >= 5) {
      what = address(get16(d + 1) + 1, get16(d + 3) + 1) + " format " + hex(d[0], 2);
      if (type == 13 && length >= 7) what += " " + std::to_string(static_cast<std::int16_t>(get16(d + 5)));
      if ((type == 14 || type == 16) && length >= 13) what += " " + realText(d + 5);
      if (type == 15 || type == 51) {
        // Zero bytes at the end are padding or terminator and are not shown: length 9 with the
        // text 'Hi and one zero prints 'Hi.
        std::size_t n = static_cast<std::size_t>(length - 5);
        while (n > 0 && d[5 + n - 1] == 0) --n;
        what += " " + quoted(std::string_view(reinterpret_cast<const char*>(d + 5), n));
      }
    } else if (type == 0 && length == 2) {
      what = hex(get16(d));
    } else if (type == 6 && length == 8) {
      what = address(get16(d) + 1, get16(d + 2) + 1) + ".." + address(get16(d + 4) + 1, get16(d + 6) + 1);
    } else if ((type == 11 || type == 71) && length >= 24) {
      // A name may fill all 16 bytes with no zero after it, hence the bounded search.
      std::size_t n = strnlen(reinterpret_cast<const char*>(d), 16);
      what = quoted(std::string_view(reinterpret_cast<const char*>(d), n)) + " = " +
             address(get16(d + 16) + 1, get16(d + 18) + 1) + ".." + address(get16(d + 20) + 1, get16(d + 22) + 1);
    }
    std::printf("  %06zX %3d %-8s %4d  %s\n", at, type, typeName(type), length, what.c_str());
    at += 4 + static_cast<std::size_t>(length);
    ++records;
    if (type == 1) break;
  }
  if (at < f.size()) std::printf("  %zu bytes after the EOF record\n", f.size() - at);
  std::printf("  %d records\n", records);
  return true;
}

}  // namespace ovrdump
