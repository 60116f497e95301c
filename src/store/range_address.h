// range_address.h: `RangeAddress` and the current range, the one register
// through which commands, range walks and functions exchange ranges. Columns
// are 1-based for the sheet (A = 1); internal columns of the cell store go up
// to 798.
#pragma once

#include <cstdint>

namespace store {

struct RangeAddress {
  std::int16_t firstColumn;
  std::int16_t firstRow;
  std::int16_t lastColumn;
  std::int16_t lastRow;
};

// The current range (normalising puts the smaller column and row first).
extern RangeAddress gCurrentRange;

}  // namespace store
