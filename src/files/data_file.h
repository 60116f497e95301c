// data_file.h: `LoadDataFile`, the reader of the application's data file (a
// worksheet record file), for File Get, File Combine and the refresh of file
// links; the held data file; the two settings-block flags it obeys.
//
// A data file is a sequence of records, little-endian throughout:
//
//   OFFSET SIZE  FIELD
//   0      2     record type
//   2      2     data length n
//   4      n     data
//
// The first record is the beginning of file (type 0, length 2, data 0x0404),
// the last the end of file (type 1, no data). Cell records begin their data
// with a cell header:
//
//   OFFSET SIZE  FIELD
//   0      1     format byte (not used by the loader)
//   1      2     column, 0-based (column A is 0)
//   3      2     row, 0-based
//   5      ...   by type: 13 a 16-bit integer; 14 an 8-byte real; 15 and 51 a
//                text ended by NUL; 16 an 8-byte real, then the formula's own
//                bytes (not used); 12 and 211 nothing
//
// The file's range (type 6) is four words: first column, first row, last
// column, last row, 0-based. A range name (types 11 and 71):
//
//   OFFSET SIZE  FIELD
//   0      16    name, NUL-padded
//   16     2     first column, 0-based
//   18     2     first row
//   20     2     last column
//   22     2     last row
//
// Reals whose top two bytes (bytes 6 and 7) are F0 FF are NA; F0 7F is ERR
// when the other six bytes are zero. With other bytes set the value is
// elsewhere: a formula record (16) then has its text in the following type 51
// record, and a number record (14) counts as ERR.
//
// The whole file may instead be one `LZW stream` (the data-file variant, ended
// by code 257) of the same records; such a file begins with the byte 0x80 (the
// clear code at the top of the first byte), a plain one with 0x00.
//
// File links live in the formula column of column 0 (store column 536): one
// label record per row from row 100 to the last link row; row 99 is the work
// cell where the formula compiler puts a link typed by the user. A link text:
//
//   OFFSET SIZE  FIELD
//   0      2     source column, 1-based; 0 while a link by range name is
//                unresolved; negative while a refresh marks it delivered
//   2      2     source row, 1-based
//   4      2     target column: the sheet cell that shows the value (0 in the
//                work cell)
//   6      2     target row
//   8      ...   the source range name (empty for a link to a cell address)
//   then   N     the source file name
//   last   2     N
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/saved_state.h"
#include "files/file_stream.h"

