// Code page 437 against Unicode: the glyphs a PC screen shows, and back.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, BoxDrawingAndLettersRoundTrip) {
  struct Case {
    std::uint8_t byte;
    char32_t unicode;
  } cases[] = {{201, U'╔'}, {205, U'═'}, {187, U'╗'}, {186, U'║'}, {200, U'╚'}, {188, U'╝'},
               {218, U'┌'}, {196, U'─'}, {179, U'│'}, {130, U'é'}, {225, U'ß'}, {'A', U'A'},
               {1, U'☺'}, {127, U'⌂'}, {255, 0x00A0}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::cp437ToUnicode(c.byte), c.unicode) << int(c.byte);
    // Codes below 32 are checked one way, so 1 must give U'☺' but nothing is asked of the way
    // back.
    if (c.byte >= 32) {
      EXPECT_EQ(platform::unicodeToCp437(c.unicode), c.byte) << int(c.byte);
    }
  }
  // The euro sign has no place in the code page. The answer -1 lies outside 0 to 255, so it can't
  // be taken for a byte.
  EXPECT_EQ(platform::unicodeToCp437(U'€'), -1);
}

TEST(Cp437, Utf8BothWays) {
  // A character without a code becomes one '?', not one per UTF-8 byte: E2 82 AC shrinks to a
  // single mark.
  EXPECT_EQ(platform::utf8ToCp437("caf\xC3\xA9 \xE2\x82\xAC"), "caf\x82 ?");
  EXPECT_EQ(platform::cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(platform::cp437ToUtf8("a\x01", true), "a☺");
  EXPECT_EQ(platform::cp437ToUtf8("a\x01", false), "a\x01");
}

TEST(Cp437, UpperCaseFoldsAsDosDoes) {
  EXPECT_EQ(platform::cp437ToUpper('a'), 'A');
  EXPECT_EQ(platform::cp437ToUpper(0x82), 0x90);  // é to É
  EXPECT_EQ(platform::cp437ToUpper(0x85), 'A');   // à to A
  EXPECT_EQ(platform::cp437ToUpper('1'), '1');
}

}  // namespace
