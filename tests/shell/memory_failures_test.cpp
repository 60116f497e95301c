// Fault injection over a whole run of the real program: the loan example is
// loaded, a new amount is typed into its input cell, the sheet recalculates,
// and the program is quit; with 96 KB of conventional memory and no expanded
// memory, so that pages live in the swap file. Page allocations, and in a
// second walk the writes of VM.TMP, are made to fail from the N-th on, for
// N = 1, 2 ... until a run no longer reaches the N-th. Every failing run must
// end through the memory-error report: exit code 0, nothing on standard error
// but the fault's own line, the report's text in the error box of the last
// screen, and no swap file left behind. Each failing N is run again in a
// pseudo-terminal, where Enter dismisses the error box: the program must end
// and give the terminal back as it was.
//
// The keys hold no Enter and no Esc, so that the error box stays on the screen
// until the keys run out whichever key the failure interrupts: the entry is
// ended by moving down, the quit confirmed with Y.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/run_session.h"

namespace {

constexpr const char* kKeys = "{DOWN 4}{RIGHT}200000{DOWN}{CALC}/QYY";
constexpr const char* kOutOfMemoryText = "Out of memory. Press [Enter] and save your data";  // message 261
constexpr const char* kFileErrorText = "Unexpected file error";                           // system message 11
constexpr int kLongestWalk = 200;  // a walk that goes on longer has lost its end

// Which operation a walk fails.
struct FaultKind {
  const char* variable;  // the test build's setting that arms it
  const char* name;      // as its report line names it
};
constexpr FaultKind kPageAllocation = {"FAIL_PAGE_ALLOCATION", "page allocation"};
constexpr FaultKind kSwapWrite = {"FAIL_SWAP_WRITE", "swap write"};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The loan example in a session of its own, for the test build with a fault
// armed at N; the swap file goes to swap/ below the session.
class FaultyRun {
 public:
  FaultyRun(const FaultKind& kind, int n) : kind_(kind), n_(n) {
    for (const char* name : {"LOAN.OVR", "LOAN.WK1"}) {
      std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/" + name, directory() + "/" + name);
    }
    std::filesystem::create_directory(swapDirectory());
    session_.setProgram(RUN_WITH_FAULTS_BINARY);
    for (const auto& [name, value] : environment()) session_.setEnvironment(name, value);
  }

  harness::RunResult runHeadless() const { return session_.run({"LOAN"}, kKeys); }

  const std::string& directory() const { return session_.directory(); }
  bool swapFileGone() const {
    return std::filesystem::is_empty(swapDirectory()) && !std::filesystem::exists(directory() + "/VM.TMP");
  }

  // The settings of the run: the memory, the swap directory and the fault.
  std::vector<std::pair<std::string, std::string>> environment() const {
    return {{"RUN_CONVENTIONAL_KB", "96"},
            {"RUN_EXPANDED_PAGES", "0"},
            {"VMPATH", swapDirectory()},
            {kind_.variable, std::to_string(n_)}};
  }

  // The line the test build writes at its end about the fault.
  std::string report(bool fired, int failure) const {
    return std::string("fault ") + kind_.name + " " + std::to_string(n_) + ": " +
           (fired ? "fired" : "not reached") + ", failure " + std::to_string(failure) + "\n";
  }

  // Names the run in a failure message.
  std::string name() const { return std::string(kind_.name) + " " + std::to_string(n_) + "\n"; }

 private:
  std::string swapDirectory() const { return directory() + "/swap"; }

  FaultKind kind_;  // the operation that fails
  int n_;           // from which one on
  harness::RunSession session_;
};

// Everything a pseudo-terminal run left: what the program sent to the
// terminal, and the files the shell around it wrote.
struct TerminalResult {
  bool shown = false;         // the expected text reached the terminal
  bool ended = false;         // the shell finished within the limit
  std::string output;         // every byte sent to the terminal
  std::string status;         // the program's exit code, as the shell saw it
  std::string before;         // `stty -g` before the program
  std::string after;          // and after it
  std::string standardError;  // the program's
};

// Runs the program in an 80 x 25 pseudo-terminal from a shell that notes the
// terminal's modes before and after; when `text` has been shown, types Enter.
TerminalResult runInTerminal(const FaultyRun& run, const std::string& text) {
  struct winsize size = {25, 80, 0, 0};
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return {};
  if (child == 0) {
    if (chdir(run.directory().c_str()) != 0) _exit(126);
    for (const auto& [name, value] : run.environment()) setenv(name.c_str(), value.c_str(), 1);
    setenv("TERM", "xterm", 1);
    const char* script = "stty -g > before; \"$@\" 2> stderr; echo $? > status; stty -g > after";
    execl("/bin/sh", "sh", "-c", script, "sh", RUN_WITH_FAULTS_BINARY, "--keys", kKeys, "LOAN",
          static_cast<char*>(nullptr));
    _exit(127);
  }

  TerminalResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool open = true;
  while (std::chrono::steady_clock::now() < deadline) {
    struct pollfd fd = {master, POLLIN, 0};
    if (open && poll(&fd, 1, 50) > 0) {
      char buffer[4096];
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        result.output.append(buffer, static_cast<std::size_t>(got));
      } else {
        open = false;  // the slave side is closed: the shell is gone
      }
    }
    if (!result.shown && result.output.find(text) != std::string::npos) {
      result.shown = true;
      if (write(master, "\r", 1) != 1) break;
    }
    if (!open && waitpid(child, nullptr, WNOHANG) == child) {
      result.ended = true;
      child = -1;
      break;
    }
  }
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  close(master);
  result.status = readFile(run.directory() + "/status");
  result.before = readFile(run.directory() + "/before");
  result.after = readFile(run.directory() + "/after");
  result.standardError = readFile(run.directory() + "/stderr");
  return result;
}

