// eval_command.h: `appc eval FORMULA [--listing]`, which compiles a formula
// and evaluates it in an empty worksheet, as a cell entry would be.
#pragma once

namespace appc {

// The subcommand's arguments (after "eval"); answers the exit code.
int EvalCommand(int argc, char** argv);

}  // namespace appc
