// cell_store.h: the cell store: every cell of the worksheet, and the internal
// tables kept in the same form, as 12-byte records in one ordered array over
// the pages of the virtual memory.
//
// The cell array holds the records of all columns, column 0 first, each
// column by increasing row, packed 1,365 to a page (the low pages 0, 1, 2 ...).
// The `ColumnTable` says where each column's records begin. All access goes
// through one cursor, `CurrentCell`: a lookup leaves the found record there,
// and the read and write operations act on it. An empty cell is an address
// without a record.
//
// Columns: 0 to 798. Sheet columns are 1 (A) to 256 (IV); 263 to 518 follow
// the sheet's rows as a second area; 536 + c holds the formula records of
// sheet column c; 794 is the file list, 797 the named graphs, 798 the range
// names. The store accepts any column 0 to 798 and any row above 0.
//
// CellRecord (12 bytes, little-endian; a file format):
//
//   OFFSET SIZE  FIELD
//   0      2     flag word
//   2      2     row, 1-based (the column follows from the record's place)
//   4      8     payload: kind 0 a double; kind 1 a 32-bit integer; text kinds
//                the stored length L at 4, then the text at 6..6+L-1 when
//                L <= 6, else its first two bytes at 6, the byte offset of its
//                first chunk at 8 and the chunk page at 10. A run record's
//                first two stored bytes are its run count. Long data (formula
//                blocks): length at 4, offset at 8, page at 10 of a block in
//                the recalculation chain's pages.
//
// Flag word:
//
//   0x00FF  kinds 0-2: style index; special kind: 0x02 run record, 0x04 tab
//           stop, 0x08 long data, 0x70 alignment code, 0x80 secured
//   0x0100  override: a value was typed over the cell's formula
//   0x0600  kind: 0 real, 0x0200 long, 0x0400 label with style, 0x0600 special
//   0x0800  protected (clear: an input cell)
//   0x3000  value state: 0 value, 0x1000 empty, 0x2000 ERR, 0x3000 NA
//   0x4000  drill-down mark
//   0x8000  calculated: the cell has a formula record
//
// Chunk pages (high pages): slot 0 is a header (free chunks at 0, next chunk
// page at 2, chunks in the page at 4, first free chunk at 10); slots 1 to
// 1,364 are 12-byte chunks. A chunk of a text carries 10 bytes and the offset
// of the next chunk at its offset 10, the last chunk up to 12 bytes. A free
// chunk holds the next free chunk's offset at its offset 10 (0 ends the list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/saved_state.h"
#include "store/range_address.h"

