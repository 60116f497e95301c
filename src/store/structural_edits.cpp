// structural_edits.cpp: the reshaping of the cell array (records created for
// a rectangle and deleted from it, row gaps closed and opened, a run split at
// a row, drill-down marks), and row spans across inserted and deleted rows.
#include "store/structural_edits.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/coding.h"
#include "core/string_stack.h"
#include "store/cell_array.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/virtual_memory.h"

namespace store {

namespace {

using core::get16;
using core::put16;

}  // namespace

// {==== Moving records ========================================================

namespace {

// Moves `count` records from index `from` to index `to` (overlapping moves
// are fine), a page segment at a time: the page read is locked while the page
// written is fetched.
void moveRecords(int from, int to, int count) {
  ++gCellStore.writeCount;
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

}  // namespace

// }====

// {==== Changing the shape of the array =======================================

namespace {

// A rectangle cut to the store's columns (0 to the last) and rows (from 1);
// false when it is empty.
bool clipToStore(int& firstColumn, int& firstRow, int& lastColumn, int lastRow) {
  if (firstColumn > lastColumn || firstRow > lastRow) return false;
  if (firstColumn < 0) firstColumn = 0;
  if (lastColumn > kLastStoreColumn) lastColumn = kLastStoreColumn;
  if (firstRow < 1) firstRow = 1;
  return true;
}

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

std::int32_t MissingCells(int firstColumn, int firstRow, int lastColumn, int lastRow) {
  if (!clipToStore(firstColumn, firstRow, lastColumn, lastRow)) return 0;
  EnterReadOnlyScope();
  std::int32_t n = 0;
  for (int c = firstColumn; c <= lastColumn; ++c) n += missingRows(c, firstRow, lastRow);
  LeaveReadOnlyScope();
  clearCurrent();
  return n;
}

void CreateCells(int firstColumn, int firstRow, int lastColumn, int lastRow, std::uint16_t flags) {
  if (!clipToStore(firstColumn, firstRow, lastColumn, lastRow)) return;
  // 1. How many records are new.
  std::int32_t n = MissingCells(firstColumn, firstRow, lastColumn, lastRow);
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

// }====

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

// {==== Row spans =============================================================

bool AdjustSpanForDelete(int& first, int& last, int a, int b, int sheetLastRow) {
  int k = b - a + 1;
  if (last <= 0) {  // to the sheet's last row: only the first row moves
    if (first < a) return true;
    if (first <= b) {
      if (sheetLastRow >= a && sheetLastRow <= b) {
        first = 0;
        return false;
      }
      first = a;
      return true;
    }
    first -= k;
    return true;
  }
  if (last < a) return true;                      // ends before the band
  if (first >= a && last <= b) {                  // inside it
    first = 0;
    return false;
  }
  if (first < a && last <= b) {                   // ends inside it
    last = a - 1;
  } else if (first < a) {                         // spans it
    last -= k;
  } else if (first <= b) {                        // starts inside, ends after
    first = a;
    last -= k;
  } else {                                        // after it
    first -= k;
    last -= k;
  }
  return true;
}

void AdjustSpanForInsert(int& first, int& last, int a, int b) {
  int k = b - a + 1;
  if (last <= 0) {
    if (first >= a) first += k;
    return;
  }
  if (first >= a) {
    first += k;
    last += k;
  } else if (last >= a - 1) {
    last += k;
  }
}

// }====

}  // namespace store
