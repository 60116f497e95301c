// pointer_movement.cpp: the movement keys, the restricted modes, F6, keeping
// the pointer visible, and GOTO.
#include "display/pointer_movement.h"

#include "core/failure.h"
#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "macro/macro_engine.h"
#include "platform/keyboard.h"
#include "shell/key_reader.h"
#include "shell/prompts.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace display {

PointerMovementState gPointer;

namespace {

namespace key = core::key;

// {==== The window and its limits ================================================

int firstWindowSlot() { return gWindows.count == 1 ? 0 : 1; }
int lastWindowSlot() { return gWindows.count == 1 ? 0 : 2; }

WindowRecord& current() { return windowRecord(currentWindow()); }

bool pointMode() { return gWorksheet.mode == kModePoint; }

std::int16_t& pointerColumn() { return gWorksheet.pointerColumn; }
std::int16_t& pointerRow() { return gWorksheet.pointerRow; }

void setPointer(int column, int row) {
  gWorksheet.pointerColumn = static_cast<std::int16_t>(column);
  gWorksheet.pointerRow = static_cast<std::int16_t>(row);
}

// The movement area of a window, within the sheet's extent.
store::RangeAddress areaOf(const WindowRecord& r) {
  store::RangeAddress a = r.movementArea;
  if (a.lastColumn > store::gCellStore.sheetLastColumn) a.lastColumn = store::gCellStore.sheetLastColumn;
  if (a.lastRow > store::gCellStore.sheetLastRow) a.lastRow = store::gCellStore.sheetLastRow;
  return a;
}

int gridRows(const WindowRecord& r) { return r.bottomRow - r.topRow; }

// The rows below the title rows.
int scrolledRows(const WindowRecord& r) {
  int rows = gridRows(r) - r.titleRows;
  return rows < 1 ? 1 : rows;
}

bool inTitleRows(const WindowRecord& r, int row) {
  return r.titleRows > 0 && row >= r.titleFirstRow && row < r.titleFirstRow + r.titleRows;
}
bool inTitleColumns(const WindowRecord& r, int column) {
  return r.titleColumns > 0 && column >= r.titleFirstColumn && column < r.titleFirstColumn + r.titleColumns;
}

// The first row below the titles and the first column right of them (the
// area's edge when there are none).
int rowAfterTitles(const WindowRecord& r, const store::RangeAddress& a) {
  int row = r.titleRows > 0 ? r.titleFirstRow + r.titleRows : a.firstRow;
  return row < a.firstRow ? a.firstRow : row;
}
int columnAfterTitles(const WindowRecord& r, const store::RangeAddress& a) {
  int column = r.titleColumns > 0 ? r.titleFirstColumn + r.titleColumns : a.firstColumn;
  return column < a.firstColumn ? a.firstColumn : column;
}

// How far up and left the pointer may go: the area's edge, or the edge of the
// titles when they stop it and the pointer is beyond them.
int topLimit(bool titlesStop) {
  const WindowRecord& r = current();
  store::RangeAddress a = movementArea();
  int below = rowAfterTitles(r, a);
  return titlesStop && r.titleRows > 0 && pointerRow() >= below ? below : a.firstRow;
}
int leftLimit(bool titlesStop) {
  const WindowRecord& r = current();
  store::RangeAddress a = movementArea();
  int right = columnAfterTitles(r, a);
  return titlesStop && r.titleColumns > 0 && pointerColumn() >= right ? right : a.firstColumn;
}

// The next visible column from `column` in a direction, within [left, right];
// 0 when there is none.
int visibleColumnFrom(int column, int direction, int left, int right) {
  while (column >= left && column <= right && isHidden(column)) column += direction;
  return column >= left && column <= right ? column : 0;
}

void setEndPending(bool on) {
  gWorksheet.indicators.endPending = on;
  if (gScreen.worksheetShown) drawStatusLine();
}

// }====

// {==== Origins ====================================================================

struct Origins {
  std::int16_t firstColumn[kWindowSlots];
  std::int16_t firstRow[kWindowSlots];
};

Origins origins() {
  Origins o{};
  for (int w = 0; w < kWindowSlots; ++w) {
    o.firstColumn[w] = windowRecord(w).firstColumn;
    o.firstRow[w] = windowRecord(w).firstRow;
  }
  return o;
}

// Keeps a window's saved pointer inside what the window shows, so that a
// window that follows the other one is not pulled back by its own pointer.
void keepSavedPointerShown(int w) {
  WindowRecord& r = windowRecord(w);
  placeWindowColumns(w);
  if (!inTitleColumns(r, r.savedPointerColumn) && !columnShown(w, r.savedPointerColumn)) {
    r.savedPointerColumn = r.savedPointerColumn < r.firstColumn ? r.firstColumn : r.lastColumnShown;
  }
  if (!inTitleRows(r, r.savedPointerRow)) {
    if (r.savedPointerRow < r.firstRow) r.savedPointerRow = r.firstRow;
    if (r.savedPointerRow > r.lastRowShown) r.savedPointerRow = r.lastRowShown;
  }
}

// With synchronised scrolling the other window takes the current one's first
// column (windows one above the other) or first row (side by side).
void followSynchronised() {
  if (gWindows.count != 2 || !gWindows.synchronised) return;
  int w = gWindows.current;
  const WindowRecord& mine = windowRecord(w);
  WindowRecord& other = windowRecord(3 - w);
  if (gWindows.sideBySide) {
    if (other.firstRow == mine.firstRow) return;
    other.firstRow = mine.firstRow;
  } else {
    if (other.firstColumn == mine.firstColumn) return;
    other.firstColumn = mine.firstColumn;
  }
  keepSavedPointerShown(3 - w);
}

// The origin of the current window moved as little as needed to show the
// pointer; nothing is drawn.
void adjustOrigin() {
  int w = currentWindow();
  WindowRecord& r = windowRecord(w);
  int column = pointerColumn(), row = pointerRow();
  placeWindowColumns(w);
  if (!inTitleColumns(r, column) && !isHidden(column)) {
    if (column < r.firstColumn) {
      r.firstColumn = static_cast<std::int16_t>(column);
    } else {
      // Right of the last column shown: the origin moves right, column by
      // visible column, until the pointer column fits.
      while (!columnShown(w, column)) {
        int next = visibleColumnFrom(r.firstColumn + 1, 1, r.firstColumn + 1, column);
        if (next == 0) core::InternalError("RSCREEN", 134);
        r.firstColumn = static_cast<std::int16_t>(next);
        placeWindowColumns(w);
      }
    }
  }
  if (!inTitleRows(r, row)) {
    int rows = scrolledRows(r);
    if (row < r.firstRow) r.firstRow = static_cast<std::int16_t>(row);
    if (row >= r.firstRow + rows) r.firstRow = static_cast<std::int16_t>(row - rows + 1);
  }
  placeWindowColumns(w);
  followSynchronised();
}

// Draws what changed since `before`: the whole screen when a first column
// moved, a scroll for each window whose first row moved, then the pointer and
// panel line 1.
void drawOrigins(const Origins& before) {
  for (int w = firstWindowSlot(); w <= lastWindowSlot(); ++w) {
    if (windowRecord(w).firstColumn != before.firstColumn[w]) {
      redrawAll();
      return;
    }
  }
  for (int w = firstWindowSlot(); w <= lastWindowSlot(); ++w) {
    WindowRecord& r = windowRecord(w);
    if (r.firstRow == before.firstRow[w]) continue;
    int target = r.firstRow;
    r.firstRow = before.firstRow[w];
    scrollWindowTo(w, target);
  }
  showCellPointer();
  drawPanelLine1();
}

// }====

// {==== Scans over records ===========================================================

using CellTest = bool (*)(std::uint16_t flags);

bool isTabStop(std::uint16_t flags) {
  if (store::isSpecialKind(flags)) return (flags & store::kTabStopBit) != 0;
  return (store::gStyles.attributes[flags & store::kStyleMask] & attr::TabStop) != 0;
}
bool isDrillCell(std::uint16_t flags) { return (flags & store::kDrillBit) != 0; }
bool isInputCell(std::uint16_t flags) { return (flags & store::kProtectedBit) == 0; }

bool cellPasses(int column, int row, CellTest test) {
  if (isHidden(column)) return false;
  store::FindCell(column, row);
  return store::CellFound() && test(store::gCurrentCell.flags);
}

// The place of a cell in a scan order: row by row, or column by column.
std::int64_t orderKey(bool byRows, int column, int row) {
  return byRows ? static_cast<std::int64_t>(row) * 1024 + column : static_cast<std::int64_t>(column) * 65536 + row;
}

// The cell of `a` that passes `test` and comes next after (or before) the
// cell (fromColumn, fromRow) in the scan order, wrapping from the last cell of
// the area to the first (or the first to the last); hidden columns are
// skipped. Only cells with a record can pass, so the scan reads the records
// of the area once. False when no cell passes; a scan that comes back to the
// start cell answers the start cell.
bool findInOrder(const store::RangeAddress& a, int fromColumn, int fromRow, bool byRows, bool forward,
                 CellTest test, int* column, int* row) {
  store::RangeAddress saved = store::gCurrentRange;
  store::gCurrentRange = a;
  std::int64_t from = orderKey(byRows, fromColumn, fromRow);
  bool haveNext = false, haveWrap = false;
  std::int64_t next = 0, wrap = 0;
  int nextColumn = 0, nextRow = 0, wrapColumn = 0, wrapRow = 0;
  auto offer = [&](int c, int r, bool asNext) {
    std::int64_t k = orderKey(byRows, c, r);
    bool& have = asNext ? haveNext : haveWrap;
    std::int64_t& best = asNext ? next : wrap;
    if (have && (forward ? k >= best : k <= best)) return;
    have = true;
    best = k;
    (asNext ? nextColumn : wrapColumn) = c;
    (asNext ? nextRow : wrapRow) = r;
  };
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    int c = store::gCurrentCell.column;
    std::uint16_t flags = store::gCurrentCell.flags;
    if (isHidden(c) || !test(flags)) continue;
    int first = store::gCurrentCell.row;
    int last = store::isRunRecord(flags) ? first + store::ReadRunCount() - 1 : first;
    if (first < a.firstRow) first = a.firstRow;
    if (last > a.lastRow) last = a.lastRow;
    if (first > last) continue;
    // Within one column the order follows the rows, so the nearest rows of
    // the record's span are the candidates.
    if (forward) {
      offer(c, first, false);
      int r = byRows ? (c > fromColumn ? fromRow : fromRow + 1) : (c > fromColumn ? first : fromRow + 1);
      if (!byRows && c < fromColumn) continue;
      if (r < first) r = first;
      if (r <= last) offer(c, r, true);
    } else {
      offer(c, last, false);
      int r = byRows ? (c < fromColumn ? fromRow : fromRow - 1) : (c < fromColumn ? last : fromRow - 1);
      if (!byRows && c > fromColumn) continue;
      if (r > last) r = last;
      if (r >= first) offer(c, r, true);
    }
  }
  store::gCurrentRange = saved;
  if (haveNext && (forward ? next > from : next < from)) {
    *column = nextColumn;
    *row = nextRow;
    return true;
  }
  if (!haveWrap) return false;
  *column = wrapColumn;
  *row = wrapRow;
  return true;
}

