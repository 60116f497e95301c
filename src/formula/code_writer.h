// code_writer.h: formula code written item by item (formula_code.h gives the
// layouts), and the cell block that strings one formula into the
// recalculation chain. The application compiler writes its cell blocks here;
// tests, fuzz targets and benchmarks build code by hand with the same writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formula/formula_code.h"

namespace formula {

class CodeWriter {
 public:
  CodeWriter& code(std::uint16_t c) { return word(c); }
  CodeWriter& word(unsigned w);
  CodeWriter& integer(int v);            // INT v
  CodeWriter& longValue(std::int32_t v);  // LONG v
  CodeWriter& real(double v) { return code(op::Real).realOperand(v); }  // REAL# v
  CodeWriter& realOperand(double v);     // the 8 bytes of a real (after a fused code)
  CodeWriter& text(const std::string& s);  // STR s
  // A cell operand: column 1-based as in the store.
  CodeWriter& cellOperand(int column, int row);
  CodeWriter& cell(int column, int row, std::uint16_t c = op::Cell) { return code(c).cellOperand(column, row); }
  CodeWriter& range(int c1, int r1, int c2, int r2, std::uint16_t c = op::Range);
  CodeWriter& fend() { return code(op::Fend); }
  // The header of a cell block for (column, row) with `length` bytes of code.
  CodeWriter& cellBegin(int column, int row, int length, bool integer = false);
  CodeWriter& append(const std::uint8_t* bytes, int n);
  CodeWriter& append(const CodeWriter& other) { return append(other.data(), other.size()); }

  const std::uint8_t* data() const { return bytes.data(); }
  int size() const { return static_cast<int>(bytes.size()); }

  std::vector<std::uint8_t> bytes;
};

// The cell block of the formula of sheet cell (column, row): CELLBEGIN
// (CELLBEGININT in integer mode), the cell, the length word, then `code`
// (`length` bytes, without FEND). With `foldFirstCell`, a first operand that
// is a CELL moves into the header (bit 15 of the length word), which saves a
// dispatch in every recalculation.
std::vector<std::uint8_t> CellBlock(int column, int row, const std::uint8_t* code, int length, bool integerMode = false,
                                    bool foldFirstCell = false);
inline std::vector<std::uint8_t> CellBlock(int column, int row, const CodeWriter& body, bool integerMode = false) {
  return CellBlock(column, row, body.data(), body.size(), integerMode);
}

}  // namespace formula
