// command_output.h: runs a command line for a test and keeps what it printed.
#pragma once

#include <string>

namespace harness {

struct CommandOutput {
  std::string text;  // standard output and standard error
  int exitCode;      // -1 when it did not exit normally
};

CommandOutput runCommand(const std::string& command);

}  // namespace harness
