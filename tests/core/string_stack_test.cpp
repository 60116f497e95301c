// The string stack: texts built in stack order in one area, and the
// operations on the top string.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/string_stack.h"
#include "core/failure.h"
#include "platform/host.h"

namespace {

using namespace core;

// The stack is one global, so it is emptied around each test; the levels and offsets expected
// below count from an empty stack.
class StringStackTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetStack(); }
  void TearDown() override { core::ResetStack(); }
};

TEST_F(StringStackTest, TextsFollowEachOtherInStackOrder) {
  core::PushText("abc");
  core::PushInteger(7);
  core::PushText("de");
  EXPECT_EQ(core::StackLevel(), 3);
  // "abc" fills offsets 0 to 2 and the integer at level 2 takes no text bytes, so "de" starts at
  // 3.
  EXPECT_EQ(core::gStack.offset[3], 3) << "a new string starts after the nearest string below";
  EXPECT_EQ(core::TopText(), "de");
  core::Pop();
  EXPECT_EQ(core::TopKind(), core::kKindInteger);
  EXPECT_EQ(core::TopInteger(), 7);
  core::Pop();
  core::PushText("xyz");
  EXPECT_EQ(core::gStack.offset[2], 3) << "popping freed the text";
  core::Concat();
  EXPECT_EQ(core::TopText(), "abcxyz");
  EXPECT_EQ(core::StackLevel(), 1);
}

TEST_F(StringStackTest, ConcatCutsAt240) {
  core::PushText(std::string(200, 'a'));
  core::PushText(std::string(200, 'b'));
  core::Concat();
  EXPECT_EQ(core::TopLength(), 240);
  // The lower string is kept whole and the upper one gives only its first 40 characters, 200 + 40
  // = 240.
  EXPECT_EQ(core::TopText(), std::string(200, 'a') + std::string(40, 'b'));
}

TEST_F(StringStackTest, ReplaceBelowThenConcatCloseTheGap) {
  core::PushText("one");
  core::PushText("two");
  core::PushText("three");
  core::ReplaceBelow();  // "three" now sits at level 2, after a gap where "two" was
  EXPECT_EQ(core::TopText(), "three");
  // "three" still starts at offset 6, behind the three bytes "two" had, so joining has to move it
  // down to offset 3. The later "!" shows that the next push starts at the joined text's new end.
  core::Concat();
  EXPECT_EQ(core::TopText(), "onethree");
  core::PushText("!");
  core::Concat();
  EXPECT_EQ(core::TopText(), "onethree!");
}

TEST_F(StringStackTest, AppendTwoDigits) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {99, "99"}, {100, "??"}, {-1, "??"}};
  for (const Case& c : cases) {
    // The append calls extend the top string, so each case needs an empty one of its own.
    core::PushEmpty();
    core::AppendTwoDigits(c.value);
    EXPECT_EQ(core::TopText(), c.text) << c.value;
    core::Pop();
  }
}

TEST_F(StringStackTest, NumbersAndRawBytes) {
  core::PushEmpty();
  core::AppendInteger(-32768);
  core::AppendBlank();
  core::AppendLong(2147483647);
  core::AppendColonBlank();
  // The low byte goes first: 0x41 is 'A', 0x42 is 'B'.
  core::AppendWord(0x4241);
  EXPECT_EQ(core::TopText(), "-32768 2147483647: AB");
  core::Pop();
  core::PushEmpty();
  core::AppendRepeated('*', 3);
  core::AppendZeros(2);
  core::AppendBlanks(1);
  // The length 6 keeps the two NULs; without it the expected string would end after "***".
  EXPECT_EQ(core::TopText(), std::string("***\0\0 ", 6));
}

TEST_F(StringStackTest, CuttingAndSearching) {
  core::PushText("  hello world  ");
  // Positions count from 1 and the text has 15 characters, so 0 and 16 lie just outside it. The
  // search includes its start position, and its 0 for "not found" can't be mistaken for a
  // position.
  EXPECT_EQ(core::CharAt(3), 'h');
  EXPECT_EQ(core::CharAt(0), -1);
  EXPECT_EQ(core::CharAt(16), -1);
  EXPECT_EQ(core::Find(1, 'o'), 7);
  EXPECT_EQ(core::Find(8, 'o'), 10);
  EXPECT_EQ(core::Find(11, 'o'), 0);
  core::Trim();
  EXPECT_EQ(core::TopText(), "hello world");
  core::KeepRight(5);
  EXPECT_EQ(core::TopText(), "world");
  core::SetLength(7);
  EXPECT_EQ(core::TopText(), "world  ");
  core::SetLength(3);
  EXPECT_EQ(core::TopText(), "wor");
  core::Mid(2, 5);
  EXPECT_EQ(core::TopText(), "or");
  core::Mid(9, 5);
  EXPECT_EQ(core::TopText(), "") << "a start beyond the end leaves an empty string";
}

TEST_F(StringStackTest, SplitAndTake) {
  core::PushText("AB:CD");
  // The split position goes to the new top item: characters 1 and 2 stay below, and 3 onward move
  // up.
  core::SplitAt(3);
  EXPECT_EQ(core::TopText(), ":CD");
  EXPECT_EQ(core::TakeFirstChar(), ':');
  // The shift binds tighter than the or, so the first character is the low byte: 0x4443.
  EXPECT_EQ(core::TakeFirstWord(), 'C' | 'D' << 8);
  EXPECT_EQ(core::TakeFirstChar(), -1);
  core::Pop();
  EXPECT_EQ(core::TopText(), "AB");
  core::SplitAt(10);
  EXPECT_EQ(core::TopText(), "") << "splitting past the end gives an empty item";
  core::Pop();
  // Room for "AB" and its closing NUL, with nothing to spare.
  char buffer[3];
  core::PopOut(buffer);
  EXPECT_STREQ(buffer, "AB");
  EXPECT_EQ(core::StackLevel(), 0);
}

TEST_F(StringStackTest, TextAreaOverflowCutsRatherThanOverruns) {
  for (int i = 0; i < 34; ++i) core::PushText(std::string(240, 'x'));  // 8,160 bytes
  core::PushText(std::string(100, 'y'));
  // The last string gets just what the 34 full ones left of the area, which must be under 100
  // bytes for a cut to show.
  EXPECT_EQ(core::TopLength(), core::kTextAreaSize - 34 * 240);
}

// Without a screen, the failure's text goes to standard error as the program
// ends (the error box's own path is a test of the shell's presenter).
TEST(StringStackDeathTest, A51stItemIsAnInternalErrorThatEndsTheProgram) {
  // The statement runs in a child process, so ending the program doesn't end the test run. The
  // loop's <= pushes one item more than the stack has levels.
  EXPECT_EXIT(
      {
        core::InstallPresenters(nullptr, nullptr);
        core::ResetStack();
        for (int i = 0; i <= core::kStackLevels; ++i) core::PushInteger(1);
      },
      ::testing::ExitedWithCode(0), "Unexpected error: STRSTK [0-9]+");
}

}  // namespace
