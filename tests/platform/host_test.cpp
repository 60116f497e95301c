// The host process: SIGINT is the Ctrl-Break interrupt, and end actions run
// newest first when the program ends.
#include "platform/host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace platform;

// Break handling is tested by raising real signals in the test process itself, while whatever ends
// the program runs in a death-test child, whose exit code and stderr the parent matches.
volatile std::sig_atomic_t gBreaks = 0;
void onBreak() { gBreaks = gBreaks + 1; }

TEST(Host, SigintCallsTheBreakHandler) {
  hostInit();
  BreakHandler previous = hostSetBreakHandler(onBreak);
  std::raise(SIGINT);
  std::raise(SIGINT);
  EXPECT_EQ(gBreaks, 2);
  hostSetBreakHandler(previous);
}

void first() { std::fputs("first\n", stderr); }
void second() { std::fputs("second,", stderr); }

TEST(HostDeathTest, EndActionsRunNewestFirstAndTheCodeStands) {
  // Registering inside the statement leaves the end actions to the child alone; first goes in
  // before second, so newest first prints "second,first".
  EXPECT_EXIT(
      {
        hostAtEnd(first);
        hostAtEnd(second);
        hostExit(0);
      },
      ::testing::ExitedWithCode(0), "second,first");
}

TEST(HostDeathTest, SigtermEndsWithCodeZeroAndRemovesSwapFiles) {
  char path[] = "/tmp/run-host-test-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  EXPECT_EXIT(
      {
        hostInit();
        hostRemoveAtSignal(path);
        std::raise(SIGTERM);
      },
      ::testing::ExitedWithCode(0), "");
  // The child shares the file system, so a second removal fails only if SIGTERM already deleted
  // the file.
  EXPECT_NE(std::remove(path), 0) << "the file was removed by the signal";
}

}  // namespace
