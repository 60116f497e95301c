// macro_menus.h: the menus a macro builds from worksheet cells, and the menu
// styles.
// The command table (command_table.cpp) calls them.
#pragma once

#include "macro/command_table.h"

namespace macro {

CommandResult menuBranch(const CommandCall& call);  // MENUBRANCH
CommandResult menuCall(const CommandCall& call);  // MENUCALL
CommandResult popupMenu(const CommandCall& call);  // POPUPMENU
CommandResult pullDownMenu(const CommandCall& call);  // PULLDOWNMENU
CommandResult ringMenu(const CommandCall& call);  // RINGMENU

}  // namespace macro
