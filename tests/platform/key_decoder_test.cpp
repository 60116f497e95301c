// Terminal input to BIOS key words: the sequences real terminals send, split
// reads, the lone Esc, UTF-8, and sequences that name no key; the keyboard
// protocol's events, the modifier keys and locks they report, and the
// terminal's answers.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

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
      {"\x13", platform::kScrollLockWord},      // Ctrl-S is the Scroll Lock key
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

// {==== The keyboard protocol ================================================

struct ProtocolCase {
  const char* bytes;  // what a terminal with the protocol on sends
  Words words;        // the key words it must give
};

// Checks each case in one read and one byte per read: the words come with the
// last byte and not before. The decoder is in the protocol's mode.
void expectProtocolKeys(const std::vector<ProtocolCase>& cases) {
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  platform::keyDecoderUseProtocol(d, true);
  for (const ProtocolCase& c : cases) {
    std::string bytes = c.bytes;
    EXPECT_EQ(feed(d, bytes), c.words) << testing::PrintToString(bytes);
    EXPECT_FALSE(platform::keyDecoderPending(d));
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      EXPECT_EQ(feed(d, bytes.substr(i, 1)), Words{})
          << "byte " << i << " of " << testing::PrintToString(bytes);
    }
    EXPECT_EQ(feed(d, bytes.substr(bytes.size() - 1)), c.words)
        << "byte by byte " << testing::PrintToString(bytes);
  }
}

// Every key gives what the terminal's old encoding of it gave.
TEST(KeyDecoderProtocol, KeysTypeAsTheOldEncodingDid) {
  // clang-format off
  expectProtocolKeys({
      // Text: the reported text, else the shifted key, else the key with
      // Shift and Caps Lock applied to letters.
      {"\033[97u", {0x1E61}}, {"\033[97;2;65u", {0x1E41}}, {"\033[97:65;2u", {0x1E41}},
      {"\033[97;2u", {0x1E41}}, {"\033[97;65u", {0x1E41}}, {"\033[97;66u", {0x1E61}},
      {"\033[97;129;97u", {0x1E61}}, {"\033[49:33;2;33u", {0x0221}}, {"\033[32u", {0x3920}},
      {"\033[233;;233u", {130}}, {"\033[0;;8364u", {}},  // no key, a text the code page lacks
      {"\033[0;;233:252:233:252:233:252:233u", {130, 129, 130, 129, 130, 129, 130}},
      // Ctrl: the control character; keys without one stay themselves.
      {"\033[97;5u", {0x1E01}}, {"\033[97;6u", {0x1E01}}, {"\033[122;5u", {0x2C1A}},
      {"\033[91;5u", {0x011B}}, {"\033[50;5u", {0x0300}}, {"\033[32;5u", {0x0300}},
      {"\033[54;5u", {0x071E}}, {"\033[49;5u", {0x0231}},
      {"\033[115;5u", {platform::kScrollLockWord}}, {"\033[115;5:2u", {platform::kScrollLockWord}},
      {"\033[1092::97;5u", {0x1E01}},  // Ctrl with the a key of a Cyrillic layout
      // Alt (and Meta), which wins over Ctrl.
      {"\033[97;3u", {0x1E00}}, {"\033[97;4u", {0x1E00}}, {"\033[97;7u", {0x1E00}},
      {"\033[97;33u", {0x1E00}}, {"\033[49;3u", {0x7800}}, {"\033[61;3u", {0x8300}},
      // Enter, Tab, Backspace and Esc, alike with and without Ctrl.
      {"\033[13u", {0x1C0D}}, {"\033[13;5u", {0x1C0D}}, {"\033[13;3u", {0x1C00}},
      {"\033[9u", {0x0F09}}, {"\033[9;2u", {0x0F00}}, {"\033[9;5u", {0x0F09}},
      {"\033[9;3u", {0xA500}}, {"\033[127u", {0x0E08}}, {"\033[127;5u", {0x0E08}},
      {"\033[127;3u", {0x0E00}}, {"\033[27u", {0x011B}},
      // Cursor and function keys.
      {"\033[A", {0x48E0}}, {"\033[1;5D", {0x73E0}}, {"\033[1;3A", {0x9800}}, {"\033[H", {0x47E0}},
      {"\033[F", {0x4FE0}}, {"\033[P", {0x3B00}}, {"\033[1;2P", {0x5400}}, {"\033[13~", {0x3D00}},
      {"\033[21;5~", {0x6700}}, {"\033[24~", {0x8600}}, {"\033[2~", {0x52E0}},
      {"\033[3;5~", {0x93E0}}, {"\033[6~", {0x51E0}},
      // The keypad, as the keys of the main block.
      {"\033[57400;129u", {0x0231}}, {"\033[57400;129;49u", {0x0231}}, {"\033[57411u", {0x092A}},
      {"\033[57414u", {0x1C0D}}, {"\033[57417u", {0x4BE0}}, {"\033[57424;5u", {0x75E0}},
      {"\033[57427u", {}}, {"\033[1E", {}},
      // A repeat types again; a release types nothing.
      {"\033[97;1:2u", {0x1E61}}, {"\033[1;1:2C", {0x4DE0}},
      {"\033[97;1:3u", {}}, {"\033[1;1:3A", {}}, {"\033[21;1:3~", {}}, {"\033[13;1:3u", {}},
      // Modifier and lock keys, F13 and media keys; Super and Hyper, which a
      // PC keyboard lacks.
      {"\033[57441;2u", {}}, {"\033[57358;65u", {}}, {"\033[57376u", {}}, {"\033[57428u", {}},
      {"\033[97;9u", {}}, {"\033[1;9A", {}}, {"\033[97;17u", {}},
      // Pasted text and the old sequences still come as they are.
      {"a", {0x1E61}}, {"\033OP", {0x3B00}}, {"\033[Z", {0x0F00}}, {"\xc3\xa9", {130}},
  });
  // clang-format on
}

