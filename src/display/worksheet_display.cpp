// worksheet_display.cpp: drawing the control panel, the windows with their
// borders and grids, the status line and the cell pointer; the Titles, Window
// and Column commands.
#include "display/worksheet_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/coding.h"
#include "core/messages.h"
#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/pointer_movement.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "files/data_file.h"
#include "formula/display_hooks.h"
#include "formula/recalculation.h"
#include "macro/macro_engine.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace display {

// Draws the worksheet windows into the video buffer and carries out the commands that reshape
// them. A full redraw brings the pointer off hidden columns, moves each window's origin until its
// pointer shows, and fills that window's table of placed columns; borders, grid rows and the cell
// pointer are then drawn from that table. The table must therefore be rebuilt after a change of
// origin, titles or widths before a cell is looked up on screen. The Titles and Window commands
// edit the window records and redraw, while the column commands only advance displayState. While
// the screen is frozen, redrawAll, redrawRows and scrollWindowTo put the drawing off and set
// needsRedraw.
WorksheetDisplayState gWorksheet;

namespace {

// {==== Text output ============================================================

const char* modeWord(std::int16_t mode) {
  // Ready has no case of its own: it and mode values not listed here share the default word.
  switch (mode) {
    case kModeWait: return "WAIT";
    case kModePoint: return "POINT";
    case kModeEdit: return "EDIT";
    case kModeMenu: return "MENU";
    case kModeFind: return "FIND";
    default: return "READY";
  }
}

// writeText takes no arguments: the text reaches it on the string stack and the place and colour
// through setOutput, so both must come before it.
void drawText(int row, int column, int slotNumber, std::string_view text) {
  core::PushText(text);
  setOutput(row, column, slotNumber);
  writeText();
}

// Characters with an attribute byte, cut at `right`.
void drawRaw(int row, int column, int right, std::uint8_t attribute, const char* text, int length) {
  // The cast matters for code page 437 bytes above 127, which would turn negative where char is
  // signed.
  for (int i = 0; i < length && column + i <= right; ++i) {
    platform::videoPut(row, column + i, static_cast<std::uint8_t>(text[i]), attribute);
  }
}

// Both ends are included; with left beyond right nothing is written.
void fill(int row, int left, int right, std::uint8_t attribute) {
  for (int x = left; x <= right; ++x) platform::videoPut(row, x, ' ', attribute);
}

// A panel line: the text cut to the line and padded with blanks in the panel colour.
void drawPanelText(int row, std::string_view text) {
  // The text is cut before it is pushed, so it cannot run past the end of its row. clearToLineEnd
  // then blanks from where writeText stopped.
  core::PushText(text.substr(0, static_cast<std::size_t>(gScreen.geometry.lastColumn)));
  setOutput(row, 1, slot::Panel);
  writeText();
  clearToLineEnd();
}

// }====

// {==== Windows ================================================================

// The window slots in use: 0 alone, or 1 and 2.
int firstWindow() { return gWindows.count == 1 ? 0 : 1; }
// A loop from firstWindow() to this one visits slot 0 alone, or slots 1 and 2, so the records not
// in use are left out of drawing.
int lastWindow() { return gWindows.count == 1 ? 0 : 2; }

// The pointer of a window: the current one's is the cell pointer.
void pointerOf(int w, int* column, int* row) {
  // With one window both sides are 0, so a saved pointer is read only for the other window of a
  // split. The current window's saved pointer may be out of date.
  if (w == currentWindow()) {
    *column = gWorksheet.pointerColumn;
    *row = gWorksheet.pointerRow;
  } else {
    *column = windowRecord(w).savedPointerColumn;
    *row = windowRecord(w).savedPointerRow;
  }
}

// The top row holds the column border and is not counted, title rows are: topRow 4 and bottomRow
// 24 give 20 rows, on screen rows 5 to 24.
int gridRows(const WindowRecord& r) { return r.bottomRow - r.topRow; }

// The sheet row on a screen row of a window's grid.
int sheetRowAt(const WindowRecord& r, int screenRow) {
  // k counts grid rows from 0. With topRow 4, two title rows from row 1 and firstRow 10, screen
  // row 6 gives k = 1 and row 2, and screen row 7 gives k = 2 and row 10 + 2 - 2 = 10. The result
  // may lie past the end of the sheet; drawGridRow checks for that.
  int k = screenRow - r.topRow - 1;
  return k < r.titleRows ? r.titleFirstRow + k : r.firstRow + k - r.titleRows;
}

// A row inside the titles is on screen whatever firstRow is, so keepPointerVisible leaves the
// origin alone for it.
bool inTitleRows(const WindowRecord& r, int row) {
  return r.titleRows > 0 && row >= r.titleFirstRow && row < r.titleFirstRow + r.titleRows;
}
bool inTitleColumns(const WindowRecord& r, int column) {
  return r.titleColumns > 0 && column >= r.titleFirstColumn && column < r.titleFirstColumn + r.titleColumns;
}

// The columns a window shows from its origin: the title columns, then the
// columns from the first shown, hidden ones skipped (shown while columns are
// being chosen), as long as they fit; a first column wider than the window is
// shown cut.
void placeColumns(int w) {
  // Rebuilds the placement from nothing, using the window's current origin, titles and widths. It
  // draws nothing and does not move the origin.
  WindowRecord& r = windowRecord(w);
  r.placedCount = 0;
  int x = r.gridStartColumn;
  auto place = [&](int column) {
    int width = columnWidth(column, w);
    // A column that would cross the right edge ends the placement, unless it is the first one
    // placed. With the grid from 5 to 80, a first column 100 wide is cut to 76, so that a window
    // with room for cells shows something.
    if (x + width - 1 > r.rightColumn) {
      if (r.placedCount > 0 || x > r.rightColumn) return false;
      width = r.rightColumn - x + 1;
    }
    // Keeps the index inside the fixed table.
    if (r.placedCount == kMaxPlacedColumns) return false;
    r.placed[r.placedCount++] = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(x),
                                 static_cast<std::int16_t>(width)};
    x += width;
    return true;
  };
  // Titles are placed without asking isHidden: the two titles commands refuse a range that
  // contains a hidden column. One hidden after that still shows as a title.
  for (int k = 0; k < r.titleColumns; ++k) {
    if (!place(r.titleFirstColumn + k)) break;
  }
  // This value stays when no scrolled column fits, which leaves the shown range empty.
  r.lastColumnShown = static_cast<std::int16_t>(r.firstColumn - 1);
  int last = store::gCellStore.sheetLastColumn;
  for (int column = r.firstColumn; column <= last && column <= store::kSheetColumns; ++column) {
    // A skipped column takes no screen room and does not advance lastColumnShown, so that field
    // names a column really placed.
    if (isHidden(column) && !gWorksheet.choosingColumns) continue;
    if (!place(column)) break;
    r.lastColumnShown = static_cast<std::int16_t>(column);
  }
  // With firstRow 10, 20 grid rows and 2 title rows the last row is 10 + 20 - 2 - 1 = 27. It is
  // not limited to the end of the sheet.
  r.lastRowShown = static_cast<std::int16_t>(r.firstRow + gridRows(r) - r.titleRows - 1);
}

