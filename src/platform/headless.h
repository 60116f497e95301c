// headless.h: running without a terminal. What the screen shows at the end can
// be written out: the text, one line a row in UTF-8 with trailing blanks
// removed, and the attributes, one line a row of two hexadecimal digits a
// cell. Sounds go to an event log, one line each ("beep HERTZ MILLISECONDS").
// A file named "-" is standard output, which is written at its place and
// never truncated.
#pragma once

namespace platform {

struct HeadlessOutputs {
  const char* screenPath;      // --screen FILE, or null
  const char* attributesPath;  // --attrs FILE, or null
  const char* eventsPath;      // --events FILE, or null
};

// Opens the event log; false when it cannot be created.
bool headlessConfigure(const HeadlessOutputs& outputs);

// Writes the screen and attribute files as video memory stands now. Called
// once the program ends, before the screen is cleared.
void headlessCapture();

}  // namespace platform
