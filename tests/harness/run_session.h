// run_session.h: the test harness that runs the real `run` program.
//
// A session owns a temporary directory, the working directory of the program.
// `run` starts build/bin/run there headless, with the keys given in macro
// notation, and collects what it left: the screen text, the attributes, the
// events (one line per sound), standard error and the exit code. `start` runs
// it the same way but hands it back running, for a test that waits for what
// it does and signals it (Ctrl-Break is SIGINT) before it collects the rest.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "harness/command_output.h"

namespace harness {

struct RunResult {
  int exitCode = -1;                 // -1 when the program did not exit normally
  bool timedOut = false;             // killed after the time limit
  std::vector<std::string> screen;   // UTF-8 rows, trailing blanks removed
  std::vector<std::string> attributes;  // rows of two hex digits a cell
  std::vector<std::string> events;   // "beep 1400 85", ...
  std::string standardError;

  // Row r of the screen (1-based), empty past the end.
  std::string row(int r) const;
  // The attribute byte at a 1-based row and column.
  std::uint8_t attribute(int r, int column) const;
  // Sounds made.
  int beeps() const;
  // The whole screen, for failure messages.
  std::string text() const;
};

// A program that RunSession::start started and that runs on while the test
// looks at what it does and signals it. A program still running when this
// ends is killed.
class RunningProgram {
 public:
  RunningProgram(RunningProgram&& other) noexcept;
  RunningProgram& operator=(RunningProgram&&) = delete;
  RunningProgram(const RunningProgram&) = delete;
  ~RunningProgram();

  pid_t pid() const { return pid_; }

  // Polls `ready` until it holds: true then; false when the program ended
  // first or the time limit passed. For a condition the program brings about
  // (a file written, a line in the trace), so that no test guesses how long
  // a slow machine takes.
  bool waitFor(const std::function<bool()>& ready);

  // Whether the program has ended (it is collected then).
  bool ended();

  // Sends the signal; false when the program has ended.
  bool signal(int sig);

  // The event lines written so far ("beep 1400 85").
  std::vector<std::string> events() const;

  // Waits for the end, killing the program when the time limit passes, and
  // collects what it left.
  RunResult finish();

 private:
  friend class RunSession;
  RunningProgram(pid_t pid, std::string outputDirectory);

  pid_t pid_;
  std::string out_;        // where the screen, attribute, event and error files go
  bool ended_ = false;
  int status_ = 0;         // waitpid's, once ended
  std::chrono::steady_clock::time_point deadline_;
};

class RunSession {
 public:
  RunSession();
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // The temporary directory (a host path without trailing slash).
  const std::string& directory() const { return directory_; }

  // Writes a file below the directory (sub-directories are created).
  void writeFile(const std::string& name, const std::string& bytes) const;

  // A real program file of an empty application, and beside it an empty data
  // file of the same name with the extension WK1 unless one is there.
  void writeProgramFile(const std::string& name) const;

  // A data file without cells.
  void writeDataFile(const std::string& name) const;

  // An application compiled by the real appc: `source` goes to NAME.app, and
  // NAME.OVR and its data file NAME.WK1 are written beside it. What appc
  // printed, and its exit code.
  CommandOutput compileApplication(const std::string& name, const std::string& source) const;

  // An environment variable for the program (empty value: removed).
  void setEnvironment(const std::string& name, const std::string& value);

  // Runs this program in place of `run` (a test build of it).
  void setProgram(const std::string& binary) { program_ = binary; }

  // Runs `run --headless` with these words and keys; `cwd` below the directory.
  RunResult run(const std::vector<std::string>& words, const std::string& keys = "",
                const std::string& cwd = "") const;

  // The same, but returns as soon as the program has started. One program at
  // a time: a second one would write over the first one's files.
  RunningProgram start(const std::vector<std::string>& words, const std::string& keys = "",
                       const std::string& cwd = "") const;

 private:
  std::string directory_;
  std::string program_;  // the program that `run` starts: build/bin/run unless set
  std::vector<std::pair<std::string, std::string>> environment_;
};

// The trailer that ends a program file with `dataBytes` bytes of data.
std::string programTrailer(std::uint32_t dataBytes);

}  // namespace harness
