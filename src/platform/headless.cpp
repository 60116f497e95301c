// headless.cpp: the screen, attribute and event files of a run without terminal.
#include "platform/headless.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace platform {
namespace {

// Only the pointers are kept, so the path strings must stay valid until headlessCapture. Before
// headlessConfigure runs all three are null, and a capture writes nothing.
HeadlessOutputs gOutputs;

bool isStandardOutput(const char* path) { return std::strcmp(path, "-") == 0; }

// "-" is standard output, written where it stands: what went there before
// stays (reopening /dev/stdout would truncate a file it was redirected to).
std::FILE* openOutput(const char* path) { return isStandardOutput(path) ? stdout : std::fopen(path, "w"); }

// Standard output is flushed but left open, because the other dump or the event log may share it
// when several paths are "-".
void closeOutput(std::FILE* f) {
  if (f == stdout) {
    std::fflush(f);
  } else {
    std::fclose(f);
  }
}

void writeScreen(const char* path) {
  std::FILE* f = openOutput(path);
  if (f == nullptr) return;
  for (int r = 1; r <= gVideo.rows; ++r) {
    std::string row;
    for (int c = 1; c <= kVideoColumns; ++c) row.push_back(static_cast<char>(videoCharAt(r, c)));
    // The explicit length 2 keeps the NUL in the set, so cells holding 0 count as blank like
    // spaces.
    std::size_t end = row.find_last_not_of(std::string_view(" \0", 2));
    // A row "AB" followed by blanks gives end = 2; an entirely blank row becomes an empty line, so
    // line numbers still match screen rows.
    row.resize(end == std::string::npos ? 0 : end + 1);
    std::string text = cp437ToUtf8(row, true);
    std::fprintf(f, "%s\n", text.c_str());
  }
  closeOutput(f);
}

void writeAttributes(const char* path) {
  std::FILE* f = openOutput(path);
  if (f == nullptr) return;
  for (int r = 1; r <= gVideo.rows; ++r) {
    for (int c = 1; c <= kVideoColumns; ++c) std::fprintf(f, "%02X", videoAttributeAt(r, c));
    std::fputc('\n', f);
  }
  closeOutput(f);
}

}  // namespace

bool headlessConfigure(const HeadlessOutputs& outputs) {
  gOutputs = outputs;
  if (outputs.eventsPath != nullptr) {
    // The log stays open after this call; headlessCapture only flushes it.
    gSpeaker.eventLog = openOutput(outputs.eventsPath);
    if (gSpeaker.eventLog == nullptr) return false;
  }
  return true;
}

void headlessCapture() {
  // Text goes before attributes, which fixes their order when both share standard output.
  if (gOutputs.screenPath != nullptr) writeScreen(gOutputs.screenPath);
  if (gOutputs.attributesPath != nullptr) writeAttributes(gOutputs.attributesPath);
  if (gSpeaker.eventLog != nullptr) std::fflush(gSpeaker.eventLog);
}

}  // namespace platform
