// main_loop.cpp: the main loop and its key dispatch.
//
// The tests of a turn, in order (the first that applies wins): the load
// sequence; the string-stack check; clearing the menu result and the break
// flag; a full redraw when the display state changed; the next key; "/" or
// "<" to the slash menu; printable keys to cell entry; F2 to editing; the
// bottom-line marker; Esc; F10; Enter; the function keys with fixed actions;
// the movement keys; a beep for anything else. Actions whose subsystems are
// not part of the program yet are left out of the dispatch, so their keys
// fall through to the beep or do nothing, as a key without a READY action does.
#include "shell/main_loop.h"

#include "display/worksheet_display.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"
#include "shell/slash_menu.h"
#include "shell/startup.h"
#include "shell/string_stack.h"

namespace shell {

MainLoopState gMainLoop;

namespace {

// The slash menu: the built-in path starts afresh unless a macro drives the
// menus; a new application loaded by a command reruns the load sequence.
void runSlashMenu() {
  if (gMainLoop.bottomLineMarker != 0) {
    gMainLoop.bottomLineMarker = 0;
    display::drawStatusLine();
  }
  if (macro::gMacro.level == 0) gSlashMenu.path[0].depth = 0;
  if (SlashMenu()) gMainLoop.loadRequested = true;
}

// The string stack must be empty between keys.
void checkStringStack() {
  std::int16_t level = StackLevel();
  if (level == 0) return;
  ResetStack();
  ShowMessageError(Msg::InternalErrorStackLevel);
  if (level < 0) EndProgram();
}

}  // namespace

void MainLoopTurn() {
  if (gMainLoop.loadRequested) {
    gMainLoop.loadRequested = false;
    RunLoadSequence();
  }
  checkStringStack();
  gMainLoop.menuResult = 0;
  gStartup.breakFlag = 0;
  if (display::gWorksheet.displayState != display::gWorksheet.drawnDisplayState) display::redrawAll();
  display::drawPanelLine1();

  KeyCode k = macro::nextKey();
  gMainLoop.currentKey = k;
  if (k == key::None) return;
  if (k == key::Slash || k == key::Less) {
    runSlashMenu();
    return;
  }
  if (k >= 32 && k <= 255) {
    Beep();  // cell entry comes with the worksheet store
    return;
  }
  if (gMainLoop.bottomLineMarker != 0) {
    gMainLoop.bottomLineMarker = 0;
    display::drawStatusLine();
  }
  switch (k) {
    case key::Esc:     // starts the application's "\1" macro once macros run
    case key::Enter:   // recalculation and drill-down act here once they exist
    case key::F10:     // draws the current graph once graphs exist
      return;
    default:
      Beep();
      return;
  }
}

void MainLoop() {
  gMainLoop.loadRequested = true;
  for (;;) MainLoopTurn();
}

}  // namespace shell
