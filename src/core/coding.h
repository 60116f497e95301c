// coding.h: fixed-width little-endian numbers in byte strings. Every file
// format, page layout and formula operand is read and written through these;
// nothing casts a structure over bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace core {

static_assert(std::endian::native == std::endian::little, "reals are stored as the host's doubles");

inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::int16_t getSigned16(const std::uint8_t* p) { return static_cast<std::int16_t>(get16(p)); }
inline std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::int32_t getSigned32(const std::uint8_t* p) { return static_cast<std::int32_t>(get32(p)); }
// An IEEE double in its 8 little-endian bytes.
inline double getReal(const std::uint8_t* p) {
  double value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

inline void put16(std::uint8_t* p, unsigned value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t value) {
  put16(p, value & 0xFFFF);
  put16(p + 2, value >> 16);
}
inline void putReal(std::uint8_t* p, double value) { std::memcpy(p, &value, sizeof value); }

// The same at the end of a growing byte string.
inline void append16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  append16(out, value & 0xFFFF);
  append16(out, value >> 16);
}
inline void appendReal(std::vector<std::uint8_t>& out, double value) {
  std::uint8_t bytes[8];
  putReal(bytes, value);
  out.insert(out.end(), bytes, bytes + 8);
}

}  // namespace core
