// The failure channel: the texts of failures, and the end of the program
// when a failure is raised while another is being shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/failure.h"
#include "core/string_stack.h"

namespace {

std::string failureText(const core::Failure& failure) {
  core::ResetStack();
  core::PushFailureText(failure);
  std::string text(core::TopText());
  core::Pop();
  return text;
}

TEST(FailureText, EachKindHasItsText) {
  EXPECT_EQ(failureText({core::FailureKind::Internal, "RSCREEN", 42, 0}), "Unexpected error: RSCREEN 42");
  EXPECT_EQ(failureText({core::FailureKind::Memory, "", 0, 5}), "Out of memory. Press [Enter] and save your data");
  EXPECT_EQ(failureText({core::FailureKind::Memory, "", 0, 7}), "Name Table corrupt");
  EXPECT_EQ(failureText({core::FailureKind::Trap, "errortrapoff()", 0, 0}), "Internal error: errortrapoff()");
}

// A presenter that fails again while it shows the first failure, as a store
// that keeps failing would as the program ends.
[[noreturn]] void failAgain(const core::Failure& failure) {
  core::PushFailureText(failure);
  std::fprintf(stderr, "shown: %.*s\n", static_cast<int>(core::TopLength()), core::TopText().data());
  core::Pop();
  core::Fail({core::FailureKind::Memory, "", 0, 11});
}

TEST(FailureDeathTest, ASecondFailureWhileOneIsShownEndsTheProgram) {
  EXPECT_EXIT(
      {
        core::ResetStack();
        core::InstallPresenters(nullptr, failAgain);
        core::Fail({core::FailureKind::Memory, "", 0, 1});
      },
      ::testing::ExitedWithCode(0), "shown: All VM buffers are locked");
}

}  // namespace
