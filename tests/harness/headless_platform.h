// headless_platform.h: the platform layer and the shell state set up inside a
// test process, with scripted keys and no terminal, so that a prompt or an
// editor can be driven key by key and its screen read from video memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace harness {

// Fresh platform and shell state; `keys` in macro notation are queued. When a
// test waits for more keys than it queued, or the program ends (a fatal error,
// Quit), the process aborts with a message, so the test fails instead of
// hanging or ending silently with exit code 0. A death test that expects the
// end sets its own exit hook (platform::hostSetExitHook) after this.
void startHeadless(std::string_view keys = "");

// The next time the program waits with no keys left, `hook` runs instead of
// the abort: it can look at the screen while the program waits, and type the
// keys that go on. Each hook runs once.
void onWait(std::function<void()> hook);

// Queues more keys.
void typeKeys(std::string_view keys);

// Whether queued keys are left.
bool keysLeft();

// Runs `text` as a macro: the text goes as a label into a cell out of the
// way (IV8000) and the macro starts there at the next level; the main loop
// turns until every macro has ended and the queued keys are used up.
void runAsMacro(std::string_view text);

// Sounds made since startHeadless.
int beepCount();

// Screen row r (1-based) as UTF-8, trailing blanks removed.
std::string screenRow(int r);

// The attribute byte at a 1-based row and column.
std::uint8_t screenAttribute(int r, int column);

}  // namespace harness
