// display_hooks.h: what the formula engine tells the screen and asks of it.
// The formula engine lies below the display and cannot call it; the display
// installs these when it is reset (display::ResetWorksheetDisplay). Without a
// display (the formula tests, a formula evaluated by a tool) they are null:
// nothing is shown, and what only the screen knows reads as ERR.
#pragma once

namespace formula {

enum class RecalcStage {
  Started,   // a recalculation runs: the mode indicator shows WAIT
  Finished,  // it is done: the mode before it comes back, the worksheet is redrawn
  Pending,   // a change waits for F9 under manual recalculation: CALC shows, the worksheet is redrawn
};

struct DisplayHooks {
  void (*recalcStage)(RecalcStage stage);
  // The width of a sheet column in the window that holds the cell pointer;
  // 0 for a hidden column (@CELL("width")).
  int (*columnWidth)(int column);
  // The cell pointer's column and row (@CELLPOINTER).
  void (*cellPointer)(int* column, int* row);
};
extern DisplayHooks gDisplayHooks;

}  // namespace formula