// }====

// {==== Key actions ==================================================================

// Up and Down one row, stopping at the area and (outside POINT) at the titles.
void stepRow(int direction) {
  int row = pointerRow() + direction;
  if (row < topLimit(!pointMode()) || row > movementArea().lastRow) return;
  pointerRow() = static_cast<std::int16_t>(row);
}

// Left and Right one visible column.
void stepColumn(int direction) {
  int column =
      visibleColumnFrom(pointerColumn() + direction, direction, leftLimit(!pointMode()), movementArea().lastColumn);
  if (column != 0) pointerColumn() = static_cast<std::int16_t>(column);
}

// A cell counts as blank for End jumps when it has no record, or is empty and
// not of the special kind (a fixed label is never blank).
bool blankForEnd(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) return true;
  std::uint16_t flags = store::gCurrentCell.flags;
  return (flags & store::kValueStateMask) == store::kStateEmpty && !store::isSpecialKind(flags);
}

// End and an arrow: from a blank cell to the next non-blank one (or the edge),
// from a non-blank cell to the last non-blank one before a blank; never past
// the area or into the titles. On the last cell of a run (the next one is
// blank) the jump goes on to the next run, as from a blank cell: staying put
// would make End useless there.
void endJump(core::KeyCode k) {
  store::RangeAddress a = movementArea();
  int column = pointerColumn(), row = pointerRow();
  bool vertical = k == key::Up || k == key::Down;
  int direction = k == key::Up || k == key::Left ? -1 : 1;
  int low = vertical ? topLimit(true) : leftLimit(true);
  int high = vertical ? a.lastRow : a.lastColumn;
  auto step = [&](int from) {
    if (vertical) return from + direction >= low && from + direction <= high ? from + direction : 0;
    return visibleColumnFrom(from + direction, direction, low, high);
  };
  int& moving = vertical ? row : column;
  bool fromBlank = blankForEnd(column, row);
  if (!fromBlank) {
    int first = step(moving);
    if (first != 0 && (vertical ? blankForEnd(column, first) : blankForEnd(first, row))) fromBlank = true;
  }
  for (int next = step(moving); next != 0; next = step(moving)) {
    bool blank = vertical ? blankForEnd(column, next) : blankForEnd(next, row);
    if (!fromBlank && blank) break;
    moving = next;
    if (fromBlank && !blank) break;
  }
  setPointer(column, row);
}

