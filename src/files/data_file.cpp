// data_file.cpp: the loader of data files (Get, Combine, link refresh) and the
// held data file.
//
// The loader reads one record at a time into gDataFile.load.data (at most
// kKeptRecordData bytes of it; the rest is read past), from the stream or
// through the LZW decoder, and hands it to the handler of its type. Values go
// into cells the way the user's entries do: a cell that holds a formula takes
// the value as its formula's value (`StoreResult`); any other cell takes it as
// typed input, without the protection checks.
#include "files/data_file.h"

#include <cstring>
#include <string_view>

#include "core/coding.h"
#include "core/messages.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/worksheet_display.h"
#include "files/lzw_stream.h"
#include "files/program_file.h"
#include "formula/changed_cells.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "platform/dos_files.h"
#include "shell/prompts.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/structural_edits.h"

namespace files {

DataFileState gDataFile;

namespace {

using core::get16;
using core::getSigned16;
using core::put16;

using core::SysMsg;

// The style of a cell a loaded value creates: blank input fill, as for a
// typed entry.
constexpr store::CellStyle kLoadedCellStyle = {0x2000, 0x4200, 0};
constexpr std::uint16_t kInputFillMask = 0x6000;  // style attributes: an input cell's fill


// Error box: a system message, ": " and the file name.
void showFileError(SysMsg message, const char* name) {
  core::PushSystemMessage(message);
  core::AppendColonBlank();
  core::AppendText(name);
  core::ShowError();
}

// {==== Reading records ===============================================================

// n bytes of the file, from the stream or through the decoder.
bool readBytes(void* dest, std::size_t n) {
  DataFileLoad& ld = gDataFile.load;
  if (n == 0) return true;
  if (ld.compressed) return ReadLzw(dest, n) == n;
  return streamRead(ld.stream, dest, n) == n;
}

// The next record: its type into *type, its first bytes into ld.data. False
// when the file ended or failed inside it.
bool readRecord(int* type) {
  DataFileLoad& ld = gDataFile.load;
  std::uint8_t header[kRecordHeaderSize];
  if (!readBytes(header, sizeof header)) return false;
  *type = get16(header);
  ld.dataLength = get16(header + 2);
  ld.kept = ld.dataLength < kKeptRecordData ? ld.dataLength : kKeptRecordData;
  if (!readBytes(ld.data, static_cast<std::size_t>(ld.kept))) return false;
  std::uint8_t rest[kKeptRecordData];
  for (int left = ld.dataLength - ld.kept; left > 0;) {
    int n = left < kKeptRecordData ? left : kKeptRecordData;
    if (!readBytes(rest, static_cast<std::size_t>(n))) return false;
    left -= n;
  }
  return true;
}

// The message of a read that stopped short: the decoder's or the stream's
// failure, or the end of the file inside the records.
void showReadError() {
  DataFileLoad& ld = gDataFile.load;
  SysMsg message = SysMsg::InputPastEndOfFile;
  if (ld.compressed && gLzw.decoder.error != LzwError::None && gLzw.decoder.error != LzwError::ShortInput) {
    message = gLzw.decoder.error == LzwError::NoPage ? SysMsg::OutOfMemory : SysMsg::NotValidInputFile;
  } else if (ld.stream->error) {
    switch (ld.stream->lastError) {
      case platform::kDosAccessDenied: message = SysMsg::PermissionDenied; break;
      case platform::kDosDriveNotReady: message = SysMsg::DiskDriveNotReady; break;
      default: message = SysMsg::DiskError; break;
    }
  }
  showFileError(message, ld.name);
}

// }====

// {==== Values ========================================================================

enum class Take { Value, Skip, Bad };

bool isNumberRecord(int type) {
  return type == kRecordInteger || type == kRecordNumber || type == kRecordFormula;
}

bool isCellRecord(int type) {
  return (type >= kRecordBlank && type <= kRecordFormula) || type == kRecordFormulaText ||
         type == kRecordOverride;
}

// A real of a number or formula record: NA, ERR, or a number; a formula
// whose value is its text (ERR's top bytes with other bytes set) is skipped.
Take takeReal(int type, const std::uint8_t* bytes, LoadedValue* v) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
  if ((bits >> 48) == (kNaBits >> 48)) {
    v->kind = LoadedKind::Na;
  } else if ((bits >> 48) == (kErrBits >> 48)) {
    if ((bits & 0x0000FFFFFFFFFFFF) != 0 && type == kRecordFormula) return Take::Skip;
    v->kind = LoadedKind::Err;
  } else {
    v->kind = LoadedKind::Real;
    std::memcpy(&v->real, &bits, sizeof v->real);
  }
  return Take::Value;
}

// The value of the current cell record (blank: INT 0, the value of an empty
// source cell). Bad: the record is too short for its type.
Take takeValue(int type, LoadedValue* v) {
  const DataFileLoad& ld = gDataFile.load;
  const std::uint8_t* value = ld.data + kCellValueOffset;
  switch (type) {
    case kRecordBlank:
      v->kind = LoadedKind::Integer;
      v->integer = 0;
      return Take::Value;
    case kRecordInteger:
      if (ld.dataLength < kCellValueOffset + 2) return Take::Bad;
      v->kind = LoadedKind::Integer;
      v->integer = static_cast<std::int16_t>(get16(value));
      return Take::Value;
    case kRecordNumber:
    case kRecordFormula:
      if (ld.dataLength < kCellValueOffset + 8) return Take::Bad;
      return takeReal(type, value, v);
    case kRecordLabel:
    case kRecordFormulaText: {
      int n = 0;
      while (kCellValueOffset + n < ld.kept && value[n] != 0 && n < kMaxLoadedText) ++n;
      v->kind = LoadedKind::Text;
      std::memcpy(v->text, value, static_cast<std::size_t>(n));
      v->text[n] = '\0';
      v->length = n;
      return Take::Value;
    }
    default:
      return Take::Skip;
  }
}

// Pushes a loaded value; `dropFirst` leaves out a label's prefix character.
void pushValue(const LoadedValue& v, bool dropFirst) {
  switch (v.kind) {
    case LoadedKind::Integer: core::PushInteger(v.integer); break;
    case LoadedKind::Real: core::PushReal(v.real); break;
    case LoadedKind::Na: core::PushNa(); break;
    case LoadedKind::Err: core::PushErr(); break;
    case LoadedKind::Text: {
      int skip = dropFirst && v.length > 0 ? 1 : 0;
      core::PushText(std::string_view(v.text + skip, static_cast<std::size_t>(v.length - skip)));
      break;
    }
  }
}

// }====

// {==== Storing into cells ============================================================

// Turns the current record into a label with the text on top of the stack
// (popped); with `prefix` the text's first character may give the alignment.
void storeTopAsLabel(bool prefix) {
  std::uint16_t flags = store::gCurrentCell.flags;
  if (!store::isTextKind(flags)) store::WriteReal(0.0);  // the payload held a number, no text
  store::WriteFlags(static_cast<std::uint16_t>((flags & ~(store::kKindMask | store::kValueStateMask)) |
                                               store::kKindLabel));
  char text[kMaxLoadedText + 1];
  std::string_view top = core::TopText();
  int n = static_cast<int>(top.size() < kMaxLoadedText ? top.size() : kMaxLoadedText);
  std::memcpy(text, top.data(), static_cast<std::size_t>(n));
  core::Pop();
  if (prefix) {
    store::StoreLabel(text, n, 0);
  } else {
    store::StoreText(text, n, 0);
  }
}

// Stores the top value (popped) into a cell that holds no formula, as a
// typed entry is stored but without the protection checks: a new cell gets
// the protected bit and a blank input fill; a program label becomes a label
// with a style of its own first. A label record's text keeps its prefix as
// the cell's alignment.
void storeTopAsInput(int column, int row, bool prefix) {
  bool isString = core::TopKind() == core::kKindString;
  store::FindCell(column, row);
  if (!store::CellFound()) {
    store::CreateCells(column, row, column, row, static_cast<std::uint16_t>(store::kKindReal | store::kProtectedBit));
    store::FindCell(column, row);
    store::gStyles.working = kLoadedCellStyle;
    store::SetCellStyle();
  } else if (store::isLongData(store::gCurrentCell.flags)) {
    core::Pop();  // no sheet cell: left alone
    return;
  } else if (store::isSpecialKind(store::gCurrentCell.flags)) {
    store::SplitRunAt(column, row);
    store::FindCell(column, row);
  }
  if (isString) {
    storeTopAsLabel(prefix);
  } else {
    formula::StoreResult(column, row);
  }
}

// Stores the top value (popped) into a cell: its formula's value when it has
// a formula, else as input.
void storeTop(int column, int row, bool label) {
  formula::NoteChangedCell(column, row);
  store::FindCell(column, row);
  if (store::CellFound() && (store::gCurrentCell.flags & store::kCalculatedBit) != 0 &&
      !store::isLongData(store::gCurrentCell.flags)) {
    if (label && core::TopKind() == core::kKindString && core::TopLength() > 0 &&
        store::AlignmentOfPrefix(core::TopText()[0]) >= 0) {
      core::Mid(2, core::TopLength() - 1);  // a formula's text has no prefix
    }
    formula::StoreResult(column, row);
    return;
  }
  storeTopAsInput(column, row, label);
}

// Get of an empty cell: an input cell (not a program label; calculated, or
// with an input fill) gets an empty value of its kind, and value state empty.
void emptyInputCell(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) return;
  std::uint16_t flags = store::gCurrentCell.flags;
  if (store::isSpecialKind(flags)) return;
  bool input = (flags & store::kCalculatedBit) != 0 ||
               (store::gStyles.attributes[flags & store::kStyleMask] & kInputFillMask) != 0;
  if (!input) return;
  if (store::isTextKind(flags)) {
    store::StoreText("", 0, 0);
  } else {
    store::WriteReal(0.0);
  }
  store::WriteFlags(static_cast<std::uint16_t>((flags & ~store::kValueStateMask) | store::kStateEmpty));
  formula::NoteChangedCell(column, row);
}

