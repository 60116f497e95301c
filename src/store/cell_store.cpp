// cell_store.cpp: the cell array over virtual-memory pages, its lookups and
// scans, the reading and writing of the current record, the texts in chunk
// pages, the style table, and the check of the array. The reshaping of the
// array (records created and deleted, row gaps, runs split) lives in
// structural_edits.cpp.
#include "store/cell_store.h"

#include <cstring>

#include "core/coding.h"
#include "core/failure.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "platform/host.h"
#include "store/cell_array.h"
#include "store/ranges.h"
#include "store/virtual_memory.h"

namespace store {

// No record current, no page held (ResetCellStore says the same).
CurrentCellState gCurrentCell = [] {
  // Offset -1 is the mark haveCurrent() tests for, since a real offset is never negative. Page -1
  // matches no real page, so the first makeCurrent has to fetch.
  CurrentCellState c{};
  c.position = {0, -1};
  c.page = -1;
  return c;
}();
CellStoreState gCellStore;
StyleTableState gStyles;

namespace {

using core::get16;
using core::getSigned32;
using core::put16;
using core::put32;

}  // namespace

// {==== The current record ====================================================

void clearCurrent() {
  // The scan, walk and insertion fields stay as they are, which lets ScanToRow report an empty row
  // and go on from the same place at the next call. The cached flags also keep their old value, so
  // they mean something only while haveCurrent() holds.
  gCurrentCell.position = {0, -1};
  gCurrentCell.record = nullptr;
  gVm.currentRecordSegment = 0;
  gCurrentCell.page = -1;
}

void makeCurrent(CellPosition p) {
  // The page is fetched only when it differs from the one already held, so moving between records
  // of one page costs no fetch. Setting page to -1, as clearCurrent does, is what forces a new
  // fetch.
  if (gCurrentCell.page != p.page) {
    gCurrentCell.pageBytes = GetPageForUpdate(p.page);
    gCurrentCell.page = p.page;
    gVm.currentRecordSegment = LastFetchSegment();
  }
  gCurrentCell.position = p;
  gCurrentCell.record = gCurrentCell.pageBytes + p.offset;
  // The flags are a cached copy of the record's first two bytes. Code that changes those bytes
  // must bring the copy up to date too, as WriteFlags, StoreNumberAt and collectStyles do.
  gCurrentCell.flags = get16(gCurrentCell.record);
}

// The current record, for writing: its page is fetched for update, which
// keeps a page brought in for reading from being thrown away unwritten. A
// write inside a read-only scope would be lost when the page is evicted.
std::uint8_t* currentForWriting() {
  if (!haveCurrent()) core::InternalError("CELLFUNC", __LINE__);
#ifndef NDEBUG
  if (gVm.readOnly >= 4) core::InternalError("CELLFUNC", __LINE__);
#endif
  // The address this fetch returns is not used: the caller gets the pointer makeCurrent worked
  // out. The two agree only as long as the current record's page stays where it was when it became
  // current.
  GetPageForUpdate(gCurrentCell.position.page);
  ++gCellStore.writeCount;
  return gCurrentCell.record;
}

// }====

// {==== Chunk pages ===========================================================

namespace {

// A chunk page is cut into 12-byte slots like a page of records. Slot 0 is the header, which
// leaves 1,364 chunks. No chunk can therefore lie at offset 0, so a link of 0 can mean the end of
// a list.
constexpr int kChunkFreeCount = 0;
constexpr int kChunkNextPage = 2;
constexpr int kChunkCount = 4;
constexpr int kChunkFreeHead = 10;
constexpr int kChunksPerPage = kRecordsPerPage - 1;
constexpr int kChunkLink = 10;   // a chunk's link to the next one
constexpr int kChunkBytes = 10;  // bytes a chunk carries when another follows
// The last chunk needs no link, so its text may run over the two link bytes. Those bytes are a
// link only while the chunk is free or another chunk of the same text follows.
constexpr int kLastChunkBytes = 12;

int newChunkPage() {
  int page = AllocateHighPage();
  std::uint8_t* p = GetPageForUpdate(page);
  std::memset(p, 0, kPageUsable);
  put16(p + kChunkFreeCount, kChunksPerPage);
  put16(p + kChunkNextPage, 0);
  put16(p + kChunkCount, kChunksPerPage);
  put16(p + kChunkFreeHead, kRecordSize);
  // The free list starts in address order: the chunk at 12 links to 24, that one to 36, and the
  // last chunk on the page holds 0.
  for (int off = kRecordSize; off <= kLastRecordOffset; off += kRecordSize) {
    put16(p + off + kChunkLink, off == kLastRecordOffset ? 0 : off + kRecordSize);
  }
  return page;
}

// A result of 0 ends the chain. Page 0 is the first page of the cell array, so it can't be
// mistaken for a chunk page.
int nextChunkPage(int page) { return get16(GetPageForReading(page) + kChunkNextPage); }

// The chunk page for a text of n chunks: the current page or, going round
// the chain from it, the first with room; new pages are added at the end.
int chunkPageFor(int n) {
  // All the chunks of a text must lie on one page, since a record has room for a single page
  // number and links are offsets within a page. The search ends on coming back to the current
  // page, so that page must itself be in the chain.
  int page = gCellStore.currentChunkPage;
  do {
    if (FreeChunks(page) >= n) {
      gCellStore.currentChunkPage = page;
      return page;
    }
    int next = nextChunkPage(page);
    // At the end of the chain the search wraps to the first page, so pages before the current one
    // are tried as well.
    page = next != 0 ? next : gCellStore.firstChunkPage;
  } while (page != gCellStore.currentChunkPage);
  do {
    int added = newChunkPage();
    put16(GetPageForUpdate(gCellStore.lastChunkPage) + kChunkNextPage, static_cast<unsigned>(added));
    gCellStore.lastChunkPage = added;
  } while (FreeChunks(gCellStore.lastChunkPage) < n);
  gCellStore.currentChunkPage = gCellStore.lastChunkPage;
  return gCellStore.currentChunkPage;
}

// Reads the stored bytes of a text record (run count included) into out.
int readStoredBytes(const RecordCopy& r, char* out) {
  // Stored bytes take one of three forms: long data in one piece on its own page, up to 6 bytes
  // inside the record, or 2 bytes in the record with the rest in a list of chunks. StoreText
  // writes the same forms, so the two must change together.
  std::uint16_t flags = r.flags();
  int length = r.storedLength();
  if (isLongData(flags)) {
    const std::uint8_t* page = GetPageForReading(get16(r.bytes + kChunkPageField));
    std::memcpy(out, page + get16(r.bytes + kChunkOffsetField), static_cast<std::size_t>(length));
    return length;
  }
  if (length <= 6) {
    std::memcpy(out, r.bytes + kInlineTextOffset, static_cast<std::size_t>(length));
    return length;
  }
  std::memcpy(out, r.bytes + kInlineTextOffset, 2);
  const std::uint8_t* page = GetPageForReading(get16(r.bytes + kChunkPageField));
  int chunk = get16(r.bytes + kChunkOffsetField);
  int at = 2;
  while (at < length) {
    int left = length - at;
    // With 20 stored bytes, 2 come from the record and 18 are left. That is more than 12, so 10
    // are taken; the remaining 8 then fit the last chunk.
    int take = left <= kLastChunkBytes ? left : kChunkBytes;
    std::memcpy(out + at, page + chunk, static_cast<std::size_t>(take));
    at += take;
    // After the last chunk this may pick up text bytes instead of a link. That does no harm,
    // because the loop ends before the value is used.
    chunk = get16(page + chunk + kChunkLink);
  }
  return length;
}

// The prefix character of an alignment code.
char prefixOf(std::uint16_t alignment) {
  switch (alignment & kAlignmentMask) {
    case kAlignRight: return '"';
    case kAlignCentre: return '^';
    case kAlignRepeat: return '\\';
    case kAlignHidden: return '|';
    // Left alignment, and any code without a prefix of its own, comes out as the apostrophe.
    default: return '\'';
  }
}

}  // namespace

int readText(const RecordCopy& r, char* out) {
  char stored[kMaxStoredText];
  int length = readStoredBytes(r, stored);
  // In a run record the first two stored bytes are the run count, not text. A stored length below
  // 2, such as the 0 left by DropText, gives an empty text. The output gets no terminating zero.
  int skip = isRunRecord(r.flags()) ? 2 : 0;
  if (length < skip) return 0;
  std::memcpy(out, stored + skip, static_cast<std::size_t>(length - skip));
  return length - skip;
}

// }====

int AlignmentOfPrefix(char c) {
  switch (c) {
    case '\'': return kAlignLeft;
    case '"': return kAlignRight;
    case '^': return kAlignCentre;
    case '\\': return kAlignRepeat;
    case '|': return kAlignHidden;
    // -1 says the character is no prefix, and StoreLabel then keeps it as part of the text.
    default: return -1;
  }
}

// {==== Setting up ============================================================

void ResetCellStore() {
  // The current record goes first, so that no pointer into the old pages outlives the reset of
  // virtual memory below. With the column table zeroed, every column starts and ends at (0, 0),
  // which means empty.
  clearCurrent();
  std::memset(gCellStore.columnPage, 0, sizeof gCellStore.columnPage);
  std::memset(gCellStore.columnOffset, 0, sizeof gCellStore.columnOffset);
  // Entries beyond the highest are cleared too: a damaged cell's style index
  // reads zeros, never a style of the application before.
  gStyles = StyleTableState{};
  // -1 stands for an empty table, so the first style appended gets index 0.
  gStyles.highest = -1;
  gCellStore.sheetLastColumn = kSheetColumns;
  gCellStore.sheetLastRow = kMaxSheetRows;
  ResetRangeNames();
  // The shutdown is registered before the first page is taken: a failure
  // while the store is being made (too few swap buffers) must still delete
  // the swap file it created.
  if (!gCellStore.shutdownRegistered) {
    if (!platform::hostAtEnd(VirtualMemoryShutdown)) core::InternalError("CELLFUNC", 717);
    gCellStore.shutdownRegistered = true;
  }
  ResetVirtualMemory();
  DetectExpandedMemory();
  AllocateLowPage();  // page 0 of the cell array
  gCellStore.firstChunkPage = gCellStore.lastChunkPage = gCellStore.currentChunkPage = newChunkPage();
  // Long data is written to a page apart from the text chunks, filled upward from chainWriteOffset
  // by StoreText.
  gCellStore.chainWritePage = AllocateHighPage();
  gCellStore.chainWriteOffset = 0;
  // Whoever kept positions in the old store starts again with the new one.
  gCellStore.beforeSheetRecordsMove = nullptr;
}

void ResetStoreFloor() {
  core::ResetCoreFloor();
  ResetCellStore();
}

CellPosition ColumnStart(int column) {
  // A column's records run from its own start up to the start of the next column. Equal starts
  // mean an empty column, so no count is kept anywhere.
  return {static_cast<std::int16_t>(gCellStore.columnPage[column]),
          static_cast<std::int16_t>(gCellStore.columnOffset[column])};
}

int ColumnOfPosition(CellPosition position) {
  int p = indexOf(position);
  // Positions outside the array give -1, which leaves the bisection with a column to find.
  if (p < columnStartIndex(0) || p >= columnStartIndex(kEndOfArray)) return -1;
  int lo = 0, hi = kLastStoreColumn;  // the last column whose start is at or before p
  while (lo < hi) {
    // Rounding up makes lo = mid move forward, so the loop ends. Empty columns share a start with
    // their successor, and taking the last match skips them: with starts 0, 5, 5, 9, index 5
    // belongs to column 2, not to the empty column 1.
    int mid = (lo + hi + 1) / 2;
    if (columnStartIndex(mid) <= p) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

// }====

// {==== Finding ===============================================================

void FindCell(int column, int row) {
  CurrentCellState& cc = gCurrentCell;
  // The search ends in one of two ways: the record that is or covers the row becomes current, or
  // nothing is current and insertion says where a record for the row belongs. A column or row out
  // of range leaves insertion at (0, 0).
  clearCurrent();
  cc.insertion = {0, 0};
  if (column < 0 || column > kLastStoreColumn || row <= 0) return;
  CellPosition start = ColumnStart(column);
  CellPosition end = ColumnStart(column + 1);
  cc.insertion = end;
  // In an empty column the insertion place is the column's start, which equals its end.
  if (start == end) return;
  CellPosition last = before(end);

  // Pages first, by their first records.
  int lo = start.page, hi = last.page;
  int lowOffset = start.offset, highOffset = last.offset;
  int page = -1, low = 0, high = 0;
  while (lo != hi) {
    // Rounded up, mid is always beyond the column's first page. This matters because the record at
    // offset 0 of the first page may belong to an earlier column, while on later pages up to the
    // last it belongs to this one.
    int mid = (lo + hi + 1) / 2;
    const std::uint8_t* bytes = GetPageForReading(mid);
    int r = get16(bytes + kRowOffset);
    if (r == row) {
      makeCurrent({static_cast<std::int16_t>(mid), 0});
      return;
    }
    if (r < row) {
      lowOffset = kRecordSize;
      // On the column's last page the records after last.offset belong to later columns, so the
      // comparison stops there. If this end row reaches the wanted row, the row lies on this page
      // or nowhere, and its first record is already known to be smaller.
      int endOffset = mid == last.page ? last.offset : kLastRecordOffset;
      if (get16(bytes + endOffset + kRowOffset) >= row) {
        page = mid;
        low = kRecordSize;
        high = endOffset;
        break;
      }
      lo = mid;
    } else {
      hi = mid - 1;
      highOffset = kLastRecordOffset;
    }
  }
  if (page < 0) {
    page = lo;
    low = lowOffset;
    high = highOffset;
  }

  // Then inside the page.
  const std::uint8_t* bytes = GetPageForReading(page);
  while (low <= high) {
    int mid = (low + high) / 2;
    // The mean of two multiples of 12 is a multiple of 6 but may fall halfway into a record. With
    // low 12 and high 24, mid is 18; 18 / 6 is odd, so it drops to the record at 12.
    if ((mid / 6) % 2 == 1) mid -= 6;  // onto a record
    int r = get16(bytes + mid + kRowOffset);
    if (r < row) {
      low = mid + kRecordSize;
    } else if (r > row) {
      high = mid - kRecordSize;
    } else {
      makeCurrent({static_cast<std::int16_t>(page), static_cast<std::int16_t>(mid)});
      return;
    }
  }

  // The last record with a smaller row: a run of this column may cover the row.
  if (high < 0 && page == 0) {
    cc.insertion = {0, 0};
    return;
  }
  CellPosition smaller = high < 0 ? CellPosition{static_cast<std::int16_t>(page - 1), kLastRecordOffset}
                                  : CellPosition{static_cast<std::int16_t>(page), static_cast<std::int16_t>(high)};
  // The smaller record may belong to the column before, whose runs say nothing about this one. In
  // that case the insertion place comes out as this column's start.
  if (!precedes(smaller, start)) {
    RecordCopy r = copyAt(smaller);
    // A run at row 10 with count 5 covers rows 10 to 14: for row 14 the difference 4 is below 5,
    // for row 15 it is not.
    if (isRunRecord(r.flags()) && row - r.row() < r.runCount()) {
      makeCurrent(smaller);
      return;
    }
  }
  cc.insertion = after(smaller);
}

bool CellFound() { return haveCurrent(); }

void MakeCurrentAt(CellPosition position) { makeCurrent(position); }

const std::uint8_t* RecordForReading(CellPosition position) { return recordForReading(position); }

bool StoreNumberAt(CellPosition position, bool isLong, std::int32_t longValue, double realValue) {
  std::uint8_t* rec = recordForUpdate(position);
  std::uint16_t flags = get16(rec);
  // A text record is refused with its bytes unchanged, because its payload may name chunks that
  // would be lost under a number. The call still counts as a write, since recordForUpdate has
  // already run.
  if (isTextKind(flags)) return false;
  flags = static_cast<std::uint16_t>((flags & ~(kKindMask | kValueStateMask)) | (isLong ? kKindLong : kKindReal));
  put16(rec, flags);
  if (isLong) {
    put32(rec + kPayloadOffset, longValue);
    // A long fills only half of the payload. The other half is zeroed so that nothing of an
    // earlier real stays behind.
    std::memset(rec + kPayloadOffset + 4, 0, 4);
  } else {
    std::memcpy(rec + kPayloadOffset, &realValue, sizeof realValue);
  }
  if (haveCurrent() && gCurrentCell.position == position) gCurrentCell.flags = flags;
  return true;
}

void PositionColumnScan(int column, int row) {
  gCurrentCell.column = static_cast<std::int16_t>(column);
  gCurrentCell.row = static_cast<std::int16_t>(row);
  FindCell(column, row);
  // If nothing is found the scan starts at the insertion place, which is the first record below
  // the row or the column's end. If the row lies inside a run, the scan starts at that run, whose
  // own row is smaller than the one asked for.
  gCurrentCell.scan = haveCurrent() ? gCurrentCell.position : gCurrentCell.insertion;
  gCurrentCell.scanEnd = column >= 0 && column <= kLastStoreColumn ? ColumnStart(column + 1) : CellPosition{0, 0};
}

void StartColumnScan(int column, int row) {
  PositionColumnScan(column, row);
  CurrentCellState& cc = gCurrentCell;
  // nextRow tells ScanToRow what waits at the scan position: 0 means the record there is still to
  // be tested, kEndOfColumn that none is left, and another value is the row of the waiting record.
  // Rows before it can then be answered without touching a page. kEndOfColumn must be larger than
  // any row asked for.
  if (haveCurrent()) {
    cc.nextRow = 0;
  } else if (column < 0 || column > kLastStoreColumn || cc.scan == cc.scanEnd) {
    cc.nextRow = kEndOfColumn;
  } else {
    cc.nextRow = static_cast<std::int16_t>(rowAt(cc.scan));
  }
}

namespace {

// Whether the current record is, or covers, a row.
bool currentCovers(int row) {
  const std::uint8_t* rec = gCurrentCell.record;
  int first = get16(rec + kRowOffset);
  if (first == row) return true;
  // A run at row 4 with count 3 covers rows 4, 5 and 6; row 7 fails because 4 + 3 is not greater
  // than 7.
  return isRunRecord(gCurrentCell.flags) && first < row && row < first + get16(rec + kInlineTextOffset);
}

}  // namespace

bool ScanToRow() {
  CurrentCellState& cc = gCurrentCell;
  if (cc.column < 0 || cc.column > kLastStoreColumn) return false;
  // The caller raises row by one between calls. With records at rows 3 and 7 and a scan started at
  // row 1, rows 1 and 2 fail against nextRow 3, row 3 is found, row 4 moves the scan on and sets
  // nextRow to 7, and rows 5 and 6 fail cheaply. A call moves on by at most one record, so
  // skipping rows could miss a cell.
  int wanted = cc.row;
  if (cc.nextRow != 0) {
    if (wanted < cc.nextRow) {
      clearCurrent();
      return false;
    }
    makeCurrent(cc.scan);
    cc.nextRow = 0;
    if (currentCovers(wanted)) return true;
  }
  // The caller may have made another record current since the last call, so the scan's own record
  // is brought back before it is tested.
  if (!haveCurrent() || !(cc.position == cc.scan)) makeCurrent(cc.scan);
  if (currentCovers(wanted)) return true;
  cc.scan = after(cc.scan);
  if (cc.scan == cc.scanEnd) {
    cc.nextRow = kEndOfColumn;
    clearCurrent();
    return false;
  }
  makeCurrent(cc.scan);
  int next = get16(cc.record + kRowOffset);
  // Testing for equality is enough here: with rows asked for in turn, a run is first met at its
  // own first row.
  if (next == wanted) return true;
  cc.nextRow = static_cast<std::int16_t>(next);
  clearCurrent();
  return false;
}

bool NextInColumn() {
  CurrentCellState& cc = gCurrentCell;
  if (cc.column < 0 || cc.column > kLastStoreColumn || !precedes(cc.scan, cc.scanEnd)) {
    clearCurrent();
    return false;
  }
  // Here scan already points past the current record, while ScanToRow leaves it on the current
  // one. The two can't be mixed within one scan.
  makeCurrent(cc.scan);
  cc.row = static_cast<std::int16_t>(get16(cc.record + kRowOffset));
  cc.scan = after(cc.scan);
  return true;
}

void BeginRangeWalk() {
  const RangeAddress& r = gCurrentRange;
  gCurrentCell.walkNextColumn = r.firstColumn;
  gCurrentCell.walkNextRow = r.firstRow;
  // The walk keeps the direction of the range: corners given from right to left or bottom to top
  // are walked that way. NextRangeAddress reads gCurrentRange again at each call, so the range
  // must stay the same until the walk is done.
  gCurrentCell.walkColumnStep = r.lastColumn >= r.firstColumn ? 1 : -1;
  gCurrentCell.walkRowStep = r.lastRow >= r.firstRow ? 1 : -1;
  gCurrentCell.walkDone = false;
}

bool NextRangeAddress() {
  CurrentCellState& cc = gCurrentCell;
  if (cc.walkDone) return false;
  cc.walkColumn = static_cast<std::int16_t>(gCurrentCell.walkNextColumn);
  cc.walkRow = static_cast<std::int16_t>(gCurrentCell.walkNextRow);
  // Each address is reported whether or not a cell is there, so the caller has to ask CellFound().
  // Columns 3 to 2 and rows 5 to 6 come as (3,5), (2,5), (3,6), (2,6).
  FindCell(cc.walkColumn, cc.walkRow);
  const RangeAddress& r = gCurrentRange;
  if (gCurrentCell.walkNextColumn != r.lastColumn) {
    gCurrentCell.walkNextColumn += gCurrentCell.walkColumnStep;
  } else if (gCurrentCell.walkNextRow != r.lastRow) {
    gCurrentCell.walkNextColumn = r.firstColumn;
    gCurrentCell.walkNextRow += gCurrentCell.walkRowStep;
  } else {
    cc.walkDone = true;
  }
  return true;
}

void BeginRangeScan() {
  const RangeAddress& r = gCurrentRange;
  // Unlike the walk, the scan sorts the corners and copies its limits, so a later change of
  // gCurrentRange doesn't affect it.
  int firstColumn = r.firstColumn < r.lastColumn ? r.firstColumn : r.lastColumn;
  gCurrentCell.scanMaxColumn = r.firstColumn < r.lastColumn ? r.lastColumn : r.firstColumn;
  gCurrentCell.scanMinRow = r.firstRow < r.lastRow ? r.firstRow : r.lastRow;
  gCurrentCell.scanMaxRow = r.firstRow < r.lastRow ? r.lastRow : r.firstRow;
  gCurrentCell.rangeScanColumn = static_cast<std::int16_t>(firstColumn - 1);
  gCurrentCell.scanRecord = gCurrentCell.scanColumnEnd = {0, 0};  // the first call moves to the first column
}

bool NextRangeCell() {
  CurrentCellState& cc = gCurrentCell;
  for (;;) {
    if (precedes(gCurrentCell.scanRecord, gCurrentCell.scanColumnEnd)) {
      CellPosition p = gCurrentCell.scanRecord;
      int row = rowAt(p);
      // Rows increase within a column, so the first one past the limit ends the column and control
      // falls through to the next.
      if (row <= gCurrentCell.scanMaxRow) {
        makeCurrent(p);
        cc.column = cc.rangeScanColumn;
        cc.row = static_cast<std::int16_t>(row);
        gCurrentCell.scanRecord = after(p);
        return true;
      }
    }
    if (cc.rangeScanColumn >= gCurrentCell.scanMaxColumn || cc.rangeScanColumn >= kLastStoreColumn) {
      clearCurrent();
      return false;
    }
    ++cc.rangeScanColumn;
    if (cc.rangeScanColumn < 0) cc.rangeScanColumn = 0;
    // FindCell refuses rows below 1, hence the raised minimum. A run that begins above the range
    // but reaches into it is found as well; the row reported is then the run's first row, above
    // the range.
    FindCell(cc.rangeScanColumn, gCurrentCell.scanMinRow < 1 ? 1 : gCurrentCell.scanMinRow);
    gCurrentCell.scanRecord = haveCurrent() ? cc.position : cc.insertion;
    gCurrentCell.scanColumnEnd = ColumnStart(cc.rangeScanColumn + 1);
  }
}

// }====

// {==== Reading the current record ============================================

void ReadFlags() {
  if (haveCurrent()) gCurrentCell.flags = get16(gCurrentCell.record);
}

double ReadReal() {
  if (!haveCurrent()) return 0.0;
  const std::uint8_t* rec = gCurrentCell.record;
  std::uint16_t flags = get16(rec);
  if (isTextKind(flags)) return 0.0;
  if ((flags & kKindMask) == kKindLong) return getSigned32(rec + kPayloadOffset);
  double value;
  // The bytes are copied because 12-byte records don't keep the payload aligned for a double.
  std::memcpy(&value, rec + kPayloadOffset, sizeof value);
  return value;
}

std::int32_t ReadLong() {
  if (!haveCurrent()) return 0;
  const std::uint8_t* rec = gCurrentCell.record;
  // Only the empty state is tested, not the kind, so the caller must already know that the record
  // holds a long.
  if ((get16(rec) & kValueStateMask) == kStateEmpty) return 0;
  return getSigned32(rec + kPayloadOffset);
}

// In a record that is not a run the same two bytes are text, so the count means something for run
// records only.
std::uint16_t ReadRunCount() { return haveCurrent() ? get16(gCurrentCell.record + kInlineTextOffset) : 0; }

int TextLength() {
  if (!haveCurrent()) return 0;
  const std::uint8_t* rec = gCurrentCell.record;
  std::uint16_t flags = get16(rec);
  if (!isTextKind(flags) || (flags & kValueStateMask) != kStateValue) return 0;
  int length = get16(rec + kLengthOffset);
  return isRunRecord(flags) ? length - 2 : length;
}

int CopyText(char* destination) {
  if (!haveCurrent() || !isTextKind(get16(gCurrentCell.record))) return 0;
  RecordCopy r;
  // The record is copied first because readText may fetch a chunk page. The destination needs room
  // for kMaxStoredText bytes and gets no terminating zero.
  std::memcpy(r.bytes, gCurrentCell.record, kRecordSize);
  return readText(r, destination);
}

bool SameText(std::uint16_t alignment) {
  if (!haveCurrent()) return false;
  std::uint16_t flags = get16(gCurrentCell.record);
  if (!isTextKind(flags) || (flags & kAlignmentMask) != (alignment & kAlignmentMask)) return false;
  char text[kMaxStoredText];
  int length = CopyText(text);
  return std::string_view(text, static_cast<std::size_t>(length)) == core::TopText();
}

std::uint16_t LabelAlignment() {
  if (!haveCurrent()) return kAlignLeft;
  std::uint16_t flags = get16(gCurrentCell.record);
  // A special kind keeps the alignment in its own flags. In other records the flags hold a style
  // index, and the alignment comes from the style table.
  if (isSpecialKind(flags)) return flags & kAlignmentMask;
  return gStyles.attributes[flags & kStyleMask] & kAlignmentMask;
}

void PushCellText() {
  // A missing cell is treated like an empty one. The states are tested before the kind, so an
  // error or NA cell keeps its meaning whatever its kind.
  std::uint16_t flags = haveCurrent() ? get16(gCurrentCell.record) : kStateEmpty;
  std::uint16_t state = flags & kValueStateMask;
  if (state == kStateErr) {
    core::PushErr();
  } else if (state == kStateNa) {
    core::PushNa();
  } else if (state == kStateEmpty) {
    core::PushEmpty();
  } else if (!isTextKind(flags)) {
    core::PushErr();  // a number has no text
  } else {
    char text[kMaxStoredText];
    int length = CopyText(text);
    core::PushText(std::string_view(text, static_cast<std::size_t>(length)));
  }
}

void PushCellEditText() {
  std::uint16_t flags = haveCurrent() ? get16(gCurrentCell.record) : kStateEmpty;
  std::uint16_t state = flags & kValueStateMask;
  if (state == kStateNa) {
    core::PushNa();
    return;
  }
  if (state == kStateErr || (haveCurrent() && !isTextKind(flags))) {
    core::PushErr();
    return;
  }
  core::PushEmpty();
  // The prefix comes first, so that StoreLabel can turn the edited text back into the same
  // alignment. A right-aligned Total becomes "Total with its leading quote mark, and a missing
  // cell gives the apostrophe alone.
  core::AppendChar(static_cast<std::uint8_t>(prefixOf(LabelAlignment())));
  if (state == kStateValue && haveCurrent()) {
    char text[kMaxStoredText];
    int length = CopyText(text);
    core::AppendBytes(text, length);
  }
}

void PushValueAt() {
  if (!haveCurrent()) {
    core::PushInteger(0);
    return;
  }
  // The record is copied inside the scope, and after that only the copy is used, so nothing
  // depends on the page once the scope is left.
  EnterReadOnlyScope();
  const std::uint8_t* rec = GetPageForReading(gCurrentCell.position.page) + gCurrentCell.position.offset;
  RecordCopy r;
  std::memcpy(r.bytes, rec, kRecordSize);
  LeaveReadOnlyScope();
  std::uint16_t flags = r.flags();
  switch (flags & kValueStateMask) {
    case kStateEmpty: core::PushInteger(0); return;
    case kStateErr: core::PushErr(); return;
    case kStateNa: core::PushNa(); return;
    default: break;
  }
  if (isTextKind(flags)) {
    // A text counts as zero in a calculation.
    core::PushInteger(0);
  } else if ((flags & kKindMask) == kKindLong) {
    core::PushLong(getSigned32(r.bytes + kPayloadOffset));
  } else {
    double value;
    std::memcpy(&value, r.bytes + kPayloadOffset, sizeof value);
    core::PushReal(value);
  }
}

// }====

// {==== Writing the current record ============================================

void WriteFlags(std::uint16_t flags) {
  put16(currentForWriting(), flags);
  gCurrentCell.flags = flags;
}

// Only the payload is written; the kind in the flags is left to the caller. The same goes for
// WriteReal.
void WriteLong(std::int32_t value) { put32(currentForWriting() + kPayloadOffset, value); }

void WriteReal(double value) { std::memcpy(currentForWriting() + kPayloadOffset, &value, sizeof value); }

void ClearValueState() { WriteFlags(static_cast<std::uint16_t>(get16(currentForWriting()) & ~kValueStateMask)); }

int ChunksForLength(int storedLength) {
  if (storedLength <= 6) return 0;
  // The 2 bytes in the record and 12 in the last chunk make 14; beyond that, each further 10 bytes
  // or part of them need one more chunk. So 14 bytes take 1 chunk, 15 take 2 and 34 take 3.
  int beyond = storedLength > 14 ? storedLength - 14 : 0;
  return (beyond + 9) / 10 + 1;
}

int FreeChunks(int page) { return get16(GetPageForReading(page) + kChunkFreeCount); }

void FreeTextChunks(int storedLength, int firstChunk, int page) {
  int n = ChunksForLength(storedLength);
  if (n == 0) return;
  // The next text is tried on this page first, so the room just freed is used again.
  gCellStore.currentChunkPage = page;
  std::uint8_t* p = GetPageForUpdate(page);
  put16(p + kChunkFreeCount, get16(p + kChunkFreeCount) + static_cast<unsigned>(n));
  int last = firstChunk;
  // The links are counted, not followed to a 0, because the last chunk may hold text where its
  // link would be. The length must therefore be the one the chunks were stored with: 34 bytes are
  // 3 chunks, so two links are followed.
  for (int i = 1; i < n; ++i) last = get16(p + last + kChunkLink);
  // The whole list goes to the front of the free list: its last chunk now links to the old head,
  // and its first becomes the new head.
  put16(p + last + kChunkLink, get16(p + kChunkFreeHead));
  put16(p + kChunkFreeHead, static_cast<unsigned>(firstChunk));
}

void DropText() {
  std::uint8_t* rec = currentForWriting();
  std::uint16_t flags = get16(rec);
  if (!isTextKind(flags) || isLongData(flags)) return;
  int old = get16(rec + kLengthOffset);
  if (old > 6) FreeTextChunks(old, get16(rec + kChunkOffsetField), get16(rec + kChunkPageField));
  // This also zeroes the stored length, so a second call finds no chunks and can't free the same
  // ones twice.
  std::memset(rec + kPayloadOffset, 0, 8);
}

void SetLongData(int length, int offset, int page) {
  // Neither the flags nor the chunks of an earlier text are touched. A text must go through
  // DropText first, while its flags still say text, or the place of its chunks is overwritten
  // here.
  std::uint8_t* rec = currentForWriting();
  put16(rec + kLengthOffset, static_cast<unsigned>(length));
  put16(rec + kInlineTextOffset, 0);
  put16(rec + kChunkOffsetField, static_cast<unsigned>(offset));
  put16(rec + kChunkPageField, static_cast<unsigned>(page));
}

LongDataPlace ReadLongData() {
  if (!haveCurrent()) return {0, 0, 0};
  const std::uint8_t* rec = gCurrentCell.record;
  if (!isLongData(get16(rec))) return {0, 0, 0};
  return {get16(rec + kLengthOffset), get16(rec + kChunkOffsetField), get16(rec + kChunkPageField)};
}

void StoreText(const char* text, int length, int runCount) {
  std::uint8_t* rec = currentForWriting();
  std::uint16_t flags = get16(rec);
  if (length < 0) length = 0;

  if (isLongData(flags)) {
    int old = get16(rec + kLengthOffset);
    // Data no longer than before is written over the old bytes, and the record keeps its place and
    // length. A length of 0 means no place has been given yet.
    if (old != 0 && length <= old) {
      std::memcpy(GetPageForUpdate(get16(rec + kChunkPageField)) + get16(rec + kChunkOffsetField), text,
                  static_cast<std::size_t>(length));
      return;
    }
    int offset = gCellStore.chainWriteOffset;
    gCellStore.chainWriteOffset += length;
    // Long data is kept in one piece, because readStoredBytes copies it with a single move. A
    // piece that would cross the end of the page starts a new page at offset 0.
    if (gCellStore.chainWriteOffset > kPageUsable) {
      offset = 0;
      gCellStore.chainWriteOffset = length;
      gCellStore.chainWritePage = AllocateHighPage();
    }
    put16(rec + kLengthOffset, static_cast<unsigned>(length));
    put16(rec + kChunkOffsetField, static_cast<unsigned>(offset));
    put16(rec + kChunkPageField, static_cast<unsigned>(gCellStore.chainWritePage));
    std::memcpy(GetPageForUpdate(gCellStore.chainWritePage) + offset, text, static_cast<std::size_t>(length));
    return;
  }

  int old = isTextKind(flags) ? get16(rec + kLengthOffset) : 0;
  // The old chunks are freed before new ones are sought, so a rewritten text can take its own room
  // again. The caller's text must therefore not point into a chunk page.
  if (old > 6) FreeTextChunks(old, get16(rec + kChunkOffsetField), get16(rec + kChunkPageField));

  // The stored bytes: the run count first for a run record, then the text.
  char stored[kMaxStoredText + 2];
  int storedLength = 0;
  if (runCount != 0) {
    // The run count leads the stored bytes, and the first two of those stay in the record in both
    // forms. ReadRunCount can thus read it without fetching a chunk page.
    stored[0] = static_cast<char>(runCount & 0xFF);
    stored[1] = static_cast<char>(runCount >> 8);
    storedLength = 2;
  }
  // A text that is too long is cut without notice, so that run count and text together stay within
  // kMaxStoredText.
  if (length > kMaxStoredText - storedLength) length = kMaxStoredText - storedLength;
  std::memcpy(stored + storedLength, text, static_cast<std::size_t>(length));
  storedLength += length;

  int n = ChunksForLength(storedLength);
  put16(rec + kLengthOffset, static_cast<unsigned>(storedLength));
  std::memset(rec + kInlineTextOffset, 0, 6);
  // Up to 6 stored bytes fit in the record: a text of 6 characters, or 4 in a run record.
  if (n == 0) {
    std::memcpy(rec + kInlineTextOffset, stored, static_cast<std::size_t>(storedLength));
    return;
  }
  // The record is still written through rec after this fetch, so the current record's page must
  // stay in place meanwhile.
  int page = chunkPageFor(n);
  std::uint8_t* p = GetPageForUpdate(page);
  // The first n chunks of the free list are already linked in order, so the text takes them over
  // with their links, and only the head of the list has to move.
  int chunk = get16(p + kChunkFreeHead);
  std::memcpy(rec + kInlineTextOffset, stored, 2);
  put16(rec + kChunkOffsetField, static_cast<unsigned>(chunk));
  put16(rec + kChunkPageField, static_cast<unsigned>(page));
  int at = 2;
  for (int i = 0; i < n; ++i) {
    // The link is read before the copy, since a last chunk with 11 or 12 bytes overwrites it. For
    // 34 bytes the pieces are 2 in the record, then 10, 10 and 12.
    int link = get16(p + chunk + kChunkLink);
    int take = i < n - 1 ? kChunkBytes : storedLength - at;
    std::memcpy(p + chunk, stored + at, static_cast<std::size_t>(take));
    at += take;
    if (i == n - 1) {
      put16(p + kChunkFreeHead, static_cast<unsigned>(link));
    } else {
      chunk = link;
    }
  }
  put16(p + kChunkFreeCount, get16(p + kChunkFreeCount) - static_cast<unsigned>(n));
}

void StoreTopText(int runCount) {
  std::string_view text = core::TopText();
  StoreText(text.data(), static_cast<int>(text.size()), runCount);
}

void StoreTopTextAndPop(int runCount) {
  StoreTopText(runCount);
  // The text is read straight from the top of the stack, so it may be popped only after it is
  // stored.
  core::Pop();
}

void StoreLabel(const char* text, int length, int runCount) {
  if (length > 0) {
    int alignment = AlignmentOfPrefix(text[0]);
    // One prefix character at most is taken off: ^Sum is stored as Sum, centred. Without a prefix
    // the whole text is stored and the alignment stays as it was.
    if (alignment >= 0) {
      std::uint16_t flags = get16(currentForWriting());
      if (isSpecialKind(flags)) {
        WriteFlags(static_cast<std::uint16_t>((flags & ~kAlignmentMask) | alignment));
      } else {
        // Cells share the entries of the style table, so the change is made on a working copy, and
        // the cell is then pointed at a matching entry. Changing the entry itself would realign
        // other cells.
        LoadCellStyle();
        gStyles.working.attributes =
            static_cast<std::uint16_t>((gStyles.working.attributes & ~kAlignmentMask) | alignment);
        SetCellStyle();
      }
      ++text;
      --length;
    }
  }
  StoreText(text, length, runCount);
}

void StoreTopLabel(int runCount) {
  char text[kMaxStoredText];
  int length = static_cast<int>(core::TopText().size());
  std::memcpy(text, core::TopText().data(), static_cast<std::size_t>(length));
  StoreLabel(text, length, runCount);
}

// }====

// {==== Styles ================================================================

void LoadCellStyle() {
  // Without a current record, or for a special kind, which has no style index, the working style
  // stays at its defaults.
  gStyles.working = CellStyle{};
  if (!haveCurrent()) return;
  std::uint16_t flags = get16(gCurrentCell.record);
  if (isSpecialKind(flags)) return;
  int i = flags & kStyleMask;
  gStyles.working = {gStyles.attributes[i], gStyles.formatKind[i], gStyles.numberFormat[i]};
}

namespace {

int findStyle(const CellStyle& style) {
  for (int i = 0; i <= gStyles.highest; ++i) {
    if (gStyles.attributes[i] == style.attributes && gStyles.formatKind[i] == style.formatKind &&
        gStyles.numberFormat[i] == style.numberFormat) {
      return i;
    }
  }
  return -1;
}

void appendStyle(const CellStyle& style) {
  // The caller must have made sure that there is room for one more entry.
  int i = ++gStyles.highest;
  gStyles.attributes[i] = style.attributes;
  gStyles.formatKind[i] = style.formatKind;
  gStyles.numberFormat[i] = style.numberFormat;
}

// Drops the styles no cell of columns 0 to 256 uses and renumbers the cells.
void collectStyles() {
  bool used[kStyleTableSize] = {};
  int first = columnStartIndex(0);
  int last = columnStartIndex(kSheetColumns + 1);
  EnterReadOnlyScope();
  for (int i = first; i < last; ++i) {
    std::uint16_t flags = get16(recordForReading(positionOf(i)));
    // Special kinds hold other things in these bits, so they neither mark a style as used nor get
    // renumbered below.
    if (!isSpecialKind(flags)) used[flags & kStyleMask] = true;
  }
  LeaveReadOnlyScope();
  std::uint8_t renumber[kStyleTableSize] = {};
  int kept = 0;
  for (int i = 0; i <= gStyles.highest; ++i) {
    if (!used[i]) continue;
    // kept never exceeds i, so entries can move down in place without overwriting one still to be
    // read. If 0, 2 and 3 of four styles are used, they become 0, 1 and 2, and highest is 2.
    renumber[i] = static_cast<std::uint8_t>(kept);
    gStyles.attributes[kept] = gStyles.attributes[i];
    gStyles.formatKind[kept] = gStyles.formatKind[i];
    gStyles.numberFormat[kept] = gStyles.numberFormat[i];
    ++kept;
  }
  gStyles.highest = static_cast<std::int16_t>(kept - 1);
  for (int i = first; i < last; ++i) {
    std::uint8_t* rec = recordForUpdate(positionOf(i));
    std::uint16_t flags = get16(rec);
    if (!isSpecialKind(flags)) put16(rec, (flags & ~kStyleMask) | renumber[flags & kStyleMask]);
  }
  // The current record's style bits may just have changed, so its cached flags are read again.
  if (haveCurrent()) makeCurrent(gCurrentCell.position);
}

}  // namespace

int InternStyle() {
  int found = findStyle(gStyles.working);
  if (found >= 0) return found;
  if (gStyles.highest < kStyleTableSize - 1) {
    appendStyle(gStyles.working);
    return gStyles.highest;
  }
  // This may renumber the styles, so an index obtained before the call can't be relied on after
  // it.
  collectStyles();
  // If the table is still full, all its styles are in use. The failure is reported and -1
  // returned, and SetCellStyle then leaves the cell's style alone.
  if (gStyles.highest == kStyleTableSize - 1) {
    gVm.failure = kFailStyleTableFull;
    core::ReportMemoryError(kFailStyleTableFull);
    return -1;
  }
  appendStyle(gStyles.working);
  return gStyles.highest;
}

void SetCellStyle() {
  int index = InternStyle();
  if (index < 0 || !haveCurrent()) return;
  // The flags are read after InternStyle, which may have renumbered this very cell.
  std::uint16_t flags = get16(currentForWriting());
  WriteFlags(static_cast<std::uint16_t>((flags & ~kStyleMask) | index));
}

// }====

// {==== Checking ==============================================================

int CheckCellStore() {
  // 1. The column starts never go back, and the array starts at (0, 0).
  if (columnStartIndex(0) != 0) return 1;
  // The result is the number of the first rule found broken, or 0 if all hold. Empty columns have
  // equal starts, so only a step back counts as damage.
  for (int c = 0; c < kColumnTableSize - 1; ++c) {
    if (columnStartIndex(c) > columnStartIndex(c + 1)) return 1;
  }
  // 2. Rows increase strictly in each column, and none lies inside a run.
  EnterReadOnlyScope();
  for (int c = 0; c <= kLastStoreColumn; ++c) {
    int lastCovered = 0;
    for (int i = columnStartIndex(c); i < columnStartIndex(c + 1); ++i) {
      RecordCopy r = copyAt(positionOf(i));
      // Starting from 0 also catches a row of 0. After a run at row 4 with count 3, lastCovered is
      // 6 and the next record must be at row 7 or below it on the sheet.
      if (r.row() <= lastCovered) {
        LeaveReadOnlyScope();
        return 2;
      }
      lastCovered = lastRowOf(r);
    }
  }
  // 3. Each chunk page's free list has as many chunks as its count says.
  for (int page = gCellStore.firstChunkPage; page != 0;) {
    const std::uint8_t* p = GetPageForReading(page);
    int count = get16(p + kChunkFreeCount);
    int seen = 0;
    // A damaged list that loops back on itself would never reach 0; the bound ends the walk after
    // 1,365 steps, one more than a page has chunks.
    for (int chunk = get16(p + kChunkFreeHead); chunk != 0 && seen <= kChunksPerPage;
         chunk = get16(p + chunk + kChunkLink)) {
      ++seen;
    }
    if (seen != count) {
      LeaveReadOnlyScope();
      return 3;
    }
    page = get16(p + kChunkNextPage);
  }
  LeaveReadOnlyScope();
  return 0;
}

// }====

// {==== The saved state ============================================================

bool CheckLoadedColumnTable() {
  long previous = 0;
  for (int c = 0; c < kColumnTableSize; ++c) {
    std::uint16_t offset = gCellStore.columnOffset[c];
    // An offset one record past the last is accepted: the index worked out below makes it equal to
    // the first record of the next page.
    if (offset % kRecordSize != 0 || offset > kLastRecordOffset + kRecordSize) return false;
    // Entries after the end of the array need a valid offset only; their order doesn't matter.
    if (c > kEndOfArray) continue;
    // The index is worked out from the unsigned page number. ColumnStart would narrow it to 16
    // signed bits, and a large damaged page number could turn negative.
    long index = static_cast<long>(gCellStore.columnPage[c]) * kRecordsPerPage + offset / kRecordSize;
    if (index < previous) return false;
    previous = index;
  }
  return gCellStore.columnPage[kEndOfArray] < gVm.nextHighPage;
}

namespace {

// The highest style index: beyond the table the image is damaged.
bool loadHighestStyle(std::span<const std::uint8_t> member, core::SavedStrings) {
  std::int16_t highest = core::getSigned16(member.data());
  // -1 is accepted, since a table without styles is saved that way.
  if (highest < -1 || highest >= kStyleTableSize) return false;
  gStyles.highest = highest;
  return true;
}
void saveHighestStyle(std::span<std::uint8_t> member, core::SavedStrings) {
  put16(member.data(), static_cast<unsigned>(gStyles.highest));
}

// The sheet's extent: a column or row out of range loads as the largest.
std::int16_t extent(std::span<const std::uint8_t> member, int largest) {
  int value = core::getSigned16(member.data());
  // 0, negative values and values above the limit are all replaced, so a bad extent never makes
  // the load fail, unlike a bad style index.
  return static_cast<std::int16_t>(value >= 1 && value <= largest ? value : largest);
}
bool loadLastColumn(std::span<const std::uint8_t> member, core::SavedStrings) {
  gCellStore.sheetLastColumn = extent(member, kSheetColumns);
  return true;
}
void saveLastColumn(std::span<std::uint8_t> member, core::SavedStrings) {
  put16(member.data(), static_cast<unsigned>(gCellStore.sheetLastColumn));
}
bool loadLastRow(std::span<const std::uint8_t> member, core::SavedStrings) {
  gCellStore.sheetLastRow = extent(member, kMaxSheetRows);
  return true;
}
void saveLastRow(std::span<std::uint8_t> member, core::SavedStrings) {
  put16(member.data(), static_cast<unsigned>(gCellStore.sheetLastRow));
}

using core::SavedMember;
// Single values go through functions of their own so that they can be checked, while the tables
// load as plain words. Column pages and offsets are separate members, so whether they fit together
// can be judged only once both are in, which is the work of CheckLoadedColumnTable.
constexpr core::SavedField kSavedFields[] = {
    core::wordsField<SavedMember::ColumnPages>(gCellStore.columnPage),
    core::wordsField<SavedMember::ColumnOffsets>(gCellStore.columnOffset),
    core::customField<SavedMember::HighestStyle>(loadHighestStyle, saveHighestStyle),
    core::wordsField<SavedMember::StyleAttributes>(gStyles.attributes),
    core::wordsField<SavedMember::StyleFormatKinds>(gStyles.formatKind),
    core::wordsField<SavedMember::StyleNumberFormats>(gStyles.numberFormat),
    core::customField<SavedMember::SheetLastColumn>(loadLastColumn, saveLastColumn),
    core::customField<SavedMember::SheetLastRow>(loadLastRow, saveLastRow),
};

}  // namespace

std::span<const core::SavedField> cellStoreSavedFields() { return kSavedFields; }

// }====

}  // namespace store
