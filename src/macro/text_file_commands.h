// text_file_commands.h: the one text file a macro reads and writes.
// The command table (command_table.cpp) calls them.
#pragma once

#include "macro/command_table.h"

namespace macro {

CommandResult open(const CommandCall& call);  // OPEN
CommandResult close(const CommandCall& call);  // CLOSE
CommandResult read(const CommandCall& call);  // READ
CommandResult readLine(const CommandCall& call);  // READLN
CommandResult write(const CommandCall& call);  // WRITE
CommandResult writeLine(const CommandCall& call);  // WRITELN
CommandResult setPosition(const CommandCall& call);  // SETPOS
CommandResult getPosition(const CommandCall& call);  // GETPOS
CommandResult fileSize(const CommandCall& call);  // FILESIZE

}  // namespace macro
