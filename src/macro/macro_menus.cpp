// macro_menus.cpp: the menus a macro builds from worksheet cells, and the menu
// styles.
#include "macro/macro_menus.h"

namespace macro {

CommandResult menuBranch(const CommandCall& call) { return notImplemented(call); }
CommandResult menuCall(const CommandCall& call) { return notImplemented(call); }
CommandResult popupMenu(const CommandCall& call) { return notImplemented(call); }
CommandResult pullDownMenu(const CommandCall& call) { return notImplemented(call); }
CommandResult ringMenu(const CommandCall& call) { return notImplemented(call); }

}  // namespace macro
