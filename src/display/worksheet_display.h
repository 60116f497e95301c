// worksheet_display.h: the worksheet screen: the control panel, the column and
// row borders, the grid, the status line with its indicators and the mode
// indicator.
//
// One window over the sheet, drawn from column A and row 1 with the default
// column width. The cell store, the window records, titles, hidden columns and
// the second window are drawn here once they exist; until then the grid is
// that of an empty worksheet.
#pragma once

#include <cstdint>
#include <string_view>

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

struct WorksheetDisplayState {
  std::int16_t mode;                  // the current mode
  char customIndicator[kPanelLineMax + 1];  // {INDICATE} text
  bool customIndicatorSet;            // the custom indicator replaces the mode word
  std::int16_t indicatorStart;        // start column of the last mode indicator drawn
  char panelLine2[kPanelLineMax + 1];  // prompt or menu line kept for redraws
  char panelLine3[kPanelLineMax + 1];  // menu help line kept for redraws
  std::int16_t displayState;          // counts layout changes
  std::int16_t drawnDisplayState;     // displayState at the last full redraw
  std::int16_t pointerColumn;         // the cell pointer, 1-based sheet column
  std::int16_t pointerRow;            // and row
  bool bottomLineOff;                 // the status line is hidden
};
extern WorksheetDisplayState gWorksheet;

// Start values: READY, pointer at A1, empty panel.
void resetWorksheetDisplay();

// Draws the whole screen and records the display state.
void redrawAll();

// The control panel: line 1 (the current cell), lines 2 and 3 as kept.
void drawPanel();
void drawPanelLine1();

// The status line, and the mode indicator on it.
void drawStatusLine();
void drawModeIndicator(std::int16_t mode);

// Sets the mode and draws its indicator.
void setMode(std::int16_t mode);

// The letters of a sheet column (1 = A, 27 = AA, 256 = IV).
int columnLetters(int column, char* out);

}  // namespace display
