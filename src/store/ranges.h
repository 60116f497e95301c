// ranges.h: cell and range addresses as text, the current range, and range
// names.
//
// A cell address is column letters and row digits ("A1", "$IV$8000"); a range
// is its first cell, two periods and its last cell ("A1..B5"), or a range
// name. Range names live in column 798 of the cell store, rows 1 to the count,
// sorted by name in byte order, each a special-kind label whose text is the
// name in upper case followed by six bytes:
//
//   BYTE (from the end)  FIELD
//   -6                   first column - 1
//   -5                   last column - 1
//   -4, -3               first row
//   -2, -1               last row; 0xFFFF: the sheet's last row
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/saved_state.h"
#include "store/range_address.h"

namespace store {

constexpr int kRangeNameColumn = 798;
constexpr int kGraphNameColumn = 797;
constexpr int kNameTrailingBytes = 6;
constexpr int kMaxRangeNameLength = 15;
constexpr int kMaxRangeNames = 32766;
constexpr int kMaxAddressColumn = 260;  // letters beyond this are never an address
constexpr int kMaxRowBeforeDigit = 3200;

// Amounts by which internal callers lower the quiet level.
constexpr std::int16_t kQuietParts = 99;
constexpr std::int16_t kQuietRange = 999;
constexpr std::int16_t kQuietLink = 12355;

// Failure numbers of the name table.
constexpr int kFailNameTableCorrupt = 7;
constexpr int kFailNameTableFull = 8;
constexpr int kFailInvalidCoordinate = 10;

constexpr std::int16_t kParseValid = 0;
constexpr std::int16_t kParseInvalid = 2;

struct RangeState {
  std::int16_t parseStatus;   // of the last parse: 0 valid, 2 invalid
  std::int16_t parsedColumn;  // the parsed cell
  std::int16_t parsedRow;
  std::int16_t quietLevel;    // non-zero: invalid addresses show no message
  bool extentOverride;        // addresses may lie beyond the sheet's extent
  std::int16_t nameCount;     // range names in column 798
};
extern RangeState gRanges;

// No names, nothing parsed, not quiet.
void ResetRangeNames();

// The range names' member of the saved state (core/saved_state.h): their count.
std::span<const core::SavedField> rangeSavedFields();

// A range kept in the saved state: four words, first column, first row, last
// column, last row. One that is not a normalised range of the sheet loads as
// none (all 0), as a table that is not set is kept.
RangeAddress savedRange(const std::uint8_t* at);
void putSavedRange(const RangeAddress& r, std::uint8_t* at);

// Parses the top string as a cell address; the string stays on the stack.
void ParseCellAddress();

// Parses the top string as a range, a cell or a range name into the current
// range, and pops it. The quiet form shows no message; it answers whether the
// text was valid.
void ParseRange();
bool ParseRangeQuiet();

// Address texts.
void PushCellAddressText(int column, int row);
// The letters of a sheet column (1 = A, 27 = AA, 256 = IV) into `out` (room
// for 3), zero-terminated; returns their count.
int columnLetters(int column, char* out);
void PushRangeText();  // empty when a register of the current range is 0 or less

// The smaller column and row first.
void NormaliseRange();

// Looks up the top string (popped) as a range name: the entry's row (> 0), and
// the current range set from it; 0 or a negative number when there is none.
int FindRangeName();

// Whether two range names are the same name (upper case a to z, then byte
// order, as the name table compares them).
bool SameRangeName(std::string_view a, std::string_view b);

// The binary search of a name table: the row of the top string (popped), or
// minus the row before which it would go.
int SearchNameTable(int count, int column, int trailing);

// Enters the top string (popped) as a name for the current range, replacing
// the range of a name that exists.
void CreateRangeName();

// Deletes the name on top of the stack (popped): 0, or the search's answer
// when there is no such name.
int DeleteRangeName();

}  // namespace store
