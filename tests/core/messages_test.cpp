// The message tables: texts come back exactly, blanks included, and free
// numbers give one NUL.
#include <gtest/gtest.h>
#include <string>

#include "core/messages.h"

namespace {

using namespace core;

// Each row pairs a number with its whole text, and the comparison is byte for byte, so losing the
// blank at either end of " Esc=Cancel " fails. EXPECT_EQ lets the loop go on after a mismatch, and
// the number printed tells which row failed.
TEST(Messages, TextsAreExact) {
  struct Case {
    MessageId id;
    std::string text;
  } cases[] = {
      {1, "Internal Error -- Stack Level"},
      {18, " Esc=Cancel "},
      {34, "Correct Syntax is"},
      {35, "ProgramName"},
      {40, "CAN'T DO IT!  ERROR "},
      {105, "Found Improper Version of "},
      {107, "   Conventional.... "},
      {123, " Loading. Please Wait... "},
      {146, "Enter label: "},
      {147, " (Y/N)? "},
      {161, "[DataFileName]"},
      {248, "Use arrow keys or first letters to move selection, Press Enter to select"},
      {333, "Invalid PDF"},
  };
  for (const Case& c : cases) EXPECT_EQ(core::messageText(c.id), c.text) << c.id;
  // Two outer blanks, the five characters of (Y/N) and the question mark make 8.
  EXPECT_EQ(core::messageText(147).size(), 8u);
  EXPECT_EQ(core::messageText(Msg::CorrectSyntaxIs), "Correct Syntax is");
}

TEST(Messages, FreeNumbersHoldOneNul) {
  for (core::MessageId id : {5, 36, 37, 43, 64, 102, 148, 182, 322, 323, 344, 345, 1000}) {
    // The count form is needed: a string built from the literal "\0" would be empty, while a free
    // number must give a text of size 1.
    EXPECT_EQ(core::messageText(id), std::string(1, '\0')) << id;
  }
  EXPECT_EQ(core::systemMessageText(0), std::string(1, '\0'));
  EXPECT_EQ(core::systemMessageText(41), std::string(1, '\0'));
}

TEST(Messages, SystemTexts) {
  EXPECT_EQ(core::systemMessageText(SysMsg::FileNotFound), "File not found");
  EXPECT_EQ(core::systemMessageText(10), " -- Invalid Coordinate");
  EXPECT_EQ(core::systemMessageText(17), " Try again");
  EXPECT_EQ(core::systemMessageText(25), "Disk drive not ready");
  EXPECT_EQ(core::systemMessageText(37), "You have no reservation for this file");
  EXPECT_EQ(core::systemMessageText(40), "Compatibility mode does not match file");
}

TEST(Messages, IdentityRecord) {
  std::string_view record = core::messageText(0);
  // ASSERT stops the test here, because substr(8) throws on a shorter record. The 17 bytes are 8
  // of tag and 9 of "RUN+++++1".
  ASSERT_EQ(record.size(), 17u);
  EXPECT_EQ(record.substr(0, 8), core::kIdentityTag);
  EXPECT_EQ(record.substr(8), "RUN+++++1");
  core::Identity identity = core::readIdentity();
  EXPECT_STREQ(identity.baseName, "RUN");
  EXPECT_EQ(identity.nameSwitch, 1);
}

}  // namespace
