// saved_state.h: the saved-state image, the block of settings an application
// keeps in its program file (stream A, where the 24 saved strings follow it),
// as one table of members; and the field descriptors through which each part
// of the run-time declares the members it holds.
//
// Each part lists its fields next to its state and exposes the list through
// its header. Loading a program file walks every part's fields and moves each
// member from the image into its owner; gathering before a write walks the
// same fields the other way, so the two directions share one description. A
// member that no part holds stays in the image as it was loaded (or as a tool
// put it) and is written back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace core {

constexpr int kSavedStateSize = 6854;

// ---- The members ----------------------------------------------------------------------

// The members of the image, in the order of their offsets.
enum class SavedMember : std::uint8_t {
  RangeNameCount,
  ColumnPages,
  ColumnOffsets,
  HighestStyle,
  StyleAttributes,
  StyleFormatKinds,
  StyleNumberFormats,
  SheetLastColumn,
  SheetLastRow,
  ColumnWidths,
  HiddenColumns,
  WindowDefaults,
  International,
  BellOff,
  RecalcAutomatic,
  EscapeLock,
  ZeroDisplay,
  FileSaveMode,
  GlobalProtection,
  DefaultLabelPrefix,
  CircularFound,
  CircularColumn,
  CircularRow,
  SlashLock,
  Windows,
  TemplateTable,
  DrillTable,
  InCellEditing,
  ScreenTexts,
  FixedTopRows,
  OwnMembersMark,
  CombineMode,
  LastLinkRow,
  MenuAvailability,
  IterationOn,
  IterationLimit,
  Count
};

// Where a member lies in the image.
struct SavedSpan {
  SavedMember member;  // row i of the layout describes member i
  int offset;          // its first byte
  int size;            // its length in bytes
  bool held;           // a part of the run-time holds it and declares its field;
                       // else the image keeps it as loaded (or as a tool wrote it)
};

