// The BIOS keyboard: stored keys come before scripted ones, the buffer holds
// 15 keys, and peeking does not take a key.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;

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
  for (int i = 0; i < kKeyBufferSize; ++i) EXPECT_TRUE(biosKeyStore(static_cast<std::uint16_t>(i + 1)));
  EXPECT_FALSE(biosKeyStore(99));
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
  biosKeyRead();
  keyboardIdle();
  EXPECT_EQ(gExhausted, 1);
  gKeyboard.exhaustedHandler = nullptr;
}

}  // namespace