// Scroll Lock and an arrow: the origin moves one row or column; the pointer
// keeps its cell unless that would leave the window.
void scrollOneStep(core::KeyCode k) {
  int w = currentWindow();
  WindowRecord& r = windowRecord(w);
  store::RangeAddress a = movementArea();
  int top = rowAfterTitles(r, a), left = columnAfterTitles(r, a);
  switch (k) {
    case key::Up:
      if (r.firstRow > top) --r.firstRow;
      break;
    case key::Down:
      if (r.firstRow < a.lastRow) ++r.firstRow;
      break;
    case key::Left: {
      int c = visibleColumnFrom(r.firstColumn - 1, -1, left, a.lastColumn);
      if (c != 0) r.firstColumn = static_cast<std::int16_t>(c);
      break;
    }
    default: {
      int c = visibleColumnFrom(r.firstColumn + 1, 1, left, a.lastColumn);
      if (c != 0) r.firstColumn = static_cast<std::int16_t>(c);
      break;
    }
  }
  placeWindowColumns(w);
  if (!inTitleRows(r, pointerRow())) {
    if (pointerRow() < r.firstRow) pointerRow() = r.firstRow;
    if (pointerRow() > r.lastRowShown) pointerRow() = r.lastRowShown;
  }
  if (!inTitleColumns(r, pointerColumn())) {
    if (pointerColumn() < r.firstColumn) pointerColumn() = r.firstColumn;
    if (pointerColumn() > r.lastColumnShown) pointerColumn() = r.lastColumnShown;
  }
  followSynchronised();
}

