// ranges.cpp: parsing and writing addresses, the current range, the range-name
// table in column 798.
#include "store/ranges.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/coding.h"
#include "core/failure.h"
#include "core/string_stack.h"
#include "platform/cp437.h"
#include "store/cell_store.h"
#include "store/structural_edits.h"
#include "store/virtual_memory.h"

namespace store {

// Turns typed text into addresses and ranges and back, and keeps the range names as a sorted table
// in the cell store. Parsing and lookup take their text from the top of the string stack and leave
// results in gCurrentRange and the parse registers of gRanges. ParseRange tries an address first,
// then the name table. Lookups are binary searches over rows 1 to nameCount, so CreateRangeName
// and DeleteRangeName must keep those rows in order and without gaps.
RangeAddress gCurrentRange;
RangeState gRanges;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// An invalid address: its text and " -- Invalid Coordinate" in the error box,
// unless quiet. The program goes on.
void reportInvalid(std::string_view text) {
  if (gRanges.quietLevel != 0) return;
  gVm.failure = kFailInvalidCoordinate;
  core::PushText(text);
  core::AppendSystemMessage(core::SysMsg::InvalidCoordinate);
  core::ShowError();
}

// Parses `text` as a cell address into the parse registers.
bool parseAddress(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == '$') ++i;
  int column = 0;
  bool tooFar = false;
  while (i < text.size() && upper(text[i]) >= 'A' && upper(text[i]) <= 'Z') {
    // Base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28. Past the limit the sum stops growing, so a
    // long word cannot overflow it, while the loop still consumes the letters.
    if (!tooFar) column = column * 26 + (upper(text[i]) - 'A' + 1);
    if (column > kMaxAddressColumn) tooFar = true;
    ++i;
  }
  while (i < text.size() && text[i] == '$') ++i;
  bool valid = !tooFar && i < text.size() && isDigit(text[i]);
  int row = 0;
  while (valid && i < text.size() && isDigit(text[i])) {
    if (row > kMaxRowBeforeDigit) valid = false;
    row = row * 10 + (text[i] - '0');
    ++i;
  }
  // Leftover characters mean the text is no address, so "A1B" fails here and ParseRange can still
  // look it up as a name.
  if (i != text.size()) valid = false;
  if (valid) {
    valid = column >= 1 &&
            (gRanges.extentOverride ||
             (column <= gCellStore.sheetLastColumn && row <= gCellStore.sheetLastRow));
  }
  gRanges.parsedColumn = static_cast<std::int16_t>(valid ? column : 0);
  gRanges.parsedRow = static_cast<std::int16_t>(valid ? row : 0);
  gRanges.parseStatus = valid ? kParseValid : kParseInvalid;
  return valid;
}

bool parseAddressQuietly(std::string_view text) {
  // The level is lowered and raised by the same amount, not set and cleared, so the level of an
  // outer ParseRangeQuiet survives.
  gRanges.quietLevel = static_cast<std::int16_t>(gRanges.quietLevel - kQuietParts);
  bool valid = parseAddress(text);
  gRanges.quietLevel = static_cast<std::int16_t>(gRanges.quietLevel + kQuietParts);
  return valid;
}

// A name as stored: upper case (a to z), cut to `length` bytes.
std::string upperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = upper(c);
  return out;
}

// The text of the name-table entry at (column, row), without the trailing bytes.
std::string entryName(int column, int row, int trailing, std::string* whole) {
  FindCell(column, row);
  // On this path `whole` is left untouched; FindRangeName relies on it staying empty.
  if (!CellFound()) {
    gVm.failure = kFailNameTableCorrupt;
    core::ReportMemoryError(kFailNameTableCorrupt);
    return {};
  }
  char text[kMaxStoredText];
  int length = CopyText(text);
  std::string all(text, static_cast<std::size_t>(length));
  if (whole != nullptr) *whole = all;
  return all.substr(0, all.size() >= static_cast<std::size_t>(trailing) ? all.size() - static_cast<std::size_t>(trailing) : 0);
}

