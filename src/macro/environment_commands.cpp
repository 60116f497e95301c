// environment_commands.cpp: the keyboard and the environment: locks, function
// keys, help and name boxes, tables, in-cell editing, the movement area,
// drill-down, switches of the program file, other programs.
#include "macro/environment_commands.h"

namespace macro {

CommandResult escapeOn(const CommandCall& call) { return notImplemented(call); }
CommandResult escapeOff(const CommandCall& call) { return notImplemented(call); }
CommandResult slashOn(const CommandCall& call) { return notImplemented(call); }
CommandResult slashOff(const CommandCall& call) { return notImplemented(call); }
CommandResult functionKeyOn(const CommandCall& call) { return notImplemented(call); }
CommandResult shiftFunctionKeyOn(const CommandCall& call) { return notImplemented(call); }
CommandResult altFunctionKeyOn(const CommandCall& call) { return notImplemented(call); }
CommandResult ctrlFunctionKeyOn(const CommandCall& call) { return notImplemented(call); }
CommandResult functionKeyOff(const CommandCall& call) { return notImplemented(call); }
CommandResult shiftFunctionKeyOff(const CommandCall& call) { return notImplemented(call); }
CommandResult altFunctionKeyOff(const CommandCall& call) { return notImplemented(call); }
CommandResult ctrlFunctionKeyOff(const CommandCall& call) { return notImplemented(call); }
CommandResult functionKeyDo(const CommandCall& call) { return notImplemented(call); }
CommandResult shiftFunctionKeyDo(const CommandCall& call) { return notImplemented(call); }
CommandResult altFunctionKeyDo(const CommandCall& call) { return notImplemented(call); }
CommandResult ctrlFunctionKeyDo(const CommandCall& call) { return notImplemented(call); }
CommandResult context(const CommandCall& call) { return notImplemented(call); }
CommandResult helpBox(const CommandCall& call) { return notImplemented(call); }
CommandResult nameBox(const CommandCall& call) { return notImplemented(call); }
CommandResult helpTable(const CommandCall& call) { return notImplemented(call); }
CommandResult setKey(const CommandCall& call) { return notImplemented(call); }
CommandResult templateTable(const CommandCall& call) { return notImplemented(call); }
CommandResult inCellOn(const CommandCall& call) { return notImplemented(call); }
CommandResult inCellOff(const CommandCall& call) { return notImplemented(call); }
CommandResult restrict(const CommandCall& call) { return notImplemented(call); }
CommandResult drill(const CommandCall& call) { return notImplemented(call); }
CommandResult drillDown(const CommandCall& call) { return notImplemented(call); }
CommandResult drillRestrictOn(const CommandCall& call) { return notImplemented(call); }
CommandResult drillRestrictKept(const CommandCall& call) { return notImplemented(call); }
CommandResult drillRestrictOff(const CommandCall& call) { return notImplemented(call); }
CommandResult getDefaultOn(const CommandCall& call) { return notImplemented(call); }
CommandResult getDefaultOff(const CommandCall& call) { return notImplemented(call); }
CommandResult saveOvrOn(const CommandCall& call) { return notImplemented(call); }
CommandResult saveOvrOff(const CommandCall& call) { return notImplemented(call); }
CommandResult compatibleOn(const CommandCall& call) { return notImplemented(call); }
CommandResult compatibleOff(const CommandCall& call) { return notImplemented(call); }
CommandResult system(const CommandCall& call) { return notImplemented(call); }
CommandResult getFile(const CommandCall& call) { return notImplemented(call); }
CommandResult call(const CommandCall& call) { return notImplemented(call); }

void drillDownFromKeyboard() {}  // no drill-down table can be set yet ({DRILLDOWN})

}  // namespace macro
