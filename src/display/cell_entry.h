// cell_entry.h: cell entry: turning what is typed at the cell pointer into a
// stored cell, the write permission of a cell, and storing entered values.
//
// An entry is a label or a value. A value (first character a digit, the
// currency character or one of . + - $ ( , # @) is compiled and evaluated
// once by the formula compiler and only its result is stored: the run-time
// makes no formulas. A label is stored with a prefix character (' " ^ \ |)
// that gives its alignment; a label typed without one gets the default
// prefix. A value typed over a calculated cell overrides its formula.
//
// The application's protection byte holds four pairs of permission bits.
// The low bit of a pair always applies; the high bit (the secured bit) does
// not while a macro runs without waiting for input:
//
//   BITS        REFUSES
//   0x01 0x10   writing an address that has no cell
//   0x02 0x20   overwriting a calculated cell whose style lacks the highlight attribute
//   0x04 0x40   writing a cell that is not an input cell
//   0x08 0x80   changing the type of a cell (a label into a number or the reverse)
//
// An input cell is a cell not of the special kind that is calculated or whose
// style has an input fill. With global protection on, only existing input
// cells that are not protected may be written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/key_codes.h"
#include "core/messages.h"
#include "core/saved_state.h"

namespace display {

// Pairs of the protection byte, by their low bit.
namespace perm {
constexpr std::uint8_t NoCell = 0x01;
constexpr std::uint8_t Calculated = 0x02;
constexpr std::uint8_t NotInput = 0x04;
constexpr std::uint8_t TypeChange = 0x08;
constexpr int SecuredShift = 4;  // the secured bit of a pair is its low bit shifted by this
}  // namespace perm

struct CellEntryState {
  // Settings kept with the application.
  std::uint8_t protectionByte;  // the four permission pairs above
  char defaultPrefix;           // the default label prefix: ' " or ^
  bool inCellEditing;           // {INCELLON}: entries are edited in the cell, not on the panel
  // The last entry, permission check or store.
  std::int16_t status;          // 0 stored or allowed; -1 refused or cancelled
  core::Msg message;           // what a refusal shows: 19 "Secured cell" or 21 "Protected cell"
  core::KeyCode endKey;        // the key that accepted the entry; a movement key is the caller's to carry out
};
extern CellEntryState gCellEntry;

// No permission bits, the apostrophe as default prefix, editing on the panel.
void ResetCellEntry();

// Cell entry's members of the saved state (core/saved_state.h): the default
// label prefix and the in-cell editing option.
std::span<const core::SavedField> cellEntrySavedFields();

// The whole entry at the cell pointer. Start modes (line_editor.h): 0 with
// `typed` the first character of a new entry; -44 edit the cell (F2); -43 edit
// a label's text without its prefix; -1 macro input. Answers the status word:
// 0 stored, -1 refused (its message shown) or cancelled.
int EnterCell(std::int16_t startMode, core::KeyCode typed = 0);

// Whether a typed text is a value rather than a label: it begins with a
// digit, the currency character or one of . + - $ ( , # @.
bool startsValue(std::string_view text);

// Whether a pair of the protection byte refuses now.
bool PairRefuses(std::uint8_t pair);

// Whether the current record is an input cell.
bool IsInputCell();

// For the current cell (the last lookup): sets the status word (0 allowed,
// -1 refused) and the message of a refusal.
void CheckWritePermission();

// Pops the value on top of the string stack into the cell, without a
// permission check: a string as a label (its first character may be a
// prefix), a number or ERR or NA as a value. A new cell is protected, with a
// blank input fill and the new-cell format; a value typed over a calculated
// cell overrides it. Refused (status -1, message 19) when the type-change pair
// refuses a change of type. The cell is noted as changed.
void StoreEnteredValue(int column, int row);

// The same after CheckWritePermission for the cell; a refused value is
// popped. The label form puts an apostrophe before a string.
void StoreValueChecked(int column, int row);
void StoreLabelChecked(int column, int row);

}  // namespace display
