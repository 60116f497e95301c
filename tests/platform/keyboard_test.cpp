// The BIOS keyboard: stored keys come before scripted ones, the buffer holds
// 15 keys, and peeking does not take a key.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;

// Drives the BIOS keyboard calls against one global keyboard state, which is why each test begins
// with a reset. Words enter through the script, the store call or a key press, and reads and peeks
// show the order in which they come out.
TEST(Keyboard, StoredKeysComeBeforeTheScript) {
  keyboardReset(true);
  std::vector<std::uint16_t> script = {0x1E61, 0x3062};
  keyboardAddScript(script);
  ASSERT_TRUE(biosKeyStore(0xFFFF));
  std::uint16_t word = 0;
  ASSERT_TRUE(biosKeyPeek(&word));
  EXPECT_EQ(word, 0xFFFF);
  EXPECT_EQ(biosKeyRead(), 0xFFFF);
  EXPECT_EQ(biosKeyRead(), 0x1E61);
  EXPECT_TRUE(keyboardScriptPending());
  EXPECT_EQ(biosKeyRead(), 0x3062);
  EXPECT_FALSE(keyboardScriptPending());
  EXPECT_FALSE(biosKeyPeek(&word));
  EXPECT_EQ(biosKeyRead(), 0) << "no key: nothing is taken and nothing waits";
}

TEST(Keyboard, TheTypeAheadBufferHoldsFifteenKeys) {
  keyboardReset(true);
  // Words run from 1 to 15, since a read returns 0 when there is no key.
  for (int i = 0; i < kKeyBufferSize; ++i) EXPECT_TRUE(biosKeyStore(static_cast<std::uint16_t>(i + 1)));
  EXPECT_FALSE(biosKeyStore(99));
  // Reading back 1 to 15 also shows that the refused 99 displaced nothing.
  for (int i = 0; i < kKeyBufferSize; ++i) EXPECT_EQ(biosKeyRead(), i + 1);
}

int gExhausted = 0;
void countExhausted() { ++gExhausted; }

TEST(Keyboard, IdleWithNothingLeftCallsTheHandler) {
  keyboardReset(true);
  gKeyboard.exhaustedHandler = countExhausted;
  std::vector<std::uint16_t> script = {0x1E61};
  keyboardAddScript(script);
  keyboardIdle();
  EXPECT_EQ(gExhausted, 0) << "keys are left";
  // Takes the only scripted key, so the next idle call finds nothing left and the count goes from
  // 0 to 1.
  biosKeyRead();
  keyboardIdle();
  EXPECT_EQ(gExhausted, 1);
  // The keyboard state outlives this test, so the handler is taken out again.
  gKeyboard.exhaustedHandler = nullptr;
}

}  // namespace

namespace {

// The Scroll Lock key types nothing: it toggles its lock when its turn comes,
// after the keys before it have been read, whether scripted or typed.
TEST(Keyboard, TheScrollLockKeyTogglesTheLockInItsTurn) {
  keyboardReset(true);
  std::vector<std::uint16_t> script = {0x1E61, kScrollLockWord, 0x3062, kScrollLockWord};
  keyboardAddScript(script);
  EXPECT_EQ(biosKeyRead(), 0x1E61);
  EXPECT_EQ(biosKeyboardFlags() & kFlagScrollLock, 0) << "not before the keys ahead of it are read";
  // One read passes two script entries: the lock word toggles the lock on, then 0x3062 is
  // returned.
  EXPECT_EQ(biosKeyRead(), 0x3062) << "the lock is no key";
  EXPECT_NE(biosKeyboardFlags() & kFlagScrollLock, 0);
  std::uint16_t word = 0;
  // Only the second lock word is left, so the peek finds no key yet still toggles the lock off.
  EXPECT_FALSE(biosKeyPeek(&word));
  EXPECT_EQ(biosKeyboardFlags() & kFlagScrollLock, 0) << "the second press turns it off";

  EXPECT_TRUE(keyboardPress(kScrollLockWord));
  EXPECT_EQ(gKeyboard.count, 0);
  EXPECT_NE(biosKeyboardFlags() & kFlagScrollLock, 0);
  for (int i = 0; i < kKeyBufferSize; ++i) keyboardPress(0x1E61);
  EXPECT_FALSE(keyboardPress(0x3062)) << "a full buffer takes no key";
  // The lock has been on since the press before the fill, so this one turns it off while fifteen
  // keys are still unread.
  EXPECT_TRUE(keyboardPress(kScrollLockWord)) << "but the lock still toggles";
  EXPECT_EQ(biosKeyboardFlags() & kFlagScrollLock, 0);
}

}  // namespace
