// data_commands.cpp: the data commands: storing into cells, reading keys and
// answers, recalculating, positions.
#include "macro/data_commands.h"

namespace macro {

CommandResult let(const CommandCall& call) { return notImplemented(call); }
CommandResult put(const CommandCall& call) { return notImplemented(call); }
CommandResult contents(const CommandCall& call) { return notImplemented(call); }
CommandResult blank(const CommandCall& call) { return notImplemented(call); }
CommandResult recalc(const CommandCall& call) { return notImplemented(call); }
CommandResult recalcColumns(const CommandCall& call) { return notImplemented(call); }
CommandResult get(const CommandCall& call) { return notImplemented(call); }
CommandResult getLabel(const CommandCall& call) { return notImplemented(call); }
CommandResult getNumber(const CommandCall& call) { return notImplemented(call); }
CommandResult look(const CommandCall& call) { return notImplemented(call); }
CommandResult charCode(const CommandCall& call) { return notImplemented(call); }
CommandResult fileExists(const CommandCall& call) { return notImplemented(call); }
CommandResult getDirectory(const CommandCall& call) { return notImplemented(call); }
CommandResult getDefaultDirectory(const CommandCall& call) { return notImplemented(call); }
CommandResult savePosition(const CommandCall& call) { return notImplemented(call); }
CommandResult restorePosition(const CommandCall& call) { return notImplemented(call); }

}  // namespace macro