// One session of events: after each the words it gave and the flags byte.
TEST(KeyDecoderProtocol, FollowsModifierKeysAndLocks) {
  constexpr std::uint8_t L = platform::kFlagLeftShift, R = platform::kFlagRightShift,
                         C = platform::kFlagCtrl, A = platform::kFlagAlt,
                         N = platform::kFlagNumLock,
                         K = platform::kFlagCapsLock;
  struct Step {
    const char* bytes;
    Words words;
    std::uint8_t flags;
  } steps[] = {
      {"\033[57441;2u", {}, L},            // left Shift down
      {"\033[97;2;65u", {0x1E41}, L},      // A
      {"\033[57441;2:2u", {}, L},          // its repeat
      {"\033[57447;2u", {}, L | R},        // right Shift down too
      {"\033[57441;2:3u", {}, R},          // left up, the right one still down
      {"\033[57447;1:3u", {}, 0},          // right up
      {"\033[57442;1u", {}, C},            // left Ctrl down, told before the event
      {"\033[57449;7u", {}, C | A},        // right Alt down
      {"\033[57442;3:3u", {}, A},          // Ctrl up
      {"\033[57449;1:3u", {}, 0},          // Alt up
      {"\033[57358;65u", {}, K},           // Caps Lock on
      {"\033[57358;65:3u", {}, K},
      {"\033[57360;193u", {}, K | N},      // Num Lock on
      {"\033[97;129u", {0x1E61}, N},       // Caps Lock went off elsewhere
      // Scroll Lock: its key on the press, not on a repeat or the release;
      // the keyboard toggles the lock, never the decoder.
      {"\033[57359;129u", {platform::kScrollLockWord}, N},
      {"\033[57359;129:2u", {}, N},
      {"\033[57359;129:3u", {}, N},
      {"\033[57443;131u", {}, N | A},      // left Alt down, its release lost
      {"\033[98;129u", {0x3062}, N},       // b without Alt mends it
      {"\033[1;130A", {0x48E0}, N | L},    // Shift held since before: taken as the left one
      {"\033[1;129:3A", {}, N},
      {"\033[57446;161u", {}, N | A},      // Meta counts as Alt
      {"\033[57446;129:3u", {}, N},
      {"\033[57442;133u", {}, N | C},      // Ctrl down, then the window loses the focus
      {"\033[O", {}, N},
      {"\033[I", {}, N},
  };
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  platform::keyDecoderUseProtocol(d, true);
  EXPECT_EQ(platform::keyDecoderFlags(d), 0);
  for (const Step& step : steps) {
    std::string bytes = step.bytes;
    EXPECT_EQ(feed(d, bytes), step.words) << testing::PrintToString(bytes);
    EXPECT_EQ(platform::keyDecoderFlags(d), step.flags) << testing::PrintToString(bytes);
  }
  // Turned on again (the terminal taken back): no key is held, the locks stay.
  feed(d, "\033[57442;133u");
  EXPECT_EQ(platform::keyDecoderFlags(d), C | N);
  platform::keyDecoderUseProtocol(d, true);
  EXPECT_EQ(platform::keyDecoderFlags(d), N);
}

// Ctrl-C and Ctrl-Pause come as events: counted as Ctrl-Break, never typed.
TEST(KeyDecoderProtocol, CtrlCIsCtrlBreak) {
  struct Case {
    const char* bytes;
    int breaks;  // Ctrl-Breaks counted so far
  } cases[] = {
      {"\033[99;5u", 1},       {"\033[99;5:2u", 2},  // press, repeat
      {"\033[99;5:3u", 2},     {"\033[99;6u", 3},    // release, Ctrl-Shift-C
      {"\033[57362;5u", 4},    {"\033[57362u", 4},   // Ctrl-Pause, Pause
      {"\033[1089::99;5u", 5},                       // the c key of a Cyrillic layout
  };
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  platform::keyDecoderUseProtocol(d, true);
  for (const Case& c : cases) {
    EXPECT_EQ(feed(d, c.bytes), Words{}) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(d.breaks, c.breaks) << testing::PrintToString(std::string(c.bytes));
  }
}

// Without the protocol on, its events are swallowed as before and tell nothing.
TEST(KeyDecoderProtocol, OffItsEventsAreSwallowedAsBefore) {
  KeyDecoder d;
  platform::keyDecoderInit(d, "xterm");
  EXPECT_EQ(feed(d, "\033[57441;2u\033[97;5ua\033[99;5u\033[57358;65u"), Words{0x1E61});
  EXPECT_EQ(platform::keyDecoderFlags(d), 0);
  EXPECT_EQ(d.breaks, 0);
}

// The answers to the front end's queries are noted, in either mode, and the
// keys around them come through.
TEST(KeyDecoderProtocol, AnswersAreNotedAndNeverTyped) {
  for (bool protocol : {false, true}) {
    KeyDecoder d;
    platform::keyDecoderInit(d, "xterm");
    platform::keyDecoderUseProtocol(d, protocol);
    EXPECT_EQ(d.protocolAnswer, -1);
    EXPECT_FALSE(d.attributesAnswer);
    EXPECT_EQ(feed(d, "a\033[?31u"), Words{0x1E61}) << protocol;
    EXPECT_EQ(d.protocolAnswer, 31);
    EXPECT_EQ(feed(d, "\033[?0"), Words{});
    EXPECT_EQ(feed(d, "ub\033[?62;22c"), Words{0x3062}) << protocol;
    EXPECT_EQ(d.protocolAnswer, 0);
    EXPECT_TRUE(d.attributesAnswer);
  }
}

// }====

}  // namespace
