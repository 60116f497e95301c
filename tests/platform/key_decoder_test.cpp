// Terminal input to BIOS key words: the sequences real terminals send, split
// reads, the lone Esc, UTF-8, and sequences that name no key.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::KeyDecoder;
using Words = std::vector<std::uint16_t>;

// Decodes `bytes` in one feed, without a flush.
Words feed(KeyDecoder& d, const std::string& bytes) {
  Words out;
  platform::keyDecoderFeed(d, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           static_cast<int>(bytes.size()), out);
  return out;
}

Words flush(KeyDecoder& d) {
  Words out;
  platform::keyDecoderFlush(d, out);
  return out;
}

struct KeyCase {
  const char* bytes;   // what the terminal sends
  std::uint16_t word;  // the key word it must give
};

// Checks each case twice: in one read, and one byte per read, where the word
// must come with the last byte and not before. Neither may need a flush.
void expectKeys(const char* term, const std::vector<KeyCase>& cases) {
  KeyDecoder d;
  ASSERT_TRUE(platform::keyDecoderInit(d, term)) << term;
  for (const KeyCase& c : cases) {
    std::string bytes = c.bytes;
    EXPECT_EQ(feed(d, bytes), Words{c.word}) << term << " " << testing::PrintToString(bytes);
    EXPECT_FALSE(platform::keyDecoderPending(d));
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      EXPECT_EQ(feed(d, bytes.substr(i, 1)), Words{})
          << term << " byte " << i << " of " << testing::PrintToString(bytes);
    }
    EXPECT_EQ(feed(d, bytes.substr(bytes.size() - 1)), Words{c.word})
        << term << " byte by byte " << testing::PrintToString(bytes);
  }
}

// What xterm sends in keypad-transmit mode (which the front end turns on),
// and with modifiers.
TEST(KeyDecoder, XtermSequences) {
  // clang-format off
  expectKeys("xterm", {
      {"\033OP", 0x3B00}, {"\033OQ", 0x3C00}, {"\033OR", 0x3D00}, {"\033OS", 0x3E00},
      {"\033[15~", 0x3F00}, {"\033[17~", 0x4000}, {"\033[18~", 0x4100}, {"\033[19~", 0x4200},
      {"\033[20~", 0x4300}, {"\033[21~", 0x4400}, {"\033[23~", 0x8500}, {"\033[24~", 0x8600},
      {"\033[1;2P", 0x5400}, {"\033[1;5P", 0x5E00}, {"\033[1;3P", 0x6800},  // Shift/Ctrl/Alt-F1
      {"\033[21;2~", 0x5D00}, {"\033[21;5~", 0x6700}, {"\033[21;3~", 0x7100},  // ... F10
      {"\033[24;2~", 0x8800}, {"\033[24;5~", 0x8A00}, {"\033[23;3~", 0x8B00},  // F11/F12
      {"\033OA", 0x48E0}, {"\033OB", 0x50E0}, {"\033OD", 0x4BE0}, {"\033OC", 0x4DE0},
      {"\033[A", 0x48E0}, {"\033[B", 0x50E0}, {"\033[D", 0x4BE0}, {"\033[C", 0x4DE0},  // normal
      {"\033OH", 0x47E0}, {"\033OF", 0x4FE0}, {"\033[H", 0x47E0}, {"\033[F", 0x4FE0},
      {"\033[5~", 0x49E0}, {"\033[6~", 0x51E0}, {"\033[2~", 0x52E0}, {"\033[3~", 0x53E0},
      {"\033[1;5D", 0x73E0}, {"\033[1;5C", 0x74E0}, {"\033[1;5A", 0x8DE0}, {"\033[1;5B", 0x91E0},
      {"\033[1;5H", 0x77E0}, {"\033[1;5F", 0x75E0}, {"\033[5;5~", 0x84E0}, {"\033[6;5~", 0x76E0},
      {"\033[1;2D", 0x4BE0}, {"\033[1;3A", 0x9800}, {"\033[3;5~", 0x93E0},
      {"\033[1;6D", 0x73E0},  // Ctrl-Shift-Left counts as Ctrl-Left
      {"\033[Z", 0x0F00},
      {"\033q", 0x1000}, {"\033p", 0x1900}, {"\033a", 0x1E00}, {"\033l", 0x2600},
      {"\033z", 0x2C00}, {"\033m", 0x3200}, {"\033Q", 0x1000}, {"\033M", 0x3200},
      {"\033" "1", 0x7800}, {"\033" "9", 0x8000}, {"\033" "0", 0x8100},
      {"\033-", 0x8200}, {"\033=", 0x8300},
      {"\033\t", 0xA500}, {"\033\x7f", 0x0E00}, {"\033\r", 0x1C00},
      {"\033\033[A", 0x9800},  // ESC-prefixed Alt-Up
      {"\033OM", 0x1C0D},  // keypad Enter
  });
  // clang-format on
}