// An override record: a cell with a formula keeps the value that follows as
// a typed value.
void markOverride(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) return;
  std::uint16_t flags = store::gCurrentCell.flags;
  if ((flags & store::kCalculatedBit) == 0) return;
  store::WriteFlags(static_cast<std::uint16_t>((flags & ~store::kValueStateMask) | store::kOverrideBit));
}

// }====

// {==== File links ====================================================================

struct Link {
  int sourceColumn;  // 1-based; 0 unresolved; negative delivered
  int sourceRow;
  int targetColumn;  // 0: the work cell
  int targetRow;
  std::string_view name;  // the source range name, empty for an address
  std::string_view file;
  std::uint8_t text[kMaxLinkText];
  int length;
};

// The link record of a row of the link column; false when the row holds none.
bool readLink(int row, Link* link) {
  store::FindCell(kLinkColumn, row);
  if (!store::CellFound()) return false;
  std::uint16_t flags = store::gCurrentCell.flags;
  if (!store::isTextKind(flags) || store::isRunRecord(flags) || store::isLongData(flags)) return false;
  int n = store::TextLength();
  if (n < kLinkHeaderSize + 2 || n > kMaxLinkText) return false;
  link->length = store::CopyText(reinterpret_cast<char*>(link->text));
  if (link->length != n) return false;
  int fileLength = get16(link->text + n - 2);
  if (kLinkHeaderSize + fileLength + 2 > n) return false;
  const char* text = reinterpret_cast<const char*>(link->text);
  link->sourceColumn = getSigned16(link->text);
  link->sourceRow = getSigned16(link->text + 2);
  link->targetColumn = getSigned16(link->text + 4);
  link->targetRow = getSigned16(link->text + 6);
  int fileStart = n - 2 - fileLength;
  link->name = std::string_view(text + kLinkHeaderSize, static_cast<std::size_t>(fileStart - kLinkHeaderSize));
  link->file = std::string_view(text + fileStart, static_cast<std::size_t>(fileLength));
  return true;
}

