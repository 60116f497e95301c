// clock.h: the date and time services (INT 21h functions 2Ah and 2Ch, and the
// BIOS tick count), from the host clock in local time.
#pragma once

#include <cstdint>

namespace platform {

struct DosDateTime {
  int year;        // 1980 and later
  int month;       // 1 to 12
  int day;         // 1 to 31
  int weekday;     // 0 = Sunday
  int hour;        // 0 to 23
  int minute;
  int second;
  int hundredths;  // 0 to 99
};

// The current date and time: the host clock, or the fixed time while one is
// set (below).
DosDateTime clockNow();

// A fixed clock, for tests and reproducible runs: while `fixed` is true,
// clockNow() answers `time` (and clockSeed() is derived from it) instead of
// reading the host clock. Off unless someone sets it; clockMonotonicMs() is
// never affected.
struct ClockState {
  bool fixed;        // clockNow() answers `time`
  DosDateTime time;  // the fixed date and time
};
extern ClockState gClock;

// Fixes the clock at `time`, or returns it to the host clock.
void clockFix(const DosDateTime& time);
void clockUnfix();

// Milliseconds from an arbitrary start; never goes back.
std::uint64_t clockMonotonicMs();

// A seed for the random-number generator from the time of day.
std::uint32_t clockSeed();

}  // namespace platform