namespace files {

// ---- Record layout ----------------------------------------------------------------

// Record types.
constexpr std::uint16_t kRecordBeginning = 0;    // data 0x0404, length 2
constexpr std::uint16_t kRecordEnd = 1;
constexpr std::uint16_t kRecordRange = 6;        // the file's range
constexpr std::uint16_t kRecordName = 11;        // a range name
constexpr std::uint16_t kRecordBlank = 12;       // an empty cell
constexpr std::uint16_t kRecordInteger = 13;
constexpr std::uint16_t kRecordNumber = 14;
constexpr std::uint16_t kRecordLabel = 15;
constexpr std::uint16_t kRecordFormula = 16;
constexpr std::uint16_t kRecordFormulaText = 51;  // text value of the preceding formula
constexpr std::uint16_t kRecordName2 = 71;        // a range name, the same layout as 11
constexpr std::uint16_t kRecordOverride = 211;    // the formula's result was typed over

constexpr std::uint16_t kBeginningData = 0x0404;
constexpr std::uint8_t kCompressedFirstByte = 0x80;

// The layouts above, as bytes (the loader decodes them with get16 at these
// offsets and never casts a structure over file data).
struct DataRecordHeader {
  std::uint8_t type[2];
  std::uint8_t length[2];
};
struct CellHeader {
  std::uint8_t format;
  std::uint8_t column[2];
  std::uint8_t row[2];
};
struct RangeNameData {
  std::uint8_t name[16];
  std::uint8_t firstColumn[2];
  std::uint8_t firstRow[2];
  std::uint8_t lastColumn[2];
  std::uint8_t lastRow[2];
};
struct LinkHeader {
  std::uint8_t sourceColumn[2];
  std::uint8_t sourceRow[2];
  std::uint8_t targetColumn[2];
  std::uint8_t targetRow[2];
};
constexpr int kRecordHeaderSize = 4;
constexpr int kCellHeaderSize = 5;
constexpr int kCellColumnOffset = 1;
constexpr int kCellRowOffset = 3;
constexpr int kCellValueOffset = 5;
constexpr int kRangeDataSize = 8;
constexpr int kNameFieldSize = 16;
constexpr int kNameDataSize = 24;
constexpr int kLinkHeaderSize = 8;
static_assert(sizeof(DataRecordHeader) == kRecordHeaderSize);
static_assert(sizeof(CellHeader) == kCellHeaderSize);
static_assert(offsetof(CellHeader, column) == kCellColumnOffset);
static_assert(offsetof(CellHeader, row) == kCellRowOffset);
static_assert(sizeof(RangeNameData) == kNameDataSize);
static_assert(offsetof(RangeNameData, firstColumn) == kNameFieldSize);
static_assert(offsetof(RangeNameData, lastRow) == 22);
static_assert(sizeof(LinkHeader) == kLinkHeaderSize);
static_assert(offsetof(LinkHeader, targetColumn) == 4);

// The two special reals, as 64-bit patterns.
constexpr std::uint64_t kNaBits = 0xFFF0000000000000;
constexpr std::uint64_t kErrBits = 0x7FF0000000000000;

// File links.
constexpr int kLinkColumn = 536;    // the formula column of column 0
constexpr int kLinkWorkRow = 99;    // the formula compiler's work cell
constexpr int kFirstLinkRow = 100;  // the first link record

// Modes of LoadDataFile.
constexpr int kLoadGet = 1;
constexpr int kLoadLinks = 2;
constexpr int kLoadCombine = 9;

// Combine modes (the saved state's combine mode).
constexpr std::int16_t kCombineCopy = 0;
constexpr std::int16_t kCombineAdd = 1;
constexpr std::int16_t kCombineSubtract = -1;

constexpr int kMaxLoadedText = 240;     // a label longer than a typed entry is cut here
constexpr int kKeptRecordData = 256;    // record bytes kept; the rest is read past
constexpr int kMaxLinkText = 512;       // a longer text in the link column is no link

// ---- Settings and state -----------------------------------------------------------

// The loader obeys two words of the application's settings block
// (program_file.h): CompressedData, data files are one LZW stream (not WKS,
// WK1, WRK, WR1); LoadReservedSilently, a reserved or read-only file loads
// without asking.

// A value read from a cell record.
enum class LoadedKind : std::uint8_t { Integer, Real, Text, Na, Err };
struct LoadedValue {
  LoadedKind kind;
  std::int16_t integer;          // Integer
  double real;                   // Real
  char text[kMaxLoadedText + 1];  // Text, with a label's prefix character
  int length;
};

// The load in progress (valid during LoadDataFile).
struct DataFileLoad {
  int mode;                      // kLoadGet, kLoadLinks or kLoadCombine
  const char* name;              // the file name as given
  const char* rangeName;         // Combine: the named range, or null for the whole file
  Stream* stream;                // the open file
  bool compressed;               // the records come through the LZW decoder
  std::uint8_t data[kKeptRecordData];  // the current record's first bytes
  int dataLength;                // its whole length
  int kept;                      // bytes of it in `data`
  bool sawRange;                 // a type 6 record came
  int fileFirstColumn;           // the file's range, 1-based (1, 1 when none came)
  int fileFirstRow;
  bool nameFound;                // Combine with a range name: its record came
  int sourceFirstColumn;         // Combine with a range name: its rectangle, 1-based
  int sourceFirstRow;
  int sourceLastColumn;
  int sourceLastRow;
  int pointerColumn;             // Combine: the cell pointer, where the source's first cell goes
  int pointerRow;
  // Link refresh.
  int unresolved;                // links of the group still waiting for their range name
  int pending;                   // links not yet served
  bool workServed;               // the work cell's value is on the string stack
  bool stop;                     // every link is served: reading stops
};

struct DataFileState {
  Stream* held;                  // the data file of the last successful Get, kept open
  bool reserved;                 // `held` was opened with the update open (deny write)
  std::int16_t combineMode;      // kCombineCopy, kCombineAdd or kCombineSubtract
  std::int16_t linkFirstRow;     // link refresh: the group of link rows, set by the caller
  std::int16_t linkLastRow;
  DataFileLoad load;
};
extern DataFileState gDataFile;

// Closes the held file; settings and combine mode back to their defaults (tests).
void ResetDataFile();

// The combine mode set by the File Combine command (copy, add, subtract); the
// status line's indicator shows it.
void SetCombineMode(std::int16_t mode);

// The member of the saved-state image the data file holds: the combine mode.
std::span<const core::SavedField> dataFileSavedFields();

// Closes the held data file, if any (its reservation ends).
void ReleaseHeldDataFile();

// ---- Loading ----------------------------------------------------------------------

// Loads the data file `name` (a checked DOS name):
//   kLoadGet      the file's values go into the worksheet's cells at their
//                 addresses; on success the file stays open (reserved when it
//                 could be opened for update) and its name becomes the data
//                 file name.
//   kLoadCombine  the values (of the range `rangeName`, or of the whole file
//                 when it is null or empty) go to the cells at the cell
//                 pointer, copied, added or subtracted by the combine mode.
//   kLoadLinks    the links of rows gDataFile.linkFirstRow .. linkLastRow of
//                 the link column, which all name this file, receive their
//                 values. A group holding the work cell leaves its value on
//                 the string stack (ERR or INT 0 when it was not found).
// Global protection is off while loading. Returns 0 on success; non-zero after
// a failure, which has shown its message (a missing file in link refresh
// shows none: its links receive ERR).
int LoadDataFile(const char* name, int mode, const char* rangeName);

}  // namespace files
