// macro_check.h: the checks of an application's macros, made once its cells
// and range names stand in the run-time, so that a name or an address in a
// macro is looked up exactly as the macro engine will look it up.
//
// Errors, where the macro would stop with "Error in macro command" or read
// cells the author did not mean: a brace that does not close in its own line
// (the engine reads a brace inside one cell), a brace opened inside a brace,
// a cell right of a menu's last item (the menu would take it for one more).
// Warnings, for text that is legal but rarely meant: a brace whose name is no
// keyword and names no range or cell of the application (the macro ends there
// when it runs), a "}" with no "{", a classic "/X" command with an unknown
// letter, a control character (it beeps), a macro that runs on into a label
// below its last line.
#pragma once

#include "diagnostics.h"
#include "source_reader.h"

namespace appc {

// Checks every macro and macro menu of `app`, whose cells and names the
// builder has put into the run-time. Messages carry the source lines.
void CheckMacros(const Application& app, Diagnostics* diagnostics);

}  // namespace appc