// Writes a link's source column and row back into its record.
void writeLinkSource(int row, Link* link, int column, int sourceRow) {
  link->sourceColumn = column;
  link->sourceRow = sourceRow;
  put16(link->text, column);
  put16(link->text + 2, sourceRow);
  store::FindCell(kLinkColumn, row);
  store::StoreText(reinterpret_cast<const char*>(link->text), link->length, 0);
}

// A value for a link's target: its formula value, when the target exists and
// has no typed override.
void deliverLink(const Link& link, const LoadedValue& v, bool dropFirst) {
  store::FindCell(link.targetColumn, link.targetRow);
  if (!store::CellFound() || (store::gCurrentCell.flags & store::kOverrideBit) != 0) return;
  pushValue(v, dropFirst);
  formula::StoreResult(link.targetColumn, link.targetRow);
}

// Counts the group's links before reading.
void startLinks() {
  DataFileLoad& ld = gDataFile.load;
  Link link;
  for (int row = gDataFile.linkFirstRow; row >= 1 && row <= gDataFile.linkLastRow; ++row) {
    if (!readLink(row, &link)) continue;
    ++ld.pending;
    if (link.sourceColumn == 0) ++ld.unresolved;
  }
  ld.stop = ld.pending == 0;
}

// A range-name record: resolves the links that wait for that name.
void linkName(std::string_view name, int firstColumn, int firstRow) {
  DataFileLoad& ld = gDataFile.load;
  if (ld.unresolved == 0) return;
  Link link;
  for (int row = gDataFile.linkFirstRow; row <= gDataFile.linkLastRow; ++row) {
    if (!readLink(row, &link) || link.sourceColumn != 0 || !store::SameRangeName(link.name, name)) continue;
    writeLinkSource(row, &link, firstColumn, firstRow);
    --ld.unresolved;
  }
}