// Byte order over the shorter length, then the shorter first.
int compareNames(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes above 127 sort after the letters. The table is stored in this
    // order; changing it would break the search in existing tables.
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string rangeBytes(const RangeAddress& r) {
  std::string bytes(kNameTrailingBytes, '\0');
  // Columns are stored less 1 so that 256 fits a byte; rows take two bytes, low byte first.
  // B3..D300 becomes 1, 3, 3, 0, 44, 1.
  bytes[0] = static_cast<char>(r.firstColumn - 1);
  bytes[1] = static_cast<char>(r.lastColumn - 1);
  bytes[2] = static_cast<char>(r.firstRow & 0xFF);
  bytes[3] = static_cast<char>((r.firstRow >> 8) & 0xFF);
  bytes[4] = static_cast<char>(r.lastRow & 0xFF);
  bytes[5] = static_cast<char>((r.lastRow >> 8) & 0xFF);
  return bytes;
}

RangeAddress rangeOfBytes(std::string_view bytes) {
  auto byte = [&](int i) { return static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]); };
  RangeAddress r;
  r.firstColumn = static_cast<std::int16_t>(byte(0) + 1);
  r.lastColumn = static_cast<std::int16_t>(byte(1) + 1);
  r.firstRow = static_cast<std::int16_t>(byte(2) | byte(3) << 8);
  int lastRow = byte(4) | byte(5) << 8;
  // A stored last row of 0xFFFF means the sheet's last row, resolved at each lookup, so such a
  // range follows the sheet's extent.
  r.lastRow = static_cast<std::int16_t>(lastRow == 0xFFFF ? gCellStore.sheetLastRow : lastRow);
  return r;
}

}  // namespace

void ResetRangeNames() {
  // Only the registers are reset; the records in column 798 stay, unlike in RangeNameReset.
  gRanges = RangeState{};
  gCurrentRange = RangeAddress{};
}

void ParseCellAddress() {
  // The text stays on the stack, whereas ParseRange pops it.
  std::string text(core::TopText());
  if (!parseAddress(text)) reportInvalid(text);
}

void ParseRange() {
  std::string text(core::TopText());
  core::Pop();
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '$') rest.remove_prefix(1);
  std::size_t dot = rest.find('.');
  bool valid = parseAddressQuietly(rest.substr(0, dot));
  if (valid) {
    // Saved because parsing the second corner overwrites the parse registers.
    int column = gRanges.parsedColumn, row = gRanges.parsedRow;
    if (dot == std::string_view::npos) {
      gCurrentRange = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
                       static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
      gRanges.parseStatus = kParseValid;
      return;
    }
    std::string_view last = rest.substr(dot);
    while (!last.empty() && last.front() == '.') last.remove_prefix(1);
    if (parseAddressQuietly(last)) {
      gCurrentRange = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row), gRanges.parsedColumn,
                       gRanges.parsedRow};
      NormaliseRange();
      gRanges.parsedColumn = gCurrentRange.firstColumn;
      gRanges.parsedRow = gCurrentRange.firstRow;
      gRanges.parseStatus = kParseValid;
      return;
    }
  }
  // Reached also when only the second corner fails to parse. FindRangeName pops this copy and sets
  // gCurrentRange, but the parsed column and row stay 0, so a name's range must be read from
  // gCurrentRange. If nothing is found, gCurrentRange keeps its old value.
  core::PushText(text);
  if (FindRangeName() > 0) {
    gRanges.parseStatus = kParseValid;
    return;
  }
  gRanges.parseStatus = kParseInvalid;
  reportInvalid(text);
}

bool ParseRangeQuiet() {
  gRanges.quietLevel = static_cast<std::int16_t>(gRanges.quietLevel - kQuietRange);
  ParseRange();
  gRanges.quietLevel = static_cast<std::int16_t>(gRanges.quietLevel + kQuietRange);
  return gRanges.parseStatus == kParseValid;
}

// `out` needs 3 bytes. The column is 1-based and at most 702 (ZZ): 26 gives "Z", 27 gives "AA",
// and 256 gives 255 / 26 = 9, the letter I, and 255 % 26 = 21, the letter V.
int columnLetters(int column, char* out) {
  int n = 0;
  if (column > 26) out[n++] = static_cast<char>('A' + (column - 1) / 26 - 1);
  out[n++] = static_cast<char>('A' + (column - 1) % 26);
  out[n] = '\0';
  return n;
}

void PushCellAddressText(int column, int row) {
  char letters[3];
  core::PushText(std::string_view(letters, static_cast<std::size_t>(columnLetters(column, letters))));
  core::AppendLong(row);
}

void PushRangeText() {
  const RangeAddress& r = gCurrentRange;
  if (r.firstColumn <= 0 || r.firstRow <= 0 || r.lastColumn <= 0 || r.lastRow <= 0) {
    // One string is left on the stack in either case, so callers can pop without checking.
    core::PushEmpty();
    return;
  }
  PushCellAddressText(r.firstColumn, r.firstRow);
  core::AppendText("..");
  PushCellAddressText(r.lastColumn, r.lastRow);
  core::Concat();
}

