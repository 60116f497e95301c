// keyboard.cpp: the BIOS keyboard, its type-ahead buffer and the scripted keys.
#include "platform/keyboard.h"

#include <ctime>

#include "platform/terminal.h"

namespace platform {

KeyboardState gKeyboard;

namespace {

// How long an idle wait sleeps before it lets its caller look again: short
// enough for an indicator or clock to stay fresh, long enough to cost nothing.
constexpr int kIdleTimeoutMs = 250;

// Fills the buffer from the script or, once the script is used up, from the
// terminal. The buffer itself comes first, so keys stored with function 05h are
// taken before any scripted key.
void refill() {
  if (gKeyboard.count > 0) return;
  if (keyboardScriptPending()) {
    // A Scroll Lock press fills nothing: the next scripted key follows it.
    while (gKeyboard.count == 0 && keyboardScriptPending()) {
      keyboardPress(gKeyboard.script[gKeyboard.scriptNext++]);
    }
    return;
  }
  if (terminalActive()) terminalPollInput();
}

}  // namespace

void keyboardReset(bool headless) {
  gKeyboard.head = 0;
  gKeyboard.count = 0;
  gKeyboard.script.clear();
  gKeyboard.scriptNext = 0;
  gKeyboard.headless = headless;
  gKeyboard.flags = 0;
}

void keyboardAddScript(std::span<const std::uint16_t> words) {
  gKeyboard.script.insert(gKeyboard.script.end(), words.begin(), words.end());
}

bool keyboardScriptPending() { return gKeyboard.scriptNext < gKeyboard.script.size(); }

bool keyboardPress(std::uint16_t word) {
  if (word == kScrollLockWord) {
    gKeyboard.flags ^= kFlagScrollLock;
    return true;
  }
  return biosKeyStore(word);
}

bool biosKeyPeek(std::uint16_t* word) {
  refill();
  if (gKeyboard.count == 0) return false;
  *word = gKeyboard.buffer[gKeyboard.head];
  return true;
}

std::uint16_t biosKeyRead() {
  std::uint16_t word = 0;
  if (!biosKeyPeek(&word)) return 0;
  gKeyboard.head = (gKeyboard.head + 1) % kKeyBufferSize;
  --gKeyboard.count;
  return word;
}

bool biosKeyStore(std::uint16_t word) {
  if (gKeyboard.count == kKeyBufferSize) return false;
  gKeyboard.buffer[(gKeyboard.head + gKeyboard.count) % kKeyBufferSize] = word;
  ++gKeyboard.count;
  return true;
}

std::uint8_t biosKeyboardFlags() { return gKeyboard.flags; }

void keyboardPause(int ms) {
  if (terminalActive()) {
    terminalPresent();
    terminalWaitInput(ms);
    return;
  }
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

void keyboardIdle() {
  if (gKeyboard.count > 0 || keyboardScriptPending()) return;
  if (terminalActive()) {
    terminalPresent();
    terminalWaitInput(kIdleTimeoutMs);
    return;
  }
  // Headless, or a terminal that has gone: nothing more can arrive.
  if (gKeyboard.exhaustedHandler != nullptr) gKeyboard.exhaustedHandler();
}

}  // namespace platform
