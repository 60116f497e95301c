// macro_menus.cpp: the menus a macro builds from worksheet cells, and the menu
// styles.
//
// A macro menu is a row of label cells: each is an item's name, the cell
// below it the item's description, and the cell two rows below the name the
// first cell of the item's macro. The items run right from the first one up
// to the first cell that is no label with a text. The menu engine of the
// slash menus shows it (shell/slash_menu.h) in the style of the built-in
// menus, or in the vertical box once {POPUPMENU} has placed one; the choice
// is read from the user (pause bit 2), not from the macro.
#include "macro/macro_menus.h"

#include <cmath>
#include <cstring>

#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "macro/macro_arguments.h"
#include "macro/macro_engine.h"
#include "shell/slash_menu.h"
#include "store/cell_store.h"

namespace macro {
namespace {

// The text of a label cell in the value state into `out` (room for
// `room` characters and the terminator), cut to fit; false for any other cell.
bool labelText(int column, int row, char* out, int room) {
  store::FindCell(column, row);
  if (!store::CellFound()) return false;
  std::uint16_t flags = store::gCurrentCell.flags;
  if (!store::isTextKind(flags) || (flags & store::kValueStateMask) != store::kStateValue) return false;
  char text[store::kMaxStoredText];
  int n = store::CopyText(text);
  if (n > room) n = room;
  std::memcpy(out, text, static_cast<std::size_t>(n));
  out[n] = '\0';
  return true;
}

// Fills the engine's macro menu from the row of items starting at
// (column, row): names along the row, descriptions in the row below.
void buildMenu(int column, int row) {
  shell::MacroMenu& menu = shell::gSlashMenu.macroMenu;
  menu.count = 0;
  for (int c = column; c <= store::kSheetColumns && menu.count < shell::kMaxMenuItems; ++c) {
    shell::MacroMenuItem& item = menu.item[menu.count];
    if (!labelText(c, row, item.name, shell::kMacroItemName) || item.name[0] == '\0') break;
    if (!labelText(c, row + 1, item.description, shell::kMacroItemDescription)) item.description[0] = '\0';
    ++menu.count;
  }
}

// MENUBRANCH and MENUCALL: shows the menu at the location and branches to (or
// calls) the chosen item's macro. Esc goes on after the command; so does a
// Ctrl-Break, which the key source has already handed to the macro's trap.
CommandResult showMacroMenu(const CommandCall& call, bool asCall) {
  store::RangeAddress r;
  if (call.count != 1 || !argumentLocation(call.argument[0], &r)) return wrongCommand();
  int column = r.firstColumn < r.lastColumn ? r.firstColumn : r.lastColumn;
  int row = r.firstRow < r.lastRow ? r.firstRow : r.lastRow;
  char first[shell::kMacroItemName + 1];
  if (!labelText(column, row, first, shell::kMacroItemName)) {
    reportMacroError(core::Msg::TargetCellWrongType);
    return CommandResult::Continue;
  }
  buildMenu(column, row);
  int level = gMacro.level;
  gMacro.pauseBits |= kPauseGetKey;
  int chosen = shell::SelectFromMenu(shell::kFirstMacroMenu);
  gMacro.pauseBits &= static_cast<std::uint16_t>(~kPauseGetKey);
  if (!display::gWorksheet.panelFrozen) display::drawPanel();
  // A key that started a macro of its own meanwhile leaves this level's
  // reading where it was.
  if (chosen <= 0 || gMacro.level != level) return CommandResult::Continue;
  int itemColumn = column + chosen - 1;
  if (asCall) {
    callSubroutine(itemColumn, row + 2);
  } else {
    branchTo(itemColumn, row + 2);
  }
  return CommandResult::Continue;
}

// The layout the menu style brings takes effect: MENU mode is left and the
// screen drawn anew.
void menuStyleChanged() {
  if (display::gWorksheet.mode == display::kModeMenu) display::setMode(display::kModeReady);
  ++display::gWorksheet.displayState;
  if (display::gScreen.worksheetShown) display::redrawAll();
}

}  // namespace

// MENUBRANCH location: the chosen item's macro goes on at this level.
CommandResult menuBranch(const CommandCall& call) { return showMacroMenu(call, false); }

// MENUCALL location: the chosen item's macro runs as a subroutine.
CommandResult menuCall(const CommandCall& call) { return showMacroMenu(call, true); }

// POPUPMENU [column, row]: macro menus in the vertical box with its left
// column and top row (0: centred); no arguments: in the built-in style.
CommandResult popupMenu(const CommandCall& call) {
  shell::SlashMenuState& s = shell::gSlashMenu;
  if (call.count == 0) {
    s.popup = false;
    s.popupColumn = s.popupRow = 0;
    return CommandResult::Continue;
  }
  if (call.count != 2) return wrongCommand();
  double place[2] = {};
  for (int i = 0; i < 2; ++i) {
    if (!argumentNumber(call.argument[i], &place[i]) || place[i] != std::trunc(place[i]) || place[i] < 0 ||
        place[i] > 32767) {
      return wrongCommand();
    }
  }
  s.popup = true;
  s.popupColumn = static_cast<std::int16_t>(place[0]);
  s.popupRow = static_cast<std::int16_t>(place[1]);
  return CommandResult::Continue;
}

// PULLDOWNMENU: the pull-down bar, with the borders on.
CommandResult pullDownMenu(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  shell::UseMenuStyle(shell::MenuStyle::PullDown);
  display::gWorksheet.bordersOff = false;
  menuStyleChanged();
  return CommandResult::Continue;
}

// RINGMENU: the classic menu line on the control panel.
CommandResult ringMenu(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  shell::UseMenuStyle(shell::MenuStyle::CommandLine);
  menuStyleChanged();
  return CommandResult::Continue;
}

}  // namespace macro