// PgUp and PgDn: the rows below the titles, pointer and origin together,
// clamped to the area.
void pageRows(int direction) {
  WindowRecord& r = current();
  store::RangeAddress a = movementArea();
  int rows = scrolledRows(r);
  int top = topLimit(!pointMode());
  int row = pointerRow() + direction * rows;
  if (row < top) row = top;
  if (row > a.lastRow) row = a.lastRow;
  int originTop = rowAfterTitles(r, a);
  int originBottom = a.lastRow - rows + 1 > originTop ? a.lastRow - rows + 1 : originTop;
  int first = r.firstRow + direction * rows;
  if (first > originBottom) first = originBottom;
  if (first < originTop) first = originTop;
  pointerRow() = static_cast<std::int16_t>(row);
  r.firstRow = static_cast<std::int16_t>(first);
}

// Tab with no tab stops: the next (or previous) screen of columns, the pointer
// keeping its place among the columns shown. Beeps when there is none.
void pageColumns(int direction) {
  int w = currentWindow();
  WindowRecord& r = windowRecord(w);
  store::RangeAddress a = movementArea();
  int left = columnAfterTitles(r, a);
  placeWindowColumns(w);
  int offset = 0;  // visible columns from the first shown to the pointer
  if (!inTitleColumns(r, pointerColumn())) {
    for (int c = r.firstColumn; c < pointerColumn(); ++c) {
      if (!isHidden(c)) ++offset;
    }
  }
  int first = 0;
  if (direction > 0) {
    first = visibleColumnFrom(r.lastColumnShown + 1, 1, left, a.lastColumn);
  } else if (visibleColumnFrom(r.firstColumn - 1, -1, left, a.lastColumn) != 0) {
    // The columns that fill the window up to the one before the first shown.
    int room = r.width;
    for (int i = 0; i < r.placedCount; ++i) {
      if (inTitleColumns(r, r.placed[i].sheetColumn)) room -= r.placed[i].width;
    }
    int used = 0;
    for (int c = visibleColumnFrom(r.firstColumn - 1, -1, left, a.lastColumn); c != 0;
         c = visibleColumnFrom(c - 1, -1, left, a.lastColumn)) {
      used += columnWidth(c, w);
      if (used > room && first != 0) break;
      first = c;
    }
  }
  if (first == 0) {
    shell::Beep();
    return;
  }
  r.firstColumn = static_cast<std::int16_t>(first);
  placeWindowColumns(w);
  int column = first;
  for (int i = 0; i < offset; ++i) {
    int next = visibleColumnFrom(column + 1, 1, left, a.lastColumn);
    if (next == 0 || next > r.lastColumnShown) break;
    column = next;
  }
  pointerColumn() = static_cast<std::int16_t>(column);
  followSynchronised();
}