// A cell record: its value goes to every link of the group that reads it.
void linkCell(int type, int column, int row) {
  DataFileLoad& ld = gDataFile.load;
  if (type == kRecordOverride) return;
  LoadedValue v;
  if (takeValue(type, &v) != Take::Value) return;
  bool label = type == kRecordLabel;  // taken without its alignment prefix
  Link link;
  for (int r = gDataFile.linkFirstRow; r <= gDataFile.linkLastRow; ++r) {
    if (!readLink(r, &link) || link.sourceColumn <= 0 || link.sourceColumn != column || link.sourceRow != row) {
      continue;
    }
    if (link.targetColumn == 0) {
      if (ld.workServed) continue;
      pushValue(v, label);  // for the formula compiler
      ld.workServed = true;
      --ld.pending;
      ld.stop = true;
      return;
    }
    writeLinkSource(r, &link, -link.sourceColumn, link.sourceRow);
    deliverLink(link, v, label);
    --ld.pending;
  }
  if (ld.pending <= 0) ld.stop = true;
}

// After reading (or without a usable file): every link not served gets INT 0,
// the value of an empty source cell, or ERR when its name is unresolved or
// the file could not be read; then every link is made ready for the next
// refresh. True when the work cell went without a value from the file (its
// value is on the stack all the same).
bool finishLinks(bool fileRead) {
  DataFileLoad& ld = gDataFile.load;
  bool failed = false;
  Link link;
  for (int row = gDataFile.linkFirstRow; row >= 1 && row <= gDataFile.linkLastRow; ++row) {
    if (!readLink(row, &link)) continue;
    LoadedValue v{};
    v.kind = fileRead && link.sourceColumn != 0 ? LoadedKind::Integer : LoadedKind::Err;
    if (link.targetColumn == 0) {
      if (!ld.workServed) {
        pushValue(v, false);
        ld.workServed = true;
        failed = true;
      }
    } else if (link.sourceColumn >= 0) {
      deliverLink(link, v, false);
    }
    int column = link.name.empty() ? (link.sourceColumn < 0 ? -link.sourceColumn : link.sourceColumn) : 0;
    if (column != link.sourceColumn) writeLinkSource(row, &link, column, link.sourceRow);
  }
  return failed;
}