void NormaliseRange() {
  RangeAddress& r = gCurrentRange;
  // Columns and rows are swapped independently: C5..A9 becomes A5..C9.
  if (r.firstColumn > r.lastColumn) std::swap(r.firstColumn, r.lastColumn);
  if (r.firstRow > r.lastRow) std::swap(r.firstRow, r.lastRow);
}

// Returns the row of the popped name, or minus the row where it belongs. With A, C, E stored, D
// compares above C at row 2 and below E at row 3, giving -3; F gives -4, past the end. An empty
// table gives -1, so 0 is never returned.
int SearchNameTable(int count, int column, int trailing) {
  std::string key = upperName(core::TopText());
  core::Pop();
  if (count <= 0) return -1;
  int lo = 1, hi = count;
  for (;;) {
    int mid = (lo + hi) / 2;
    int order = compareNames(key, entryName(column, mid, trailing, nullptr));
    if (order == 0) return mid;
    if (order < 0) {
      // Every row below lo is smaller than the key, so with mid at lo the key belongs exactly
      // here.
      if (mid == lo) return -mid;
      hi = mid - 1;
    } else {
      if (mid == hi) return -(mid + 1);
      lo = mid + 1;
    }
  }
}

bool SameRangeName(std::string_view a, std::string_view b) {
  return compareNames(upperName(a), upperName(b)) == 0;
}

int FindRangeName() {
  int row = SearchNameTable(gRanges.nameCount, kRangeNameColumn, kNameTrailingBytes);
  if (row <= 0) return row;
  std::string whole;
  entryName(kRangeNameColumn, row, kNameTrailingBytes, &whole);
  // rangeOfBytes does not check its length, so a text too short to hold a range counts as not
  // found.
  if (whole.size() < kNameTrailingBytes) return 0;
  gCurrentRange = rangeOfBytes(std::string_view(whole).substr(whole.size() - kNameTrailingBytes));
  return row;
}

void CreateRangeName() {
  std::string name = upperName(core::TopText());
  // SearchNameTable is used rather than FindRangeName, which would overwrite gCurrentRange, the
  // range about to be stored. It pops the name, hence the copy above.
  int row = SearchNameTable(gRanges.nameCount, kRangeNameColumn, kNameTrailingBytes);
  if (row <= 0) {
    if (gRanges.nameCount >= kMaxRangeNames) {
      gVm.failure = kFailNameTableFull;
      core::ReportMemoryError(kFailNameTableFull);
      return;
    }
    row = -row;
    OpenRowGap(kRangeNameColumn, row, row);
    CreateCells(kRangeNameColumn, row, kRangeNameColumn, row, kKindSpecial);
    ++gRanges.nameCount;
  }
  // The search and the insertion have moved the current cell and the records, so the row is looked
  // up again before the write.
  FindCell(kRangeNameColumn, row);
  core::PushText(name + rangeBytes(gCurrentRange));
  StoreTopTextAndPop(0);
}

int DeleteRangeName() {
  int row = SearchNameTable(gRanges.nameCount, kRangeNameColumn, kNameTrailingBytes);
  if (row <= 0) return row;
  DeleteCells(kRangeNameColumn, row, kRangeNameColumn, row);
  // Closing the gap keeps the rows contiguous; a missing row would make the next binary search
  // report a corrupt table.
  CloseRowGap(kRangeNameColumn, row, row);
  --gRanges.nameCount;
  return 0;
}

namespace {
constexpr core::SavedField kSavedFields[] = {
    core::wordField<core::SavedMember::RangeNameCount>(&gRanges.nameCount),
};
}  // namespace

std::span<const core::SavedField> rangeSavedFields() { return kSavedFields; }

RangeAddress savedRange(const std::uint8_t* at) {
  RangeAddress r{core::getSigned16(at), core::getSigned16(at + 2), core::getSigned16(at + 4), core::getSigned16(at + 6)};
  // Checked against the largest sheet, not the current extent. A range that is reversed or outside
  // it becomes all zero, which PushRangeText writes as an empty string.
  bool inSheet = r.firstColumn >= 1 && r.firstColumn <= r.lastColumn && r.lastColumn <= kSheetColumns &&
                 r.firstRow >= 1 && r.firstRow <= r.lastRow && r.lastRow <= kMaxSheetRows;
  return inSheet ? r : RangeAddress{};
}

void putSavedRange(const RangeAddress& r, std::uint8_t* at) {
  // Writes 8 bytes, in the word order savedRange reads; the two must change together.
  core::put16(at, static_cast<unsigned>(r.firstColumn));
  core::put16(at + 2, static_cast<unsigned>(r.firstRow));
  core::put16(at + 4, static_cast<unsigned>(r.lastColumn));
  core::put16(at + 6, static_cast<unsigned>(r.lastRow));
}

}  // namespace store
