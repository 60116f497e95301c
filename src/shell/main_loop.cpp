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

#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/line_editor.h"
#include "display/pointer_movement.h"
#include "display/worksheet_display.h"
#include "formula/recalculation.h"
#include "macro/environment_commands.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"
#include "shell/slash_menu.h"
#include "shell/startup.h"

namespace shell {

MainLoopState gMainLoop;

void ResetMainLoop() { gMainLoop = MainLoopState{}; }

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
  std::int16_t level = core::StackLevel();
  if (level == 0) return;
  core::ResetStack();
  core::ShowMessageError(core::Msg::InternalErrorStackLevel);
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
  core::gRun.breakFlag = 0;
  if (display::gWorksheet.displayState != display::gWorksheet.drawnDisplayState) display::redrawAll();
  display::drawPanelLine1();

  core::KeyCode k = macro::nextMainLoopKey();
  gMainLoop.currentKey = k;
  if (k == core::key::None) return;
  if (k == core::key::Slash || k == core::key::Less) {
    runSlashMenu();
    return;
  }
  if ((k >= 32 && k <= 255) || k == core::key::F2) {
    if (k == core::key::F2) {
      display::EnterCell(display::kStartEditCell);
    } else {
      display::EnterCell(display::kStartNewEntry, k);
    }
    // An entry ended by a movement key moves on with it.
    if (display::isMovementKey(display::gCellEntry.endKey)) display::moveByKey(display::gCellEntry.endKey);
    return;
  }
  if (gMainLoop.bottomLineMarker != 0) {
    gMainLoop.bottomLineMarker = 0;
    display::drawStatusLine();
  }
  macro::MacroState& m = macro::gMacro;
  switch (k) {
    case core::key::Esc:
      if (m.pauseBits & macro::kPauseHalt) {  // {PAUSE} lets go
        m.pauseBits &= static_cast<std::uint16_t>(~macro::kPauseHalt);
        display::makePointerVisible();
      } else if (m.level == 0) {
        macro::startMacro("\\1");  // the application's own menu key
      }
      return;
    case core::key::F10:  // draws the current graph once graphs exist
      return;
    case core::key::Enter: {
      std::int16_t pending = formula::gRecalc.pending;
      if (pending < 0 || (pending != 0 && macro::macroWaits())) {
        if (formula::gRecalc.automatic) {
          formula::Recalculate();
        } else {
          display::redrawAll();
        }
      }
      if ((m.pauseBits & macro::kPausePage) == 0) macro::drillDownFromKeyboard();
      return;
    }
    case core::key::AltF3:
      macro::chooseAndRunMacro();
      return;
    case core::key::PgUp:
    case core::key::PgDn:
      if (m.pauseBits & macro::kPausePage) {  // while {PAUSEPG} holds
        if (k == core::key::PgUp) {
          m.pauseBits &= static_cast<std::uint16_t>(~macro::kPausePage);
          display::makePointerVisible();
        } else {
          macro::drillDownFromKeyboard();
        }
        return;
      }
      display::moveByKey(k);
      return;
    case core::key::F9:
      formula::Recalculate();
      return;
    case core::key::F5:
      display::goTo();
      return;
    default:
      if (display::isMovementKey(k)) {
        display::moveByKey(k);
      } else {
        Beep();
      }
      return;
  }
}

void MainLoop() {
  gMainLoop.loadRequested = true;
  for (;;) MainLoopTurn();
}

}  // namespace shell