void tabKey(int direction) {
  if (!gPointer.noTabStops) {
    int column = 0, row = 0;
    if (findInOrder(movementArea(), pointerColumn(), pointerRow(), true, direction > 0, isTabStop, &column, &row)) {
      setPointer(column, row);
      return;
    }
    gPointer.noTabStops = true;
  }
  pageColumns(direction);
}

// Home: the first cell after the titles (the area's corner without titles),
// then right past hidden columns; End Home: the area's bottom-right corner,
// then left past hidden columns.
void homeKey(bool endPending) {
  store::RangeAddress a = movementArea();
  if (endPending) {
    setPointer(a.lastColumn, a.lastRow);
    skipHiddenColumns(-1);
    return;
  }
  const WindowRecord& r = current();
  setPointer(columnAfterTitles(r, a), rowAfterTitles(r, a));
  skipHiddenColumns(1);
}

// The scan of the restricted modes for a key: the cell it reaches, false when
// none passes the test.
bool restrictedScan(core::KeyCode k, const store::RangeAddress& a, CellTest test, bool endAsUp, int* column,
                    int* row) {
  switch (k) {
    case key::Home:
      if (cellPasses(a.firstColumn, a.firstRow, test)) {
        *column = a.firstColumn;
        *row = a.firstRow;
        return true;
      }
      return findInOrder(a, a.firstColumn, a.firstRow, !endAsUp, true, test, column, row);
    case key::End:
      if (cellPasses(a.lastColumn, a.lastRow, test)) {
        *column = a.lastColumn;
        *row = a.lastRow;
        return true;
      }
      return findInOrder(a, a.lastColumn, a.lastRow, !endAsUp, false, test, column, row);
    case key::Up: return findInOrder(a, pointerColumn(), pointerRow(), false, false, test, column, row);
    case key::Down: return findInOrder(a, pointerColumn(), pointerRow(), false, true, test, column, row);
    case key::Left: return findInOrder(a, pointerColumn(), pointerRow(), true, false, test, column, row);
    default: return findInOrder(a, pointerColumn(), pointerRow(), true, true, test, column, row);
  }
}

// Input-range mode: the arrows, Home and End visit only the input cells of
// the input range. Home goes to its first cell and on as Down; End to its last
// and on as Up. Nothing found: message 208, the mode ends, the screen is drawn.
void inputRangeKey(core::KeyCode k) {
  int column = 0, row = 0;
  if (!restrictedScan(k, gPointer.inputRange, isInputCell, true, &column, &row)) {
    core::ShowMessageError(core::Msg::NoInputCellsInInputRange);
    gPointer.inputRangeMode = false;
    redrawAll();
    return;
  }
  setPointer(column, row);
}

// Drill mode: the arrows, Home and End go to the next drill-down cell of the
// movement area. Home starts at its top-left corner and goes on as Right, End
// at its bottom-right corner and on as Left. The first search shows WAIT.
void drillKey(core::KeyCode k) {
  std::int16_t mode = gWorksheet.mode;
  if (gPointer.drillMode == kDrillEntered) setMode(kModeWait);
  int column = 0, row = 0;
  bool found = restrictedScan(k, movementArea(), isDrillCell, false, &column, &row);
  if (gWorksheet.mode != mode) setMode(mode);
  if (!found) {
    core::ShowMessageError(core::Msg::NoDrillDownCells);
    gPointer.drillMode = kDrillOff;
    return;
  }
  setPointer(column, row);
  if (gPointer.drillMode != kDrillKept) gPointer.drillMode = kDrillActive;
}

bool isArrow(core::KeyCode k) { return k == key::Up || k == key::Down || k == key::Left || k == key::Right; }

bool scrollLockOn() { return (platform::biosKeyboardFlags() & platform::kFlagScrollLock) != 0; }