// tmux and screen send the VT220 Home and End; screen's entry lists no
// modified keys, so those come from the generic xterm grammar.
TEST(KeyDecoder, TmuxAndScreenSequences) {
  // clang-format off
  std::vector<KeyCase> common = {
      {"\033OP", 0x3B00}, {"\033[15~", 0x3F00}, {"\033[21~", 0x4400},
      {"\033OA", 0x48E0}, {"\033OB", 0x50E0}, {"\033OD", 0x4BE0}, {"\033OC", 0x4DE0},
      {"\033[1~", 0x47E0}, {"\033[4~", 0x4FE0}, {"\033[5~", 0x49E0}, {"\033[6~", 0x51E0},
      {"\033[2~", 0x52E0}, {"\033[3~", 0x53E0},
      {"\033[1;5D", 0x73E0}, {"\033[1;5C", 0x74E0}, {"\033[1;5H", 0x77E0}, {"\033[1;5F", 0x75E0},
      {"\033[1;2P", 0x5400}, {"\033[15;5~", 0x6200}, {"\033[Z", 0x0F00},
      {"\033x", 0x2D00}, {"\033X", 0x2D00},
  };
  // clang-format on
  expectKeys("tmux-256color", common);
  expectKeys("screen", common);
}

// The Linux console: its own F1-F5, and Shift-Tab as ESC Tab, which only its
// terminfo entry tells apart from Alt-Tab.
TEST(KeyDecoder, LinuxConsoleSequences) {
  // clang-format off
  expectKeys("linux", {
      {"\033[[A", 0x3B00}, {"\033[[B", 0x3C00}, {"\033[[C", 0x3D00}, {"\033[[D", 0x3E00},
      {"\033[[E", 0x3F00}, {"\033[17~", 0x4000}, {"\033[A", 0x48E0}, {"\033[D", 0x4BE0},
      {"\033[1~", 0x47E0}, {"\033[4~", 0x4FE0}, {"\033\t", 0x0F00},
  });
  // clang-format on
}

// A terminal outside the VT family is decoded by its terminfo entry, not by
// the generic grammar: on a VT52 ESC A is Up, on xterm it is Alt-A.
TEST(KeyDecoder, TerminfoEntryDecidesOverGenericGrammar) {
  expectKeys("vt52", {{"\033"
                       "A",
                       0x48E0},
                      {"\033P", 0x3B00}});
  expectKeys("xterm", {{"\033"
                        "A",
                        0x1E00}});
  expectKeys("rxvt", {{"\033[7$", 0x47E0}, {"\033Od", 0x73E0}, {"\033[11~", 0x3B00}});
}

TEST(KeyDecoder, TypedCharacters) {
  // clang-format off
  expectKeys("xterm", {
      {"a", 0x1E61}, {"A", 0x1E41}, {"1", 0x0231}, {"!", 0x0221}, {" ", 0x3920},
      {"/", 0x352F}, {"?", 0x353F}, {"~", 0x297E}, {"z", 0x2C7A},
      {"\x01", 0x1E01}, {"\x03", 0x2E03}, {"\x1a", 0x2C1A},
      {"\r", 0x1C0D}, {"\n", 0x1C0D}, {"\t", 0x0F09}, {"\x7f", 0x0E08}, {"\x08", 0x0E08},
      {"\xc3\xa9", 130},                          // é
      {"\xe2\x95\x94", 201},                      // ╔
  });
  // clang-format on
}

