// data_commands.h: the data commands: storing into cells, reading keys and
// answers, recalculating, positions.
// The command table (command_table.cpp) calls them.
#pragma once

#include "macro/command_table.h"

namespace macro {

CommandResult let(const CommandCall& call);  // LET
CommandResult put(const CommandCall& call);  // PUT
CommandResult contents(const CommandCall& call);  // CONTENTS
CommandResult blank(const CommandCall& call);  // BLANK
CommandResult recalc(const CommandCall& call);  // RECALC
CommandResult recalcColumns(const CommandCall& call);  // RECALCCOL
CommandResult get(const CommandCall& call);  // GET
CommandResult getLabel(const CommandCall& call);  // GETLABEL
CommandResult getNumber(const CommandCall& call);  // GETNUMBER
CommandResult look(const CommandCall& call);  // LOOK
CommandResult charCode(const CommandCall& call);  // CHARCODE
CommandResult fileExists(const CommandCall& call);  // FEXISTREPL
CommandResult getDirectory(const CommandCall& call);  // GETDIR
CommandResult getDefaultDirectory(const CommandCall& call);  // GETDEFDIR
CommandResult savePosition(const CommandCall& call);  // SAVEPOS
CommandResult restorePosition(const CommandCall& call);  // RESTOREPOS

}  // namespace macro