// One key's action. Answers whether it scrolled with Scroll Lock (the whole
// screen is drawn then).
bool performKey(core::KeyCode k) {
  if (gPointer.inputRangeMode || gPointer.drillMode != kDrillOff) {
    if (isArrow(k) || k == key::Home || k == key::End) {
      if (gPointer.inputRangeMode) {
        inputRangeKey(k);
      } else {
        drillKey(k);
      }
    } else {
      shell::Beep();  // Tab, Shift-Tab, F6, PgUp and PgDn have no place here
    }
    return false;
  }
  bool endPending = gWorksheet.indicators.endPending;
  bool scrolled = false;
  switch (k) {
    case key::End:
      setEndPending(!endPending);
      return false;
    case key::Up:
    case key::Down:
    case key::Left:
    case key::Right:
      if (endPending) {
        endJump(k);
      } else if (scrollLockOn()) {
        scrollOneStep(k);
        scrolled = true;
      } else if (k == key::Up || k == key::Down) {
        stepRow(k == key::Up ? -1 : 1);
      } else {
        stepColumn(k == key::Left ? -1 : 1);
      }
      break;
    case key::PgUp:
    case key::PgDn:
      pageRows(k == key::PgUp ? -1 : 1);
      break;
    case key::Tab:
    case key::BackTab:
      tabKey(k == key::Tab ? 1 : -1);
      break;
    case key::Home:
      homeKey(endPending);
      break;
    case key::F6:
      switchWindow();
      break;
    default:
      return false;
  }
  if (endPending) setEndPending(false);
  return scrolled;
}

// The key code of a key word waiting in the keyboard buffer when it is a
// movement key that a burst may take (not PgUp or PgDn); 0 otherwise.
core::KeyCode waitingMovementKey() {
  std::uint16_t word = 0;
  if (!platform::biosKeyPeek(&word)) return key::None;
  std::uint8_t ch = word & 0xFF;
  std::uint8_t scan = word >> 8;
  core::KeyCode k = ch;
  if ((ch == 0 || ch == 0xE0) && scan != 0) {
    k = scan == core::kScanCtrlLeft    ? key::BackTab
        : scan == core::kScanCtrlRight ? key::Tab
                                        : static_cast<core::KeyCode>(core::kExtendedBase + scan);
  }
  if (!isMovementKey(k) || k == key::PgUp || k == key::PgDn) return key::None;
  return k;
}

// Draws a move: the whole screen after a Scroll Lock step, else what the
// origin change needs; the pointed range in POINT mode; then the pointer is
// remembered in the window's record.
void finishMove(const Origins& before, bool wholeScreen) {
  if (wholeScreen) {
    redrawAll();
  } else {
    adjustOrigin();
    drawOrigins(before);
  }
  if (pointMode()) {
    showPointedRange();
    showCellPointer();
  }
  WindowRecord& r = current();
  r.savedPointerColumn = pointerColumn();
  r.savedPointerRow = pointerRow();
  ++gPointer.drawCount;
}

// Whether a sheet row looks the same under two pointed ranges (each shown or
// not).
bool sameOnRow(const store::RangeAddress& a, bool aShown, const store::RangeAddress& b, bool bShown, int row) {
  bool inA = aShown && row >= a.firstRow && row <= a.lastRow;
  bool inB = bShown && row >= b.firstRow && row <= b.lastRow;
  if (inA != inB) return false;
  return !inA || (a.firstColumn == b.firstColumn && a.lastColumn == b.lastColumn);
}

// Draws again the rows on the screen that the change from `was` to the
// current pointed range shows differently.
void redrawPointedChange(const store::RangeAddress& was, bool wasShown) {
  const store::RangeAddress& now = gWorksheet.pointed;
  bool nowShown = gWorksheet.pointedShown;
  // Only rows on the screen can change what it shows.
  int low = 32767, high = 0;
  for (int w = firstWindowSlot(); w <= lastWindowSlot(); ++w) {
    const WindowRecord& r = windowRecord(w);
    int first = r.titleRows > 0 && r.titleFirstRow < r.firstRow ? r.titleFirstRow : r.firstRow;
    int last = r.firstRow + scrolledRows(r) - 1;
    if (r.titleRows > 0 && r.titleFirstRow + r.titleRows - 1 > last) last = r.titleFirstRow + r.titleRows - 1;
    if (first < low) low = first;
    if (last > high) high = last;
  }
  for (int row = low; row <= high; ++row) {
    if (!sameOnRow(was, wasShown, now, nowShown, row)) redrawRows(row);
  }
}

// }====

}  // namespace

void PlacePointersAtHome() {
  for (int w = firstWindowSlot(); w <= lastWindowSlot(); ++w) {
    WindowRecord& r = windowRecord(w);
    store::RangeAddress a = areaOf(r);
    int row = rowAfterTitles(r, a), column = columnAfterTitles(r, a);
    int visible = visibleColumnFrom(column, 1, column, a.lastColumn);
    if (visible != 0) column = visible;
    if (w == currentWindow()) {
      setPointer(column, row);
    } else {
      r.savedPointerColumn = static_cast<std::int16_t>(column);
      r.savedPointerRow = static_cast<std::int16_t>(row);
    }
  }
}

