// Keys in macro notation: what a script of keys types.
#include <gtest/gtest.h>

#include "macro/key_script.h"
#include "macro/keyword_table.h"

namespace {

using core::KeyCode;
namespace key = core::key;

// A refused script fails the test without ending it, and the failure shows the script with the
// parser's own message; the caller still compares whatever keys came back.
std::vector<KeyCode> keys(std::string_view text) {
  std::vector<KeyCode> out;
  std::string error;
  EXPECT_TRUE(macro::parseKeyScript(text, &out, &error)) << text << ": " << error;
  return out;
}

// The counterpart for scripts that must be refused: it hands back the message, so that a caller
// can look for the words that tell one refusal from another.
std::string errorOf(std::string_view text) {
  std::vector<KeyCode> out;
  std::string error;
  EXPECT_FALSE(macro::parseKeyScript(text, &out, &error)) << text;
  return error;
}

TEST(KeyScript, Notation) {
  using V = std::vector<KeyCode>;
  EXPECT_EQ(keys("/WGF"), (V{'/', 'W', 'G', 'F'}));
  EXPECT_EQ(keys("ab~"), (V{'a', 'b', key::Enter}));
  EXPECT_EQ(keys("{down 3}~"), (V{key::Down, key::Down, key::Down, key::Enter}));
  EXPECT_EQ(keys("{l}{R}{u}{D}"), (V{key::Left, key::Right, key::Up, key::Down}));
  EXPECT_EQ(keys("{}{;a comment}x"), (V{'x'}));
  // Braces around a single character type that character itself; a bare ~ would be Enter and a
  // bare { would open a name.
  EXPECT_EQ(keys("{{}{~}"), (V{'{', '~'}));
  EXPECT_EQ(keys("{PGDN 0}"), V{}) << "a count below 1 gives no key";
  EXPECT_EQ(keys("{RIGHT 40000}"), (V{key::Right})) << "a count above 32000 counts 1";
  EXPECT_EQ(keys("{RIGHT x}"), (V{key::Right})) << "a count that is no number counts 1";
  EXPECT_EQ(keys("{ESC}{Escape}{BS}{BIGLEFT}{BIGRIGHT}"),
            (V{key::Esc, key::Esc, key::Backspace, key::BackTab, key::Tab}));
  EXPECT_EQ(keys("{CALC}{GRAPH}{INS}{MENU}{BREAK}"), (V{key::F9, key::F10, key::Ins, '/', key::Break}));
  EXPECT_EQ(keys("{CHARCODE 506}{CHARCODE 1}"), (V{key::AltF3, 1}));
  // The two bytes C3 A9 are one character, é, and so give one key: 130, its place in code page
  // 437.
  EXPECT_EQ(keys("caf\xC3\xA9"), (V{'c', 'a', 'f', 130})) << "UTF-8 text types code page 437";
  EXPECT_EQ(keys("a\nb\r\n"), (V{'a', 'b'})) << "line breaks lay out a script";
}

TEST(KeyScript, NamesForKeysTheMacroLanguageDoesNotName) {
  using V = std::vector<KeyCode>;
  EXPECT_EQ(keys("{F1}{F10}{SHIFT-F1}{CTRL-F10}{ALT-F3}"),
            (V{key::F1, key::F10, key::ShiftF1, key::CtrlF10, key::AltF3}));
  EXPECT_EQ(keys("{ALT-Q}{alt-p}{ALT-A}{ALT-M}"), (V{key::AltQ, key::AltP, key::AltA, key::AltM}));
  // A control letter gives its ASCII control code, so C is 3. CTRL-LEFT gives the same key as
  // BIGLEFT and takes a count as well.
  EXPECT_EQ(keys("{ALT-1}{ALT-=}{CTRL-C}{CTRL-END}{CTRL-LEFT 2}"),
            (V{key::Alt1, key::AltEquals, 3, key::CtrlEnd, key::BackTab, key::BackTab}));
}

TEST(KeyScript, WhatIsNoKey) {
  // BRANCH is in the keyword table but stands for a command, so its message differs from that of
  // an unknown name.
  EXPECT_NE(errorOf("{BRANCH A1}").find("command"), std::string::npos);
  EXPECT_NE(errorOf("{NOSUCHKEY}").find("names no key"), std::string::npos);
  EXPECT_NE(errorOf("{DOWN").find("closing brace"), std::string::npos);
  // 506 is accepted above and 300 is not: the valid codes are no unbroken range.
  EXPECT_NE(errorOf("{CHARCODE 300}").find("no key code"), std::string::npos);
  EXPECT_NE(errorOf("a\tb").find("control character"), std::string::npos);
  // The euro sign is well-formed UTF-8, but code page 437 has no place for it.
  EXPECT_NE(errorOf("\xE2\x82\xAC").find("code page 437"), std::string::npos);
}

TEST(KeywordTable, LookupIsExactAfterUpperCasing) {
  // The exact size means that adding or removing a keyword must change this number too.
  ASSERT_EQ(macro::keywords().size(), 171u);
  const macro::Keyword* down = macro::findKeyword("down");
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->code, key::Down);
  EXPECT_TRUE(down->repeat);
  EXPECT_EQ(macro::findKeyword("LET")->code, 286);
  EXPECT_EQ(macro::findKeyword("DRILLRESTRICTRI")->code, 952);
  EXPECT_EQ(macro::findKeyword("FORMBREAK")->code, 992);
  // The beginning of a keyword, here of DOWN, does not match it.
  EXPECT_EQ(macro::findKeyword("DOW"), nullptr);
  EXPECT_EQ(macro::findKeyword(""), nullptr);
  // 286 is the code of LET: commands and keys share one numbering, and isKeyCode tells them apart.
  EXPECT_FALSE(macro::isKeyCode(286));
  EXPECT_TRUE(macro::isKeyCode(key::Del));
}

}  // namespace
