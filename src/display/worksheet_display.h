// worksheet_display.h: the worksheet screen: the control panel, one or two
// windows each with a column border, a row border and the grid of cells, and
// the status line with its indicators and the mode indicator.
//
// Cells are drawn right to left along a grid row so that a label longer than
// its column spills right over empty cells up to the next drawn cell; a label
// from a column scrolled off to the left still shows its visible part. The
// windows, their origins and titles, column widths and hidden columns are in
// window_layout.h; cell texts come from value formatting (value_format.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/saved_state.h"
#include "store/range_address.h"

namespace display {

// Modes of the mode indicator.
constexpr std::int16_t kModeReady = 0;
constexpr std::int16_t kModeWait = 1;
constexpr std::int16_t kModePoint = 2;
constexpr std::int16_t kModeEdit = 4;
constexpr std::int16_t kModeMenu = 5;
constexpr std::int16_t kModeFind = 8;

constexpr int kPanelLineMax = 80;
constexpr int kDefaultColumnWidth = 9;

// What the status-line indicators show; each owner sets its own field.
struct IndicatorState {
  bool endPending;          // the End key waits for a direction
  std::int16_t saveMode;    // file save mode: -1 All, 1 Both, 0 Input
};

struct WorksheetDisplayState {
  std::int16_t mode;                  // the current mode
  std::int16_t modeBeforeRecalc;      // the mode that WAIT replaced while a recalculation runs
  char customIndicator[kPanelLineMax + 1];  // {INDICATE} text
  bool customIndicatorSet;            // the custom indicator replaces the mode word
  std::int16_t indicatorStart;        // start column of the last mode indicator drawn
  char panelTitle[kPanelLineMax + 1];  // {SETTITLE} line 1, shown instead of the current cell; empty: none
  char panelLine2[kPanelLineMax + 1];  // prompt or menu line kept for redraws
  char panelLine3[kPanelLineMax + 1];  // menu help line kept for redraws
  std::int16_t displayState;          // counts layout changes
  std::int16_t drawnDisplayState;     // displayState at the last full redraw
  std::int16_t pointerColumn;         // the cell pointer, 1-based sheet column
  std::int16_t pointerRow;            // and row
  bool bottomLineOff;                 // the status line is hidden
  char bottomLine[4][kPanelLineMax + 1];  // custom status texts: normal, Alt, Ctrl, Shift
  bool protectionOn;                  // worksheet protection: protected cells show "PR"
  bool screenFrozen;                  // {WINDOWSOFF}: the grid is not drawn
  bool panelFrozen;                   // {PANELOFF}: panel and status line are not drawn
  bool needsRedraw;                   // something was left undrawn while frozen
  bool choosingColumns;               // hidden columns are shown, marked "*"
  bool bordersOff;                    // {BORDERSOFF}: borders drawn blank
  char borderText[2][kPanelLineMax + 1];  // {SETBORDER}: the column-border text of window 1 and of
                                          //   window 2 (one window shows window 1's); empty: the letters
  bool pointerHidden;                 // {CELLPOINTEROFF}: the cell pointer is not drawn
  bool pointedShown;                  // POINT: the pointed range is highlighted
  store::RangeAddress pointed;        // that range, normalised
  IndicatorState indicators;
};
extern WorksheetDisplayState gWorksheet;

// Start values: READY, pointer at A1, empty panel, one window; the formula
// engine's display hooks (formula/display_hooks.h) installed.
void ResetWorksheetDisplay();

// The worksheet's members of the saved state (core/saved_state.h): the file
// save mode of the indicators, global protection, and the panel title, border
// and status texts (saved strings 1 to 7).
std::span<const core::SavedField> worksheetSavedFields();

// Draws the whole screen and records the display state: each window's origin
// moved as little as needed to show its pointer, its border, titles and grid,
// then the status line, panel line 1 and the cell pointer.
void redrawAll();

// Redraws the grid rows that show sheet row `row` in each window.
void redrawRows(int row);

// Moves a window's first row shown to `firstRow`: a move by fewer rows than
// the window holds scrolls its non-title rows and draws only the uncovered
// ones; a larger move redraws the window.
void scrollWindowTo(int window, int firstRow);

// The control panel: line 1 (the current cell), lines 2 and 3 as kept.
void drawPanel();
void drawPanelLine1();

// The row on which prompts show their text and the line being edited: panel
// line 2, or line 1 where the panel is that one line (with pull-down menus,
// whose column border is on row 2). drawPanel puts back what a prompt drew.
int promptRow();

// A prompt's text on the prompt row, cut to the line and padded with blanks
// in the panel colour (not while the panel is frozen).
void drawPromptText(std::string_view text);

// The status line, and the mode indicator on it.
void drawStatusLine();
void drawModeIndicator(std::int16_t mode);

// Sets the mode and draws its indicator.
void setMode(std::int16_t mode);

// The current cell drawn in the pointer colour (slot 3 on an input cell,
// else 2), or in its own colour again.
void showCellPointer();
void hideCellPointer();


// Where a sheet cell is on screen in a window: false when it is not shown.
bool cellOnScreen(int window, int column, int row, int* screenRow, int* screenColumn);

// Places a window's columns from its origin as the next draw will, setting its
// last column and row shown; nothing is drawn.
void placeWindowColumns(int window);

// Whether a sheet column is among the columns placed in a window.
bool columnShown(int window, int column);

// Whether the grid draws a cell in a window at all: it exists, is not shown
// blank, and is not an empty cell without an underscore or period fill. A
// label spills right over the cells that are not drawn.
bool cellDrawn(int column, int row, int window);

// A macro-supplied panel, border or status text laid out in `width`: a
// leading "\" and cell address gives that cell's content; surrounding
// quotation marks are dropped; "#" is the page number, "@" today's date; "|"
// divides it into left, centred and right parts.
std::string expandLineCodes(std::string_view text, int width, int pageNumber = 1);

// ---- Titles, Window and Column commands --------------------------------------------

enum class CommandOutcome { Done, Beep, HiddenInTitles };

// Titles: 1 horizontal, 2 vertical, 3 both, 4 clear.
CommandOutcome titlesCommand(int item);

// Titles from the pointer with given counts: the `rows` rows just above the
// pointer and the `columns` columns just left of it become the current
// window's title rows and columns (0: none of that kind; the origin takes
// back what they held), as the Titles command takes them, and the screen is
// redrawn. Beep when there are not that many rows or columns before the
// pointer, or when the titles would leave no room for the rest of the window.
CommandOutcome titlesFromPointer(int rows, int columns);

// Window: 1 horizontal split, 2 vertical split, 3 clear, 4 synchronise,
// 5 unsynchronise.
CommandOutcome windowCommand(int item);

// Recomputes the window rectangles from the screen geometry (one window, or
// the split as it stands); a horizontal split whose lower window would have
// fewer than 2 rows is cleared.
void layoutWindows();

// Columns first .. last hidden or shown again (columns above 256 are left alone).
void hideColumns(int first, int last, bool hidden);

// Column widths: of columns first .. last (0 resets to the window default),
// and the current window's default width.
void setColumnWidths(int first, int last, int width);
void setDefaultColumnWidth(int width);

}  // namespace display