// The pointer leads into the window record, so it goes stale at the next placeColumns. Titles are
// placed first, so a column present both as a title and in the scrolled part is found as the
// title.
const PlacedColumn* placedColumn(const WindowRecord& r, int column) {
  for (int i = 0; i < r.placedCount; ++i) {
    if (r.placed[i].sheetColumn == column) return &r.placed[i];
  }
  return nullptr;
}

// Moves a window's origin as little as needed for its pointer to be seen.
void keepPointerVisible(int w) {
  WindowRecord& r = windowRecord(w);
  int column = 1, row = 1;
  pointerOf(w, &column, &row);
  // Rows need only arithmetic, since each takes one screen row; columns differ in width and are
  // found by trial below.
  if (!inTitleRows(r, row)) {
    int rows = gridRows(r) - r.titleRows;
    // Titles can fill the grid. Counting at least one row keeps the sum below from setting the
    // origin past the pointer.
    if (rows < 1) rows = 1;
    if (row < r.firstRow) r.firstRow = static_cast<std::int16_t>(row);
    // With 18 scrolled rows from row 10, rows 10 to 27 show. A pointer on row 30 gives 30 - 18 + 1
    // = 13, which puts it on the last grid row.
    if (row >= r.firstRow + rows) r.firstRow = static_cast<std::int16_t>(row - rows + 1);
  }
  if (!inTitleColumns(r, column)) {
    if (column < r.firstColumn) r.firstColumn = static_cast<std::int16_t>(column);
    // Steps the origin right one visible column at a time and places again, until the pointer's
    // column is among those placed. The guard bounds the search by the number of columns in the
    // sheet.
    for (int guard = 0; guard <= store::kSheetColumns; ++guard) {
      placeColumns(w);
      // The second test ends the search once the origin is the pointer's own column, which matters
      // when that column cannot be placed, as when it is hidden.
      if (placedColumn(r, column) != nullptr || r.firstColumn >= column) break;
      int next = r.firstColumn + 1;
      while (next < column && isHidden(next)) ++next;
      r.firstColumn = static_cast<std::int16_t>(next);
    }
  }
  // Needed when the pointer stands in the title columns: the search above is skipped then, and
  // nothing else here would have refreshed the placement.
  placeColumns(w);
}

// }====

// {==== Borders ================================================================

std::uint8_t borderAttribute() { return colour(gWorksheet.bordersOff ? slot::Cell : slot::Border); }

// Works from the placed columns, so placeColumns must have run. With borders off the row is still
// filled, in the cell colour, which wipes letters drawn earlier.
void drawColumnBorder(int w) {
  WindowRecord& r = windowRecord(w);
  std::uint8_t attribute = borderAttribute();
  fill(r.topRow, r.leftColumn, r.rightColumn, attribute);
  if (gWorksheet.bordersOff) return;
  // Slot 0 and window 1 share the first text; window 2 has the second.
  const char* borderText = gWorksheet.borderText[w == 2 ? 1 : 0];
  if (borderText[0] != '\0') {
    std::string text = expandLineCodes(borderText, r.width);
    drawRaw(r.topRow, r.gridStartColumn, r.rightColumn, attribute, text.data(), static_cast<int>(text.size()));
    return;
  }
  for (int i = 0; i < r.placedCount; ++i) {
    const PlacedColumn& p = r.placed[i];
    char letters[4];
    int n = store::columnLetters(p.sheetColumn, letters);
    // Hidden columns are placed only while columns are being chosen, and the star marks them. Two
    // letters reach the last of 256 columns, so the star still fits in the buffer.
    if (gWorksheet.choosingColumns && isHidden(p.sheetColumn)) letters[n++] = '*';
    // A column too narrow for its letters gets a lone star rather than part of a name. Otherwise
    // they are centred, the odd blank falling to the right: two letters in width 9 start at offset
    // 3.
    if (p.width < n) {
      drawRaw(r.topRow, p.screenColumn, r.rightColumn, attribute, "*", 1);
    } else {
      drawRaw(r.topRow, p.screenColumn + (p.width - n) / 2, r.rightColumn, attribute, letters, n);
    }
  }
}

// The row number left-aligned in the border; from 10,000 on its last four
// digits, the first n of them (n the ten-thousands digit) in slot 17.
void drawRowBorder(const WindowRecord& r, int screenRow, int sheetRow) {
  int width = r.gridStartColumn - r.leftColumn;
  if (width <= 0) return;
  std::uint8_t attribute = borderAttribute();
  fill(screenRow, r.leftColumn, r.gridStartColumn - 1, attribute);
  // Tested after the fill, so the border beside rows past the end of the sheet is blanked rather
  // than left with old numbers.
  if (gWorksheet.bordersOff || sheetRow < 1 || sheetRow > store::gCellStore.sheetLastRow) return;
  char digits[8];
  // Row 12345 shows as 2345 with the 2 in the other colour, and row 20007 as 0007 with its first
  // two zeros in it. The zero padding guarantees four digits, enough for a count up to 3 in a
  // sheet of 32,000 rows.
  int n = sheetRow < 10000 ? std::snprintf(digits, sizeof digits, "%d", sheetRow)
                           : std::snprintf(digits, sizeof digits, "%04d", sheetRow % 10000);
  int leading = sheetRow < 10000 ? 0 : sheetRow / 10000;
  for (int i = 0; i < n && i < width; ++i) {
    std::uint8_t a = i < leading ? colour(slot::RowThousands) : attribute;
    platform::videoPut(screenRow, r.leftColumn + i, static_cast<std::uint8_t>(digits[i]), a);
  }
}

// }====

// {==== The grid ==================================================================

// One cell's text at screen column x, cut at `limit`; the gap after a text
// that ends before the limit is cleared.
void drawCellText(int screenRow, int x, int limit, const DisplayText& t, std::uint8_t attribute, int skip = 0) {
  // `skip` drops characters that belong to columns off screen. The gap after the text takes the
  // plain cell colour, not the cell's own attribute.
  int visible = t.length - skip;
  if (visible < 0) visible = 0;
  drawRaw(screenRow, x, limit, attribute, t.text + skip, visible);
  if (x + visible <= limit) fill(screenRow, x + visible, limit, colour(slot::Cell));
}

}  // namespace

// Decides what blocks a spilling label: a cell for which this is false lets the text from its left
// run across it. It also makes the cell the current one.
bool cellDrawn(int column, int row, int w) {
  EffectiveStyle e = effectiveStyle(column, row, w);
  if (!e.exists || e.blank) return false;
  // gCurrentCell holds this cell only because effectiveStyle has just looked it up; the call must
  // stay ahead of this read.
  std::uint16_t state = store::gCurrentCell.flags & store::kValueStateMask;
  if (state == store::kStateEmpty) {
    std::uint16_t fillBits = e.style.attributes & attr::FillMask;
    // An empty cell counts as drawn just when it is an input cell that shows underscores or
    // periods. With blank fill it lets labels through.
    return e.input && (fillBits == attr::FillUnderscore || fillBits == attr::FillPeriod);
  }
  return true;
}

