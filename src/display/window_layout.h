// window_layout.h: the worksheet windows and the sheet's column layout.
//
// One `WindowRecord` per window: window 1 and window 2, and slot 0 for the
// single-window layout (the one used while there is one window). A record
// holds the window's screen rectangle, what part of the sheet it showed at
// its last draw, its frozen titles, its default column width and default
// style, and the columns placed at the last draw of its border. Column widths
// and the hidden-column set belong to the sheet, not to a window.
#pragma once

#include <cstdint>
#include <span>

#include "core/saved_state.h"
#include "store/cell_store.h"

namespace display {

constexpr int kWindowSlots = 3;
constexpr int kMaxColumnWidth = 240;
constexpr int kMaxPlacedColumns = 80;  // at most one column per screen column

struct PlacedColumn {
  std::int16_t sheetColumn;   // 1-based
  std::int16_t screenColumn;  // where it starts
  std::int16_t width;         // its width on screen (the last may be cut)
};

struct WindowRecord {
  // The screen rectangle, 1-based and inclusive: the column border is on the
  // top row, the grid below it; the row border at the left.
  std::int16_t topRow, bottomRow, leftColumn, rightColumn;
  std::int16_t gridStartColumn;  // leftColumn + row-border width
  std::int16_t width;            // characters available for cells
  // The sheet shown at the last draw.
  std::int16_t firstColumn, lastColumnShown, firstRow, lastRowShown;
  // Frozen titles: a count (0 none) and the first sheet row or column they show.
  std::int16_t titleRows, titleFirstRow;
  std::int16_t titleColumns, titleFirstColumn;
  std::int16_t defaultColumnWidth;   // for columns whose own width is 0
  store::CellStyle defaultStyle;     // the window's default style
  std::int16_t savedPointerColumn;   // the pointer of a window that is not current
  std::int16_t savedPointerRow;
  store::RangeAddress movementArea;  // every move of the pointer in this window stays inside it
  // The columns placed by the last draw of the column border, left to right.
  std::int16_t placedCount;
  PlacedColumn placed[kMaxPlacedColumns];
};

struct WindowLayoutState {
  WindowRecord window[kWindowSlots];
  int count;          // 1 or 2
  bool sideBySide;    // two windows side by side, else one above the other
  bool synchronised;  // the two windows scroll together
  int current;        // 1 or 2; with one window, the record used is slot 0
  std::int16_t columnWidth[store::kSheetColumns + 1];  // 0: the window default (index 0 unused)
  std::uint16_t hidden[32];                            // one bit a column, low 8 bits of each word
};
extern WindowLayoutState gWindows;

// One window over the grid area of the screen geometry, showing A1, default
// width 9, the default style of new sheets (General, following nothing), no
// titles, no widths of its own, no hidden columns, and the whole sheet (256
// columns, 32,000 rows) as its movement area.
void ResetWindowLayout();

// The record of a window number as drawing uses it: with one window, slot 0.
WindowRecord& windowRecord(int window);
// The window being worked in (the current one).
inline int currentWindow() { return gWindows.count == 1 ? 0 : gWindows.current; }

// A column outside 1 .. the sheet's last column counts as hidden.
bool isHidden(int column);
void setHidden(int column, bool hidden);

// The width of a column in a window: its own, else the window's default.
int columnWidth(int column, int window);

// The layout's members of the saved state (core/saved_state.h): the column
// widths, the hidden columns, the windows' defaults, and the windows: the
// split, each window's frozen titles and movement area.
std::span<const core::SavedField> windowLayoutSavedFields();

}  // namespace display