TEST(KeyDecoder, CharactersTheCodePageLacksAreDropped) {
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  EXPECT_EQ(feed(d,
                 "a\xe2\x82\xac"
                 "b"),
            (Words{0x1E61, 0x3062}));  // € between a and b
  EXPECT_EQ(feed(d,
                 "\xff"
                 "c"),
            (Words{0x2E63}));           // not UTF-8
  EXPECT_EQ(feed(d, "\xc3"), Words{});  // half a character
  EXPECT_TRUE(platform::keyDecoderPending(d));
  EXPECT_EQ(flush(d), Words{});
  EXPECT_FALSE(platform::keyDecoderPending(d));
}

TEST(KeyDecoder, SequenceSplitAcrossTwoReads) {
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  EXPECT_EQ(feed(d, "x\033[1;"), Words{0x2D78});
  EXPECT_TRUE(platform::keyDecoderPending(d));
  EXPECT_EQ(feed(d, "5Dy"), (Words{0x73E0, 0x1579}));
  EXPECT_FALSE(platform::keyDecoderPending(d));
}

// Only the flush after the time-out decides what a pending ESC was.
TEST(KeyDecoder, LoneEscapeOnlyAfterFlush) {
  struct Case {
    const char* bytes;
    Words words;
  } cases[] = {
      {"\033", {0x011B}},  {"\033\033", {0x011B, 0x011B}}, {"\033O", {0x1800}},  // Alt-O
      {"\033[", {0x1A00}},                                                       // Alt-[
      {"\033[1;", {}},  // the start of a sequence, broken off: dropped
      {"\033[[", {}},
  };
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  for (const Case& c : cases) {
    EXPECT_EQ(feed(d, c.bytes), Words{}) << testing::PrintToString(std::string(c.bytes));
    EXPECT_TRUE(platform::keyDecoderPending(d));
    EXPECT_EQ(flush(d), c.words) << testing::PrintToString(std::string(c.bytes));
    EXPECT_FALSE(platform::keyDecoderPending(d));
  }
  // Without a flush the ESC joins what follows.
  EXPECT_EQ(feed(d, "\033"), Words{});
  EXPECT_EQ(feed(d, "q"), Words{0x1000});
}

TEST(KeyDecoder, EscapeBeforeANonSequenceByteIsEscThenThatByte) {
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  EXPECT_EQ(feed(d, "\033\xc3\xa9"), (Words{0x011B, 130}));
  EXPECT_EQ(feed(d, "\033\x01"), (Words{0x011B, 0x1E01}));
  EXPECT_EQ(feed(d, "\033O\r"), (Words{0x1800, 0x1C0D}));
}

// Reports and keys nobody asked for are swallowed whole, never typed.
TEST(KeyDecoder, UnknownSequencesAreSwallowed) {
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  EXPECT_EQ(feed(d, "\033[99;9Xa"), Words{0x1E61});
  EXPECT_EQ(feed(d, "\033[?1;2cb"), Words{0x3062});
  EXPECT_EQ(feed(d, "\033[200~c"), Words{0x2E63});
  EXPECT_EQ(feed(d, "\033[1;5Ed"), Words{0x2064});  // keypad 5 with Ctrl
  EXPECT_EQ(feed(d, "\033O5Ge"), Words{0x1265});
  // A sequence that never ends does not hold up the keys after it for ever.
  EXPECT_EQ(feed(d, "\033[" + std::string(40, '1')), Words{});
  EXPECT_EQ(feed(d, "f"), Words{0x2166});
  EXPECT_FALSE(platform::keyDecoderPending(d));
}

TEST(KeyDecoder, PasteOfManyKeysInOneRead) {
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  EXPECT_EQ(feed(d, "ab\033OP\033[1;5Cc\xc3\xa9\r\033q\033[6~"),
            (Words{0x1E61, 0x3062, 0x3B00, 0x74E0, 0x2E63, 130, 0x1C0D, 0x1000, 0x51E0}));
}

TEST(KeyDecoder, UnknownTerminalStillDecodesTheVtFamily) {
  KeyDecoder d;
  EXPECT_FALSE(platform::keyDecoderInit(d, "no-such-terminal-type"));
  EXPECT_EQ(feed(d, "\033[1;5D\033OP\033[3~"), (Words{0x73E0, 0x3B00, 0x53E0}));
}

}  // namespace