namespace {

// The visible part of a label from a column left of the scrolled part that
// spills into view, drawn from `start` up to `limit`.
void drawSpillFromLeft(const WindowRecord& r, int w, int screenRow, int row, int firstScrolled, int start, int limit) {
  // The search to the left ends at the first column after the titles, or at column 1 without
  // titles, so a title's label is not continued into the scrolled part.
  int stop = r.titleColumns > 0 ? r.titleFirstColumn + r.titleColumns : 1;
  int skipped = 0;  // screen characters of the columns between the label and the scrolled part
  for (int column = firstScrolled - 1; column >= stop; --column) {
    if (isHidden(column)) continue;
    int width = columnWidth(column, w);
    if (cellDrawn(column, row, w)) {
      DisplayText t;
      formatCellForDisplay(column, row, width, w, &t);
      // With the label's column 9 wide and one empty column of 9 after it, 18 characters lie off
      // screen. A label of 25 passes the test and its last 7 are drawn.
      if (t.isLabel && t.length > width + skipped) {
        drawCellText(screenRow, start, limit, t, t.attribute, width + skipped);
      }
      // The nearest drawn cell settles it, label or not, since it would cover text coming from
      // further left.
      return;
    }
    skipped += width;
  }
}

// The cells of the pointed range on a grid row, in the pointer's colours: what
// the row shows stays, only its attributes change.
void drawPointedPart(const WindowRecord& r, int w, int screenRow, int row) {
  // Reads the characters back from the screen, so it has to run after the row's text is in place.
  const store::RangeAddress& p = gWorksheet.pointed;
  if (!gWorksheet.pointedShown || row < p.firstRow || row > p.lastRow) return;
  for (int i = 0; i < r.placedCount; ++i) {
    const PlacedColumn& c = r.placed[i];
    if (c.sheetColumn < p.firstColumn || c.sheetColumn > p.lastColumn) continue;
    EffectiveStyle e = effectiveStyle(c.sheetColumn, row, w);
    std::uint8_t attribute = colour(e.input ? slot::PointerInput : slot::PointerProtected);
    for (int x = c.screenColumn; x < c.screenColumn + c.width && x <= r.rightColumn; ++x) {
      platform::videoPut(screenRow, x, platform::videoCharAt(screenRow, x), attribute);
    }
  }
}

// Draws from right to left, so that each text already knows where the next drawn cell begins. The
// columns must have been placed beforehand.
void drawGridRow(int w, int screenRow) {
  WindowRecord& r = windowRecord(w);
  int row = sheetRowAt(r, screenRow);
  drawRowBorder(r, screenRow, row);
  std::uint8_t blank = colour(slot::Cell);
  fill(screenRow, r.gridStartColumn, r.rightColumn, blank);
  if (row < 1 || row > store::gCellStore.sheetLastRow) return;
  int limit = r.rightColumn;
  int firstScrolled = -1, firstScrolledAt = 0;
  for (int i = r.placedCount - 1; i >= 0; --i) {
    const PlacedColumn& p = r.placed[i];
    if (!inTitleColumns(r, p.sheetColumn)) {
      // Overwritten as the loop goes left, so it ends as the leftmost scrolled column on screen.
      firstScrolled = p.sheetColumn;
      firstScrolledAt = p.screenColumn;
    }
    if (!cellDrawn(p.sheetColumn, row, w)) continue;
    int width = p.width < limit - p.screenColumn + 1 ? p.width : limit - p.screenColumn + 1;
    DisplayText t;
    formatCellForDisplay(p.sheetColumn, row, width, w, &t);
    drawCellText(screenRow, p.screenColumn, limit, t, t.attribute);
    // With columns at 5 and 14, a cell drawn at 14 leaves limit 13 for the text at 5. Had the cell
    // at 14 been empty, the limit would have stayed at the right edge and a long label could cross
    // it.
    limit = p.screenColumn - 1;
  }
  // A label further left may reach into the scrolled part, up to the first
  // cell drawn there.
  if (firstScrolled > 1) {
    // The label in question stands in a column that is not placed, so the loop above could not
    // draw it. Its text may run up to just before the first drawn cell, or to the right edge if
    // there is none.
    int nextDrawn = r.rightColumn;
    for (int i = 0; i < r.placedCount; ++i) {
      const PlacedColumn& p = r.placed[i];
      if (p.sheetColumn >= firstScrolled && !inTitleColumns(r, p.sheetColumn) && cellDrawn(p.sheetColumn, row, w)) {
        nextDrawn = p.screenColumn - 1;
        break;
      }
    }
    // A drawn cell in the first scrolled column covers whatever would spill in from the left.
    if (!cellDrawn(firstScrolled, row, w)) {
      drawSpillFromLeft(r, w, screenRow, row, firstScrolled, firstScrolledAt, nextDrawn);
    }
  }
  drawPointedPart(r, w, screenRow, row);
}

// Uses the placement as it stands: redrawAll gets it from keepPointerVisible, and scrollWindowTo
// calls placeColumns itself.
void drawWindow(int w) {
  WindowRecord& r = windowRecord(w);
  drawColumnBorder(w);
  for (int y = r.topRow + 1; y <= r.bottomRow; ++y) drawGridRow(w, y);
}

// }====

// {==== Commands ==================================================================

// The rectangle of the whole grid area, for one window.
void fullRectangle(WindowRecord& r) {
  // Sets the outer edges only; finishRectangle must follow to derive the grid start and the width
  // from them.
  const ScreenGeometry& g = gScreen.geometry;
  r.topRow = g.panelHeight;
  r.bottomRow = g.statusRow;
  r.leftColumn = 1;
  r.rightColumn = g.lastColumn;
}

// Left edge 1, row border 4 and right edge 80 give a grid start of 5 and 76 characters for cells.
// Call it after a change to either side edge.
void finishRectangle(WindowRecord& r) {
  r.gridStartColumn = static_cast<std::int16_t>(r.leftColumn + gScreen.geometry.rowBorderWidth);
  r.width = static_cast<std::int16_t>(r.rightColumn - r.gridStartColumn + 1);
}

// Goes back to one window that takes over window 1's origin, titles, default width and default
// style. The caller redraws.
void clearSplit() {
  if (gWindows.current == 2) {  // window 1 becomes current first
    WindowRecord& two = gWindows.window[2];
    // The live pointer is put away in window 2's record before window 1's saved pointer becomes
    // the live one.
    std::swap(two.savedPointerColumn, gWorksheet.pointerColumn);
    std::swap(two.savedPointerRow, gWorksheet.pointerRow);
    WindowRecord& one = gWindows.window[1];
    gWorksheet.pointerColumn = one.savedPointerColumn;
    gWorksheet.pointerRow = one.savedPointerRow;
    gWindows.current = 1;
  }
  // Works on a copy, so window 1's record keeps its split rectangle while slot 0 receives the full
  // one.
  WindowRecord single = gWindows.window[1];
  fullRectangle(single);
  finishRectangle(single);
  gWindows.window[0] = single;
  WindowRecord& two = gWindows.window[2];
  two.titleRows = two.titleColumns = 0;
  two.savedPointerColumn = two.savedPointerRow = 1;
  gWindows.count = 1;
  gWindows.current = 1;
}

// }====

// {==== What the formula engine tells the screen and asks of it =============================

void showRecalcStage(formula::RecalcStage stage) {
  switch (stage) {
    case formula::RecalcStage::Started:
      // Remembered here because Finished puts this mode back; the two stages have to come in
      // pairs.
      gWorksheet.modeBeforeRecalc = gWorksheet.mode;
      setMode(kModeWait);
      // Long work starts: the screen reaches the terminal now, WAIT showing,
      // rather than only when the program next waits for a key.
      platform::terminalPresent();
      break;
    case formula::RecalcStage::Finished:
      setMode(gWorksheet.modeBeforeRecalc);
      redrawAll();
      break;
    case formula::RecalcStage::Pending:
      // redrawAll draws the status line too, but returns before it while the screen is frozen.
      // Calling it here as well lets CALC appear in that case.
      drawStatusLine();
      redrawAll();
      break;
  }
}

// A hidden column reports width 0 instead of its stored width, which is kept for when it is shown
// again.
int widthInPointerWindow(int column) { return isHidden(column) ? 0 : columnWidth(column, currentWindow()); }

void cellPointer(int* column, int* row) {
  *column = gWorksheet.pointerColumn;
  *row = gWorksheet.pointerRow;
}

// }====

}  // namespace

