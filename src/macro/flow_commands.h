// flow_commands.h: the flow of control: branches, calls, returns, IF, FOR, the
// error trap, DEFINE, WAIT and the pauses.
// The command table (command_table.cpp) calls them.
#pragma once

#include "macro/command_table.h"

namespace macro {

CommandResult branch(const CommandCall& call);  // BRANCH
CommandResult macsub(const CommandCall& call);  // MACSUB
CommandResult dispatch(const CommandCall& call);  // DISPATCH
CommandResult returnCommand(const CommandCall& call);  // RETURN
CommandResult quit(const CommandCall& call);  // QUIT
CommandResult restart(const CommandCall& call);  // RESTART
CommandResult ifCommand(const CommandCall& call);  // IF
CommandResult forCommand(const CommandCall& call);  // FOR
CommandResult forBreak(const CommandCall& call);  // FORBREAK
CommandResult onError(const CommandCall& call);  // ONERROR
CommandResult define(const CommandCall& call);  // DEFINE
CommandResult wait(const CommandCall& call);  // WAIT
CommandResult pause(const CommandCall& call);  // PAUSE
CommandResult pausePage(const CommandCall& call);  // PAUSEPG
CommandResult breakOff(const CommandCall& call);  // BREAKOFF
CommandResult breakOn(const CommandCall& call);  // BREAKON

}  // namespace macro
