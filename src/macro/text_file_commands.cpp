// text_file_commands.cpp: the one text file a macro reads and writes.
#include "macro/text_file_commands.h"

namespace macro {

CommandResult open(const CommandCall& call) { return notImplemented(call); }
CommandResult close(const CommandCall& call) { return notImplemented(call); }
CommandResult read(const CommandCall& call) { return notImplemented(call); }
CommandResult readLine(const CommandCall& call) { return notImplemented(call); }
CommandResult write(const CommandCall& call) { return notImplemented(call); }
CommandResult writeLine(const CommandCall& call) { return notImplemented(call); }
CommandResult setPosition(const CommandCall& call) { return notImplemented(call); }
CommandResult getPosition(const CommandCall& call) { return notImplemented(call); }
CommandResult fileSize(const CommandCall& call) { return notImplemented(call); }

}  // namespace macro
