// code_writer.cpp: formula code items and cell blocks as bytes.
#include "formula/code_writer.h"

#include "core/coding.h"

namespace formula {

// Builds formula code by appending to one byte vector, in the order of the calls. Methods return
// the writer for chaining; cellOperand and realOperand write no code, so the caller puts that
// first. CellBlock uses a writer to set a cell block's header before a finished formula.
CodeWriter& CodeWriter::word(unsigned w) {
  core::append16(bytes, w);
  return *this;
}

CodeWriter& CodeWriter::integer(int v) { return code(op::Int).word(static_cast<unsigned>(v)); }

CodeWriter& CodeWriter::longValue(std::int32_t v) {
  code(op::Long);
  core::append32(bytes, static_cast<std::uint32_t>(v));
  return *this;
}

CodeWriter& CodeWriter::realOperand(double v) {
  core::appendReal(bytes, v);
  return *this;
}

CodeWriter& CodeWriter::text(const std::string& s) {
  // The length is a 16-bit word and no terminator follows, so the text can have at most 65535
  // bytes.
  code(op::Str).word(static_cast<unsigned>(s.size()));
  bytes.insert(bytes.end(), s.begin(), s.end());
  return *this;
}

CodeWriter& CodeWriter::cellOperand(int column, int row) {
  bytes.push_back(static_cast<std::uint8_t>(column - 1));
  return word(static_cast<unsigned>(row));
}

CodeWriter& CodeWriter::range(int c1, int r1, int c2, int r2, std::uint16_t c) {
  code(c);
  // Both columns come before both rows: A1..B5 is stored as 0, 1, then the words 1 and 5.
  bytes.push_back(static_cast<std::uint8_t>(c1 - 1));
  bytes.push_back(static_cast<std::uint8_t>(c2 - 1));
  word(static_cast<unsigned>(r1));
  return word(static_cast<unsigned>(r2));
}

CodeWriter& CodeWriter::cellBegin(int column, int row, int length, bool integer) {
  code(integer ? op::CellBeginInt : op::CellBegin).cellOperand(column, row);
  return word(static_cast<unsigned>(length));
}

CodeWriter& CodeWriter::append(const std::uint8_t* b, int n) {
  bytes.insert(bytes.end(), b, b + n);
  return *this;
}

std::vector<std::uint8_t> CellBlock(int column, int row, const std::uint8_t* code, int length, bool integerMode,
                                    bool foldFirstCell) {
  constexpr int kCellItem = 5;  // CELL, column, row
  // The length is tested first, so codeAt does not read an empty formula.
  bool fold = foldFirstCell && length >= kCellItem && codeAt(code) == op::Cell;
  CodeWriter b;
  b.code(integerMode ? op::CellBeginInt : op::CellBegin).cellOperand(column, row);
  if (fold) {
    // The length word leaves out the folded operand: 12 bytes of code starting with CELL give
    // 0x8007, then three operand bytes and the remaining 7.
    b.word(0x8000u | static_cast<unsigned>(length - kCellItem));
    b.append(code + 2, kCellItem - 2);  // the folded cell's column and row
    b.append(code + kCellItem, length - kCellItem);
  } else {
    b.word(static_cast<unsigned>(length));
    b.append(code, length);
  }
  return b.bytes;
}

}  // namespace formula
