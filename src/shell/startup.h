// startup.h: everything between the start of `run` and the first key of the
// main loop, and the orderly end of the program.
//
// `Startup` reads the identity record, installs the critical-error and
// Ctrl-Break handlers, detects the keyboard and the display adapter, reads
// VMPATH, parses the command line, opens the program file and checks its
// trailer, then runs the main loop. The program ends only through
// `EndProgram`, always with exit code 0.
#pragma once

#include <csignal>
#include <cstdint>
#include <string_view>

#include "core/run_state.h"
#include "platform/dos_files.h"
#include "platform/host.h"

namespace files {
struct Stream;
}

namespace shell {

constexpr std::uint32_t kTrailerMagic = 0x1DEBED5C;
constexpr int kTrailerSize = 8;  // 32-bit length L, then the magic

// Program file open states.
constexpr std::int16_t kProgramFileClosed = 0;
constexpr std::int16_t kProgramFileReading = 1;  // opened with the reading open
constexpr std::int16_t kProgramFileUpdate = 2;   // opened with the update open (reserved)

// The shared facts (break flag, changed flag, data-file name, adapter) are
// core::gRun.
struct StartupState {
  char runtimeBaseName[9];                  // "RUN", from the identity record
  char executableName[13];                  // the base name with ".EXE", as last asked for
  std::int16_t programNameSwitch;           // 1 program mode, 0 bound mode
  char programFileName[platform::kDosPathMax];  // absolute, upper case
  char startDirectory[platform::kDosPathMax];   // current drive and directory at start
  std::uint16_t keyboardFunctionBase;  // 0 standard BIOS functions, 0x10 enhanced
  std::int16_t criticalErrorFlag;      // 1 once the critical-error handler has shown a message
  files::Stream* programFile;          // kept open while the application is loaded
  std::int16_t programFileState;       // kProgramFileClosed, ...Reading, ...Update
  std::uint32_t applicationDataStart;  // 0-based file position S of the application data
  std::uint32_t trailerLength;         // L of the program file's trailer
  char vmDirectory[platform::kDosPathMax + 1];  // VMPATH with a trailing backslash, or empty
  std::uint32_t randomSeed;            // from the time of day, for @RAND
  bool warnUnsavedChanges;             // the application asks before quitting with changes
  bool endActionRegistered;            // the start directory comes back at the end
  platform::BreakHandler previousBreakHandler;  // the Ctrl-Break vector before ours
};
extern StartupState gStartup;

// Runs the start-up sequence on a command tail and then the main loop; does
// not return.
[[noreturn]] void Startup(std::string_view commandTail);

// Checks a file name and rewrites it in place (a buffer of kDosPathMax bytes)
// as an absolute upper-case path. Failures have shown their message.
bool FileNameCheck(char* name);

// The first existing file for `name`: in the start directory, as given, in the
// current directory, then along PATH. The run-time's own executable (the base
// name with extension EXE) is the running `run` itself. Nothing found: empty.
void FindOnPath(char* result, const char* name);

// Opens the program file (0 the reading open, 1 the update open), checks its
// trailer and leaves the stream at the application data start. Failures show
// their message and return false.
bool OpenProgramFile(int update);

// Restores the machine and ends the program with exit code 0.
[[noreturn]] void EndProgram();

// The Quit command: confirm, warn about unsaved changes, end.
void QuitCommand();

// The critical-error handler (INT 24h) of the whole program.
int CriticalErrorHandler(const platform::CriticalError& error);

// The load sequence of the main loop's first turn.
void RunLoadSequence();

// Every subsystem's state as a new application starts: the one reset of the
// whole run-time, for the load sequence, the tools and the tests. The error
// box, the failure presenter and the screen come first; what the files hold
// (compression pages, a held data file, a macro's open text file) is given
// back next; then the floors from the ground up (formula::ResetFormulaFloor,
// which resets the store and the core below it), then the display, the macro
// engine, the files and the shell. The start-up's facts (gStartup, core::gRun), the open
// streams and the platform stay as they are.
void ResetRunTime();

}  // namespace shell