// The layout. Words are 16-bit little-endian; a flag word is -1 (set) or 0.
// The room between members is the application's own and is kept as loaded.
constexpr SavedSpan kSavedLayout[] = {
    // MEMBER                            OFFSET  SIZE  HELD     DESCRIPTION
    {SavedMember::RangeNameCount,            0,     2, true},   // number of range names
    {SavedMember::ColumnPages,               2,  1602, true},   // ColumnTable page numbers, 801 words;
                                                                // entry 799: the last page of the cell array
    {SavedMember::ColumnOffsets,          1604,  1602, true},   // ColumnTable byte offsets, 801 words;
                                                                // entry 799: the end offset in that page
    {SavedMember::HighestStyle,           3210,     2, true},   // highest style index in use, -1 to 255
    {SavedMember::StyleAttributes,        3212,   512, true},   // StyleTable attributes, 256 words
    {SavedMember::StyleFormatKinds,       3724,   512, true},   // StyleTable formatKind, 256 words
    {SavedMember::StyleNumberFormats,     4236,   512, true},   // StyleTable numberFormat, 256 words
    {SavedMember::SheetLastColumn,        4754,     2, true},   // last column of the sheet
    {SavedMember::SheetLastRow,           4756,     2, true},   // last row of the sheet
    {SavedMember::ColumnWidths,           4758,   256, true},   // a byte a column, A first; 0: the window default
    {SavedMember::HiddenColumns,          5014,    32, true},   // a bit a column, A the low bit of the first byte
    {SavedMember::WindowDefaults,         5046,    24, true},   // 3 windows x 4 words: default width, default style
    {SavedMember::International,          5070,     7, true},   // decimal point, separator, currency, before,
                                                                // parentheses, date mode, time mode (a byte each)
    {SavedMember::BellOff,                5100,     2, true},   // flag: the bell is off
    {SavedMember::RecalcAutomatic,        5108,     2, true},   // flag: recalculation automatic, else manual
    {SavedMember::EscapeLock,             5110,     2, true},   // flag: Esc refused
    {SavedMember::ZeroDisplay,            5710,     2, true},   // 0 zeros, 1 blanks, 2 the zero label
    {SavedMember::FileSaveMode,           5722,     2, true},   // 0 Input, 1 Both, -1 All
    {SavedMember::GlobalProtection,       5724,     2, true},   // flag: worksheet protection on
    {SavedMember::DefaultLabelPrefix,     5726,     2, true},   // ' ^ or " (another character loads as ')
    {SavedMember::CircularFound,          5728,     2, true},   // flag: the chain has circular references
    {SavedMember::CircularColumn,         5730,     2, false},  // the cell where the circular part starts;
    {SavedMember::CircularRow,            5732,     2, false},  //   the loader reads it once the formulas are in
    {SavedMember::SlashLock,              5734,     2, true},   // flag: "/" opens no menu
    // The room from 5736 to 5883 is this run-time's own (nothing else lays it out).
    {SavedMember::Windows,                5736,    54, true},   // the split, frozen titles and movement areas
                                                                //   (display/window_layout.h)
    {SavedMember::TemplateTable,          5790,     8, true},   // the entry template table, a range; first column
                                                                //   0: none
    {SavedMember::DrillTable,             5798,     8, true},   // the drill-down table, a range; first column 0: none
    {SavedMember::InCellEditing,          5806,     2, true},   // flag: entries are edited in the cell
    {SavedMember::ScreenTexts,            5808,     2, true},   // a bit a saved string 1 to 7 that holds a text of
                                                                //   the screen (display/worksheet_display.h)
    {SavedMember::FixedTopRows,           5810,     2, false},  // rows 1 to N may not be inserted or deleted; kept
                                                                //   for the row commands, which are not built yet
    {SavedMember::OwnMembersMark,         5812,     2, true},   // kOwnMembersMark when the members above, from
                                                                //   5736, were written by this run-time or appc
    {SavedMember::CombineMode,            6246,     2, true},   // 0 copy, 1 add, -1 subtract
    {SavedMember::LastLinkRow,            6248,     2, false},  // last row of the file links, 0: none
    {SavedMember::MenuAvailability,       6250,   600, true},   // a byte a menu entry: 0 macro, 1 always, 2 never
    {SavedMember::IterationOn,            6850,     2, true},   // flag: iteration on
    {SavedMember::IterationLimit,         6852,     2, true},   // 1 to 50 (another number loads as 1)
};

constexpr const SavedSpan& savedSpan(SavedMember member) { return kSavedLayout[static_cast<int>(member)]; }

// The room from 5736 to 5883 holds members of this run-time's own. An
// application made by another program may hold anything there, so they are
// read only from an image that carries the mark its writers put there.
constexpr int kOwnRoomFirst = 5736;
constexpr int kOwnRoomEnd = 5884;
constexpr std::uint16_t kOwnMembersMark = 0x5552;  // "RU"
constexpr bool isOwnMember(SavedMember member) {
  return member != SavedMember::OwnMembersMark && savedSpan(member).offset >= kOwnRoomFirst &&
         savedSpan(member).offset < kOwnRoomEnd;
}
constexpr int savedOffset(SavedMember member) { return savedSpan(member).offset; }
constexpr int savedSize(SavedMember member) { return savedSpan(member).size; }

namespace layoutcheck {
constexpr bool rowsInMemberOrder() {
  for (std::size_t i = 0; i < std::size(kSavedLayout); ++i) {
    if (static_cast<std::size_t>(kSavedLayout[i].member) != i) return false;
  }
  return std::size(kSavedLayout) == static_cast<std::size_t>(SavedMember::Count);
}
constexpr bool noOverlaps() {
  int end = 0;
  for (const SavedSpan& s : kSavedLayout) {
    if (s.size <= 0 || s.offset < end) return false;
    end = s.offset + s.size;
  }
  return true;
}
constexpr bool insideTheImage() {
  for (const SavedSpan& s : kSavedLayout) {
    if (s.offset < 0 || s.offset + s.size > kSavedStateSize) return false;
  }
  return true;
}
}  // namespace layoutcheck
static_assert(layoutcheck::rowsInMemberOrder(), "row i of kSavedLayout must describe SavedMember i");
static_assert(layoutcheck::noOverlaps(), "the members must not overlap and must be in the order of their offsets");
static_assert(layoutcheck::insideTheImage(), "every member must lie inside the image");
static_assert(savedOffset(SavedMember::IterationLimit) + 2 == kSavedStateSize, "the iteration limit ends the image");

