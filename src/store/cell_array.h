// cell_array.h: internal to the store. The addressing of the cell array and
// the current-record primitives that the cell store (cell_store.cpp) and the
// reshaping of the array (structural_edits.cpp) share; nothing outside
// src/store includes it.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/coding.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace store {

// {==== Bytes and positions ===================================================

// Positions as record indexes: page * 1,365 + offset / 12.
inline int indexOf(CellPosition p) { return p.page * kRecordsPerPage + p.offset / kRecordSize; }
inline CellPosition positionOf(int index) {
  return {static_cast<std::int16_t>(index / kRecordsPerPage),
          static_cast<std::int16_t>((index % kRecordsPerPage) * kRecordSize)};
}
inline CellPosition after(CellPosition p) {
  if (p.offset < kLastRecordOffset) return {p.page, static_cast<std::int16_t>(p.offset + kRecordSize)};
  return {static_cast<std::int16_t>(p.page + 1), 0};
}
inline CellPosition before(CellPosition p) {
  if (p.offset > 0) return {p.page, static_cast<std::int16_t>(p.offset - kRecordSize)};
  return {static_cast<std::int16_t>(p.page - 1), kLastRecordOffset};
}
inline bool precedes(CellPosition a, CellPosition b) { return a.page < b.page || (a.page == b.page && a.offset < b.offset); }

inline void setColumnStart(int column, CellPosition p) {
  gCellStore.columnPage[column] = static_cast<std::uint16_t>(p.page);
  gCellStore.columnOffset[column] = static_cast<std::uint16_t>(p.offset);
}
inline int columnStartIndex(int column) { return indexOf(ColumnStart(column)); }

inline const std::uint8_t* recordForReading(CellPosition p) { return GetPageForReading(p.page) + p.offset; }
inline std::uint8_t* recordForUpdate(CellPosition p) {
  ++gCellStore.writeCount;
  return GetPageForUpdate(p.page) + p.offset;
}
inline int rowAt(CellPosition p) { return core::get16(recordForReading(p) + kRowOffset); }

// A copy of a record's 12 bytes, safe across later page fetches.
struct RecordCopy {
  std::uint8_t bytes[kRecordSize];
  std::uint16_t flags() const { return core::get16(bytes); }
  int row() const { return core::get16(bytes + kRowOffset); }
  int runCount() const { return core::get16(bytes + kInlineTextOffset); }
  int storedLength() const { return core::get16(bytes + kLengthOffset); }
};
inline RecordCopy copyAt(CellPosition p) {
  RecordCopy c;
  std::memcpy(c.bytes, recordForReading(p), kRecordSize);
  return c;
}

// The last row a record covers.
inline int lastRowOf(const RecordCopy& r) { return isRunRecord(r.flags()) ? r.row() + r.runCount() - 1 : r.row(); }

// }====

// {==== The current record ====================================================

// No record is current any more, and the page that held it is forgotten.
void clearCurrent();

// Makes the record at p current.
void makeCurrent(CellPosition p);

// A record is current.
inline bool haveCurrent() { return gCurrentCell.position.offset >= 0; }

// The current record's bytes, for writing.
std::uint8_t* currentForWriting();

// }====

// The text of a record, without a run count; returns its length.
int readText(const RecordCopy& r, char* out);

}  // namespace store
