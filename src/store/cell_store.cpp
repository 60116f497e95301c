// cell_store.cpp: the cell array over virtual-memory pages, its lookups and
// scans, the texts in chunk pages, the style table, and the bulk changes of
// the array.
#include "store/cell_store.h"

#include <cstring>
#include <vector>

#include "core/coding.h"
#include "core/failure.h"
#include "core/string_stack.h"
#include "platform/host.h"
#include "store/ranges.h"
#include "store/virtual_memory.h"

namespace store {

CurrentCellState gCurrentCell;
CellStoreState gCellStore;
StyleTableState gStyles;

namespace {

using core::get16;
using core::getSigned32;
using core::put16;
using core::put32;

// {==== Bytes and positions ===================================================

// Positions as record indexes: page * 1,365 + offset / 12.
int indexOf(CellPosition p) { return p.page * kRecordsPerPage + p.offset / kRecordSize; }
CellPosition positionOf(int index) {
  return {static_cast<std::int16_t>(index / kRecordsPerPage),
          static_cast<std::int16_t>((index % kRecordsPerPage) * kRecordSize)};
}
CellPosition after(CellPosition p) {
  if (p.offset < kLastRecordOffset) return {p.page, static_cast<std::int16_t>(p.offset + kRecordSize)};
  return {static_cast<std::int16_t>(p.page + 1), 0};
}
CellPosition before(CellPosition p) {
  if (p.offset > 0) return {p.page, static_cast<std::int16_t>(p.offset - kRecordSize)};
  return {static_cast<std::int16_t>(p.page - 1), kLastRecordOffset};
}
bool precedes(CellPosition a, CellPosition b) { return a.page < b.page || (a.page == b.page && a.offset < b.offset); }

void setColumnStart(int column, CellPosition p) {
  gCellStore.columnPage[column] = static_cast<std::uint16_t>(p.page);
  gCellStore.columnOffset[column] = static_cast<std::uint16_t>(p.offset);
}
int columnStartIndex(int column) { return indexOf(ColumnStart(column)); }

const std::uint8_t* recordForReading(CellPosition p) { return GetPageForReading(p.page) + p.offset; }
std::uint8_t* recordForUpdate(CellPosition p) { return GetPageForUpdate(p.page) + p.offset; }
int rowAt(CellPosition p) { return get16(recordForReading(p) + kRowOffset); }

// A copy of a record's 12 bytes, safe across later page fetches.
struct RecordCopy {
  std::uint8_t bytes[kRecordSize];
  std::uint16_t flags() const { return get16(bytes); }
  int row() const { return get16(bytes + kRowOffset); }
  int runCount() const { return get16(bytes + kInlineTextOffset); }
  int storedLength() const { return get16(bytes + kLengthOffset); }
};
RecordCopy copyAt(CellPosition p) {
  RecordCopy c;
  std::memcpy(c.bytes, recordForReading(p), kRecordSize);
  return c;
}

// The last row a record covers.
int lastRowOf(const RecordCopy& r) { return isRunRecord(r.flags()) ? r.row() + r.runCount() - 1 : r.row(); }

// }====

// {==== The current record ====================================================

// The current record's page stays where it is while it holds the current
// record, so the page's address serves every record of it that becomes
// current next, without another fetch.
struct CurrentPage {
  int page;             // the page of the current record, -1 none
  std::uint8_t* bytes;  // its address
};
CurrentPage gCurrentPage = {-1, nullptr};

void clearCurrent() {
  gCurrentCell.position = {0, -1};
  gCurrentCell.record = nullptr;
  gVm.currentRecordSegment = 0;
  gCurrentPage.page = -1;
}

void makeCurrent(CellPosition p) {
  if (gCurrentPage.page != p.page) {
    gCurrentPage.bytes = GetPageForUpdate(p.page);
    gCurrentPage.page = p.page;
    gVm.currentRecordSegment = LastFetchSegment();
  }
  gCurrentCell.position = p;
  gCurrentCell.record = gCurrentPage.bytes + p.offset;
  gCurrentCell.flags = get16(gCurrentCell.record);
}

bool haveCurrent() { return gCurrentCell.position.offset >= 0; }

// The current record, for writing: its page is fetched for update, which
// keeps a page brought in for reading from being thrown away unwritten. A
// write inside a read-only scope would be lost when the page is evicted.
std::uint8_t* currentForWriting() {
  if (!haveCurrent()) core::InternalError("CELLFUNC", __LINE__);
#ifndef NDEBUG
  if (gVm.readOnly >= 4) core::InternalError("CELLFUNC", __LINE__);
#endif
  GetPageForUpdate(gCurrentCell.position.page);
  return gCurrentCell.record;
}

// }====

// {==== Chunk pages ===========================================================

constexpr int kChunkFreeCount = 0;
constexpr int kChunkNextPage = 2;
constexpr int kChunkCount = 4;
constexpr int kChunkFreeHead = 10;
constexpr int kChunksPerPage = kRecordsPerPage - 1;
constexpr int kChunkLink = 10;   // a chunk's link to the next one
constexpr int kChunkBytes = 10;  // bytes a chunk carries when another follows
constexpr int kLastChunkBytes = 12;

int newChunkPage() {
  int page = AllocateHighPage();
  std::uint8_t* p = GetPageForUpdate(page);
  std::memset(p, 0, kPageUsable);
  put16(p + kChunkFreeCount, kChunksPerPage);
  put16(p + kChunkNextPage, 0);
  put16(p + kChunkCount, kChunksPerPage);
  put16(p + kChunkFreeHead, kRecordSize);
  for (int off = kRecordSize; off <= kLastRecordOffset; off += kRecordSize) {
    put16(p + off + kChunkLink, off == kLastRecordOffset ? 0 : off + kRecordSize);
  }
  return page;
}

int nextChunkPage(int page) { return get16(GetPageForReading(page) + kChunkNextPage); }

// The chunk page for a text of n chunks: the current page or, going round
// the chain from it, the first with room; new pages are added at the end.
int chunkPageFor(int n) {
  int page = gCellStore.currentChunkPage;
  do {
    if (FreeChunks(page) >= n) {
      gCellStore.currentChunkPage = page;
      return page;
    }
    int next = nextChunkPage(page);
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
    int take = left <= kLastChunkBytes ? left : kChunkBytes;
    std::memcpy(out + at, page + chunk, static_cast<std::size_t>(take));
    at += take;
    chunk = get16(page + chunk + kChunkLink);
  }
  return length;
}

// The text of a record, without a run count.
int readText(const RecordCopy& r, char* out) {
  char stored[kMaxStoredText];
  int length = readStoredBytes(r, stored);
  int skip = isRunRecord(r.flags()) ? 2 : 0;
  if (length < skip) return 0;
  std::memcpy(out, stored + skip, static_cast<std::size_t>(length - skip));
  return length - skip;
}

// The prefix character of an alignment code.
char prefixOf(std::uint16_t alignment) {
  switch (alignment & kAlignmentMask) {
    case kAlignRight: return '"';
    case kAlignCentre: return '^';
    case kAlignRepeat: return '\\';
    case kAlignHidden: return '|';
    default: return '\'';
  }
}

// }====

// {==== Moving records ========================================================

// Moves `count` records from index `from` to index `to` (overlapping moves
// are fine), a page segment at a time: the page read is locked while the page
// written is fetched.
void moveRecords(int from, int to, int count) {
  if (count <= 0 || from == to) return;
  bool backward = to > from;
  int done = 0;
  while (done < count) {
    // The next segment: as long as neither side crosses a page boundary.
    int left = count - done;
    int src = backward ? from + count - done - 1 : from + done;
    int dst = backward ? to + count - done - 1 : to + done;
    int srcRoom = backward ? src % kRecordsPerPage + 1 : kRecordsPerPage - src % kRecordsPerPage;
    int dstRoom = backward ? dst % kRecordsPerPage + 1 : kRecordsPerPage - dst % kRecordsPerPage;
    int n = left < srcRoom ? left : srcRoom;
    if (dstRoom < n) n = dstRoom;
    int srcFirst = backward ? src - n + 1 : src;
    int dstFirst = backward ? dst - n + 1 : dst;
    CellPosition s = positionOf(srcFirst);
    CellPosition d = positionOf(dstFirst);
    LockPage(s.page);
    const std::uint8_t* source = GetPageForReading(s.page) + s.offset;
    std::uint8_t* target = GetPageForUpdate(d.page) + d.offset;
    std::memmove(target, source, static_cast<std::size_t>(n) * kRecordSize);
    UnlockPage(s.page);
    done += n;
  }
}

void writeRecord(int index, const std::uint8_t* bytes) {
  std::memcpy(recordForUpdate(positionOf(index)), bytes, kRecordSize);
}

void notifySheetMove(int firstColumn) {
  if (firstColumn <= kSheetColumns && gCellStore.beforeSheetRecordsMove != nullptr) {
    gCellStore.beforeSheetRecordsMove();
  }
}

// }====

}  // namespace

int AlignmentOfPrefix(char c) {
  switch (c) {
    case '\'': return kAlignLeft;
    case '"': return kAlignRight;
    case '^': return kAlignCentre;
    case '\\': return kAlignRepeat;
    case '|': return kAlignHidden;
    default: return -1;
  }
}

// {==== Setting up ============================================================

void ResetCellStore() {
  clearCurrent();
  std::memset(gCellStore.columnPage, 0, sizeof gCellStore.columnPage);
  std::memset(gCellStore.columnOffset, 0, sizeof gCellStore.columnOffset);
  gStyles.highest = -1;
  gStyles.working = CellStyle{};
  gCellStore.sheetLastColumn = kSheetColumns;
  gCellStore.sheetLastRow = kMaxSheetRows;
  ResetRangeNames();
  core::ResetStack();
  ResetVirtualMemory();
  DetectExpandedMemory();
  AllocateLowPage();  // page 0 of the cell array
  gCellStore.firstChunkPage = gCellStore.lastChunkPage = gCellStore.currentChunkPage = newChunkPage();
  gCellStore.chainWritePage = AllocateHighPage();
  gCellStore.chainWriteOffset = 0;
  // Whoever kept positions in the old store starts again with the new one.
  gCellStore.beforeSheetRecordsMove = nullptr;
  gCellStore.cellChanged = nullptr;
  if (!gCellStore.shutdownRegistered) {
    if (!platform::hostAtEnd(VirtualMemoryShutdown)) core::InternalError("CELLFUNC", 717);
    gCellStore.shutdownRegistered = true;
  }
}

CellPosition ColumnStart(int column) {
  return {static_cast<std::int16_t>(gCellStore.columnPage[column]),
          static_cast<std::int16_t>(gCellStore.columnOffset[column])};
}

int ColumnOfPosition(CellPosition position) {
  int p = indexOf(position);
  if (p < columnStartIndex(0) || p >= columnStartIndex(kEndOfArray)) return -1;
  int lo = 0, hi = kLastStoreColumn;  // the last column whose start is at or before p
  while (lo < hi) {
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
  clearCurrent();
  cc.insertion = {0, 0};
  if (column < 0 || column > kLastStoreColumn || row <= 0) return;
  CellPosition start = ColumnStart(column);
  CellPosition end = ColumnStart(column + 1);
  cc.insertion = end;
  if (start == end) return;
  CellPosition last = before(end);

  // Pages first, by their first records.
  int lo = start.page, hi = last.page;
  int lowOffset = start.offset, highOffset = last.offset;
  int page = -1, low = 0, high = 0;
  while (lo != hi) {
    int mid = (lo + hi + 1) / 2;
    const std::uint8_t* bytes = GetPageForReading(mid);
    int r = get16(bytes + kRowOffset);
    if (r == row) {
      makeCurrent({static_cast<std::int16_t>(mid), 0});
      return;
    }
    if (r < row) {
      lowOffset = kRecordSize;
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
  if (!precedes(smaller, start)) {
    RecordCopy r = copyAt(smaller);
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
  if (isTextKind(flags)) return false;
  flags = static_cast<std::uint16_t>((flags & ~(kKindMask | kValueStateMask)) | (isLong ? kKindLong : kKindReal));
  put16(rec, flags);
  if (isLong) {
    put32(rec + kPayloadOffset, longValue);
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
  gCurrentCell.scan = haveCurrent() ? gCurrentCell.position : gCurrentCell.insertion;
  gCurrentCell.scanEnd = column >= 0 && column <= kLastStoreColumn ? ColumnStart(column + 1) : CellPosition{0, 0};
}

void StartColumnScan(int column, int row) {
  PositionColumnScan(column, row);
  CurrentCellState& cc = gCurrentCell;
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
  return isRunRecord(gCurrentCell.flags) && first < row && row < first + get16(rec + kInlineTextOffset);
}

}  // namespace

bool ScanToRow() {
  CurrentCellState& cc = gCurrentCell;
  if (cc.column < 0 || cc.column > kLastStoreColumn) return false;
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
  makeCurrent(cc.scan);
  cc.row = static_cast<std::int16_t>(get16(cc.record + kRowOffset));
  cc.scan = after(cc.scan);
  return true;
}

namespace {

struct WalkState {
  int nextColumn, nextRow;  // the address the next step visits
  int columnStep, rowStep;
  int minRow, maxRow, maxColumn;  // range scan bounds
  CellPosition position, end;     // range scan: next record, end of its column
};
WalkState gWalk;

}  // namespace

void BeginRangeWalk() {
  const RangeAddress& r = gCurrentRange;
  gWalk.nextColumn = r.firstColumn;
  gWalk.nextRow = r.firstRow;
  gWalk.columnStep = r.lastColumn >= r.firstColumn ? 1 : -1;
  gWalk.rowStep = r.lastRow >= r.firstRow ? 1 : -1;
  gCurrentCell.walkDone = false;
}

bool NextRangeAddress() {
  CurrentCellState& cc = gCurrentCell;
  if (cc.walkDone) return false;
  cc.walkColumn = static_cast<std::int16_t>(gWalk.nextColumn);
  cc.walkRow = static_cast<std::int16_t>(gWalk.nextRow);
  FindCell(cc.walkColumn, cc.walkRow);
  const RangeAddress& r = gCurrentRange;
  if (gWalk.nextColumn != r.lastColumn) {
    gWalk.nextColumn += gWalk.columnStep;
  } else if (gWalk.nextRow != r.lastRow) {
    gWalk.nextColumn = r.firstColumn;
    gWalk.nextRow += gWalk.rowStep;
  } else {
    cc.walkDone = true;
  }
  return true;
}

void BeginRangeScan() {
  const RangeAddress& r = gCurrentRange;
  int firstColumn = r.firstColumn < r.lastColumn ? r.firstColumn : r.lastColumn;
  gWalk.maxColumn = r.firstColumn < r.lastColumn ? r.lastColumn : r.firstColumn;
  gWalk.minRow = r.firstRow < r.lastRow ? r.firstRow : r.lastRow;
  gWalk.maxRow = r.firstRow < r.lastRow ? r.lastRow : r.firstRow;
  gCurrentCell.rangeScanColumn = static_cast<std::int16_t>(firstColumn - 1);
  gWalk.position = gWalk.end = {0, 0};  // the first call moves to the first column
}

bool NextRangeCell() {
  CurrentCellState& cc = gCurrentCell;
  for (;;) {
    if (precedes(gWalk.position, gWalk.end)) {
      CellPosition p = gWalk.position;
      int row = rowAt(p);
      if (row <= gWalk.maxRow) {
        makeCurrent(p);
        cc.column = cc.rangeScanColumn;
        cc.row = static_cast<std::int16_t>(row);
        gWalk.position = after(p);
        return true;
      }
    }
    if (cc.rangeScanColumn >= gWalk.maxColumn || cc.rangeScanColumn >= kLastStoreColumn) {
      clearCurrent();
      return false;
    }
    ++cc.rangeScanColumn;
    if (cc.rangeScanColumn < 0) cc.rangeScanColumn = 0;
    FindCell(cc.rangeScanColumn, gWalk.minRow < 1 ? 1 : gWalk.minRow);
    gWalk.position = haveCurrent() ? cc.position : cc.insertion;
    gWalk.end = ColumnStart(cc.rangeScanColumn + 1);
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
  std::memcpy(&value, rec + kPayloadOffset, sizeof value);
  return value;
}

std::int32_t ReadLong() {
  if (!haveCurrent()) return 0;
  const std::uint8_t* rec = gCurrentCell.record;
  if ((get16(rec) & kValueStateMask) == kStateEmpty) return 0;
  return getSigned32(rec + kPayloadOffset);
}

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
  if (isSpecialKind(flags)) return flags & kAlignmentMask;
  return gStyles.attributes[flags & kStyleMask] & kAlignmentMask;
}

void PushCellText() {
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

void WriteLong(std::int32_t value) { put32(currentForWriting() + kPayloadOffset, value); }

void WriteReal(double value) { std::memcpy(currentForWriting() + kPayloadOffset, &value, sizeof value); }

void ClearValueState() { WriteFlags(static_cast<std::uint16_t>(get16(currentForWriting()) & ~kValueStateMask)); }

int ChunksForLength(int storedLength) {
  if (storedLength <= 6) return 0;
  int beyond = storedLength > 14 ? storedLength - 14 : 0;
  return (beyond + 9) / 10 + 1;
}

int FreeChunks(int page) { return get16(GetPageForReading(page) + kChunkFreeCount); }

void FreeTextChunks(int storedLength, int firstChunk, int page) {
  int n = ChunksForLength(storedLength);
  if (n == 0) return;
  gCellStore.currentChunkPage = page;
  std::uint8_t* p = GetPageForUpdate(page);
  put16(p + kChunkFreeCount, get16(p + kChunkFreeCount) + static_cast<unsigned>(n));
  int last = firstChunk;
  for (int i = 1; i < n; ++i) last = get16(p + last + kChunkLink);
  put16(p + last + kChunkLink, get16(p + kChunkFreeHead));
  put16(p + kChunkFreeHead, static_cast<unsigned>(firstChunk));
}

void DropText() {
  std::uint8_t* rec = currentForWriting();
  std::uint16_t flags = get16(rec);
  if (!isTextKind(flags) || isLongData(flags)) return;
  int old = get16(rec + kLengthOffset);
  if (old > 6) FreeTextChunks(old, get16(rec + kChunkOffsetField), get16(rec + kChunkPageField));
  std::memset(rec + kPayloadOffset, 0, 8);
}

void SetLongData(int length, int offset, int page) {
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
    if (old != 0 && length <= old) {
      std::memcpy(GetPageForUpdate(get16(rec + kChunkPageField)) + get16(rec + kChunkOffsetField), text,
                  static_cast<std::size_t>(length));
      return;
    }
    int offset = gCellStore.chainWriteOffset;
    gCellStore.chainWriteOffset += length;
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
  if (old > 6) FreeTextChunks(old, get16(rec + kChunkOffsetField), get16(rec + kChunkPageField));

  // The stored bytes: the run count first for a run record, then the text.
  char stored[kMaxStoredText + 2];
  int storedLength = 0;
  if (runCount != 0) {
    stored[0] = static_cast<char>(runCount & 0xFF);
    stored[1] = static_cast<char>(runCount >> 8);
    storedLength = 2;
  }
  if (length > kMaxStoredText - storedLength) length = kMaxStoredText - storedLength;
  std::memcpy(stored + storedLength, text, static_cast<std::size_t>(length));
  storedLength += length;

  int n = ChunksForLength(storedLength);
  put16(rec + kLengthOffset, static_cast<unsigned>(storedLength));
  std::memset(rec + kInlineTextOffset, 0, 6);
  if (n == 0) {
    std::memcpy(rec + kInlineTextOffset, stored, static_cast<std::size_t>(storedLength));
    return;
  }
  int page = chunkPageFor(n);
  std::uint8_t* p = GetPageForUpdate(page);
  int chunk = get16(p + kChunkFreeHead);
  std::memcpy(rec + kInlineTextOffset, stored, 2);
  put16(rec + kChunkOffsetField, static_cast<unsigned>(chunk));
  put16(rec + kChunkPageField, static_cast<unsigned>(page));
  int at = 2;
  for (int i = 0; i < n; ++i) {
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
  core::Pop();
}

void StoreLabel(const char* text, int length, int runCount) {
  if (length > 0) {
    int alignment = AlignmentOfPrefix(text[0]);
    if (alignment >= 0) {
      std::uint16_t flags = get16(currentForWriting());
      if (isSpecialKind(flags)) {
        WriteFlags(static_cast<std::uint16_t>((flags & ~kAlignmentMask) | alignment));
      } else {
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
    if (!isSpecialKind(flags)) used[flags & kStyleMask] = true;
  }
  LeaveReadOnlyScope();
  std::uint8_t renumber[kStyleTableSize] = {};
  int kept = 0;
  for (int i = 0; i <= gStyles.highest; ++i) {
    if (!used[i]) continue;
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
  collectStyles();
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
  std::uint16_t flags = get16(currentForWriting());
  WriteFlags(static_cast<std::uint16_t>((flags & ~kStyleMask) | index));
}

// }====

// {==== Changing the shape of the array =======================================

namespace {

// Addresses of a column's rows first..last that no record covers.
int missingRows(int column, int firstRow, int lastRow) {
  int missing = lastRow - firstRow + 1;
  FindCell(column, firstRow);
  CellPosition p = haveCurrent() ? gCurrentCell.position : gCurrentCell.insertion;
  CellPosition end = ColumnStart(column + 1);
  for (; precedes(p, end); p = after(p)) {
    RecordCopy r = copyAt(p);
    if (r.row() > lastRow) break;
    int from = r.row() < firstRow ? firstRow : r.row();
    int to = lastRowOf(r) > lastRow ? lastRow : lastRowOf(r);
    if (to >= from) missing -= to - from + 1;
  }
  return missing;
}

// Makes a record a plain special label again (a run of one row).
void endRun(int index) {
  CellPosition p = positionOf(index);
  RecordCopy r = copyAt(p);
  char text[kMaxStoredText];
  int length = readText(r, text);
  makeCurrent(p);
  WriteFlags(static_cast<std::uint16_t>(r.flags() & ~kRunBit));
  // The stored length still counts the run count: the text is stored again.
  std::uint8_t* rec = currentForWriting();
  if (r.storedLength() > 6) {
    FreeTextChunks(r.storedLength(), get16(rec + kChunkOffsetField), get16(rec + kChunkPageField));
  }
  put16(rec + kLengthOffset, 0);
  StoreText(text, length, 0);
}

void setRunCount(CellPosition p, int count) { put16(recordForUpdate(p) + kInlineTextOffset, static_cast<unsigned>(count)); }

}  // namespace

void CreateCells(int firstColumn, int firstRow, int lastColumn, int lastRow, std::uint16_t flags) {
  if (firstColumn > lastColumn || firstRow > lastRow) return;
  if (firstColumn < 0) firstColumn = 0;
  if (lastColumn > kLastStoreColumn) lastColumn = kLastStoreColumn;
  if (firstRow < 1) firstRow = 1;
  // 1. How many records are new.
  EnterReadOnlyScope();
  std::int32_t n = 0;
  for (int c = firstColumn; c <= lastColumn; ++c) n += missingRows(c, firstRow, lastRow);
  LeaveReadOnlyScope();
  clearCurrent();
  if (n == 0) return;
  notifySheetMove(firstColumn);

  // 2. Pages up to the new end.
  int oldEnd = columnStartIndex(kEndOfArray);
  int newEnd = oldEnd + n;
  while (gVm.nextLowPage <= positionOf(newEnd).page) AllocateLowPage();

  // 3. One backward pass: the columns after the block move as a whole, then
  //    each column of the block is merged with its new rows from the bottom.
  int shift = n;
  int afterBlock = columnStartIndex(lastColumn + 1);
  moveRecords(afterBlock, afterBlock + shift, oldEnd - afterBlock);
  for (int c = kColumnTableSize - 1; c > lastColumn; --c) setColumnStart(c, positionOf(columnStartIndex(c) + shift));

  std::uint8_t fresh[kRecordSize] = {};
  put16(fresh, flags);
  for (int c = lastColumn; c >= firstColumn; --c) {
    int start = columnStartIndex(c);
    int read = columnStartIndex(c + 1) - shift - 1;  // the column's last old record
    int write = read + shift;                          // where it goes
    int row = lastRow;                                 // the next candidate row
    while (read >= start || row >= firstRow) {
      if (read >= start) {
        RecordCopy r = copyAt(positionOf(read));
        if (r.row() > row || (row < firstRow)) {
          if (write != read) writeRecord(write, r.bytes);
          --write;
          --read;
          continue;
        }
        if (lastRowOf(r) >= row) {  // the record covers the row
          row = r.row() - 1;
          if (write != read) writeRecord(write, r.bytes);
          --write;
          --read;
          continue;
        }
      }
      if (row < firstRow) break;
      put16(fresh + kRowOffset, static_cast<unsigned>(row));
      writeRecord(write, fresh);
      --write;
      --row;
      --shift;
    }
    setColumnStart(c, positionOf(start + shift));
  }
}

void DeleteCells(int firstColumn, int firstRow, int lastColumn, int lastRow) {
  if (firstColumn > lastColumn || firstRow > lastRow) return;
  if (firstColumn < 0) firstColumn = 0;
  if (lastColumn > kLastStoreColumn) lastColumn = kLastStoreColumn;
  notifySheetMove(firstColumn);
  clearCurrent();
  int write = columnStartIndex(firstColumn);
  std::vector<int> ended;  // runs cut down to one row: made plain labels after the pass
  for (int c = firstColumn; c <= lastColumn; ++c) {
    int read = columnStartIndex(c);
    int end = columnStartIndex(c + 1);
    setColumnStart(c, positionOf(write));
    for (; read < end; ++read) {
      CellPosition from = positionOf(read);
      LockPage(from.page);
      RecordCopy r = copyAt(from);
      bool drop = r.row() >= firstRow && r.row() <= lastRow;
      bool changed = false;
      if (drop && isRunRecord(r.flags()) && lastRowOf(r) > lastRow) {
        // A run that goes on below the band keeps its rows below it.
        int count = r.runCount() - (lastRow + 1 - r.row());
        put16(r.bytes + kRowOffset, static_cast<unsigned>(lastRow + 1));
        put16(r.bytes + kInlineTextOffset, static_cast<unsigned>(count));
        if (count == 1) ended.push_back(write);
        drop = false;
        changed = true;
      }
      if (drop) {
        std::uint16_t flags = r.flags();
        if (isTextKind(flags) && !isLongData(flags) && r.storedLength() > 6) {
          FreeTextChunks(r.storedLength(), get16(r.bytes + kChunkOffsetField), get16(r.bytes + kChunkPageField));
        }
      } else {
        if (write != read || changed) writeRecord(write, r.bytes);
        ++write;
      }
      UnlockPage(from.page);
    }
  }
  // The columns after the block follow, and every later start with them.
  int shift = columnStartIndex(lastColumn + 1) - write;
  if (shift > 0) {
    int from = columnStartIndex(lastColumn + 1);
    moveRecords(from, write, columnStartIndex(kEndOfArray) - from);
    for (int c = lastColumn + 1; c < kColumnTableSize; ++c) setColumnStart(c, positionOf(columnStartIndex(c) - shift));
  }
  for (int index : ended) endRun(index);  // inside the block: they did not move again
  clearCurrent();
}

void CloseRowGap(int column, int firstRow, int lastRow) {
  if (column < 0 || column > kLastStoreColumn || firstRow > lastRow) return;
  int k = lastRow - firstRow + 1;
  clearCurrent();
  int end = columnStartIndex(column + 1);
  for (int i = columnStartIndex(column); i < end; ++i) {
    CellPosition p = positionOf(i);
    RecordCopy r = copyAt(p);
    if (r.row() > lastRow) {
      put16(recordForUpdate(p) + kRowOffset, static_cast<unsigned>(r.row() - k));
    } else if (isRunRecord(r.flags()) && r.row() + r.runCount() > firstRow) {
      setRunCount(p, lastRowOf(r) > lastRow ? r.runCount() - k : firstRow - r.row());
    }
  }
}

void OpenRowGap(int column, int firstRow, int lastRow) {
  if (column < 0 || column > kLastStoreColumn || firstRow > lastRow) return;
  int k = lastRow - firstRow + 1;
  clearCurrent();
  int end = columnStartIndex(column + 1);
  for (int i = columnStartIndex(column); i < end; ++i) {
    CellPosition p = positionOf(i);
    RecordCopy r = copyAt(p);
    if (r.row() >= firstRow) {
      put16(recordForUpdate(p) + kRowOffset, static_cast<unsigned>(r.row() + k));
    } else if (isRunRecord(r.flags()) && r.row() + r.runCount() >= firstRow) {
      setRunCount(p, r.runCount() + k);
    }
  }
}

// {==== Run splitting and drill-down marks ====================================

void SplitRunAt(int column, int row) {
  FindCell(column, row);
  if (!haveCurrent() || !isSpecialKind(gCurrentCell.flags) || isLongData(gCurrentCell.flags)) return;
  // 1. The cell's value: its text, or its ERR or NA.
  PushCellText();
  RecordCopy run;
  std::memcpy(run.bytes, gCurrentCell.record, kRecordSize);
  std::uint16_t formerFlags = run.flags();

  // 2. A run is cut at the row; the row gets a record of its own. A run of one
  //    row is that row's own record already.
  if (isRunRecord(formerFlags) && run.runCount() <= 1) {
    endRun(indexOf(gCurrentCell.position));
  } else if (isRunRecord(formerFlags)) {
    char text[kMaxStoredText];
    int length = readText(run, text);
    int first = run.row();
    int count = run.runCount();
    std::uint16_t cut = static_cast<std::uint16_t>((formerFlags & ~kRunBit) | 0x0E00);
    if (row == first) {
      // The run gives up its first row.
      std::uint8_t* rec = currentForWriting();
      put16(rec + kRowOffset, static_cast<unsigned>(first + 1));
      put16(rec + kInlineTextOffset, static_cast<unsigned>(count - 1));
      if (count - 1 == 1) endRun(indexOf(gCurrentCell.position));
    } else {
      // The run keeps the rows above; the rows below become a record of their own.
      put16(currentForWriting() + kInlineTextOffset, static_cast<unsigned>(row - first));
      if (row - first == 1) endRun(indexOf(gCurrentCell.position));
      int below = first + count - 1 - row;
      if (below > 0) {
        std::uint16_t belowFlags = static_cast<std::uint16_t>(formerFlags & ~kRunBit);
        CreateCells(column, row + 1, column, row + 1, belowFlags);
        FindCell(column, row + 1);
        if (below > 1) WriteFlags(static_cast<std::uint16_t>(belowFlags | kRunBit));
        put16(currentForWriting() + kLengthOffset, 0);
        StoreText(text, length, below > 1 ? below : 0);
      }
    }
    CreateCells(column, row, column, row, 0x0600);
    FindCell(column, row);
    WriteFlags(static_cast<std::uint16_t>((cut & ~(kRunBit | kLongDataBit)) | (gCurrentCell.flags & (kRunBit | kLongDataBit))));
    put16(currentForWriting() + kLengthOffset, 0);
    core::PushText(std::string_view("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 25));
    StoreTopTextAndPop(0);
  }

  // 3. The value goes back into the cell, which becomes a label of kind 2.
  FindCell(column, row);
  std::int16_t kind = core::TopKind();
  std::uint16_t flags = static_cast<std::uint16_t>((gCurrentCell.flags & ~(kKindMask | kValueStateMask)) | kKindLabel);
  char text[kMaxStoredText];
  int length = 0;
  if (kind == core::kKindString) {
    length = static_cast<int>(core::TopText().size());
    std::memcpy(text, core::TopText().data(), static_cast<std::size_t>(length));
  }
  core::Pop();
  // The text stored so far belongs to the special kind: store it anew.
  WriteFlags(static_cast<std::uint16_t>((gCurrentCell.flags & ~kKindMask) | kKindLabel));
  StoreText(text, length, 0);
  if (kind == core::kKindErr) flags |= kStateErr;
  if (kind == core::kKindNa) flags |= kStateNa;

  // 4. A style of its own from the former flag word.
  flags = static_cast<std::uint16_t>((flags & 0xF700 & ~kStyleMask) | kProtectedBit);
  WriteFlags(flags);
  std::uint16_t attributes = static_cast<std::uint16_t>((formerFlags & kAlignmentMask) | 0x2000);
  if (formerFlags & kSecuredBit) attributes |= 0x0200;
  if (formerFlags & kTabStopBit) attributes |= 0x0100;
  gStyles.working = {attributes, 0x4200, 0};
  SetCellStyle();
  if (gCellStore.cellChanged != nullptr) gCellStore.cellChanged(column, row);
}

void MarkDrillAreas(int tableColumn, int firstRow, int lastRow, bool set) {
  for (int tableRow = firstRow; tableRow <= lastRow; ++tableRow) {
    FindCell(tableColumn, tableRow);
    if (!haveCurrent() || !isTextKind(gCurrentCell.flags) ||
        (gCurrentCell.flags & kValueStateMask) != kStateValue) {
      continue;
    }
    PushCellText();
    if (!ParseRangeQuiet()) continue;
    BeginRangeWalk();
    while (NextRangeAddress()) {
      if (!haveCurrent()) continue;
      int column = gCurrentCell.walkColumn, row = gCurrentCell.walkRow;
      if (isRunRecord(gCurrentCell.flags)) {
        SplitRunAt(column, row);
        FindCell(column, row);
      }
      std::uint16_t flags = gCurrentCell.flags;
      WriteFlags(set ? static_cast<std::uint16_t>(flags | kDrillBit) : static_cast<std::uint16_t>(flags & ~kDrillBit));
    }
  }
  clearCurrent();
}

// }====

// {==== Checking ==============================================================

int CheckCellStore() {
  // 1. The column starts never go back, and the array starts at (0, 0).
  if (columnStartIndex(0) != 0) return 1;
  for (int c = 0; c < kColumnTableSize - 1; ++c) {
    if (columnStartIndex(c) > columnStartIndex(c + 1)) return 1;
  }
  // 2. Rows increase strictly in each column, and none lies inside a run.
  EnterReadOnlyScope();
  for (int c = 0; c <= kLastStoreColumn; ++c) {
    int lastCovered = 0;
    for (int i = columnStartIndex(c); i < columnStartIndex(c + 1); ++i) {
      RecordCopy r = copyAt(positionOf(i));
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
    if (offset % kRecordSize != 0 || offset > kLastRecordOffset + kRecordSize) return false;
    if (c > kEndOfArray) continue;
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
