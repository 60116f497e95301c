// speaker.cpp: the speaker as the terminal bell.
#include "platform/speaker.h"

#include "platform/terminal.h"

namespace platform {

SpeakerState gSpeaker;

void speakerSound(int hertz, int milliseconds) {
  ++gSpeaker.soundCount;
  gSpeaker.lastHertz = hertz;
  if (gSpeaker.eventLog != nullptr) {
    std::fprintf(gSpeaker.eventLog, "beep %d %d\n", hertz, milliseconds);
    std::fflush(gSpeaker.eventLog);
  }
  if (terminalActive()) terminalBell();
}

}  // namespace platform
