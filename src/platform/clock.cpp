// clock.cpp: the host clock as DOS and the BIOS give it.
#include "platform/clock.h"

#include <ctime>

namespace platform {

// Serves local wall-clock time through one global override, zero-initialised and so off at start,
// while the millisecond counter reads a separate host clock.
ClockState gClock{};

void clockFix(const DosDateTime& time) {
  gClock.time = time;
  gClock.fixed = true;
}

void clockUnfix() { gClock.fixed = false; }

DosDateTime clockNow() {
  if (gClock.fixed) return gClock.time;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // The host counts years from 1900 and months from 0; nanoseconds are cut, not rounded, so
  // 987,654,321 gives 98.
  return DosDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                     local.tm_hour,        local.tm_min,     local.tm_sec,
                     static_cast<int>(now.tv_nsec / 10'000'000)};
}

std::uint64_t clockMonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec / 1'000'000);
}

std::uint32_t clockSeed() {
  DosDateTime t = clockNow();
  // Hundredths since midnight: 01:02:03.04 gives 372304, and the same time on another day repeats
  // it.
  return static_cast<std::uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 100 +
                                    t.hundredths);
}

}  // namespace platform