// Reads the screen geometry, here and in ResetWindowLayout, so the geometry must be set up first.
void ResetWorksheetDisplay() {
  formula::gDisplayHooks = {showRecalcStage, widthInPointerWindow, cellPointer};
  std::memset(&gWorksheet, 0, sizeof gWorksheet);
  gWorksheet.mode = kModeReady;
  gWorksheet.pointerColumn = 1;
  gWorksheet.pointerRow = 1;
  gWorksheet.indicatorStart = gScreen.geometry.lastColumn;
  ResetWindowLayout();
}

// Answers from the last placement and turns sheetRowAt around. The two outputs are written only
// when the result is true.
bool cellOnScreen(int w, int column, int row, int* screenRow, int* screenColumn) {
  const WindowRecord& r = windowRecord(w);
  const PlacedColumn* p = placedColumn(r, column);
  if (p == nullptr) return false;
  int k;
  if (inTitleRows(r, row)) {
    k = row - r.titleFirstRow;
  } else {
    k = r.titleRows + row - r.firstRow;
    // Without this test a row scrolled away could land on the titles: with two title rows and
    // firstRow 10, row 9 gives k = 1, the second title row's place.
    if (row < r.firstRow) return false;
  }
  if (k < 0 || k >= gridRows(r)) return false;
  *screenRow = r.topRow + 1 + k;
  *screenColumn = p->screenColumn;
  return true;
}

void placeWindowColumns(int w) { placeColumns(w); }

// Answers from the last placement; after a change of origin or widths, call placeWindowColumns
// first.
bool columnShown(int w, int column) { return placedColumn(windowRecord(w), column) != nullptr; }

void redrawAll() {
  // Set even while frozen, since setMode looks at it to decide whether the mode indicator may be
  // drawn.
  gScreen.worksheetShown = true;
  if (gWorksheet.screenFrozen) {
    gWorksheet.needsRedraw = true;
    return;
  }
  // The pointer is placed on a visible column; in POINT it stays where it
  // points, and choosing columns to show points at hidden ones. Where no
  // column is left, whoever put the pointer there says so: the screen is
  // drawn often, the message belongs to the move.
  if (gWorksheet.mode != kModePoint) keepPointerOffHidden();
  for (int w = firstWindow(); w <= lastWindow(); ++w) {
    // The origin is settled before its window is drawn, because borders and rows both read the
    // result.
    keepPointerVisible(w);
    drawWindow(w);
  }
  drawStatusLine();
  drawPanel();
  showCellPointer();
  forgetScreenUnderBox();  // the worksheet is drawn over any box a macro left open
  // Equal counters mean that the screen shows the latest layout change.
  gWorksheet.drawnDisplayState = gWorksheet.displayState;
  gWorksheet.needsRedraw = false;
}

void redrawRows(int row) {
  if (gWorksheet.screenFrozen) {
    gWorksheet.needsRedraw = true;
    return;
  }
  for (int w = firstWindow(); w <= lastWindow(); ++w) {
    const WindowRecord& r = windowRecord(w);
    for (int y = r.topRow + 1; y <= r.bottomRow; ++y) {
      // The scan does not stop at a match: a row can be on screen twice, among the titles and
      // again in the scrolled part, or in both windows.
      if (sheetRowAt(r, y) == row) drawGridRow(w, y);
    }
  }
  showCellPointer();
}

// Moves the rows that stay visible within the video buffer and draws just those that come into
// view. Title rows keep their place.
void scrollWindowTo(int w, int firstRow) {
  WindowRecord& r = windowRecord(w);
  if (firstRow < 1) firstRow = 1;
  int by = firstRow - r.firstRow;
  if (by == 0) return;
  // The origin and the placement change even when the screen is frozen, so the later redraw shows
  // the new position.
  r.firstRow = static_cast<std::int16_t>(firstRow);
  placeColumns(w);
  // With topRow 4, two title rows and bottomRow 24, the scrolled part starts at 7 and has 18 rows.
  int top = r.topRow + 1 + r.titleRows;  // the scrolled rows: below the titles
  int rows = r.bottomRow - top + 1;
  if (gWorksheet.screenFrozen) {
    gWorksheet.needsRedraw = true;
    return;
  }
  // A move by the full height or more leaves no row worth keeping, so the window is drawn afresh.
  if (by > -rows && by < rows && rows > 0) {
    if (by > 0) {
      platform::videoScrollUp(top - 1, r.leftColumn - 1, r.bottomRow - 1, r.rightColumn - 1, by, 0x07);
      // Moving down by 3 with bottomRow 24 leaves rows 22 to 24 to draw. The other way, a move by
      // -2 with top 7 leaves rows 7 and 8.
      for (int y = r.bottomRow - by + 1; y <= r.bottomRow; ++y) drawGridRow(w, y);
    } else {
      platform::videoScrollDown(top - 1, r.leftColumn - 1, r.bottomRow - 1, r.rightColumn - 1, -by, 0x07);
      for (int y = top; y < top - by; ++y) drawGridRow(w, y);
    }
  } else {
    drawWindow(w);
  }
}

