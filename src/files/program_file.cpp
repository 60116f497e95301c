// program_file.cpp: loading an application's program file and the menu
// resource block.
#include "files/program_file.h"

#include <array>
#include <cstdio>
#include <span>
#include <vector>
#include <cstring>
#include <string_view>

#include "core/coding.h"
#include "core/international_settings.h"
#include "core/messages.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/entry_template.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/file_prompt.h"
#include "files/file_stream.h"
#include "files/lzw_stream.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/recalculation.h"
#include "macro/macro_engine.h"
#include "platform/video.h"
#include "shell/menu_block.h"
#include "shell/menu_tree.h"
#include "shell/prompts.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/structural_edits.h"
#include "store/virtual_memory.h"

namespace files {

// Holds the program file's settings, its saved-state image and the scratch buffers that loading
// and writing share. Loading takes the plain settings first, then the compressed title screen and
// saved state, the menus, and at last the cells and formulas. Writing puts out the same streams in
// the same order and then goes back to fill in their positions. All streams go through the single
// decoder and encoder in gLzw, so each must be finished before the next begins.
ProgramFileState gProgram;

namespace {

using core::get16;
using core::get32;
using core::put16;
using core::put32;


// {==== Failures ===================================================================

[[noreturn]] void endWith(core::SysMsg message) {
  // Gives back the dictionary page before the program ends. It does no harm when no stream is
  // open, as after a failed seek, because the page is returned only while the decoder is active.
  FinishLzwRead();
  core::PushSystemMessage(message);
  core::AppendColonBlank();
  core::AppendText(shell::gStartup.programFileName);
  core::ShowError();
  shell::EndProgram();
}

// A stream that does not decode, or contents that cannot be an application.
[[noreturn]] void endBroken() {
  FinishLzwRead();
  core::PushMessage(core::Msg::FileLoadingError);
  core::AppendText(shell::gStartup.programFileName);
  core::ShowError();
  shell::EndProgram();
}

// Exactly n decoded bytes, or the end of the program.
void pull(void* dest, std::size_t n) {
  // A short count has several causes. Input that ran out gets its own message; bad codes, and an
  // end code that turns up early without setting an error, both count as a broken file.
  if (ReadLzw(dest, n) != n) {
    if (gLzw.decoder.error == LzwError::ShortInput) endWith(core::SysMsg::InputPastEndOfFile);
    endBroken();
  }
}

std::uint16_t pull16() {
  std::uint8_t b[2];
  pull(b, 2);
  return get16(b);
}

// Reads a 16-bit length and its text; keeps up to `room` bytes of it.
int pullText(char* out, int room) {
  // The length is unsigned, 0 to 65,535, so it cannot turn negative here. The text gets no
  // terminating zero; callers work with the returned count.
  int length = pull16();
  int kept = length < room ? length : room;
  pull(out, static_cast<std::size_t>(kept));
  // The bytes that do not fit must still be decoded, or the next field would start in the middle
  // of this text. With a length of 300 and room for 256, 256 bytes are kept and 44 are dropped
  // here.
  for (int i = kept; i < length; ++i) {
    char skipped;
    pull(&skipped, 1);
  }
  return kept;
}

// Positions in the settings count from 1 at the start of the application data: with a start of
// 1,000, position 513 is file offset 1,512. Position 0 is refused before the subtraction could
// wrap, and the upper bound keeps the sum within the signed 32-bit offset of the seek.
void seekToPosition(Stream* s, std::uint32_t position) {
  std::uint32_t start = shell::gStartup.applicationDataStart;
  if (position < 1 || position - 1 > 0x7FFFFFFFu - start ||
      !streamSeek(s, static_cast<std::int32_t>(start + position - 1), platform::kSeekSet)) {
    endWith(core::SysMsg::FileSeekError);
  }
}

// A failed begin has already given back its page but leaves the error in the decoder, which is
// what picks the message here.
void beginStream(Stream* s) {
  if (!BeginLzwRead(s)) {
    if (gLzw.decoder.error == LzwError::ShortInput) endWith(core::SysMsg::InputPastEndOfFile);
    if (gLzw.decoder.error == LzwError::NoPage) endWith(core::SysMsg::OutOfMemory);
    endBroken();
  }
}

// Besides closing the decoder this leaves the file at the next 8-byte group. Streams written back
// to back can therefore be read one after another without a seek.
void finishStream() {
  if (!FinishLzwRead()) endBroken();
}

// }====

// {==== Settings and the title screen ================================================

// The colours a title line may name between braces: the sixteen text colours
// on black, or an attribute written as a decimal number.
struct ColourName {
  std::string_view name;
  std::uint8_t attribute;
};
// The names must stay in upper case: colourOfName folds the letters of the title line, not those
// of this table.
constexpr ColourName kColourNames[] = {
    {"BLACK", 0x00},     {"BLUE", 0x01},         {"GREEN", 0x02},        {"CYAN", 0x03},
    {"RED", 0x04},       {"MAGENTA", 0x05},      {"BROWN", 0x06},        {"LIGHTGRAY", 0x07},
    {"DARKGRAY", 0x08},  {"LIGHTBLUE", 0x09},    {"LIGHTGREEN", 0x0A},   {"LIGHTCYAN", 0x0B},
    {"LIGHTRED", 0x0C},  {"LIGHTMAGENTA", 0x0D}, {"YELLOW", 0x0E},       {"WHITE", 0x0F},
};

// Tries the names first, without regard to the case of a to z, then a decimal number of one to
// three digits. "lightred" gives 0x0C, "31" gives 0x1F, and "256" fails. On failure the attribute
// is left alone, so the caller's default stands.
bool colourOfName(std::string_view name, std::uint8_t* attribute) {
  for (const ColourName& c : kColourNames) {
    // Equal lengths are needed before the loop, which indexes both names with the same i.
    if (c.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      char ch = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
      same = ch == c.name[i];
    }
    if (same) {
      *attribute = c.attribute;
      return true;
    }
  }
  int value = 0;
  if (name.empty() || name.size() > 3) return false;
  for (char ch : name) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  if (value > 255) return false;
  *attribute = static_cast<std::uint8_t>(value);
  return true;
}

void applySettings() {
  const std::uint8_t* s = gProgram.settings;
  // The application's adapter flags stand unless all are 0; the attribute
  // table the display uses follows them.
  bool anyFlag = false;
  // One flag other than 0 is enough to make the whole set of the file count, its zeros included;
  // the detected flags are never mixed in one by one.
  for (int i = 0; i < core::kAdapterFlagCount; ++i) anyFlag = anyFlag || settingsWord(settings::AdapterFlags + 2 * i) != 0;
  for (int i = 0; i < core::kAdapterFlagCount; ++i) {
    core::gRun.adapter[i] = anyFlag ? static_cast<std::int16_t>(settingsWord(settings::AdapterFlags + 2 * i))
                                    : core::gRun.detectedAdapter[i];
  }
  bool monochrome = core::gRun.adapter[core::kAdapterMonochrome] != 0;
  // Monochrome wins over the colour setting. Otherwise a ColourSet of exactly 1 picks the colour
  // table, and any other value the black and white one.
  int table = monochrome ? settings::MonochromeTable
              : settingsWord(settings::ColourSet) == 1 ? settings::ColourTable
                                                       : settings::BlackWhiteTable;
  std::memcpy(display::gScreen.colours, s + table, settings::kAttributeTableSize);
  shell::gStartup.warnUnsavedChanges = settingsWord(settings::AskUnsavedOnQuit) != 0;
  shell::gPrompts.messagesOnBottomLine = settingsWord(settings::MessagesOnBottom) != 0;
}

void showTitleScreen(Stream* stream) {
  // The title screen is found by its stored position, while the saved state after it is read from
  // wherever this stream ends.
  seekToPosition(stream, settingsLong(settings::StreamE));
  display::clearScreen(display::colour(display::slot::Cell));
  beginStream(stream);
  for (int row = 1; row <= 25; ++row) {
    char line[core::kMaxSavedString];
    int length = pullText(line, core::kMaxSavedString);
    std::string_view text(line, static_cast<std::size_t>(length));
    std::uint8_t attribute = display::colour(display::slot::Cell);
    std::size_t close = text.find('}');
    // At least one character must stand between the braces. In "{RED}Hello" the closing brace is
    // at 4, the name is the 3 characters from 1, and 5 characters are removed, which leaves
    // "Hello". A name that is not known stays in the line as ordinary text.
    if (text.size() >= 3 && text[0] == '{' && close != std::string_view::npos && close >= 2 &&
        colourOfName(text.substr(1, close - 1), &attribute)) {
      text.remove_prefix(close + 1);
    }
    std::size_t shown = text.size() < 80 ? text.size() : 80;
    std::memcpy(gProgram.titleScreen[row - 1], text.data(), shown);
    // A line of 80 characters puts its zero at index 80, so a row of titleScreen needs 81 bytes.
    gProgram.titleScreen[row - 1][shown] = '\0';
    for (std::size_t i = 0; i < shown; ++i) {
      platform::videoPut(row, static_cast<int>(i) + 1, static_cast<std::uint8_t>(text[i]), attribute);
    }
  }
  finishStream();
  int column = settingsWord(settings::MessageColumn), row = settingsWord(settings::MessageRow);
  // A row or column off the 80 by 25 screen, 0 included, means that the loading message is not
  // shown.
  if (column >= 1 && column <= 80 && row >= 1 && row <= 25) {
    core::PushMessage(core::Msg::LoadingPleaseWait);
    display::setOutput(row, column, display::slot::Dialog);
    display::writeText();
  }
}

// }====

// {==== The saved state ===============================================================

void readSavedState(Stream* stream) {
  // No seek comes first: the writer puts this stream right behind the title stream. The image and
  // its strings are just stored here; ApplySavedState hands them to their owners later, after the
  // menus are read.
  beginStream(stream);
  pull(gProgram.savedState, core::kSavedStateSize);
  for (int i = 0; i < core::kSavedStrings; ++i) {
    gProgram.stringLength[i] = static_cast<std::uint16_t>(pullText(gProgram.strings[i], core::kMaxSavedString));
  }
  finishStream();
}

// The mark of this run-time's own members: loading reads it before the
// fields (ApplySavedState), gathering writes it.
bool loadOwnMark(std::span<const std::uint8_t>, core::SavedStrings) { return true; }
void saveOwnMark(std::span<std::uint8_t> member, core::SavedStrings) { put16(member.data(), core::kOwnMembersMark); }
constexpr core::SavedField kProgramFileFields[] = {
    core::customField<core::SavedMember::OwnMembersMark>(loadOwnMark, saveOwnMark),
};
std::span<const core::SavedField> programFileSavedFields() { return kProgramFileFields; }

// Every part that holds members of the image, in the order loading walks
// them (the order matters only for which damaged member is met first).
constexpr SavedFieldTable kSavedFieldTables[] = {
    programFileSavedFields,           // the mark of the run-time's own members
    store::rangeSavedFields,          // range-name count
    store::cellStoreSavedFields,      // ColumnTable, StyleTable, sheet extent
    shell::promptSavedFields,         // bell
    formula::recalculationSavedFields,  // method, circular references, iteration
    macro::macroSavedFields,          // Esc and "/" locks, the drill-down table
    display::zeroDisplaySavedFields,  // zero display and its label
    display::worksheetSavedFields,    // save mode, protection, the texts of the screen
    files::dataFileSavedFields,       // combine mode
    display::cellEntrySavedFields,    // default label prefix, in-cell editing
    display::templateSavedFields,     // the entry template table
    display::windowLayoutSavedFields,  // widths, hidden columns, window defaults, split, titles, movement areas
    core::internationalSavedFields,   // international settings
    shell::menuSavedFields,           // menu availability
};

core::SavedStrings savedStrings() { return {gProgram.stringLength, gProgram.strings}; }

// }====

// {==== Cells and formulas ===============================================================

void readCellSkeleton(Stream* stream) {
  // The column table came with the saved state, so ApplySavedState must have run. It is checked
  // before its end mark decides how many pages to allocate and how many records to read.
  if (!store::CheckLoadedColumnTable()) endBroken();
  int lastPage = store::gCellStore.columnPage[store::kEndOfArray];
  // The end mark's page and offset become a count of records: a mark on page 2, three records in,
  // gives 2 × kRecordsPerPage + 3. That is also the first index past the array.
  long end = static_cast<long>(lastPage) * store::kRecordsPerPage +
             store::gCellStore.columnOffset[store::kEndOfArray] / store::kRecordSize;
  while (store::gVm.nextLowPage <= lastPage) store::AllocateLowPage();
  beginStream(stream);
  for (long i = 0; i < end; ++i) {
    int page = static_cast<int>(i / store::kRecordsPerPage);
    int offset = static_cast<int>(i % store::kRecordsPerPage) * store::kRecordSize;
    std::uint8_t head[4];
    pull(head, 4);
    // The drill-down bit lies in the high byte of the flags, which is the second byte of the
    // record. LoadProgramFile sets the marks again from the drill-down table.
    head[1] &= static_cast<std::uint8_t>(~(store::kDrillBit >> 8));
    // The address is fetched anew for each record, because these pages are not locked and an
    // address kept from an earlier record might no longer hold.
    std::uint8_t* record = store::GetPageForUpdate(page) + offset;
    std::memcpy(record, head, 4);
    // The stream carries just the first 4 bytes of a record. Clearing the others keeps old page
    // contents out of them until the later steps fill them in.
    std::memset(record + 4, 0, store::kRecordSize - 4);
  }
  finishStream();
}

void readCellTexts(Stream* stream) {
  char* text = gProgram.cellText;
  beginStream(stream);
  long end = static_cast<long>(store::gCellStore.columnPage[store::kEndOfArray]) * store::kRecordsPerPage +
             store::gCellStore.columnOffset[store::kEndOfArray] / store::kRecordSize;
  for (;;) {
    std::uint16_t page = pull16(), offset = pull16();
    // The offset alone ends the list; the page word read with it is ignored. The writer sends
    // 0xFFFF for both.
    if (offset == 0xFFFF) break;
    long index = static_cast<long>(page) * store::kRecordsPerPage + offset / store::kRecordSize;
    // The place must be the start of a record, inside its page and before the end of the array, or
    // the text would be stored over something other than a loaded cell.
    if (offset % store::kRecordSize != 0 || offset > store::kLastRecordOffset || index >= end) endBroken();
    store::CellPosition position{static_cast<std::int16_t>(page), static_cast<std::int16_t>(offset)};
    store::MakeCurrentAt(position);
    std::uint16_t flags = store::gCurrentCell.flags;
    // The flags come from the skeleton, which must therefore be loaded first. They also settle the
    // layout of the entry, since a run count is present only for a run record.
    if (!store::isTextKind(flags) || store::isLongData(flags)) endBroken();
    int runCount = store::isRunRecord(flags) ? pull16() : 0;
    int length = pull16();
    // Checked before the pull, because a 16-bit length could otherwise run past the text buffer.
    if (length > store::kMaxStoredText) endBroken();
    pull(text, static_cast<std::size_t>(length));
    // Made current again right before StoreText, which is given no position and so depends on the
    // current cell.
    store::MakeCurrentAt(position);
    store::StoreText(text, length, runCount);
  }
  finishStream();
}

void readFormulas(Stream* stream) {
  std::uint8_t* code = gProgram.formulaBlock;
  // Formulas are reached by their stored position, so they do not depend on where the text stream
  // ended.
  seekToPosition(stream, settingsLong(settings::StreamF));
  beginStream(stream);
  for (;;) {
    std::int16_t column = static_cast<std::int16_t>(pull16());
    std::int16_t row = static_cast<std::int16_t>(pull16());
    // The row is read as signed, so the writer's closing 0xFFFF becomes -1 and ends the list.
    if (row < 0) break;
    int length = pull16();
    // Undoes the writer's formulaColumn, which gives sheet columns counted from 1. The range check
    // that follows refuses a column that was not a formula column.
    int sheetColumn = column - formula::formulaColumn(0);
    if (sheetColumn < 1 || sheetColumn > store::kSheetColumns || row < 1 || row > store::kMaxSheetRows ||
        length > store::kPageUsable - 8) {
      endBroken();
    }
    pull(code, static_cast<std::size_t>(length));
    // The block is checked while it is still in the buffer, so that a damaged one never gets into
    // the formula chain.
    if (!formula::CheckFormulaBlock(code, length, sheetColumn, row)) endBroken();
    formula::LinkLoadedFormula(code, length, sheetColumn, row);
  }
  finishStream();
  if (formula::gRecalc.circular) {
    formula::SetCircularStart(savedWord(core::SavedMember::CircularColumn), savedWord(core::SavedMember::CircularRow));
  }
  // Asked for once, after the last formula is linked, so that the recalculation covers the whole
  // chain.
  formula::RequestFullRecalc();
}

// }====

}  // namespace

// The word is signed: a stored 0xFFFF comes back as -1, which callers that test for "not 0" take
// as yes.
std::int16_t settingsWord(int offset) { return static_cast<std::int16_t>(get16(gProgram.settings + offset)); }
std::uint32_t settingsLong(int offset) { return get32(gProgram.settings + offset); }
void setSettingsWord(int offset, int value) { put16(gProgram.settings + offset, static_cast<unsigned>(value)); }
std::int16_t savedWord(core::SavedMember member) {
  return core::getSigned16(gProgram.savedState + core::savedOffset(member));
}

void setSavedWord(core::SavedMember member, int value) {
  put16(gProgram.savedState + core::savedOffset(member), static_cast<unsigned>(value));
}

std::span<const SavedFieldTable> savedFieldTables() { return kSavedFieldTables; }

// Stops at the first field that does not load. The fields before it have already been applied and
// are not undone, so a caller must not carry on after false; LoadProgramFile ends the program.
bool ApplySavedState() {
  // Looked up straight in the image before the walk, since it decides for every table whether the
  // run-time's own members are to be loaded.
  bool own = get16(gProgram.savedState + core::savedOffset(core::SavedMember::OwnMembersMark)) == core::kOwnMembersMark;
  for (SavedFieldTable table : kSavedFieldTables) {
    for (const core::SavedField& field : table()) {
      if (!own && core::isOwnMember(field.member)) continue;  // the owner keeps its defaults
      if (!core::LoadSavedField(field, gProgram.savedState, savedStrings())) return false;
    }
  }
  return true;
}

// The image is not cleared first, so bytes that belong to no field keep what was loaded or set by
// the reset.
void GatherSavedState() {
  for (SavedFieldTable table : kSavedFieldTables) {
    for (const core::SavedField& field : table()) core::SaveSavedField(field, gProgram.savedState, savedStrings());
  }
}

// Takes at most 3 characters from the 4-byte setting and drops blanks and zeros wherever they
// stand: "WK1 " gives "WK1". The caller's buffer needs 4 bytes.
void dataFileExtension(char* out) {
  int n = 0;
  for (int i = 0; i < 4 && n < 3; ++i) {
    char c = static_cast<char>(gProgram.settings[settings::DataExtension + i]);
    if (c != ' ' && c != '\0') out[n++] = c;
  }
  out[n] = '\0';
}

void addDataFileExtension(char* name) {
  char extension[4];
  dataFileExtension(extension);
  AddDefaultExtension(name, extension);
}

// The order matters throughout: the settings give the stream positions and colours, the saved
// state gives the column table that sizes the cell array, the skeleton gives the flags that the
// texts need, and the formulas come last.
void LoadProgramFile() {
  Stream* stream = shell::gStartup.programFile;
  if (streamRead(stream, gProgram.settings, kSettingsSize) != kSettingsSize) {
    endWith(core::SysMsg::InputPastEndOfFile);
  }
  applySettings();
  // The cursor is hidden from here on: the cell pointer and the menu
  // highlight show where the user is, and only the line editor and the Y/N
  // question show the cursor while they wait.
  display::cursorOff();
  showTitleScreen(stream);
  readSavedState(stream);
  // ReadMenuBlock may seek in this same file, so the place is kept and restored. The cell skeleton
  // has no position of its own in the settings and is found just by following the saved state.
  std::uint32_t afterState = streamTell(stream);
  // The menus first: the availability table of the image then leaves their
  // absent items hidden.
  ReadMenuBlock();
  if (!streamSeek(stream, static_cast<std::int32_t>(afterState), platform::kSeekSet)) {
    endWith(core::SysMsg::FileSeekError);
  }
  if (!ApplySavedState()) endBroken();
  readCellSkeleton(stream);
  readCellTexts(stream);
  // Runs once the texts are in, and before the drill-down marks and formulas build on the cells.
  if (store::CheckCellStore() != 0) endBroken();
  // The drill-down marks are not saved: the table's areas are marked anew.
  const store::RangeAddress& drill = macro::gMacro.drillTable;
  if (drill.firstColumn > 0) store::MarkDrillAreas(drill.firstColumn, drill.firstRow, drill.lastRow, true);
  readFormulas(stream);
}

// {==== Writing ======================================================================

namespace {


bool write16(unsigned v) {
  std::uint8_t b[2];
  put16(b, v);
  return WriteLzw(b, 2);
}

bool writeText(const char* text, int length) { return write16(static_cast<unsigned>(length)) && WriteLzw(text, static_cast<std::size_t>(length)); }

// Chooses the columns for the text stream: 257, 258 and 537 to 793 are left out, while 259 and 536
// are in. The skeleton does not use it and writes the records of all columns.
bool include(int column) { return column != 257 && column != 258 && !(column >= 537 && column <= 793); }

// The position of a record index of the cell array.
store::CellPosition positionOf(long index) {
  // The reverse of the index sum in readCellTexts: the quotient is the page, and the remainder
  // times the record size is the byte offset within it.
  return {static_cast<std::int16_t>(index / store::kRecordsPerPage),
          static_cast<std::int16_t>(index % store::kRecordsPerPage * store::kRecordSize)};
}

long arrayEnd() {
  return static_cast<long>(store::gCellStore.columnPage[store::kEndOfArray]) * store::kRecordsPerPage +
         store::gCellStore.columnOffset[store::kEndOfArray] / store::kRecordSize;
}

bool writeSkeleton() {
  long end = arrayEnd();
  for (long i = 0; i < end; ++i) {
    const std::uint8_t* record = store::RecordForReading(positionOf(i));
    // The bit is cleared in a copy, so saving leaves the drill-down marks of the open sheet as
    // they are.
    std::uint8_t head[4] = {record[0], static_cast<std::uint8_t>(record[1] & ~(store::kDrillBit >> 8)), record[2],
                            record[3]};
    if (!WriteLzw(head, 4)) return false;
  }
  return true;
}

bool writeTexts() {
  char* text = gProgram.cellText;
  for (int column = 0; column <= store::kLastStoreColumn; ++column) {
    if (!include(column)) continue;
    store::StartColumnScan(column, 1);
    for (bool more = store::NextInColumn(); more; more = store::NextInColumn()) {
      std::uint16_t flags = store::gCurrentCell.flags;
      if (!store::isTextKind(flags) || store::isLongData(flags)) continue;
      store::CellPosition p = store::gCurrentCell.position;
      int length = store::CopyText(text);
      // The fields go out in the order in which readCellTexts takes them, and the run count is
      // written under the same test of the flags.
      bool ok = write16(static_cast<unsigned>(p.page)) && write16(static_cast<unsigned>(p.offset)) &&
                (!store::isRunRecord(flags) || write16(store::ReadRunCount())) && writeText(text, length);
      if (!ok) return false;
      // Sets the current cell back to the one just written before the column scan moves on.
      store::MakeCurrentAt(p);
    }
  }
  return write16(0xFFFF) && write16(0xFFFF);
}

// The chain's blocks in their order, unlinked, each with the place of its
// formula record.
bool writeFormulas() {
  // The chain is written unlinked and must be linked again whatever happens. Failures in the loop
  // therefore break out to LinkChain and do not return.
  formula::UnlinkChain();
  bool ok = true;
  int page = formula::gEval.chainFirstPage, offset = formula::gEval.chainFirstOffset;
  std::uint8_t* block = gProgram.formulaBlock;
  for (;;) {
    const std::uint8_t* item = store::GetPageForReading(page) + offset;
    std::uint16_t code = formula::codeAt(item);
    if (code == formula::op::ChainEnd) break;
    // The end of a page, not of the chain: the word after the code names the next page, where
    // items start at offset 0.
    if (code == formula::op::Eof) {
      page = get16(item + 2);
      offset = 0;
      continue;
    }
    // A block runs to the next block, page end or chain end.
    int length = 0;
    // The test comes after the step, because the block's own first item is itself a cell begin and
    // would end the block at length 0.
    do {
      length += formula::itemLength(item + length);
      if (offset + length >= store::kPageUsable) {
        ok = false;  // a chain that does not end in its page
        break;
      }
      code = formula::codeAt(item + length);
    } while (code != formula::op::ChainEnd && code != formula::op::Eof && code != formula::op::CellBegin &&
             code != formula::op::CellBeginInt);
    if (!ok) break;
    std::memcpy(block, item, static_cast<std::size_t>(length));
    ok = ok && write16(static_cast<unsigned>(formula::formulaColumn(block[2] + 1))) && write16(get16(block + 3)) &&
         write16(static_cast<unsigned>(length)) && WriteLzw(block, static_cast<std::size_t>(length));
    offset += length;
  }
  formula::LinkChain();
  // Column 0 with row 0xFFFF; the reader sees the row as -1 and stops.
  return ok && write16(0) && write16(0xFFFF);
}

}  // namespace

void ResetProgramFile() {
  std::memset(&gProgram, 0, sizeof gProgram);
  // Cells, input cells, the pointer on protected and input cells, the menu
  // highlight, panel, prompt, borders, indicators, mode, menu letters, errors,
  // menu items, descriptions, override, highlighted, drill-down, row
  // thousands, dialogs, display boxes.
  static constexpr std::uint8_t kColours[settings::kAttributeTableSize] = {
      0x07, 0x0F, 0x70, 0x30, 0x70, 0x07, 0x07, 0x70, 0x0F, 0x70, 0x0F, 0x70,
      0x07, 0x07, 0x0E, 0x0B, 0x0A, 0x0E, 0x17, 0x1F, 0x2F, 0x4F, 0x00, 0x00};
  static constexpr std::uint8_t kPlain[settings::kAttributeTableSize] = {
      0x07, 0x0F, 0x70, 0x70, 0x70, 0x07, 0x07, 0x70, 0x0F, 0x70, 0x0F, 0x70,
      0x07, 0x07, 0x0F, 0x0F, 0x0F, 0x0F, 0x07, 0x70, 0x70, 0x70, 0x00, 0x00};
  std::uint8_t* s = gProgram.settings;
  std::memcpy(s + settings::ColourTable, kColours, sizeof kColours);
  std::memcpy(s + settings::BlackWhiteTable, kPlain, sizeof kPlain);
  std::memcpy(s + settings::MonochromeTable, kPlain, sizeof kPlain);
  put16(s + settings::ColourSet, 1);
  put16(s + settings::ScreenWidth, 80);
  put16(s + settings::LastScreenLine, 24);
  std::memcpy(s + settings::DataExtension, "WK1 ", 4);
  // Yes is stored as -1, all bits set, like the yes and no words elsewhere in the image.
  setSavedWord(core::SavedMember::RecalcAutomatic, -1);
  setSavedWord(core::SavedMember::IterationLimit, 1);
  setSavedWord(core::SavedMember::DefaultLabelPrefix, '\'');
  std::memset(gProgram.savedState + core::savedOffset(core::SavedMember::MenuAvailability), shell::kShownAlways,
              shell::kMaxMenuEntries);
}

bool WriteProgramFile(Stream* out, const char* const titleLines[25]) {
  std::uint32_t start = streamTell(out);
  // At the start itself this gives 1, the counting that seekToPosition undoes. Right after the
  // settings it gives kSettingsSize + 1, the position of the title stream.
  auto here = [&] { return streamTell(out) - start + 1; };  // 1-based from S
  std::uint8_t* s = gProgram.settings;
  // This first copy holds the space, as the stream positions are not known yet. The settings are
  // written again over it at the end.
  if (streamWrite(out, s, kSettingsSize) != kSettingsSize) return false;
  GatherSavedState();
  put32(s + settings::StreamE, here());
  bool ok = BeginLzwWrite(out);
  for (int row = 0; row < 25 && ok; ++row) {
    // A missing line is written as an empty text, because the reader expects exactly 25.
    const char* line = titleLines != nullptr && titleLines[row] != nullptr ? titleLines[row] : "";
    ok = writeText(line, static_cast<int>(std::strlen(line)));
  }
  // Finish stands first so that it runs even after a failure and the trie page is given back. If
  // the stream was never begun it just returns false.
  ok = FinishLzwWrite(LzwEnding::Plain) && ok;
  put32(s + settings::StreamA, here());
  ok = ok && BeginLzwWrite(out) && WriteLzw(gProgram.savedState, core::kSavedStateSize);
  for (int i = 0; i < core::kSavedStrings && ok; ++i) ok = writeText(gProgram.strings[i], gProgram.stringLength[i]);
  ok = FinishLzwWrite(LzwEnding::Plain) && ok;
  // No position is stored for the skeleton; it must stay directly behind the saved state, where
  // the loader looks for it.
  ok = ok && BeginLzwWrite(out) && writeSkeleton();
  ok = FinishLzwWrite(LzwEnding::Plain) && ok;
  put32(s + settings::StreamT, here());
  ok = ok && BeginLzwWrite(out) && writeTexts();
  ok = FinishLzwWrite(LzwEnding::Plain) && ok;
  put32(s + settings::StreamF, here());
  ok = ok && BeginLzwWrite(out) && writeFormulas();
  ok = FinishLzwWrite(LzwEnding::Plain) && ok;
  std::uint32_t length = here();
  put32(s + settings::Trailer, length);
  std::uint8_t trailer[shell::kTrailerSize];
  put32(trailer, length);
  put32(trailer + 4, shell::kTrailerMagic);
  ok = ok && streamWrite(out, trailer, sizeof trailer) == sizeof trailer;
  // The end is kept so that, after the settings are rewritten at the start, the stream is left
  // behind the trailer and the caller can go on writing there.
  std::uint32_t end = streamTell(out);
  ok = ok && streamSeek(out, static_cast<std::int32_t>(start), platform::kSeekSet) &&
       streamWrite(out, s, kSettingsSize) == kSettingsSize &&
       streamSeek(out, static_cast<std::int32_t>(end), platform::kSeekSet);
  return ok && streamFlush(out);
}

// }====

// {==== The menu resource block ================================================================

bool WriteMenuBlock(Stream* out) {
  std::vector<std::uint8_t> block;
  std::array<std::uint8_t, shell::kMenuHeaderSize> header = shell::menuBlockHeader();
  block.assign(header.begin(), header.end());
  std::span<const std::uint8_t> body = shell::menuBlockBody();
  // The block is built in memory because the trailer needs its packed size. That size covers the
  // header and the body, not the trailer.
  if (!EncodeLzw(body, LzwEnding::Plain, &block)) return false;
  std::uint8_t trailer[shell::kTrailerSize];
  put32(trailer, static_cast<std::uint32_t>(block.size()));
  put32(trailer + 4, shell::kTrailerMagic);
  return streamWrite(out, block.data(), block.size()) == block.size() &&
         streamWrite(out, trailer, sizeof trailer) == sizeof trailer && streamFlush(out);
}

// Works backwards from `end`, the offset just past the trailer: the trailer gives the length, and
// the length gives the place of the header. It uses the one decoder, so no other stream may be
// open. False covers a missing block as well as a damaged one.
bool ReadMenuBlockAt(Stream* stream, std::uint32_t end) {
  std::uint8_t* body = gProgram.menuBody;
  std::uint8_t trailer[shell::kTrailerSize];
  // The least size is tested first, since the subtraction below is unsigned and would wrap for a
  // small `end`.
  if (end < shell::kTrailerSize + 8 ||
      !streamSeek(stream, static_cast<std::int32_t>(end - shell::kTrailerSize), platform::kSeekSet) ||
      streamRead(stream, trailer, shell::kTrailerSize) != shell::kTrailerSize || get32(trailer + 4) != shell::kTrailerMagic) {
    return false;
  }
  std::uint32_t length = get32(trailer);
  // The length must cover the 8-byte header and must not reach back past the start of the file.
  if (length < 8 || length > end - shell::kTrailerSize) return false;
  std::uint8_t header[8];
  int entries = 0, menus = 0;
  if (!streamSeek(stream, static_cast<std::int32_t>(end - shell::kTrailerSize - length), platform::kSeekSet) ||
      streamRead(stream, header, 8) != 8 || !shell::ReadMenuBlockHeader(header, &entries, &menus) ||
      entries < 0 || entries > shell::kMaxMenuEntries || menus < 0 || menus + 2 > shell::kMaxMenuDirectoryWords) {
    return false;
  }
  if (!BeginLzwRead(stream)) return false;
  std::size_t used = 0;
  bool whole = true;
  for (int e = 0; e < entries && whole; ++e) {
    whole = ReadLzw(body + used, 4) == 4;
    int textLength = get16(body + used + 2);
    used += 4;
    // Room for the directory is held back at every entry. That is at least 4 bytes, even with no
    // menus, so the next entry's 4-byte head is sure to fit as well.
    whole = whole && used + static_cast<std::size_t>(textLength) + 2u * (menus + 2) <= sizeof gProgram.menuBody &&
            ReadLzw(body + used, static_cast<std::size_t>(textLength)) == static_cast<std::size_t>(textLength);
    used += static_cast<std::size_t>(textLength);
  }
  std::size_t directory = 2u * static_cast<std::size_t>(menus + 2);
  whole = whole && ReadLzw(body + used, directory) == directory;
  used += directory;
  // Called before the results are tested, so the page is given back on the failing paths too.
  bool finished = FinishLzwRead();
  return whole && finished && shell::ReadMenuBlockBody(body, used, entries, menus);
}

void ReadMenuBlock() {
  // With 0 the menu block sits in the program file itself and ends where the application data
  // starts. Otherwise it is at the end of a separate EXE found on the path.
  if (shell::gStartup.programNameSwitch == 0) {
    if (!ReadMenuBlockAt(shell::gStartup.programFile, shell::gStartup.applicationDataStart)) {
      core::PushMessage(core::Msg::FoundImproperVersionOf);
      core::AppendText(shell::gStartup.runtimeBaseName);
      core::ShowError();
      shell::EndProgram();
    }
    return;
  }
  char name[platform::kDosPathMax];
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "%s.EXE", shell::gStartup.runtimeBaseName);
  shell::FindOnPath(name, wanted);
  if (name[0] == '\0') {
    core::PushSystemMessage(core::SysMsg::FileNotFound);
    core::AppendColonBlank();
    core::AppendText(wanted);
    core::ShowError();
    shell::EndProgram();
  }
  Stream* exe = readingOpen(name);
  if (exe == nullptr) {
    core::PushSystemMessage(core::SysMsg::CantOpenFile);
    core::AppendColonBlank();
    core::AppendText(name);
    core::ShowError();
    shell::EndProgram();
  }
  // Seeking to the end makes streamTell return the file's size, which is where the block's trailer
  // ends.
  if (!streamSeek(exe, 0, platform::kSeekEnd)) {
    streamClose(exe);
    endWith(core::SysMsg::FileSeekError);
  }
  bool read = ReadMenuBlockAt(exe, streamTell(exe));
  streamClose(exe);
  if (!read) {
    core::PushMessage(core::Msg::FoundImproperVersionOf);
    core::AppendText(shell::gStartup.runtimeBaseName);
    core::ShowError();
    shell::EndProgram();
  }
}

// }====

}  // namespace files
