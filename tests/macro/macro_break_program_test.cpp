// Ctrl-Break in a real application whose start macro never ends: a FOR loop
// whose step is 0 counts nowhere. The program runs as a process; SIGINT is
// its Ctrl-Break, SIGTERM ends it from outside. The test waits for the macro
// trace to show the loop going round before it signals, and for the beep or
// the trace again afterwards, so that a slow machine only makes it slower.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "harness/command_output.h"
#include "harness/run_session.h"

namespace {

// The loop's body as the trace shows each of its steps.
constexpr const char* kBodyStep = " {LET N,N+1}";

class BreakInALoop : public ::testing::Test {
 protected:
  // Compiles LOOP.OVR: N (A1) counts the rounds of the body; \0 runs
  // `start`, which begins the loop; `more` adds source lines.
  void compile(const std::string& start, const std::string& more = "") {
    session_.writeFile("loop.app", more +
                                       "\n[names]\nN = A1\nI = A2\n"
                                       "[cells]\nA1 input = 0\nA2 input = 0\n" +
                                       "[macros]\n\\0 at J1\n|" + start + "\n" +
                                       "BODY at J10\n|{LET N,N+1}\n");
    const std::string dir = session_.directory();
    harness::CommandOutput out = harness::runCommand(std::string(APPC_BINARY) + " " + dir + "/loop.app -o " + dir +
                                                     "/LOOP.OVR --data " + dir + "/LOOP.WK1");
    ASSERT_EQ(out.exitCode, 0) << out.text;
  }

  harness::RunningProgram start() const { return session_.start({"--macro-trace", tracePath(), "LOOP"}); }

  std::string tracePath() const { return session_.directory() + "/trace.txt"; }

  // The body's steps in the trace so far.
  int bodySteps() const {
    std::ifstream in(tracePath());
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(kBodyStep) != std::string::npos ? 1 : 0;
    return n;
  }

  bool swapFileThere() const { return std::filesystem::exists(session_.directory() + "/VM.TMP"); }

  harness::RunSession session_;
};

// The count A1 shows on the panel's first line ("A1: U (V) 123"), -1 without one.
long shownCount(const harness::RunResult& r) {
  const std::string line = r.row(1);
  const std::string head = "A1: U (V) ";
  if (line.rfind(head, 0) != 0) return -1;
  std::istringstream in(line.substr(head.size()));
  long n = -1;
  in >> n;
  return n;
}

TEST_F(BreakInALoop, CtrlBreakStopsTheLoopAndTheProgramGoesOnInReady) {
  compile("{FOR I,1,1,0,BODY}");
  harness::RunningProgram program = start();
  ASSERT_TRUE(program.waitFor([this] { return bodySteps() >= 2; })) << "the loop went round";
  ASSERT_TRUE(program.signal(SIGINT));
  harness::RunResult r = program.finish();
  ASSERT_FALSE(r.timedOut) << "the Break did not stop the loop\n" << r.text();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(25).substr(75), "READY") << r.text();
  // The macro stopped where the Break met it: no step ran after the last one traced.
  EXPECT_EQ(shownCount(r), bodySteps()) << r.text();
  EXPECT_GE(shownCount(r), 2);
  EXPECT_EQ(r.standardError, "");
}

// Ctrl-Break switched off, by the macro or by the application's setting:
// SIGINT only beeps and the loop goes on; SIGTERM still ends the program, and
// the swap file it had made goes with it. The application's cells need more
// than the small memory holds, so that there is a swap file to remove.
TEST_F(BreakInALoop, WithBreakOffCtrlBreakBeepsAndAnEndingSignalStillEndsTheProgram) {
  struct Case {
    const char* start;
    const char* settings;
  } cases[] = {
      {"{BREAKOFF}{FOR I,1,1,0,BODY}", ""},
      {"{FOR I,1,1,0,BODY}", "[settings]\nctrl-break = off\n"},
  };
  session_.setEnvironment("RUN_CONVENTIONAL_KB", "64");
  session_.setEnvironment("RUN_EXPANDED_PAGES", "0");
  session_.setEnvironment("VMPATH", "");
  for (const Case& c : cases) {
    compile(c.start, std::string(c.settings) + "[cells]\nC1..D1000 number = 1\n");
    std::filesystem::remove(tracePath());
    harness::RunningProgram program = start();
    ASSERT_TRUE(program.waitFor([this] { return bodySteps() >= 2 && swapFileThere(); }))
        << "the loop went round with a swap file: " << c.start << c.settings;
    ASSERT_TRUE(program.signal(SIGINT));
    ASSERT_TRUE(program.waitFor([&program] { return !program.events().empty(); })) << "a beep";
    EXPECT_EQ(program.events().front().rfind("beep ", 0), 0u) << program.events().front();
    const int steps = bodySteps();
    EXPECT_TRUE(program.waitFor([this, steps] { return bodySteps() > steps + 1; })) << "the loop went on";
    ASSERT_TRUE(program.signal(SIGTERM));
    harness::RunResult r = program.finish();
    EXPECT_FALSE(r.timedOut) << c.start << c.settings;
    EXPECT_EQ(r.exitCode, 0) << c.start << c.settings;
    EXPECT_EQ(r.beeps(), 1) << c.start << c.settings;
    EXPECT_FALSE(swapFileThere()) << c.start << c.settings;
    EXPECT_EQ(r.standardError, "");
  }
}

}  // namespace