void drawPanel() {
  if (gWorksheet.panelFrozen) {
    gWorksheet.needsRedraw = true;
    return;
  }
  drawPanelLine1();
  // Lines 2 and 3 exist while they lie above the column border (not with
  // pull-down menus, whose panel is one line).
  if (gScreen.geometry.panelHeight > 2) drawPanelText(2, gWorksheet.panelLine2);
  if (gScreen.geometry.panelHeight > 3) drawPanelText(3, gWorksheet.panelLine3);
}

int promptRow() { return gScreen.geometry.panelHeight > 2 ? 2 : 1; }

void drawPromptText(std::string_view text) {
  if (!gWorksheet.panelFrozen) drawPanelText(promptRow(), text);
}

void drawPanelLine1() {
  if (gWorksheet.panelFrozen) return;
  if (gWorksheet.panelTitle[0] != '\0') {  // a macro's title line stands for the cell's
    drawPanelText(1, gWorksheet.panelTitle);
    return;
  }
  int column = gWorksheet.pointerColumn, row = gWorksheet.pointerRow;
  char letters[3];
  int n = store::columnLetters(column, letters);
  // The line is built as one string on top of the string stack, with the later pieces appended to
  // it.
  core::PushText(std::string_view(letters, static_cast<std::size_t>(n)));
  core::AppendInteger(static_cast<std::int16_t>(row));
  core::AppendColonBlank();
  // Also makes the pointer's cell the current one, on which the flags read below and formatNumber
  // depend.
  EffectiveStyle e = effectiveStyle(column, row, currentWindow());
  if (e.input) {
    // An input cell is marked whether or not protection is on; other cells are marked only while
    // it is on.
    core::AppendText("U");
  } else if (gWorksheet.protectionOn) {
    core::AppendText("PR");
  }
  core::AppendBlank();
  // Hidden and secured cells stop here, so their contents do not appear in the panel either.
  if (e.exists && !e.blank) {
    std::uint16_t flags = store::gCurrentCell.flags;
    if (flags & store::kCalculatedBit) core::AppendText("F ");
    bool label = store::isTextKind(flags);
    bool override = (flags & store::kOverrideBit) != 0;
    core::Msg kind = store::isSpecialKind(flags) ? core::Msg::KindFixedLabel
                      : label ? (override ? core::Msg::KindLabelOverride : core::Msg::KindLabel)
                              : (override ? core::Msg::KindValueOverride : core::Msg::KindValue);
    core::AppendMessage(kind);
    switch (flags & store::kValueStateMask) {
      case store::kStateErr: core::AppendText("ERR"); break;
      case store::kStateNa: core::AppendText("NA"); break;
      case store::kStateEmpty: break;
      default:
        if (label) {
          store::FindCell(column, row);
          // Puts the text on the stack as a second string, which Concat joins to the line. The
          // number below is appended as bytes and needs no joining.
          store::PushCellEditText();  // the text with its prefix
          core::Concat();
        } else {
          char number[kMaxDisplayText];
          // The panel uses the General format in 12 positions whatever the cell's own format is,
          // so it can show digits that the grid rounds away.
          int length = formatNumber(kGeneralFormat.formatKind, kGeneralFormat.numberFormat, 12, number);
          core::AppendBytes(number, length);
        }
        break;
    }
  }
  core::Truncate(gScreen.geometry.lastColumn);
  setOutput(1, 1, slot::Panel);
  writeText();
  clearToLineEnd();
}

void drawStatusLine() {
  if (gWorksheet.bottomLineOff) return;
  if (gWorksheet.panelFrozen) {
    gWorksheet.needsRedraw = true;
    return;
  }
  // geometry.statusRow is the last row of the grid, as fullRectangle uses it; the status line lies
  // one row below.
  int row = gScreen.geometry.statusRow + 1;
  int last = gScreen.geometry.lastColumn;
  setOutput(row, 1, slot::Cell);
  clearToLineEnd();
  std::uint8_t flags = platform::biosKeyboardFlags();
  // A custom text for the modifier held (Alt before Ctrl before Shift), else
  // the custom text, replaces the indicators.
  const char* custom = nullptr;
  // A modifier whose text is empty is passed over, so holding Alt without a text for it still
  // shows the general one.
  if ((flags & platform::kFlagAlt) && gWorksheet.bottomLine[1][0]) {
    custom = gWorksheet.bottomLine[1];
  } else if ((flags & platform::kFlagCtrl) && gWorksheet.bottomLine[2][0]) {
    custom = gWorksheet.bottomLine[2];
  } else if ((flags & (platform::kFlagLeftShift | platform::kFlagRightShift)) && gWorksheet.bottomLine[3][0]) {
    custom = gWorksheet.bottomLine[3];
  } else if (gWorksheet.bottomLine[0][0]) {
    custom = gWorksheet.bottomLine[0];
  }
  if (custom != nullptr) {
    std::string text = expandLineCodes(custom, last);
    drawRaw(row, 1, last, colour(slot::Indicator), text.data(), static_cast<int>(text.size()));
  } else {
    const IndicatorState& s = gWorksheet.indicators;
    struct Indicator {
      int column;
      const char* text;
      bool shown;
    } indicators[] = {
        {3, "OVR", gLineEditor.overwrite},
        {7, "END ", s.endPending},
        {11, s.saveMode < 0 ? "ALL" : "BOTH", s.saveMode != 0},
        {16, files::gDataFile.combineMode < 0 ? "SUB" : "ADD", files::gDataFile.combineMode != 0},
        {20, "SCR", (flags & platform::kFlagScrollLock) != 0},
        {24, "NUM", (flags & platform::kFlagNumLock) != 0},
        {28, "CAP", (flags & platform::kFlagCapsLock) != 0},
        {32, "CMD", macro::gMacro.level > 0},
        {36, "CALC", formula::gRecalc.pending != 0},
        {41, "RO", !files::gDataFile.reserved},
    };
    // The columns are fixed, so an indicator keeps its place whichever others are lit.
    for (const Indicator& i : indicators) {
      if (i.shown) drawText(row, i.column, slot::Indicator, i.text);
    }
  }
  // The line has just been cleared or rewritten, so no old indicator is left. Starting from the
  // last column keeps drawModeIndicator from wiping more of a custom text than the new word
  // covers.
  gWorksheet.indicatorStart = static_cast<std::int16_t>(last);
  drawModeIndicator(gWorksheet.mode);
}

void drawModeIndicator(std::int16_t mode) {
  if (gWorksheet.bottomLineOff || gWorksheet.panelFrozen) return;
  int row = gScreen.geometry.statusRow + 1;
  int last = gScreen.geometry.lastColumn;
  // Clear what the previous indicator covered, so no letter of it is left.
  setOutput(row, gWorksheet.indicatorStart, slot::Cell);
  clearToLineEnd();
  std::string_view word = gWorksheet.customIndicatorSet ? gWorksheet.customIndicator : modeWord(mode);
  // A word longer than the line loses its beginning, since it is aligned to the right edge.
  if (static_cast<int>(word.size()) > last) word = word.substr(word.size() - static_cast<std::size_t>(last));
  // On an 80-column line READY starts at 80 - 5 + 1 = 76.
  int start = last - static_cast<int>(word.size()) + 1;
  // The colour follows the mode even when a custom word replaces the mode's own.
  drawText(row, start, mode == kModeWait ? slot::Error : slot::Mode, word);
  gWorksheet.indicatorStart = static_cast<std::int16_t>(start);
}

