// worksheet_display.cpp: drawing the control panel, the borders, the grid and
// the status line.
#include "display/worksheet_display.h"

#include <cstring>

#include "display/line_editor.h"
#include "display/screen_output.h"
#include "display/window_layout.h"
#include "macro/macro_engine.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "shell/string_stack.h"

namespace display {

WorksheetDisplayState gWorksheet;

namespace {

const char* modeWord(std::int16_t mode) {
  switch (mode) {
    case kModeWait: return "WAIT";
    case kModePoint: return "POINT";
    case kModeEdit: return "EDIT";
    case kModeMenu: return "MENU";
    case kModeFind: return "FIND";
    default: return "READY";
  }
}

void drawText(int row, int column, int slotNumber, std::string_view text) {
  shell::PushText(text);
  setOutput(row, column, slotNumber);
  writeText();
}

// A panel line: the text cut to the line and padded with blanks in the panel colour.
void drawPanelText(int row, std::string_view text) {
  shell::PushText(text.substr(0, static_cast<std::size_t>(gScreen.geometry.lastColumn)));
  setOutput(row, 1, slot::Panel);
  writeText();
  clearToLineEnd();
}

int gridTop() { return gScreen.geometry.panelHeight + 1; }
int gridBottom() { return gScreen.geometry.statusRow; }
int gridLeft() { return gScreen.geometry.rowBorderWidth + 1; }

// The sheet row shown on a screen row of the grid.
int sheetRowAt(int screenRow) { return screenRow - gridTop() + 1; }

void drawColumnBorder() {
  int row = gScreen.geometry.panelHeight;
  setOutput(row, 1, slot::Border);
  clearToLineEnd();
  int width = kDefaultColumnWidth;
  int column = 1;
  for (int x = gridLeft(); x + width - 1 <= gScreen.geometry.lastColumn; x += width, ++column) {
    char letters[3];
    int n = columnLetters(column, letters);
    if (width < n) {
      drawText(row, x, slot::Border, "*");
    } else {
      drawText(row, x + (width - n) / 2, slot::Border, std::string_view(letters, static_cast<std::size_t>(n)));
    }
  }
}

void drawRowBorder(int screenRow) {
  int sheetRow = sheetRowAt(screenRow);
  setOutput(screenRow, 1, slot::Border);
  shell::PushEmpty();
  shell::AppendInteger(static_cast<std::int16_t>(sheetRow));
  shell::SetLength(gScreen.geometry.rowBorderWidth);
  writeText();
}

void drawGridRow(int screenRow) {
  drawRowBorder(screenRow);
  setOutput(screenRow, gridLeft(), slot::Cell);
  clearToLineEnd();
}

// The pointer on an empty worksheet: every cell is absent, so protected.
void drawCellPointer() {
  int x = gridLeft() + (gWorksheet.pointerColumn - 1) * kDefaultColumnWidth;
  int y = gridTop() + gWorksheet.pointerRow - 1;
  if (y > gridBottom() || x + kDefaultColumnWidth - 1 > gScreen.geometry.lastColumn) return;
  shell::PushEmpty();
  shell::AppendBlanks(kDefaultColumnWidth);
  setOutput(y, x, slot::PointerProtected);
  writeText();
}

}  // namespace

void resetWorksheetDisplay() {
  std::memset(&gWorksheet, 0, sizeof gWorksheet);
  gWorksheet.mode = kModeReady;
  gWorksheet.pointerColumn = 1;
  gWorksheet.pointerRow = 1;
  gWorksheet.indicatorStart = gScreen.geometry.lastColumn;
  ResetWindowLayout();
}

int columnLetters(int column, char* out) {
  int n = 0;
  if (column > 26) out[n++] = static_cast<char>('A' + (column - 1) / 26 - 1);
  out[n++] = static_cast<char>('A' + (column - 1) % 26);
  out[n] = '\0';
  return n;
}

void redrawAll() {
  gScreen.worksheetShown = true;
  drawPanel();
  drawColumnBorder();
  for (int r = gridTop(); r <= gridBottom(); ++r) drawGridRow(r);
  drawStatusLine();
  drawCellPointer();
  gWorksheet.drawnDisplayState = gWorksheet.displayState;
}

void drawPanel() {
  drawPanelLine1();
  drawPanelText(2, gWorksheet.panelLine2);
  drawPanelText(3, gWorksheet.panelLine3);
}

void drawPanelLine1() {
  // The address of the current cell and ": "; an absent cell ends the line
  // after the protection field, which is empty for it, and its blank.
  char letters[3];
  int n = columnLetters(gWorksheet.pointerColumn, letters);
  shell::PushText(std::string_view(letters, static_cast<std::size_t>(n)));
  shell::AppendInteger(gWorksheet.pointerRow);
  shell::AppendColonBlank();
  shell::AppendBlank();
  shell::Truncate(gScreen.geometry.lastColumn);
  setOutput(1, 1, slot::Panel);
  writeText();
  clearToLineEnd();
}

void drawStatusLine() {
  if (gWorksheet.bottomLineOff) return;
  int row = gScreen.geometry.statusRow + 1;
  setOutput(row, 1, slot::Cell);
  clearToLineEnd();
  std::uint8_t flags = platform::biosKeyboardFlags();
  struct Indicator {
    int column;
    const char* text;
    bool shown;
  } indicators[] = {
      {3, "OVR", gLineEditor.overwrite},
      {20, "SCR", (flags & platform::kFlagScrollLock) != 0},
      {24, "NUM", (flags & platform::kFlagNumLock) != 0},
      {28, "CAP", (flags & platform::kFlagCapsLock) != 0},
      {32, "CMD", macro::gMacro.level > 0},
  };
  for (const Indicator& i : indicators) {
    if (i.shown) drawText(row, i.column, slot::Indicator, i.text);
  }
  gWorksheet.indicatorStart = gScreen.geometry.lastColumn;
  drawModeIndicator(gWorksheet.mode);
}

void drawModeIndicator(std::int16_t mode) {
  if (gWorksheet.bottomLineOff) return;
  int row = gScreen.geometry.statusRow + 1;
  int last = gScreen.geometry.lastColumn;
  // Clear what the previous indicator covered, so no letter of it is left.
  setOutput(row, gWorksheet.indicatorStart, slot::Cell);
  clearToLineEnd();
  std::string_view word = gWorksheet.customIndicatorSet ? gWorksheet.customIndicator : modeWord(mode);
  if (static_cast<int>(word.size()) > last) word = word.substr(word.size() - static_cast<std::size_t>(last));
  int start = last - static_cast<int>(word.size()) + 1;
  drawText(row, start, mode == kModeWait ? slot::Error : slot::Mode, word);
  gWorksheet.indicatorStart = static_cast<std::int16_t>(start);
}

void setMode(std::int16_t mode) {
  gWorksheet.mode = mode;
  if (gScreen.worksheetShown) drawModeIndicator(mode);
}

}  // namespace display
