// speaker.h: the PC speaker. A sound is the terminal bell, and an event that a
// headless run counts and writes to its event log.
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform {

struct SpeakerState {
  std::uint32_t soundCount;  // sounds made since start
  int lastHertz;             // the frequency of the last one
  std::FILE* eventLog;       // headless event log, or null
};
extern SpeakerState gSpeaker;

// Sounds `hertz` for `milliseconds`, as timer channel 2 and port 61h would.
void speakerSound(int hertz, int milliseconds);

}  // namespace platform
