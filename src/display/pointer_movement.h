// pointer_movement.h: the cell pointer's movement: the movement keys in
// READY and POINT mode, End jumps, Scroll Lock, Tab stops, Home, the two
// restricted modes (input ranges and drill-down cells), F6 between windows,
// keeping the pointer visible, and GOTO.
//
// Every move stays inside the current window's movement area (window_layout.h)
// and skips hidden columns. A move changes the pointer and the window origins
// first and draws afterwards, once: keys that wait in the keyboard buffer are
// applied before anything is drawn. Drawing then does the least that shows
// the result: the old and new pointer cells and panel line 1 when the origin
// stayed, a scroll of the window when only its first row moved, the whole
// screen otherwise. In POINT mode the pointed range, spanned by the anchor and
// the pointer, is highlighted, and only the rows whose highlighting changed
// are drawn again.
#pragma once

#include <cstdint>

#include "core/key_codes.h"
#include "store/range_address.h"

namespace display {

// Drill mode values.
constexpr std::int16_t kDrillOff = 0;
constexpr std::int16_t kDrillEntered = 1;  // the first search shows WAIT
constexpr std::int16_t kDrillActive = -1;
constexpr std::int16_t kDrillKept = 99;    // active, and stays 99 after a search

struct PointerMovementState {
  bool inputRangeMode;            // arrows visit only the input cells of inputRange
  store::RangeAddress inputRange; // normalised
  std::int16_t drillMode;         // kDrillOff, kDrillEntered, kDrillActive or kDrillKept
  bool noTabStops;                // a Tab search found no tab-stop cell: Tab pages columns
  bool anchored;                  // POINT: the anchor is set
  std::int16_t anchorColumn;      // POINT: the fixed corner of the pointed range
  std::int16_t anchorRow;
  std::uint32_t drawCount;        // moves drawn: a burst of waiting keys counts once
};
extern PointerMovementState gPointer;

// No restricted mode, tab stops searched again, no anchor; each window's
// movement area becomes the sheet's extent. Run when an application is loaded.
void ResetPointerMovement();

// Each window's pointer on its Home cell (the first cell after its titles, or
// its movement area's corner, then right past hidden columns): where an
// application starts once it is loaded.
void PlacePointersAtHome();

// The movement area of a window that nothing restricts: the sheet's extent
// (256 columns and 32,000 rows before an application gives its own).
store::RangeAddress wholeSheetArea();

// The current window's movement area, within the sheet's extent.
store::RangeAddress movementArea();

// The current window's movement area becomes `area` (normalised, cut to the
// sheet's extent); the window's origin and the pointer are moved inside it,
// off hidden columns, and the move is drawn.
void restrictMovement(const store::RangeAddress& area);

// Tab, Shift-Tab, F6, Home, Up, PgUp, Left, Right, End, Down and PgDn.
bool isMovementKey(core::KeyCode k);

// Performs a movement key in READY or POINT mode, takes the movement keys
// other than PgUp and PgDn that already wait (when no macro runs), and draws
// the result once.
void moveByKey(core::KeyCode k);

// Moves the current window's origin so that the pointer cell is visible, then
// draws: the pointer and panel line 1 when the origin stayed, a scroll when
// only rows moved, else the whole screen. With synchronised windows the other
// window follows. An origin that cannot show the pointer is an internal error
// (RSCREEN 134).
void makePointerVisible();

// F6: makes the other window current and places the pointer there. Beeps with
// one window and in the restricted modes. The caller draws (moveByKey does).
void switchWindow();

// From the pointer column, steps by `direction` (-1 or +1) while the column
// is hidden, within the movement area. False, with the pointer unchanged,
// when no visible column is found.
bool skipHiddenColumns(int direction);

// The pointer goes off a hidden column: to the next visible column of the
// movement area on its right, else on its left. False, the pointer left where
// it is, when every column of the area is hidden. Every full redraw does this
// quietly; what puts the pointer in a new place (loading, RESTRICT) shows
// message 274 "All columns are hidden" on false, once the screen is drawn.
bool keepPointerOffHidden();

// Puts the pointer on a cell and draws it as a move would (prompts use it to
// move the pointer without a key).
void placePointer(int column, int row);

// POINT: the pointed range becomes the rectangle of the anchor and the
// pointer (the pointer's cell when there is no anchor); the rows whose
// highlighting changed are drawn again. `hidePointedRange` ends the
// highlighting and draws its rows.
void showPointedRange();
void hidePointedRange();

// GOTO (F5): asks for an address or range name and moves the pointer there.
void goTo();

}  // namespace display
