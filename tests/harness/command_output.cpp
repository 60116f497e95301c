// command_output.cpp: a command's output through a pipe.
#include "harness/command_output.h"

#include <sys/wait.h>

#include <cstdio>

namespace harness {

// Runs a command line through popen with standard error joined to standard output, and reads the
// pipe to its end before pclose collects the status.
CommandOutput runCommand(const std::string& command) {
  CommandOutput out{"", -1};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  int status = pclose(pipe);
  // A status from a signal leaves exitCode at -1.
  if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
  return out;
}

}  // namespace harness