// What a walk saw: how many runs failed, and with which text.
struct WalkResult {
  int outOfMemory = 0;  // runs that ended with message 261
  int fileError = 0;    // runs that ended with "Unexpected file error"
};

// A failing run, in the terminal: the error box shows, Enter ends the
// program, and the terminal is given back: its modes as before, keypad mode
// and the alternate screen left, the cursor shown.
void checkInTerminal(const FaultyRun& run, const std::string& text, int failure) {
  TerminalResult t = runInTerminal(run, text);
  ASSERT_TRUE(t.shown) << run.name() << "the error box in the terminal:\n" << t.output;
  ASSERT_TRUE(t.ended) << run.name() << "the program ends after Enter:\n" << t.output;
  EXPECT_EQ(t.status, "0\n") << run.name();
  EXPECT_EQ(t.standardError, run.report(true, failure)) << run.name();
  EXPECT_FALSE(t.before.empty()) << run.name();
  EXPECT_EQ(t.before, t.after) << run.name() << "the terminal's modes are given back";
  std::string end = t.output.substr(t.output.find(text));
  EXPECT_NE(end.find("\033[?1l\033>\033[?1049l"), std::string::npos)
      << run.name() << "keypad mode and alternate screen left";
  EXPECT_NE(end.find("\033[?25h"), std::string::npos) << run.name() << "the cursor shown";
  EXPECT_TRUE(run.swapFileGone()) << run.name() << "VM.TMP is removed";
}

// Walks N from 1 until a run completes without reaching the N-th operation,
// checking every run on the way, headless and in a terminal.
WalkResult walk(const FaultKind& kind) {
  WalkResult result;
  for (int n = 1; n <= kLongestWalk; ++n) {
    FaultyRun run(kind, n);
    harness::RunResult r = run.runHeadless();
    EXPECT_FALSE(r.timedOut) << run.name() << r.text();
    EXPECT_EQ(r.exitCode, 0) << run.name() << "a normal exit, not a signal\n" << r.text();
    EXPECT_TRUE(run.swapFileGone()) << run.name() << "VM.TMP is removed";
    if (r.standardError == run.report(false, 0)) {
      // Completed: the new amount's payment on a worksheet that was quit.
      EXPECT_NE(r.row(13).find("$1,264.14"), std::string::npos) << run.name() << r.text();
      return result;
    }
    // Failed: the report names the failure, the error box shows its text,
    // and nothing else was written (no sanitizer report).
    int failure = 0;
    for (int number : {5, 11}) {
      if (r.standardError == run.report(true, number)) failure = number;
    }
    if (failure == 0) {
      ADD_FAILURE() << run.name() << "not a failure of the memory-error report:\n" << r.text();
      return result;
    }
    const char* text = failure == 5 ? kOutOfMemoryText : kFileErrorText;
    ++(failure == 5 ? result.outOfMemory : result.fileError);
    EXPECT_EQ(r.row(1), text) << run.name() << r.text();
    checkInTerminal(run, text, failure);
    if (testing::Test::HasFailure()) return result;
  }
  ADD_FAILURE() << kind.name << ": still failing at " << kLongestWalk;
  return result;
}

TEST(VirtualMemoryFaults, FailedPageAllocationsEndThroughTheOutOfMemoryReport) {
  WalkResult w = walk(kPageAllocation);
  EXPECT_GT(w.outOfMemory, 0) << "the seam fires";
  EXPECT_EQ(w.fileError, 0) << "a page that cannot be had is out of memory";
}

TEST(VirtualMemoryFaults, FailedSwapWritesEndThroughTheMemoryErrorReport) {
  WalkResult w = walk(kSwapWrite);
  // Writing the file out or extending it leaves a page without a slot; a
  // buffer that cannot be written back is a file error.
  EXPECT_GT(w.outOfMemory, 0) << "a write that creates or extends VM.TMP fails";
  EXPECT_GT(w.fileError, 0) << "a write-back fails";
}

}  // namespace

namespace {

// Memory so small that the swap file gets fewer than four buffers: the
// program ends with the report, and the VM.TMP it created is deleted.
TEST(VirtualMemoryFaults, TooFewSwapBuffersEndTheProgramAndTheSwapFileGoes) {
  harness::RunSession session;
  session.writeProgramFile("APP.OVR");
  session.setEnvironment("RUN_CONVENTIONAL_KB", "40");
  session.setEnvironment("RUN_EXPANDED_PAGES", "0");
  session.setEnvironment("VMPATH", "");
  harness::RunResult r = session.run({"APP"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(1), "Not enough buffers for virtual memory") << r.text();
  EXPECT_FALSE(std::filesystem::exists(session.directory() + "/VM.TMP"));
}

}  // namespace