namespace store {

// ---- Record layout ----------------------------------------------------------------

constexpr int kRecordSize = 12;
constexpr int kRecordsPerPage = 1365;
constexpr int kLastRecordOffset = 16368;  // (1,365 - 1) * 12
constexpr int kColumns = 799;             // columns 0 to 798
constexpr int kLastStoreColumn = 798;
constexpr int kColumnTableSize = 801;     // entries 0 to 800; 799 is the end of the array
constexpr int kEndOfArray = 799;
constexpr int kSheetColumns = 256;
constexpr int kMaxSheetRows = 32000;
constexpr std::int16_t kEndOfColumn = 32767;  // the scan's next row at the end of a column
constexpr int kMaxStoredText = 2 + 10 * 1363 + 12;  // all chunks of a text lie in one page

// Offsets inside a record.
constexpr int kFlagOffset = 0;
constexpr int kRowOffset = 2;
constexpr int kPayloadOffset = 4;
constexpr int kLengthOffset = 4;
constexpr int kInlineTextOffset = 6;
constexpr int kChunkOffsetField = 8;
constexpr int kChunkPageField = 10;

// Flag-word fields.
constexpr std::uint16_t kStyleMask = 0x00FF;
constexpr std::uint16_t kRunBit = 0x0002;
constexpr std::uint16_t kTabStopBit = 0x0004;
constexpr std::uint16_t kLongDataBit = 0x0008;
constexpr std::uint16_t kAlignmentMask = 0x0070;
constexpr std::uint16_t kSecuredBit = 0x0080;
constexpr std::uint16_t kOverrideBit = 0x0100;
constexpr std::uint16_t kKindMask = 0x0600;
constexpr std::uint16_t kKindReal = 0x0000;
constexpr std::uint16_t kKindLong = 0x0200;
constexpr std::uint16_t kKindLabel = 0x0400;
constexpr std::uint16_t kKindSpecial = 0x0600;
constexpr std::uint16_t kTextKindBit = 0x0400;
constexpr std::uint16_t kProtectedBit = 0x0800;
constexpr std::uint16_t kValueStateMask = 0x3000;
constexpr std::uint16_t kStateValue = 0x0000;
constexpr std::uint16_t kStateEmpty = 0x1000;
constexpr std::uint16_t kStateErr = 0x2000;
constexpr std::uint16_t kStateNa = 0x3000;
constexpr std::uint16_t kDrillBit = 0x4000;
constexpr std::uint16_t kCalculatedBit = 0x8000;

// Label alignment codes and the prefix characters that give them.
constexpr std::uint16_t kAlignLeft = 0x00;
constexpr std::uint16_t kAlignRight = 0x10;
constexpr std::uint16_t kAlignCentre = 0x20;
constexpr std::uint16_t kAlignRepeat = 0x30;
constexpr std::uint16_t kAlignHidden = 0x40;
// The alignment code of a prefix character ' " ^ \ |, or -1 for others.
int AlignmentOfPrefix(char c);

constexpr bool isRunRecord(std::uint16_t flags) { return (flags & (kKindMask | kRunBit)) == (kKindSpecial | kRunBit); }
constexpr bool isLongData(std::uint16_t flags) { return (flags & (kKindMask | kLongDataBit)) == (kKindSpecial | kLongDataBit); }
constexpr bool isTextKind(std::uint16_t flags) { return (flags & kTextKindBit) != 0; }
constexpr bool isSpecialKind(std::uint16_t flags) { return (flags & kKindMask) == kKindSpecial; }

// The record as stored, for its layout; records are read and written through
// byte offsets, never through this structure.
struct CellRecord {
  std::uint16_t flags;
  std::uint16_t row;
  std::uint8_t payload[8];
};
static_assert(sizeof(CellRecord) == kRecordSize);
static_assert(offsetof(CellRecord, row) == kRowOffset);
static_assert(offsetof(CellRecord, payload) == kPayloadOffset);
static_assert(kRecordsPerPage * kRecordSize == 16380);

// A place in the cell array: a page and a byte offset (-1: no record).
struct CellPosition {
  std::int16_t page;
  std::int16_t offset;
  bool operator==(const CellPosition&) const = default;
};

// ---- State ------------------------------------------------------------------------

struct CurrentCellState {
  std::int16_t column;           // the address last positioned by a scan
  std::int16_t row;
  CellPosition position;         // the current record; offset -1 = none
  std::uint8_t* record;          // its bytes, valid until the next page fetch
  std::uint16_t flags;           // copy of its flag word
  CellPosition insertion;        // after a failed FindCell: where the record would go
  CellPosition scan;             // column scan: the next position to read
  CellPosition scanEnd;          // and the end of the scanned column
  std::int16_t nextRow;          // row read ahead there (0 not read, 32767 end)
  std::int16_t walkColumn;       // range walk: the address visited
  std::int16_t walkRow;
  bool walkDone;                 // the walk has visited every address
  std::int16_t rangeScanColumn;  // range scan: the column being scanned
  // The current record's page stays where it is while it holds the current
  // record, so its address serves every record of it that becomes current
  // next, without another fetch.
  int page;                      // the page of the current record, -1 none
  std::uint8_t* pageBytes;       // its address
  // The walk and scan of the current range, step by step.
  int walkNextColumn, walkNextRow;  // the address the next step visits
  int walkColumnStep, walkRowStep;  // +1 or -1
  int scanMinRow, scanMaxRow, scanMaxColumn;  // range scan bounds
  CellPosition scanRecord, scanColumnEnd;     // range scan: next record, end of its column
};
extern CurrentCellState gCurrentCell;

struct CellStoreState {
  std::uint16_t columnPage[kColumnTableSize];    // `ColumnTable`: page of each column's start
  std::uint16_t columnOffset[kColumnTableSize];  // and its byte offset
  std::int16_t sheetLastColumn;                  // the application sheet's extent
  std::int16_t sheetLastRow;
  // Chunk pages.
  int firstChunkPage;
  int lastChunkPage;
  int currentChunkPage;                          // serves the next allocation
  // The recalculation chain's pages, where long data is appended.
  int chainWritePage;
  int chainWriteOffset;
  // Called before records of sheet columns move: the recalculation chain
  // holds record positions and unlinks itself.
  void (*beforeSheetRecordsMove)();
  bool shutdownRegistered;                       // the end action is registered
  std::uint32_t writeCount;                      // grows with every write to a record (the
                                                 // macro engine reloads a cell's text after one)
};
extern CellStoreState gCellStore;

// ---- Setting up -------------------------------------------------------------------

// Empties the store and the virtual memory, detects expanded memory, and
// allocates page 0 of the array, a first chunk page and the chain's write page.
void ResetCellStore();

// The store's floor as a new application starts, built on a fresh floor
// below (core::ResetCoreFloor): a fresh cell store, with its range names and
// its virtual memory. The formula engine's ResetFormulaFloor calls it.
void ResetStoreFloor();

// The column whose records contain a position; -1 before the array or at or
// after its end.
int ColumnOfPosition(CellPosition position);

// The first position of a column (the `ColumnTable` entry).
CellPosition ColumnStart(int column);

// The `ColumnTable` as a program file brought it, before the array is filled:
// in order up to the end of the array, every start on a record boundary, the
// end of the array below the pages the virtual memory hands out from the top.
// False: the file is damaged.
bool CheckLoadedColumnTable();

// The cell store's members of the saved state (core/saved_state.h): the
// `ColumnTable`, the `StyleTable` and the sheet's extent.
std::span<const core::SavedField> cellStoreSavedFields();

// ---- Finding ----------------------------------------------------------------------

void FindCell(int column, int row);
bool CellFound();  // the last lookup found a record

// Makes the record at a known place current (a linked reference's place).
void MakeCurrentAt(CellPosition position);

// The bytes of the record at a known place, for reading; valid until the next
// page fetch. The current record is left as it was.
const std::uint8_t* RecordForReading(CellPosition position);

// Stores a number into the record at a known place when that record holds a
// number (kind real or long): the kind follows the value, the value state
// becomes "value". False, with nothing changed, for a record of a text kind.
bool StoreNumberAt(CellPosition position, bool isLong, std::int32_t longValue, double realValue);
void PositionColumnScan(int column, int row);
void StartColumnScan(int column, int row);
// The record of gCurrentCell.row in a downward walk begun by StartColumnScan,
// which asks for every row in turn, one at a time, in increasing order (a walk
// that skips rows may miss records: it must start again).
bool ScanToRow();
bool NextInColumn();  // the next record of gCurrentCell.column
void BeginRangeWalk();
bool NextRangeAddress();
void BeginRangeScan();
bool NextRangeCell();

// ---- Reading the current record -----------------------------------------------------

void ReadFlags();
double ReadReal();
std::int32_t ReadLong();
std::uint16_t ReadRunCount();
int TextLength();
int CopyText(char* destination);  // the text without run count; returns its length
bool SameText(std::uint16_t alignment);
void PushCellText();
void PushCellEditText();
void PushValueAt();
std::uint16_t LabelAlignment();  // from the style (kind 2) or the flag word (special)

// ---- Writing the current record -----------------------------------------------------

void WriteFlags(std::uint16_t flags);
void WriteLong(std::int32_t value);
void WriteReal(double value);
void ClearValueState();
void StoreText(const char* text, int length, int runCount);
void StoreTopText(int runCount);
void StoreTopTextAndPop(int runCount);
void StoreLabel(const char* text, int length, int runCount);
void StoreTopLabel(int runCount);
void FreeTextChunks(int storedLength, int firstChunk, int page);
// Gives a text record's chunks back and empties its stored text (before the
// record becomes a number).
void DropText();
// Points a long-data record at a block the caller placed in the chain's pages.
void SetLongData(int length, int offset, int page);
// Where the current record's long-data block lies (length 0 when the record
// is no long-data record).
struct LongDataPlace {
  int length, offset, page;
};
LongDataPlace ReadLongData();

// ---- Styles -----------------------------------------------------------------------------

// `CellStyle`: the three words of a cell's display style (their meaning is the
// formatting's); `StyleTable`: at most 256 of them, interned, a cell holding
// the index in its flag word's low byte.
struct CellStyle {
  std::uint16_t attributes;
  std::uint16_t formatKind;
  std::uint16_t numberFormat;
  bool operator==(const CellStyle&) const = default;
};
constexpr int kStyleTableSize = 256;
constexpr int kFailStyleTableFull = 9;  // "Attribute Table overflow"

struct StyleTableState {
  std::uint16_t attributes[kStyleTableSize];
  std::uint16_t formatKind[kStyleTableSize];
  std::uint16_t numberFormat[kStyleTableSize];
  std::int16_t highest;   // highest index in use: -1 empty, 255 full
  CellStyle working;      // the working style, read from and written into cells
};
extern StyleTableState gStyles;

// The current record's style into the working style (a special-kind record
// has none: the working style becomes zero).
void LoadCellStyle();

// The index of the working style, added when new; -1 after a failure. A full
// table is first collected: entries no cell of columns 0 to 256 uses are
// dropped and the cells renumbered.
int InternStyle();

// InternStyle, and the index into the current record.
void SetCellStyle();

// ---- Changing the shape of the array --------------------------------------------------

// Records for every address of a rectangle (new ones with the given flag word
// and a zero payload), and the removal of a rectangle's records. Both move
// records: positions taken before them are void. They live in
// structural_edits.cpp with the rest of the reshaping (structural_edits.h).
void CreateCells(int firstColumn, int firstRow, int lastColumn, int lastRow, std::uint16_t flags);
void DeleteCells(int firstColumn, int firstRow, int lastColumn, int lastRow);
// The addresses of a rectangle that no record covers: the records that
// CreateCells would make.
std::int32_t MissingCells(int firstColumn, int firstRow, int lastColumn, int lastRow);

// ---- Checking ---------------------------------------------------------------------------

// The chunks a text of stored length L takes (0 for L <= 6).
int ChunksForLength(int storedLength);

// The free chunks of a chunk page.
int FreeChunks(int page);

// Checks the array: `ColumnTable` in order, rows strictly increasing in each
// column, no row inside a run of its column, chunk pages' free lists matching
// their counts. The number of the first broken rule, or 0.
int CheckCellStore();

}  // namespace store
