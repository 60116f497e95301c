// bound_executable.h: a bound executable: a copy of the run-time with its
// identity record switched to bound mode and an application's program file
// appended after the run-time's menu resource block:
//
//   the run-time (identity "RUNIDENT" + base name + "+" padding + "0")
//   the menu block: magic, entry and menu counts, one LZW stream; its trailer
//   the program file: settings block ... its trailer
//
// In bound mode the run-time finds the menu block's trailer in the 8 bytes
// before the application data. A run-time built without its menu block gets
// the built-in one here.
#pragma once

#include <string>

namespace appc {

// The run-time to copy: `run` in the directory of `appcPath` when it is
// there, else the one of this build.
std::string RuntimeBeside(const char* appcPath);

// Writes `out` (mode 0755) from the run-time and a program file. False with
// a message when something cannot be read or written, or the run-time holds
// no identity record; nothing is left at `out` then.
bool WriteBoundExecutable(const std::string& runtime, const std::string& program, const std::string& out,
                          std::string* message);

}  // namespace appc
