// chain.h: what the evaluator and the chain's upkeep (chain.cpp) share: the
// coding of a linked operand, and storing a value where a record lies. The
// chain's operations for the rest of the run-time (linking, appending blocks,
// row renumbering, StoreResult) are declared in evaluator.h.
#pragma once

#include <cstdint>

#include "core/coding.h"
#include "store/cell_store.h"

namespace formula {

// A linked operand: page bits 0-7, then a word of offset * 4 + page bits 8-11
// (an offset is a multiple of 12, so the low four bits of offset * 4 are free).
inline store::CellPosition LocationAt(const std::uint8_t* p) {
  std::uint16_t w = core::get16(p + 1);
  return {static_cast<std::int16_t>(p[0] | (w & 0x0F) << 8), static_cast<std::int16_t>((w & 0xFFF0) >> 2)};
}
inline void PutLocation(std::uint8_t* p, store::CellPosition position) {
  p[0] = static_cast<std::uint8_t>(position.page & 0xFF);
  core::put16(p + 1, static_cast<unsigned>(position.offset * 4 + (position.page >> 8)));
}

// Pops the top value into the record at `position`, which is the cell
// (column, row): as StoreResult, without looking the cell up.
void StoreResultAt(store::CellPosition position, int column, int row);

}  // namespace formula
