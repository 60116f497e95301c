// The key reader: BIOS key words to key codes, with the folded keys, the
// refused control characters and the break flag.
#include <gtest/gtest.h>

#include "core/run_state.h"
#include "harness/headless_platform.h"
#include "macro/macro_engine.h"
#include "platform/keyboard.h"
#include "shell/key_reader.h"
#include "shell/startup.h"

namespace {

using namespace core;
using namespace shell;

// Stores one word and reads it straight back, so a result belongs to that word alone.
KeyCode readWord(std::uint16_t word) {
  platform::biosKeyStore(word);
  return ReadKey();
}

TEST(KeyReader, WordsToCodes) {
  harness::startHeadless();
  struct Case {
    // The scan code is in the high byte and the character in the low byte. A low byte of 0 or E0h
    // marks an extended key when a scan code is present: 6900h gives 400 + 69h = 505, while 00E0h
    // has no scan code and stays character 224.
    std::uint16_t word;
    KeyCode code;
    const char* what;
  } cases[] = {
      {0x1E61, 'a', "a letter"},
      {0x0082, 130, "a character typed by its code (e acute)"},
      {0x00E0, 224, "character 224 without a scan code"},
      {0x1C0D, key::Enter, "Enter"},
      {0x0E08, key::Backspace, "Backspace"},
      {0x0F09, key::Tab, "Tab"},
      {0x011B, key::Esc, "Esc"},
      {0x3B00, key::F1, "F1"},
      {0x4400, key::F10, "F10"},
      {0x4800, key::Up, "keypad Up"},
      {0x48E0, key::Up, "grey Up gives the keypad code"},
      {0x53E0, key::Del, "grey Del"},
      {0x0F00, key::BackTab, "Shift-Tab"},
      {0x73E0, key::BackTab, "Ctrl-Left folds into Shift-Tab"},
      {0x7400, key::Tab, "Ctrl-Right folds into Tab"},
      {0x6900, 505, "Alt-F2"},
      {0x1000, key::AltQ, "Alt+Q"},
      {0x7500, key::CtrlEnd, "Ctrl-End"},
  };
  for (const Case& c : cases) EXPECT_EQ(readWord(c.word), c.code) << c.what;
  EXPECT_EQ(harness::beepCount(), 0);
  EXPECT_EQ(ReadKey(), key::None) << "reading never waits";
}

TEST(KeyReader, RefusedKeysBeepAndGiveNothing) {
  harness::startHeadless();
  EXPECT_EQ(readWord(0x1E01), key::None) << "Ctrl-A";
  EXPECT_EQ(readWord(0x0000), key::None) << "no scan code";
  macro::gMacro.escapeLock = true;
  // The same word reads as key::Esc in WordsToCodes; only the lock makes the difference here.
  EXPECT_EQ(readWord(0x011B), key::None) << "Esc under the escape lock";
  EXPECT_EQ(harness::beepCount(), 3);
}

TEST(KeyReader, CtrlCSetsTheBreakFlag) {
  harness::startHeadless();
  EXPECT_EQ(readWord(0x2E03), key::Break);
  EXPECT_EQ(core::gRun.breakFlag, 1);
  // Cleared by hand, so that the last check proves FFFFh sets the flag itself.
  core::gRun.breakFlag = 0;
  EXPECT_EQ(readWord(0xFFFF), key::Break);
  EXPECT_EQ(core::gRun.breakFlag, 1);
}

TEST(KeyReader, KeyTextAsMacrosStoreKeys) {
  harness::startHeadless();
  readWord(0x1E41);
  EXPECT_EQ(KeyText(), "A");
  readWord(0x73E0);
  // The length is explicit because the text starts with NUL, where a plain C string would end. The
  // scan code is 0Fh, not 73h, since the key was folded into Shift-Tab first.
  EXPECT_EQ(KeyText(), std::string("\0\x0F", 2)) << "NUL and the scan code of the code read";
}

// Tries both ends of each letter row, one letter inside the top row, and a key that is no Alt
// letter, which gives 0.
TEST(KeyReader, AltLettersByKeyboardRow) {
  EXPECT_EQ(core::altLetter(key::AltQ), 'Q');
  EXPECT_EQ(core::altLetter(key::AltP), 'P');
  EXPECT_EQ(core::altLetter(key::AltA), 'A');
  EXPECT_EQ(core::altLetter(key::AltL), 'L');
  EXPECT_EQ(core::altLetter(key::AltZ), 'Z');
  EXPECT_EQ(core::altLetter(key::AltM), 'M');
  EXPECT_EQ(core::altLetter(400 + 0x14), 'T');
  EXPECT_EQ(core::altLetter(key::F1), 0);
}

// Goes from code to word and back. Several words can share a code, as 4800h and 48E0h do for Up,
// so only the code read back is compared.
TEST(KeyReader, ScriptedKeysReadAsTypedOnes) {
  for (core::KeyCode code : {core::KeyCode{'a'}, core::KeyCode{'~'}, core::KeyCode{130}, key::Enter, key::Esc, key::Break,
                       key::Tab, key::BackTab, key::F1, key::AltF3, key::Up, key::CtrlEnd}) {
    harness::startHeadless();
    EXPECT_EQ(readWord(keyWordForKeyCode(code)), code) << code;
  }
}

}  // namespace
