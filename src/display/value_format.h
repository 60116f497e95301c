// value_format.h: the cell format codes, and the text a cell shows in a
// column of a given width.
//
// A cell's style is three words (`store::CellStyle`), interned in the style
// table of the cell store; a cell holds its index in the low byte of its flag
// word. A special-kind cell has no index: its flag word gives the label
// alignment (0x70), the secured bit (0x80) and the tab stop (0x04). A number
// cell whose formatKind says "follow default" takes its formatKind and
// numberFormat from the default style of the window being drawn.
//
// Every text is built from the right end of its field leftwards; the last
// position of a column is a margin that stays blank (except for percent, for
// negative numbers in parentheses, bars, repeated and long labels and input
// fills). A number that does not fit becomes a row of asterisks.
//
// The number layout engine and the formatKind and numberFormat words are
// core's (core/number_format.h): @STRING and the file formats use them too.
//
// Formatting runs for every visible cell on every redraw: it works in fixed
// buffers, resolves a style by index and allocates nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/number_format.h"
#include "core/saved_state.h"
#include "store/cell_store.h"

namespace display {

// The format words, as the cell styles carry them.
namespace fk = core::fk;
namespace nf = core::nf;

// ---- Style words ------------------------------------------------------------------

// attributes
namespace attr {
constexpr std::uint16_t AlignMask = 0x0070;       // label alignment (store::kAlign...)
constexpr std::uint16_t Hidden = 0x0080;          // shown blank
constexpr std::uint16_t TabStop = 0x0100;         // Tab and Shift-Tab stop here
constexpr std::uint16_t Secured = 0x0200;         // shown blank
constexpr std::uint16_t Highlight = 0x0400;       // the colour slot of styled cells
constexpr std::uint16_t FillMask = 0x6000;        // fill of an empty input cell:
constexpr std::uint16_t FillBlank = 0x2000;       //   blanks
constexpr std::uint16_t FillUnderscore = 0x4000;  //   "_"
constexpr std::uint16_t FillPeriod = 0x6000;      //   "."
constexpr std::uint16_t Blank = Hidden | Secured;
}  // namespace attr

// Date/time codes (numberFormat Decimals with DateTime).
namespace datecode {
constexpr int DayMonthYear = 1;  // DD-Mon-YY
constexpr int DayMonth = 2;      // DD-Mon
constexpr int MonthYear = 3;     // Mon-YY
constexpr int LongDate = 4;      // by dateMode: MM/DD/YY, DD/MM/YY, DD.MM.YY, YY-MM-DD
constexpr int ShortDate = 5;     // by dateMode: MM/DD, DD/MM, DD.MM, MM-DD
constexpr int Time12Seconds = 6; // HH:MM:SS AM
constexpr int Time12 = 7;        // HH:MM AM
constexpr int LongTime = 8;      // HH:MM:SS, separators by timeMode
constexpr int ShortTime = 9;     // HH:MM, separators by timeMode
}  // namespace datecode

// The General format as the Format command sets it: the windows' default at
// the start, and how panel line 1 shows a number.
constexpr store::CellStyle kGeneralFormat = {0, fk::General, nf::DropZeros};

// ---- Zero display -------------------------------------------------------------------

constexpr int kMaxZeroLabel = 240;

struct ZeroDisplayState {
  bool zeroSuppression;             // zero values show the zero label (or blanks)
  std::int16_t zeroLabelLength;     // 0: zeros show blank
  char zeroLabel[kMaxZeroLabel];    // may begin with a label prefix character
};
extern ZeroDisplayState gZeroDisplay;

// Suppression off, empty label.
void ResetZeroDisplay();
// The zero label (cut to 240 characters).
void setZeroLabel(std::string_view text);

// The zero display's member of the saved state (core/saved_state.h), with the
// zero label among the saved strings.
std::span<const core::SavedField> zeroDisplaySavedFields();

// ---- The effective style of a cell -------------------------------------------------

struct EffectiveStyle {
  store::CellStyle style;  // the three words the cell is shown with
  std::uint16_t flags;     // the cell's flag word (0 without a cell)
  bool exists;             // the address has a record
  bool blank;              // hidden or secured: shown as blanks
  bool input;              // an unprotected (input) cell
};

// Looks the cell up (it becomes the current cell) and resolves its style for
// a window (0 is the single-window layout, 1 and 2 the split windows).
EffectiveStyle effectiveStyle(int column, int row, int window);

// The colour slot of a cell: override 14, highlighted style 15, drill-down
// 16, input 1, else 0; a blank cell or no cell is always 0.
int colourSlot(const EffectiveStyle& style);

// ---- Formatting ---------------------------------------------------------------------

constexpr int kMaxDisplayText = 240;  // a label, or the widest column

struct DisplayText {
  char text[kMaxDisplayText];  // code page 437 bytes, not terminated
  std::int16_t length;         // the column width, or a longer label's length
  std::int16_t slot;           // the colour slot
  std::uint8_t attribute;      // that slot's attribute byte
  bool isLabel;                // a label (or the zero label): may run into the next columns
};

// The text of a cell in a column of `width` (1 to 240) drawn in `window`.
// It is exactly `width` long, except for a label at least as long as the
// column, which is returned whole (up to 240 characters) so that the grid
// can let it run into the next columns. The cell becomes the current cell.
void formatCellForDisplay(int column, int row, int width, int window, DisplayText* out);

// The value of the current cell (0 for a label or no cell) laid out with the
// given words in `width` positions (1 to 240), all usable, without the
// display's nudge, percent multiplication and integer path; leading blanks
// removed. Asterisks when it does not fit. Returns the length written to
// `out`, which has room for `width` characters.
int formatNumber(std::uint16_t formatKind, std::uint16_t numberFormat, int width, char* out);


// ---- The Format command -------------------------------------------------------------

// The style after a choice of the format menus (choice numbers 1 to 31;
// others change nothing). `decimals` (0 to 15) is used by the choices that
// ask for it. In range mode the style stops following the window default.
store::CellStyle applyFormatChoice(int choice, int decimals, store::CellStyle style, bool rangeMode);

// Global mode: the choice applied to the current window's default style. The
// caller redraws the screen.
void formatWindowDefault(int choice, int decimals);

// Range mode over the current range: the range is prepared so that every
// address has a styled record (range_commands.h, PrepareStyledRange), then
// the choice goes into the style of every record of the range. False when
// the style table could not take a style (the walk ends there). The caller
// redisplays the changed cells.
bool formatRange(int choice, int decimals);

}  // namespace display
