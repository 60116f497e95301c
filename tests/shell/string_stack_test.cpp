// The string stack: texts built in stack order in one area, and the
// operations on the top string.
#include "shell/string_stack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/headless_platform.h"
#include "platform/host.h"

namespace {

using namespace shell;

// The stack is one global, gStack, shared by the whole test process, so it is emptied on both
// sides of each test and no leftover level shifts the next test's counts and offsets.
class StringStackTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStack(); }
  void TearDown() override { ResetStack(); }
};

TEST_F(StringStackTest, TextsFollowEachOtherInStackOrder) {
  PushText("abc");
  PushInteger(7);
  PushText("de");
  EXPECT_EQ(StackLevel(), 3);
  // Levels count from 1 and offsets from 0: "abc" fills bytes 0 to 2, and the integer at level 2
  // takes no text space.
  EXPECT_EQ(gStack.offset[3], 3) << "a new string starts after the nearest string below";
  EXPECT_EQ(TopText(), "de");
  Pop();
  EXPECT_EQ(TopKind(), kKindInteger);
  EXPECT_EQ(TopInteger(), 7);
  Pop();
  PushText("xyz");
  EXPECT_EQ(gStack.offset[2], 3) << "popping freed the text";
  Concat();
  EXPECT_EQ(TopText(), "abcxyz");
  EXPECT_EQ(StackLevel(), 1);
}

TEST_F(StringStackTest, ConcatCutsAt240) {
  PushText(std::string(200, 'a'));
  PushText(std::string(200, 'b'));
  Concat();
  EXPECT_EQ(TopLength(), 240);
  EXPECT_EQ(TopText(), std::string(200, 'a') + std::string(40, 'b'));
}

TEST_F(StringStackTest, ReplaceBelowThenConcatCloseTheGap) {
  PushText("one");
  PushText("two");
  PushText("three");
  // The texts start at bytes 0, 3 and 6, so Concat has to move "three" down to byte 3. Appending
  // "!" afterwards checks that the joined item's length and end still agree.
  ReplaceBelow();  // "three" now sits at level 2, after a gap where "two" was
  EXPECT_EQ(TopText(), "three");
  Concat();
  EXPECT_EQ(TopText(), "onethree");
  PushText("!");
  Concat();
  EXPECT_EQ(TopText(), "onethree!");
}

TEST_F(StringStackTest, AppendTwoDigits) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {99, "99"}, {100, "??"}, {-1, "??"}};
  for (const Case& c : cases) {
    PushEmpty();
    AppendTwoDigits(c.value);
    EXPECT_EQ(TopText(), c.text) << c.value;
    Pop();
  }
}

TEST_F(StringStackTest, NumbersAndRawBytes) {
  PushEmpty();
  AppendInteger(-32768);
  AppendBlank();
  AppendLong(2147483647);
  AppendColonBlank();
  // The low byte goes first: 0x41 is 'A', then 0x42 is 'B'.
  AppendWord(0x4241);
  EXPECT_EQ(TopText(), "-32768 2147483647: AB");
  Pop();
  PushEmpty();
  AppendRepeated('*', 3);
  AppendZeros(2);
  AppendBlanks(1);
  // The explicit length 6 is needed because a plain C string would end at the first zero byte.
  EXPECT_EQ(TopText(), std::string("***\0\0 ", 6));
}

TEST_F(StringStackTest, CuttingAndSearching) {
  // Fifteen characters, numbered from 1, so 0 and 16 lie just outside. Find returns a position in
  // the whole string, not one relative to its start argument, and 0 for no match.
  PushText("  hello world  ");
  EXPECT_EQ(CharAt(3), 'h');
  EXPECT_EQ(CharAt(0), -1);
  EXPECT_EQ(CharAt(16), -1);
  EXPECT_EQ(Find(1, 'o'), 7);
  EXPECT_EQ(Find(8, 'o'), 10);
  EXPECT_EQ(Find(11, 'o'), 0);
  Trim();
  EXPECT_EQ(TopText(), "hello world");
  KeepRight(5);
  EXPECT_EQ(TopText(), "world");
  SetLength(7);
  EXPECT_EQ(TopText(), "world  ");
  SetLength(3);
  EXPECT_EQ(TopText(), "wor");
  Mid(2, 5);
  EXPECT_EQ(TopText(), "or");
  Mid(9, 5);
  EXPECT_EQ(TopText(), "") << "a start beyond the end leaves an empty string";
}

TEST_F(StringStackTest, SplitAndTake) {
  PushText("AB:CD");
  SplitAt(3);
  EXPECT_EQ(TopText(), ":CD");
  EXPECT_EQ(TakeFirstChar(), ':');
  // Low byte first again. This empties the string but leaves its item on the stack, hence the Pop
  // below.
  EXPECT_EQ(TakeFirstWord(), 'C' | 'D' << 8);
  EXPECT_EQ(TakeFirstChar(), -1);
  Pop();
  EXPECT_EQ(TopText(), "AB");
  SplitAt(10);
  EXPECT_EQ(TopText(), "") << "splitting past the end gives an empty item";
  Pop();
  // Room for two characters and the terminating zero.
  char buffer[3];
  PopOut(buffer);
  EXPECT_STREQ(buffer, "AB");
  EXPECT_EQ(StackLevel(), 0);
}

TEST_F(StringStackTest, TextAreaOverflowCutsRatherThanOverruns) {
  for (int i = 0; i < 34; ++i) PushText(std::string(240, 'x'));  // 8,160 bytes
  PushText(std::string(100, 'y'));
  // The last string gets only the bytes left after 8,160, so this holds only while kTextAreaSize
  // is between 8,160 and 8,260.
  EXPECT_EQ(TopLength(), kTextAreaSize - 34 * 240);
}

// At program end, the first screen row goes to standard error, where a death
// test can see what the program showed.
[[noreturn]] void printTopRowAndExit(int code) {
  std::fprintf(stderr, "%s\n", harness::screenRow(1).c_str());
  // Ends at once, without exit handlers or static destructors; stderr is unbuffered, so the row is
  // already out.
  std::_Exit(code);
}

TEST(StringStackDeathTest, A51stItemIsAnInternalErrorThatEndsTheProgram) {
  // The statement runs in a child process, so neither the hook nor the exit touches the other
  // tests.
  EXPECT_EXIT(
      {
        harness::startHeadless("~");
        platform::hostSetExitHook(printTopRowAndExit);
        for (int i = 0; i <= kStackLevels; ++i) PushInteger(1);
      },
      ::testing::ExitedWithCode(0), "Unexpected error: STRSTK [0-9]+");
}

}  // namespace