void ResetPointerMovement() {
  gPointer = PointerMovementState{};
  store::RangeAddress whole = wholeSheetArea();
  for (int w = 0; w < kWindowSlots; ++w) windowRecord(w).movementArea = whole;
  gWorksheet.indicators.endPending = false;
  gWorksheet.pointedShown = false;
}

store::RangeAddress wholeSheetArea() {
  int columns = store::gCellStore.sheetLastColumn > 0 ? store::gCellStore.sheetLastColumn : store::kSheetColumns;
  int rows = store::gCellStore.sheetLastRow > 0 ? store::gCellStore.sheetLastRow : store::kMaxSheetRows;
  return {1, 1, static_cast<std::int16_t>(columns), static_cast<std::int16_t>(rows)};
}

store::RangeAddress movementArea() { return areaOf(current()); }

void restrictMovement(const store::RangeAddress& area) {
  auto low = [](int a, int b) { return static_cast<std::int16_t>(a < b ? a : b); };
  auto high = [](int a, int b) { return static_cast<std::int16_t>(a > b ? a : b); };
  store::RangeAddress a = {low(area.firstColumn, area.lastColumn), low(area.firstRow, area.lastRow),
                           high(area.firstColumn, area.lastColumn), high(area.firstRow, area.lastRow)};
  store::RangeAddress whole = wholeSheetArea();
  a.lastColumn = low(a.lastColumn, whole.lastColumn);
  a.lastRow = low(a.lastRow, whole.lastRow);
  a.firstColumn = low(high(a.firstColumn, 1), a.lastColumn);
  a.firstRow = low(high(a.firstRow, 1), a.lastRow);
  WindowRecord& r = current();
  r.movementArea = a;
  Origins before = origins();
  hideCellPointer();
  // The origin first, so that keeping the pointer visible moves it no
  // further than the pointer needs.
  r.firstColumn = high(low(r.firstColumn, a.lastColumn), a.firstColumn);
  r.firstRow = high(low(r.firstRow, a.lastRow), a.firstRow);
  setPointer(high(low(pointerColumn(), a.lastColumn), a.firstColumn), high(low(pointerRow(), a.lastRow), a.firstRow));
  bool placed = keepPointerOffHidden();
  finishMove(before, false);
  if (!placed) core::ShowMessageError(core::Msg::AllColumnsAreHidden);
}

bool isMovementKey(core::KeyCode k) {
  switch (k) {
    case key::Tab:
    case key::BackTab:
    case key::F6:
    case key::Home:
    case key::Up:
    case key::PgUp:
    case key::Left:
    case key::Right:
    case key::End:
    case key::Down:
    case key::PgDn:
      return true;
    default:
      return false;
  }
}

void moveByKey(core::KeyCode k) {
  Origins before = origins();
  hideCellPointer();
  bool wholeScreen = false;
  for (;;) {
    if (performKey(k) && isArrow(k)) wholeScreen = true;
    if (macro::gMacro.level != 0) break;
    core::KeyCode next = waitingMovementKey();
    if (next == key::None) break;
    shell::ReadKey();
    k = next;
  }
  finishMove(before, wholeScreen);
}

void makePointerVisible() {
  Origins before = origins();
  adjustOrigin();
  drawOrigins(before);
}

void switchWindow() {
  if (gWindows.count == 1 || gPointer.inputRangeMode || gPointer.drillMode != kDrillOff) {
    shell::Beep();
    return;
  }
  int from = gWindows.current, to = 3 - from;
  WindowRecord& old = windowRecord(from);
  WindowRecord& next = windowRecord(to);
  old.savedPointerColumn = pointerColumn();
  old.savedPointerRow = pointerRow();
  gWindows.current = to;
  bool saved = next.savedPointerColumn != 0 && next.savedPointerRow != 0;
  int column = pointerColumn(), row = pointerRow();
  // Across the split line, when the window has no pointer of its own.
  int crossColumn = column, crossRow = row;
  if (gWindows.sideBySide) {
    crossColumn = to == 2 ? next.firstColumn : next.lastColumnShown;
    crossRow = row + next.firstRow - old.firstRow;
  } else {
    crossRow = to == 2 ? next.firstRow : next.lastRowShown;
    crossColumn = column + next.firstColumn - old.firstColumn;
  }
  if (!gWindows.synchronised) {
    column = saved ? next.savedPointerColumn : crossColumn;
    row = saved ? next.savedPointerRow : crossRow;
  } else if (gWindows.sideBySide) {
    column = saved ? next.savedPointerColumn : crossColumn;
  } else {
    row = saved ? next.savedPointerRow : crossRow;
  }
  if (row < next.firstRow && !inTitleRows(next, row)) row = next.firstRow;
  setPointer(column, row);
  if (pointMode()) redrawAll();
}