// }====

// {==== The records ===================================================================

// A cell record of Get or Combine.
bool loadCell(int type) {
  DataFileLoad& ld = gDataFile.load;
  int column = get16(ld.data + kCellColumnOffset) + 1;
  int row = get16(ld.data + kCellRowOffset) + 1;
  bool combine = ld.mode == kLoadCombine;
  std::int16_t combineMode = combine ? gDataFile.combineMode : kCombineCopy;
  if (combine) {
    if (ld.rangeName != nullptr) {
      if (!ld.nameFound || column < ld.sourceFirstColumn || column > ld.sourceLastColumn ||
          row < ld.sourceFirstRow || row > ld.sourceLastRow) {
        return true;
      }
      column += ld.pointerColumn - ld.sourceFirstColumn;
      row += ld.pointerRow - ld.sourceFirstRow;
    } else {
      column += ld.pointerColumn - ld.fileFirstColumn;
      row += ld.pointerRow - ld.fileFirstRow;
    }
    if (combineMode != kCombineCopy && !isNumberRecord(type)) return true;
  }
  if (column < 1 || column > store::gCellStore.sheetLastColumn || row < 1 || row > store::gCellStore.sheetLastRow) {
    return true;
  }
  if (type == kRecordBlank) {
    if (!combine) emptyInputCell(column, row);
    return true;
  }
  if (type == kRecordOverride) {
    markOverride(column, row);
    return true;
  }
  LoadedValue v;
  Take take = takeValue(type, &v);
  if (take == Take::Bad) return false;
  if (take == Take::Skip) return true;
  if (combineMode == kCombineCopy) {
    pushValue(v, false);
  } else {
    store::FindCell(column, row);
    store::PushValueAt();  // the target's number: INT 0 for a label or no cell
    pushValue(v, false);
    formula::ApplyOperator(combineMode == kCombineAdd ? formula::op::Add : formula::op::Subtract);
  }
  storeTop(column, row, type == kRecordLabel);
  return true;
}

// One record after the first; false when the record is malformed.
bool loadRecord(int type) {
  DataFileLoad& ld = gDataFile.load;
  if (type == kRecordRange) {
    if (ld.dataLength < kRangeDataSize) return false;
    if (ld.mode == kLoadLinks) return true;
    ld.sawRange = true;
    ld.fileFirstColumn = get16(ld.data) + 1;
    ld.fileFirstRow = get16(ld.data + 2) + 1;
    return true;
  }
  if (type == kRecordName || type == kRecordName2) {
    if (ld.dataLength < kNameDataSize) return false;
    int n = 0;
    while (n < kNameFieldSize && ld.data[n] != 0) ++n;
    std::string_view name(reinterpret_cast<const char*>(ld.data), static_cast<std::size_t>(n));
    int firstColumn = get16(ld.data + 16) + 1;
    int firstRow = get16(ld.data + 18) + 1;
    if (ld.mode == kLoadLinks) {
      linkName(name, firstColumn, firstRow);
    } else if (ld.mode == kLoadCombine && ld.rangeName != nullptr && !ld.nameFound &&
               store::SameRangeName(name, ld.rangeName)) {
      ld.nameFound = true;
      ld.sourceFirstColumn = firstColumn;
      ld.sourceFirstRow = firstRow;
      ld.sourceLastColumn = get16(ld.data + 20) + 1;
      ld.sourceLastRow = get16(ld.data + 22) + 1;
    }
    return true;
  }
  if (!isCellRecord(type)) return true;  // a record this loader does not use
  if (ld.dataLength < kCellHeaderSize) return false;
  if (ld.mode == kLoadLinks) {
    linkCell(type, get16(ld.data + kCellColumnOffset) + 1, get16(ld.data + kCellRowOffset) + 1);
    return true;
  }
  return loadCell(type);
}