// ---- The saved strings ------------------------------------------------------------------

constexpr int kSavedStrings = 24;
constexpr int kMaxSavedString = 240;

// The saved strings by number (0-based).
namespace savedstring {
// Strings 1 to 7: the texts of the screen, each while the ScreenTexts member
// says so: the control panel's title line, the column borders of windows 1
// and 2, the status line and the status lines while Alt, Ctrl or Shift is held.
constexpr int FirstScreenText = 0;
constexpr int ScreenTextCount = 7;
constexpr int RecalcOrder = 11;
constexpr int HelpFileName = 22;
constexpr int ZeroLabel = 23;
}  // namespace savedstring

// The saved strings as the fields see them.
struct SavedStrings {
  std::uint16_t* length;          // kSavedStrings lengths
  char (*text)[kMaxSavedString];  // their texts, kMaxSavedString bytes of room each
};

// ---- Fields -----------------------------------------------------------------------------

// How a field reaches its owner's state.
enum class SavedBinding : std::uint8_t {
  Word,    // a 16-bit signed member
  Flag,    // a bool: saved as -1 or 0; any word but 0 loads as set
  Words,   // an array of 16-bit words as long as the member
  Custom,  // the owner's own load and save, for a member it checks or converts
};

// A custom field's pair, given the member's bytes. The load answers false
// when the member makes the image damaged: the program file is refused.
using SavedLoad = bool (*)(std::span<const std::uint8_t> member, SavedStrings strings);
using SavedSave = void (*)(std::span<std::uint8_t> member, SavedStrings strings);

// One member and how it binds to its owner. Made by the functions below, which
// check the owner's part against the member's size when the table is compiled.
struct SavedField {
  SavedMember member;     // the member (its row of kSavedLayout)
  SavedBinding binding;   // how it reaches the owner
  union Target {
    std::int16_t* word;   // Word
    bool* flag;           // Flag
    std::uint16_t* words; // Words
  } target;               // the owner's state; none for Custom
  SavedLoad load;         // Custom only
  SavedSave save;         // Custom only
};

template <SavedMember M>
constexpr SavedField wordField(std::int16_t* word) {
  static_assert(savedSize(M) == 2, "a word field binds a 2-byte member");
  return {M, SavedBinding::Word, {.word = word}, nullptr, nullptr};
}

template <SavedMember M>
constexpr SavedField flagField(bool* flag) {
  static_assert(savedSize(M) == 2, "a flag field binds a 2-byte member");
  return {M, SavedBinding::Flag, {.flag = flag}, nullptr, nullptr};
}

template <SavedMember M, std::size_t N>
constexpr SavedField wordsField(std::uint16_t (&words)[N]) {
  static_assert(savedSize(M) == 2 * static_cast<int>(N), "an array of words as long as the member");
  return {M, SavedBinding::Words, {.words = words}, nullptr, nullptr};
}

template <SavedMember M>
constexpr SavedField customField(SavedLoad load, SavedSave save) {
  return {M, SavedBinding::Custom, {.word = nullptr}, load, save};
}

// One field from the image into its owner; false when the owner finds the
// member damaged.
bool LoadSavedField(const SavedField& field, std::span<const std::uint8_t, kSavedStateSize> image,
                    SavedStrings strings);

// One field from its owner into the image.
void SaveSavedField(const SavedField& field, std::span<std::uint8_t, kSavedStateSize> image, SavedStrings strings);

}  // namespace core