// The mode is recorded whether or not it can be drawn; drawStatusLine shows it at its next run.
void setMode(std::int16_t mode) {
  gWorksheet.mode = mode;
  if (gScreen.worksheetShown) drawModeIndicator(mode);
}

namespace {

void drawPointerCell(bool highlighted) {
  if (!gScreen.worksheetShown || gWorksheet.screenFrozen) return;
  // A hidden pointer stops the highlighting but not the restoring, so a cell highlighted earlier
  // can still get its own colour back.
  if (highlighted && gWorksheet.pointerHidden) return;
  int w = currentWindow();
  int column = gWorksheet.pointerColumn, row = gWorksheet.pointerRow;
  int y = 0, x = 0;
  if (!cellOnScreen(w, column, row, &y, &x)) return;
  const WindowRecord& r = windowRecord(w);
  const PlacedColumn* p = placedColumn(r, column);
  DisplayText t;
  formatCellForDisplay(column, row, p->width, w, &t);
  if (!highlighted) {
    // The cell in its own colour again; a long label may have spilled from
    // it, so the whole grid row is drawn.
    drawGridRow(w, y);
    return;
  }
  EffectiveStyle e = effectiveStyle(column, row, w);
  std::uint8_t attribute = colour(e.input ? slot::PointerInput : slot::PointerProtected);
  if (!cellDrawn(column, row, w)) {
    // Nothing of its own: what a label spilled there stays, in the pointer's colour.
    for (int i = 0; i < p->width; ++i) platform::videoPut(y, x + i, platform::videoCharAt(y, x + i), attribute);
    return;
  }
  // The highlight ends with the pointer's column. The rest of a long label stays as the grid row
  // drew it.
  int length = t.length < p->width ? t.length : p->width;
  drawRaw(y, x, x + p->width - 1, attribute, t.text, length);
  if (length < p->width) fill(y, x + length, x + p->width - 1, attribute);
}

}  // namespace

void showCellPointer() { drawPointerCell(true); }
void hideCellPointer() { drawPointerCell(false); }