// Steps 6 and 7: the beginning record, then records up to the end record.
// False after a failure, which has shown its message.
bool readRecords() {
  DataFileLoad& ld = gDataFile.load;
  int type = -1;
  if (!readRecord(&type) || type != kRecordBeginning || ld.dataLength != 2) {
    showFileError(SysMsg::NotValidInputFile, ld.name);
    return false;
  }
  for (;;) {
    if (ld.stop) return true;
    if (!readRecord(&type)) {
      showReadError();
      return false;
    }
    if (type == kRecordEnd) break;
    if (!loadRecord(type)) {
      showFileError(SysMsg::NotValidInputFile, ld.name);
      return false;
    }
  }
  if (ld.mode == kLoadCombine && ld.rangeName != nullptr && !ld.nameFound) {
    core::PushMessage(core::Msg::RangeNotFound);
    core::AppendColonBlank();
    core::AppendText(ld.rangeName);
    core::ShowError();
    return false;
  }
  return true;
}

// }====

// {==== Opening =======================================================================

bool isFile(const char* name) {
  std::uint16_t attributes = 0;
  return platform::dosGetAttributes(name, &attributes) == platform::kDosOk &&
         (attributes & platform::kAttrDirectory) == 0;
}

// The first byte of a file, -1 for an empty file, -2 when it cannot be read.
int firstByte(const char* name) {
  int handle = -1;
  if (platform::dosOpen(name, platform::kAccessRead | platform::kShareDenyNone, &handle) != platform::kDosOk) {
    return -2;
  }
  std::uint8_t byte = 0;
  std::uint32_t done = 0;
  int error = platform::dosRead(handle, &byte, 1, &done);
  platform::dosClose(handle);
  if (error != platform::kDosOk) return -2;
  return done == 1 ? byte : -1;
}

