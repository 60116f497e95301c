// changed_cells.cpp: the changed-cell lists and their searches.
#include "formula/changed_cells.h"

#include <algorithm>

namespace formula {

// Collects edited cells between recalculations, then holds them sorted while a pass tests
// references and adds the cells it calculates. NoteChangedCell appends in arrival order and keeps
// duplicates, so PrepareChangedLists has to run before the searches or AddCalculatedCell. Both
// arrays share the one count in gChanged.
ChangedCells gChanged;

namespace {

using Address = ChangedCells::Address;

bool addressBefore(const Address& a, const Address& b) {
  return a.column != b.column ? a.column < b.column : a.row < b.row;
}

// Turns the counts 98 and 99 into 0, which keeps sorts and searches inside the arrays. The
// searches then answer false, so callers have to test EverythingChanged() themselves.
int count() { return gChanged.count > kMaxChangedCells ? 0 : gChanged.count; }

}  // namespace

void NoteChangedCell(int column, int row) {
  if (EverythingChanged()) return;
  if (gChanged.count == kMaxChangedCells) {
    gChanged.count = kEverythingRequested;
    return;
  }
  gChanged.cells[gChanged.count++] = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
}

void RequestFullRecalc() { gChanged.count = kEverythingRequested; }

void ClearChangedCells() { gChanged.count = 0; }

void PrepareChangedLists() {
  int n = count();
  std::sort(gChanged.cells, gChanged.cells + n, addressBefore);
  for (int i = 0; i < n; ++i) {
    store::FindCell(gChanged.cells[i].column, gChanged.cells[i].row);
    gChanged.places[i] = store::CellFound() ? PlaceKey(store::gCurrentCell.position) : kNoPlace;
  }
  // After this sort places[i] need not belong to cells[i]; the lists share only their length.
  std::sort(gChanged.places, gChanged.places + n);
}

bool CellChanged(int column, int row) {
  Address key{static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
  return std::binary_search(gChanged.cells, gChanged.cells + count(), key, addressBefore);
}

bool PlaceKeyChangedSearch(std::uint32_t key) {
  return std::binary_search(gChanged.places, gChanged.places + count(), key);
}

bool RangeChanged(const store::RangeAddress& r) {
  int n = count();
  // The cells are sorted by column: start at the range's first column.
  const Address* at = std::lower_bound(gChanged.cells, gChanged.cells + n,
                                       Address{r.firstColumn, INT16_MIN}, addressBefore);
  // A row outside the range does not end the loop, as a later column may still match: for A5..B6
  // with A9 and B5 changed, A9 is passed over and B5 gives true.
  for (; at < gChanged.cells + n && at->column <= r.lastColumn; ++at) {
    if (at->row >= r.firstRow && at->row <= r.lastRow) return true;
  }
  return false;
}

bool AddCalculatedCell(int column, int row, store::CellPosition place) {
  if (EverythingChanged()) return false;
  if (gChanged.count == kMaxChangedCells) {
    gChanged.count = kEverythingOverflowed;
    return false;
  }
  Address cell{static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
  int n = gChanged.count;
  Address* a = std::upper_bound(gChanged.cells, gChanged.cells + n, cell, addressBefore);
  // The count is below 31 here, so the slot at n is free for the shifted tail.
  std::move_backward(a, gChanged.cells + n, gChanged.cells + n + 1);
  *a = cell;
  std::uint32_t key = PlaceKey(place);
  std::uint32_t* p = std::upper_bound(gChanged.places, gChanged.places + n, key);
  std::move_backward(p, gChanged.places + n, gChanged.places + n + 1);
  *p = key;
  ++gChanged.count;
  return true;
}

}  // namespace formula
