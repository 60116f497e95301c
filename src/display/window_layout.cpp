// window_layout.cpp: the window records, column widths and hidden columns.
#include "display/window_layout.h"

#include <cstring>

#include "display/screen_output.h"

namespace display {

WindowLayoutState gWindows;

void ResetWindowLayout() {
  std::memset(&gWindows, 0, sizeof gWindows);
  const ScreenGeometry& g = gScreen.geometry;
  WindowRecord w{};
  w.topRow = g.panelHeight;  // the column border's row
  w.bottomRow = g.statusRow;
  w.leftColumn = 1;
  w.rightColumn = g.lastColumn;
  w.gridStartColumn = static_cast<std::int16_t>(1 + g.rowBorderWidth);
  w.width = static_cast<std::int16_t>(g.lastColumn - g.rowBorderWidth);
  w.firstColumn = 1;
  w.firstRow = 1;
  w.defaultColumnWidth = 9;
  w.defaultStyle = {0, 0x0100, 0x0100};  // General, as the Format command sets it
  w.savedPointerColumn = 1;
  w.savedPointerRow = 1;
  w.movementArea = {1, 1, store::kSheetColumns, store::kMaxSheetRows};
  for (WindowRecord& r : gWindows.window) r = w;
  gWindows.count = 1;
  gWindows.current = 1;
}

WindowRecord& windowRecord(int window) {
  if (window < 0 || window >= kWindowSlots) window = 0;
  return gWindows.window[window];
}

bool isHidden(int column) {
  if (column < 1 || column > store::gCellStore.sheetLastColumn || column > store::kSheetColumns) return true;
  return (gWindows.hidden[(column - 1) / 8] >> ((column - 1) % 8) & 1) != 0;
}

void setHidden(int column, bool hidden) {
  if (column < 1 || column > store::kSheetColumns) return;
  std::uint16_t bit = static_cast<std::uint16_t>(1u << ((column - 1) % 8));
  std::uint16_t& word = gWindows.hidden[(column - 1) / 8];
  word = static_cast<std::uint16_t>(hidden ? word | bit : word & ~bit);
}

int columnWidth(int column, int window) {
  int own = column >= 1 && column <= store::kSheetColumns ? gWindows.columnWidth[column] : 0;
  return own != 0 ? own : windowRecord(window).defaultColumnWidth;
}

}  // namespace display