// Worksheet files of other programs are never compressed.
bool hasWorksheetExtension(const char* name) {
  std::string_view whole(name);
  std::size_t slash = whole.find_last_of("\\:/");
  std::string_view file = slash == std::string_view::npos ? whole : whole.substr(slash + 1);
  std::size_t dot = file.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  char ext[4] = {0, 0, 0, 0};
  std::string_view e = file.substr(dot + 1);
  if (e.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    char c = e[static_cast<std::size_t>(i)];
    ext[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string_view x(ext, 3);
  return x == "WKS" || x == "WK1" || x == "WRK" || x == "WR1";
}

// Step 4 for Get: the update open; refused (another user holds the file, or
// it is read-only), the read-only open after asking, unless the application
// allows it silently. Null after a failure, or with *declined after a No.
Stream* openForGet(const char* name, bool* declined) {
  *declined = false;
  Stream* s = updateOpen(name);
  if (s != nullptr || lastOpenError() != platform::kDosAccessDenied) return s;
  if (settingsWord(settings::LoadReservedSilently) == 0) {
    shell::Beep();
    std::int16_t answer = 1;  // default Yes
    shell::ConfirmYN(core::Msg::FileIsReadOnlyLoadIt, answer);
    if (answer != -1) {
      *declined = true;
      return nullptr;
    }
  }
  return readingOpen(name);
}

bool sameFileName(const char* a, const char* b) {
  char x[platform::kDosPathMax];
  char y[platform::kDosPathMax];
  if (platform::dosTrueName(a, x) != platform::kDosOk || platform::dosTrueName(b, y) != platform::kDosOk) {
    return std::strcmp(a, b) == 0;
  }
  return std::strcmp(x, y) == 0;
}

// Keeps the stream of a successful Get as the held data file.
void holdDataFile(Stream* s, const char* name) {
  if (gDataFile.held != nullptr && gDataFile.held != s) streamClose(gDataFile.held);
  gDataFile.held = s;
  gDataFile.reserved = s->writable && s->denyWrite;
  std::size_t n = std::strlen(name);
  if (n >= sizeof core::gRun.dataFileName) n = sizeof core::gRun.dataFileName - 1;
  std::memcpy(core::gRun.dataFileName, name, n);
  core::gRun.dataFileName[n] = '\0';
}

// Steps 2 to 8 (the mode indicator and the redraw are the caller's). Returns
// whether the records were read to the end.
bool loadFile(bool* fileRead) {
  DataFileLoad& ld = gDataFile.load;
  const char* name = ld.name;
  bool links = ld.mode == kLoadLinks;
  *fileRead = false;
  if (!isFile(name)) {
    if (!links) showFileError(SysMsg::FileDoesNotExist, name);
    return false;
  }
  int first = firstByte(name);
  bool expectCompressed = settingsWord(settings::CompressedData) != 0 && !hasWorksheetExtension(name);
  if (first >= 0 && (first == kCompressedFirstByte) != expectCompressed) {
    showFileError(SysMsg::CompatibilityModeMismatch, name);
    return false;
  }
  bool declined = false;
  Stream* s = ld.mode == kLoadGet ? openForGet(name, &declined) : readingOpen(name);
  if (s == nullptr) {
    if (!declined) showFileError(SysMsg::CantOpenFile, name);
    return false;
  }
  ld.stream = s;
  ld.compressed = first == kCompressedFirstByte;
  bool ok = true;
  if (ld.compressed && !BeginLzwRead(s)) {
    showReadError();
    ok = false;
  }
  bool savedProtection = display::gWorksheet.protectionOn;
  display::gWorksheet.protectionOn = false;
  if (ok) {
    ok = readRecords();
    *fileRead = ok;
  }
  display::gWorksheet.protectionOn = savedProtection;
  if (ld.compressed && gLzw.decoder.active) FinishLzwRead();
  if (ok && ld.mode == kLoadGet) {
    holdDataFile(s, name);
  } else {
    streamClose(s);
  }
  return ok;
}

// }====

}  // namespace

void ResetDataFile() {
  ReleaseHeldDataFile();
  gDataFile = DataFileState{};
}

void SetCombineMode(std::int16_t mode) { gDataFile.combineMode = mode; }

namespace {
constexpr core::SavedField kSavedFields[] = {
    core::wordField<core::SavedMember::CombineMode>(&gDataFile.combineMode),
};
}  // namespace

std::span<const core::SavedField> dataFileSavedFields() { return kSavedFields; }

void ReleaseHeldDataFile() {
  if (gDataFile.held != nullptr) streamClose(gDataFile.held);
  gDataFile.held = nullptr;
  gDataFile.reserved = false;
}

int LoadDataFile(const char* name, int mode, const char* rangeName) {
  DataFileLoad& ld = gDataFile.load;
  ld = DataFileLoad{};
  ld.mode = mode;
  ld.name = name;
  ld.rangeName = rangeName != nullptr && rangeName[0] != '\0' ? rangeName : nullptr;
  ld.fileFirstColumn = 1;
  ld.fileFirstRow = 1;
  ld.pointerColumn = display::gWorksheet.pointerColumn;
  ld.pointerRow = display::gWorksheet.pointerRow;
  if (mode == kLoadGet && gDataFile.held != nullptr && sameFileName(gDataFile.held->name, name)) {
    ReleaseHeldDataFile();
  }
  if (mode == kLoadLinks) startLinks();

  std::int16_t savedMode = display::gWorksheet.mode;
  display::setMode(display::kModeWait);
  bool fileRead = false;
  bool ok = loadFile(&fileRead);
  if (mode == kLoadLinks && finishLinks(fileRead)) ok = false;
  display::setMode(savedMode);
  if (mode == kLoadCombine || (mode == kLoadGet && ld.sawRange)) display::redrawAll();
  ld.stream = nullptr;
  return ok ? 0 : 1;
}

}  // namespace files
