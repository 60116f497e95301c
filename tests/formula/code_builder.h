// code_builder.h: formula code written by hand, item by item, for tests that
// must not depend on the compiler.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formula/formula_code.h"

namespace formulatest {

class Code {
 public:
  Code& code(std::uint16_t c) { return word(c); }
  Code& word(unsigned w) {
    bytes.push_back(static_cast<std::uint8_t>(w));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    return *this;
  }
  Code& integer(int v) { return code(formula::op::Int).word(static_cast<unsigned>(v)); }
  Code& longValue(std::int32_t v) {
    code(formula::op::Long);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Code& real(double v) {
    code(formula::op::Real);
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    bytes.insert(bytes.end(), b, b + 8);
    return *this;
  }
  Code& text(const std::string& s) {
    code(formula::op::Str).word(static_cast<unsigned>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // A cell operand: column 1-based as in the store.
  Code& cellOperand(int column, int row) {
    bytes.push_back(static_cast<std::uint8_t>(column - 1));
    return word(static_cast<unsigned>(row));
  }
  Code& cell(int column, int row, std::uint16_t c = formula::op::Cell) { return code(c).cellOperand(column, row); }
  Code& range(int c1, int r1, int c2, int r2, std::uint16_t c = formula::op::Range) {
    code(c);
    bytes.push_back(static_cast<std::uint8_t>(c1 - 1));
    bytes.push_back(static_cast<std::uint8_t>(c2 - 1));
    word(static_cast<unsigned>(r1));
    return word(static_cast<unsigned>(r2));
  }
  Code& fend() { return code(formula::op::Fend); }
  // A cell block header of the chain for (column, row) with `length` bytes of code.
  Code& cellBegin(int column, int row, int length, bool integer = false) {
    code(integer ? formula::op::CellBeginInt : formula::op::CellBegin).cellOperand(column, row);
    return word(static_cast<unsigned>(length));
  }
  const std::uint8_t* data() const { return bytes.data(); }
  int size() const { return static_cast<int>(bytes.size()); }

  std::vector<std::uint8_t> bytes;
};

}  // namespace formulatest
