// changed_cells.h: the cells changed since the last recalculation.
//
// Up to 31 cells, each kept twice: by address (column, row) for the chain's
// plain cell operands, and by the storage location of its record for the
// linked ones. A count above 31 means too many changes: everything is to be
// calculated (99 when asked for, 98 when a recalculation pass overflowed the
// list). Both lists are sorted before a pass (by column then row; by page then
// offset) so that each reference test during the pass is a binary search.
#pragma once

#include "store/cell_store.h"
#include "store/range_address.h"

namespace formula {

constexpr int kMaxChangedCells = 31;
constexpr int kEverythingRequested = 99;
constexpr int kEverythingOverflowed = 98;

// A record's storage location as linked operands hold it (three bytes: page
// bits 0-7, then a word of the byte offset * 4 + page bits 8-11), as one
// number. No record has the key 0xFFFFFFFF.
constexpr std::uint32_t kNoPlace = 0xFFFFFFFF;
inline std::uint32_t PlaceKey(const std::uint8_t* operand) {
  return static_cast<std::uint32_t>(operand[0] | operand[1] << 8 | operand[2] << 16);
}
inline std::uint32_t PlaceKey(store::CellPosition p) {
  return static_cast<std::uint32_t>((p.page & 0xFF) | (p.offset * 4 + (p.page >> 8)) << 8);
}

struct ChangedCells {
  int count;  // cells listed, or above kMaxChangedCells: everything
  struct Address {
    std::int16_t column, row;
  } cells[kMaxChangedCells];
  std::uint32_t places[kMaxChangedCells];  // sorted place keys; kNoPlace for a cell without a record
};
extern ChangedCells gChanged;

// Adds a cell; the 32nd makes the count 99.
void NoteChangedCell(int column, int row);

// Everything is to be calculated.
void RequestFullRecalc();

// True when more changed than the lists hold.
inline bool EverythingChanged() { return gChanged.count > kMaxChangedCells; }

// Sorts the cells and finds their records for the location list.
void PrepareChangedLists();

// Membership tests on the prepared lists.
bool CellChanged(int column, int row);
bool RangeChanged(const store::RangeAddress& range);  // a changed cell lies inside
bool PlaceKeyChangedSearch(std::uint32_t key);
// The test of the linked operands, the commonest in a scan: a short list is
// read straight through, a longer one searched by halving.
inline bool PlaceChanged(const std::uint8_t* operand) {
  std::uint32_t key = PlaceKey(operand);
  int n = gChanged.count;
  if (n > 8) return n <= kMaxChangedCells && PlaceKeyChangedSearch(key);
  for (int i = 0; i < n; ++i) {
    if (gChanged.places[i] == key) return true;
  }
  return false;
}

// A cell the pass has just calculated, inserted in order into both lists;
// false (and the count 98) when the lists are full.
bool AddCalculatedCell(int column, int row, store::CellPosition place);

// Empty lists.
void ClearChangedCells();

}  // namespace formula