bool skipHiddenColumns(int direction) {
  store::RangeAddress a = movementArea();
  int column = visibleColumnFrom(pointerColumn(), direction, a.firstColumn, a.lastColumn);
  if (column == 0) return false;
  pointerColumn() = static_cast<std::int16_t>(column);
  return true;
}

bool keepPointerOffHidden() {
  return !isHidden(pointerColumn()) || skipHiddenColumns(1) || skipHiddenColumns(-1);
}

void placePointer(int column, int row) {
  Origins before = origins();
  hideCellPointer();
  setPointer(column, row);
  finishMove(before, false);
}

void showPointedRange() {
  store::RangeAddress was = gWorksheet.pointed;
  bool wasShown = gWorksheet.pointedShown;
  int column = pointerColumn(), row = pointerRow();
  store::RangeAddress now = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
                             static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
  if (gPointer.anchored) {
    now.firstColumn = column < gPointer.anchorColumn ? static_cast<std::int16_t>(column) : gPointer.anchorColumn;
    now.lastColumn = column > gPointer.anchorColumn ? static_cast<std::int16_t>(column) : gPointer.anchorColumn;
    now.firstRow = row < gPointer.anchorRow ? static_cast<std::int16_t>(row) : gPointer.anchorRow;
    now.lastRow = row > gPointer.anchorRow ? static_cast<std::int16_t>(row) : gPointer.anchorRow;
  }
  gWorksheet.pointed = now;
  gWorksheet.pointedShown = true;
  if (gScreen.worksheetShown && !gWorksheet.screenFrozen) redrawPointedChange(was, wasShown);
}

void hidePointedRange() {
  if (!gWorksheet.pointedShown) return;
  store::RangeAddress was = gWorksheet.pointed;
  gWorksheet.pointedShown = false;
  if (gScreen.worksheetShown && !gWorksheet.screenFrozen) redrawPointedChange(was, true);
}

// {==== GOTO =========================================================================

void goTo() {
  if (gPointer.inputRangeMode) {
    shell::Beep();
    return;
  }
  char answer[kPanelLineMax + 1] = "";
  shell::PromptLine(core::Msg::EnterAddressToGoTo, answer);
  if (shell::gPrompts.promptResult != kEditAccepted) return;

  // An address, a range or a range name: its first cell is the target.
  store::RangeAddress saved = store::gCurrentRange;
  core::PushText(answer);
  store::gRanges.extentOverride = true;
  bool valid = store::ParseRangeQuiet();
  store::gRanges.extentOverride = false;
  store::RangeAddress target = store::gCurrentRange;
  store::gCurrentRange = saved;
  int column = target.firstColumn, row = target.firstRow;

  store::RangeAddress a = movementArea();
  bool outside = column < a.firstColumn || column > a.lastColumn || row < a.firstRow || row > a.lastRow;
  if (valid && outside && macro::gMacro.level == 0) {
    shell::Beep();
    redrawAll();
    return;
  }
  if (!valid || row < 1 || column > store::gCellStore.sheetLastColumn || row > store::gCellStore.sheetLastRow) {
    core::PushMessage(core::Msg::InvalidCellOrRangeAddress);
    core::AppendColonBlank();
    core::AppendText(answer);
    core::ShowError();
    return;
  }
  if (isHidden(column)) {
    core::ShowMessageError(core::Msg::ColumnHidden);
    return;
  }
  hideCellPointer();
  setPointer(column, row);
  int w = currentWindow();
  WindowRecord& r = windowRecord(w);
  int y = 0, x = 0;
  if (cellOnScreen(w, column, row, &y, &x)) {
    makePointerVisible();
  } else {
    if (!inTitleColumns(r, column)) r.firstColumn = static_cast<std::int16_t>(column);
    if (!inTitleRows(r, row)) r.firstRow = static_cast<std::int16_t>(row);
    followSynchronised();
    redrawAll();
  }
  r.savedPointerColumn = pointerColumn();
  r.savedPointerRow = pointerRow();
}

// }====

}  // namespace display