// Expands in a fixed order: the cell reference, then the quotes, then # and @, then the bars. Text
// fetched from a cell is therefore expanded too. Without a bar the result is at most `width` long,
// with one it is exactly `width`. After a reference the current range is restored, but the cell
// looked up stays current.
std::string expandLineCodes(std::string_view text, int width, int pageNumber) {
  std::string s(text);
  // "\A1": the content of a cell.
  if (s.size() >= 2 && s[0] == '\\') {
    store::RangeAddress saved = store::gCurrentRange;
    core::PushText(s.substr(1));
    // Lowered for the parse alone; the same amount is added back afterwards, so the two lines must
    // stay paired.
    store::gRanges.quietLevel = static_cast<std::int16_t>(store::gRanges.quietLevel - store::kQuietParts);
    store::ParseCellAddress();
    store::gRanges.quietLevel = static_cast<std::int16_t>(store::gRanges.quietLevel + store::kQuietParts);
    core::Pop();
    bool valid = store::gRanges.parseStatus == store::kParseValid;
    int column = store::gRanges.parsedColumn, row = store::gRanges.parsedRow;
    store::gCurrentRange = saved;
    // If the address does not parse, the text stays as written, backslash included. A valid
    // address without a cell gives an empty text.
    if (valid) {
      s.clear();
      store::FindCell(column, row);
      if (store::CellFound()) {
        std::uint16_t flags = store::gCurrentCell.flags;
        switch (flags & store::kValueStateMask) {
          case store::kStateErr: s = "ERR"; break;
          case store::kStateNa: s = "NA"; break;
          case store::kStateEmpty: break;
          default:
            if (store::isTextKind(flags)) {
              char buffer[store::kMaxStoredText];
              s.assign(buffer, static_cast<std::size_t>(store::CopyText(buffer)));
            } else {
              store::LoadCellStyle();
              char number[kMaxDisplayText];
              // formatNumber lays out the value of the current cell, so the cell is found again
              // after the style lookup.
              store::FindCell(column, row);
              int n = formatNumber(store::gStyles.working.formatKind, store::gStyles.working.numberFormat, 12, number);
              s.assign(number, static_cast<std::size_t>(n));
            }
            break;
        }
      }
    }
  }
  // The length test keeps a lone quote, which is both front and back, from being taken as a pair.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  std::string out;
  for (char c : s) {
    if (c == '#') {
      // Each # is replaced separately, so ## on page 12 gives 1212.
      out += std::to_string(pageNumber);
    } else if (c == '@') {
      platform::DosDateTime now = platform::clockNow();
      char date[16];
      int year = now.year;
      // Each name takes three characters: March is at offset 3 * 2 = 6, and %.3s stops after it.
      const char* month = "JanFebMarAprMayJunJulAugSepOctNovDec" + 3 * ((now.month - 1) % 12);
      // 1987 is written as 87 and 2003 in full, so the two centuries cannot be confused. A blank
      // follows the date in both forms.
      bool twoDigits = year >= 1900 && year <= 1999;
      std::snprintf(date, sizeof date, twoDigits ? "%02d-%.3s-%02d " : "%02d-%.3s-%04d ", now.day, month,
                    twoDigits ? year - 1900 : year);
      out += date;
    } else {
      out += c;
    }
  }
  // Left | centre | right.
  std::size_t bar1 = out.find('|');
  if (bar1 == std::string::npos) return out.substr(0, static_cast<std::size_t>(width > 0 ? width : 0));
  std::size_t bar2 = out.find('|', bar1 + 1);
  std::string left = out.substr(0, bar1);
  // The centre ends at the second bar; bars after that are ordinary characters of the right part.
  std::string centre = bar2 == std::string::npos ? out.substr(bar1 + 1) : out.substr(bar1 + 1, bar2 - bar1 - 1);
  std::string right = bar2 == std::string::npos ? std::string() : out.substr(bar2 + 1);
  std::string line(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
  auto put = [&line](std::size_t at, const std::string& part) {
    for (std::size_t i = 0; i < part.size() && at + i < line.size(); ++i) line[at + i] = part[i];
  };
  put(0, left);
  // In a line of 20 a centre of 5 starts at 7. The length test also keeps the unsigned subtraction
  // from wrapping, as does the one for the right part. Later parts overwrite earlier ones where
  // they overlap.
  if (centre.size() < line.size()) put((line.size() - centre.size()) / 2, centre);
  if (right.size() <= line.size()) put(line.size() - right.size(), right);
  return line;
}

// ---- Commands ------------------------------------------------------------------------

void layoutWindows() {
  if (gWindows.count == 1) {
    WindowRecord& r = gWindows.window[0];
    fullRectangle(r);
    finishRectangle(r);
    return;
  }
  WindowRecord& one = gWindows.window[1];
  WindowRecord& two = gWindows.window[2];
  const ScreenGeometry& g = gScreen.geometry;
  // A split that leaves a window no row or column of cells is cleared.
  if (gWindows.sideBySide) {
    one.topRow = two.topRow = g.panelHeight;
    one.bottomRow = two.bottomRow = g.statusRow;
    // With a row border of 4 and 80 screen columns, window 1 has to reach at least column 5 and
    // window 2 has to start by column 76. A split made for a wider screen than this one is cleared
    // as well.
    if (two.rightColumn > g.lastColumn || two.leftColumn > g.lastColumn ||
        one.rightColumn < one.leftColumn + g.rowBorderWidth || two.leftColumn + g.rowBorderWidth > g.lastColumn) {
      clearSplit();
      return;
    }
    // Stretches window 2 when the screen is wider than the one the split was made for.
    two.rightColumn = g.lastColumn;
  } else {
    one.topRow = g.panelHeight;
    if (one.bottomRow >= g.statusRow) one.bottomRow = static_cast<std::int16_t>(g.statusRow - 2);
    two.topRow = static_cast<std::int16_t>(one.bottomRow + 1);
    two.bottomRow = g.statusRow;
    if (two.bottomRow - two.topRow < 2 || one.bottomRow <= one.topRow) {
      clearSplit();
      return;
    }
  }
  finishRectangle(one);
  finishRectangle(two);
}

// Items 1, 2 and 3 freeze rows, columns or both, and 4 clears the titles. The refusals come before
// the record's titles are touched.
CommandOutcome titlesCommand(int item) {
  int w = currentWindow();
  WindowRecord& r = windowRecord(w);
  keepPointerVisible(w);
  int column = gWorksheet.pointerColumn, row = gWorksheet.pointerRow;
  if (item == 4) {
    // The origin goes back to the first title row, so the rows that were frozen stay in view.
    if (r.titleRows > 0) r.firstRow = r.titleFirstRow;
    if (r.titleColumns > 0) r.firstColumn = r.titleFirstColumn;
    r.titleRows = r.titleColumns = 0;
  } else {
    // Titles in force keep their first row and column, so repeating the command further down
    // extends or shortens them instead of starting at the scrolled origin.
    int top = r.titleRows > 0 ? r.titleFirstRow : r.firstRow;
    int leftmost = r.titleColumns > 0 ? r.titleFirstColumn : r.firstColumn;
    bool rows = item == 1 || item == 3, columns = item == 2 || item == 3;
    if ((rows && row <= top) || (columns && column <= leftmost)) return CommandOutcome::Beep;
    if (columns) {
      for (int c = leftmost; c < column; ++c) {
        if (isHidden(c)) return CommandOutcome::HiddenInTitles;
      }
    }
    if (rows) {
      r.titleFirstRow = static_cast<std::int16_t>(top);
      // With top 1 and the pointer on row 3, rows 1 and 2 freeze and the scrolled part starts at
      // row 3.
      r.titleRows = static_cast<std::int16_t>(row - top);
      r.firstRow = static_cast<std::int16_t>(row);
    }
    if (columns) {
      r.titleFirstColumn = static_cast<std::int16_t>(leftmost);
      r.titleColumns = static_cast<std::int16_t>(column - leftmost);
      r.firstColumn = static_cast<std::int16_t>(column);
    }
  }
  ++gWorksheet.displayState;
  redrawAll();
  return CommandOutcome::Done;
}

// Freezes the given number of rows above the pointer and columns to its left. Unlike
// titlesCommand, it replaces both kinds at once, and a count of 0 removes that kind.
CommandOutcome titlesFromPointer(int rows, int columns) {
  int w = currentWindow();
  WindowRecord& r = windowRecord(w);
  keepPointerVisible(w);
  int column = gWorksheet.pointerColumn, row = gWorksheet.pointerRow;
  // Counts below the pointer's row and column keep the first title at 1 or more. The last test
  // leaves a grid row free for scrolling.
  if (rows < 0 || columns < 0 || rows >= row || columns >= column || rows >= gridRows(r)) return CommandOutcome::Beep;
  int titleWidth = 0;
  for (int c = column - columns; c < column; ++c) {
    if (isHidden(c)) return CommandOutcome::HiddenInTitles;
    titleWidth += columnWidth(c, w);
  }
  if (titleWidth >= r.width) return CommandOutcome::Beep;  // no room left for a scrolled column
  // The origin takes back what the titles in force held, then moves past the new ones.
  if (r.titleRows > 0) r.firstRow = r.titleFirstRow;
  // This matters for a count of 0, where nothing below sets the origin again.
  if (r.titleColumns > 0) r.firstColumn = r.titleFirstColumn;
  r.titleRows = static_cast<std::int16_t>(rows);
  r.titleColumns = static_cast<std::int16_t>(columns);
  if (rows > 0) {
    r.titleFirstRow = static_cast<std::int16_t>(row - rows);
    r.firstRow = static_cast<std::int16_t>(row);
  }
  if (columns > 0) {
    r.titleFirstColumn = static_cast<std::int16_t>(column - columns);
    r.firstColumn = static_cast<std::int16_t>(column);
  }
  ++gWorksheet.displayState;
  redrawAll();
  return CommandOutcome::Done;
}

CommandOutcome windowCommand(int item) {
  int w = currentWindow();
  keepPointerVisible(w);
  int column = gWorksheet.pointerColumn, row = gWorksheet.pointerRow;
  switch (item) {
    case 1:
    case 2: {
      if (gWindows.count == 2) return CommandOutcome::Beep;
      WindowRecord& r = gWindows.window[0];
      int y = 0, x = 0;
      // The split falls at the pointer, so its screen position is needed; keepPointerVisible above
      // has refreshed the placement.
      if (!cellOnScreen(0, column, row, &y, &x)) return CommandOutcome::Beep;
      // Both halves start as copies of the single window and so inherit its defaults, titles and
      // movement area.
      WindowRecord one = r, two = r;
      two.savedPointerColumn = static_cast<std::int16_t>(column);
      two.savedPointerRow = static_cast<std::int16_t>(row);
      if (item == 1) {
        // Window 1 needs a row above the split that is not a title, and window 2 needs a row under
        // its border, which takes the pointer's screen row.
        if (row == r.firstRow || y == r.topRow + 1 || y >= r.bottomRow) return CommandOutcome::Beep;
        one.bottomRow = static_cast<std::int16_t>(y - 1);
        // With topRow 4 and row 1 at the origin, a pointer on row 11 stands on screen row 15.
        // Window 1 then ends at 14, showing rows 1 to 10, and window 2 has its border on 15 and
        // shows row 11 on 16.
        two.topRow = static_cast<std::int16_t>(y);
        two.titleRows = 0;
        two.firstRow = static_cast<std::int16_t>(row);
        gWindows.sideBySide = false;
        gWorksheet.pointerRow = static_cast<std::int16_t>(row - 1);  // stays in window 1
      } else {
        if (column == r.firstColumn || x == r.gridStartColumn) return CommandOutcome::Beep;
        one.rightColumn = static_cast<std::int16_t>(x - 1);
        two.leftColumn = static_cast<std::int16_t>(x);
        two.titleColumns = 0;
        two.firstColumn = static_cast<std::int16_t>(column);
        gWindows.sideBySide = true;
        // The pointer stays in window 1, on the column left of the split.
        int left = column - 1;
        while (left > 1 && isHidden(left)) --left;
        // Hidden columns are passed over on the way left, down to column 1 at the furthest.
        gWorksheet.pointerColumn = static_cast<std::int16_t>(left);
      }
      finishRectangle(one);
      finishRectangle(two);
      gWindows.window[1] = one;
      gWindows.window[2] = two;
      gWindows.count = 2;
      gWindows.current = 1;
      break;
    }
    case 3:
      if (gWindows.count == 1) return CommandOutcome::Beep;
      clearSplit();
      break;
    case 4: {
      // Set even with one window, so the choice holds for a later split.
      gWindows.synchronised = true;
      if (gWindows.count == 1) return CommandOutcome::Done;
      WindowRecord& mine = windowRecord(w);
      WindowRecord& other = windowRecord(w == 1 ? 2 : 1);
      // Windows side by side share their rows, and windows one above the other share their
      // columns.
      bool changed = gWindows.sideBySide ? other.firstRow != mine.firstRow : other.firstColumn != mine.firstColumn;
      if (gWindows.sideBySide) {
        other.firstRow = mine.firstRow;
      } else {
        other.firstColumn = mine.firstColumn;
      }
      if (!changed) return CommandOutcome::Done;
      // The other window's own pointer is brought into what it now shows, so
      // that the redraw does not move its origin back.
      int o = w == 1 ? 2 : 1;
      // Refreshes lastColumnShown and lastRowShown, which the corrections below use as limits.
      placeColumns(o);
      if (!inTitleColumns(other, other.savedPointerColumn) && placedColumn(other, other.savedPointerColumn) == nullptr) {
        // A pointer left of the view goes to its first column, one beyond it to the last column
        // shown.
        other.savedPointerColumn = other.savedPointerColumn < other.firstColumn ? other.firstColumn : other.lastColumnShown;
      }
      if (!inTitleRows(other, other.savedPointerRow)) {
        if (other.savedPointerRow < other.firstRow) other.savedPointerRow = other.firstRow;
        if (other.savedPointerRow > other.lastRowShown) other.savedPointerRow = other.lastRowShown;
      }
      break;
    }
    case 5:
      // Neither origin changes when the windows are released, so no redraw is needed.
      gWindows.synchronised = false;
      return CommandOutcome::Done;
    default: return CommandOutcome::Done;
  }
  ++gWorksheet.displayState;
  redrawAll();
  return CommandOutcome::Done;
}

// Draws nothing: displayState now differs from drawnDisplayState until the next redrawAll.
void hideColumns(int first, int last, bool hidden) {
  for (int c = first; c <= last && c <= store::kSheetColumns; ++c) setHidden(c, hidden);
  ++gWorksheet.displayState;
}

void setColumnWidths(int first, int last, int width) {
  // A width of 0 is a valid setting: columnWidth then falls back to the window's default.
  if (width < 0) width = 0;
  if (width > kMaxColumnWidth) width = kMaxColumnWidth;
  for (int c = first; c <= last && c <= store::kSheetColumns; ++c) {
    // Index 0 is unused, and a start below 1 would write outside the table.
    if (c >= 1) gWindows.columnWidth[c] = static_cast<std::int16_t>(width);
  }
  ++gWorksheet.displayState;
}

void setDefaultColumnWidth(int width) {
  // A default has nothing to fall back on: with 0, columns without a width of their own would take
  // no room on screen.
  if (width < 1) width = 1;
  if (width > kMaxColumnWidth) width = kMaxColumnWidth;
  windowRecord(currentWindow()).defaultColumnWidth = static_cast<std::int16_t>(width);
  ++gWorksheet.displayState;
}

namespace {
using core::SavedMember;

// The texts of the screen, in the order of their saved strings.
std::span<char, kPanelLineMax + 1> screenText(int i) {
  // The position in this list is both the bit number and the offset of the saved string, so a
  // change of order would mix up the texts of states already saved.
  char* texts[core::savedstring::ScreenTextCount] = {
      gWorksheet.panelTitle,    gWorksheet.borderText[0], gWorksheet.borderText[1], gWorksheet.bottomLine[0],
      gWorksheet.bottomLine[1], gWorksheet.bottomLine[2], gWorksheet.bottomLine[3]};
  return std::span<char, kPanelLineMax + 1>(texts[i], kPanelLineMax + 1);
}

// A bit a text (bit 0 the panel title): its saved string holds it. A text
// longer than the screen's line is cut; a string whose bit is clear keeps its
// own text and the screen shows none.
bool loadScreenTexts(std::span<const std::uint8_t> member, core::SavedStrings strings) {
  unsigned bits = core::get16(member.data());
  for (int i = 0; i < core::savedstring::ScreenTextCount; ++i) {
    std::span<char, kPanelLineMax + 1> text = screenText(i);
    int n = core::savedstring::FirstScreenText + i;
    // The cut leaves room for the terminating null; a clear bit gives length 0, which copies
    // nothing and empties the text.
    std::size_t length = bits >> i & 1 ? std::min<std::size_t>(strings.length[n], kPanelLineMax) : 0;
    std::memcpy(text.data(), strings.text[n], length);
    text[length] = '\0';
  }
  return true;
}
void saveScreenTexts(std::span<std::uint8_t> member, core::SavedStrings strings) {
  unsigned bits = 0;
  for (int i = 0; i < core::savedstring::ScreenTextCount; ++i) {
    std::span<char, kPanelLineMax + 1> text = screenText(i);
    std::size_t length = std::strlen(text.data());
    // An empty text leaves its bit clear and its saved string as it was.
    if (length == 0) continue;
    int n = core::savedstring::FirstScreenText + i;
    std::memcpy(strings.text[n], text.data(), length);
    strings.length[n] = static_cast<std::uint16_t>(length);
    bits |= 1u << i;
  }
  core::put16(member.data(), bits);
}

constexpr core::SavedField kSavedFields[] = {
    core::wordField<SavedMember::FileSaveMode>(&gWorksheet.indicators.saveMode),
    core::flagField<SavedMember::GlobalProtection>(&gWorksheet.protectionOn),
    core::customField<SavedMember::ScreenTexts>(loadScreenTexts, saveScreenTexts),
};
}  // namespace

std::span<const core::SavedField> worksheetSavedFields() { return kSavedFields; }

}  // namespace display
