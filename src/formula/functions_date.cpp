// functions_date.cpp: the date and time @functions: @DATE, @NOW, @DAY,
// @MONTH, @YEAR, @TIME, @HOUR, @MINUTE, @SECOND, @DATEVALUE, @TIMEVALUE, on
// the date system of date_time.h.
#include <cmath>

#include "formula/date_time.h"
#include "formula/function_support.h"
#include "formula/values.h"
#include "platform/clock.h"

namespace formula {
namespace {

// The three arguments made INTs; false with the result set when one is then
// no number (ERR wins over NA).
bool intArguments(int first, int count) {
  if (count != 3) {
    ResultKind(first, kErr);
    return false;
  }
  for (int l = first; l < first + 3; ++l) ConvertToInt(l);
  if (std::int16_t error = ArgumentError(first, 3)) {
    ResultKind(first, error);
    return false;
  }
  return true;
}

int intAt(int level) { return static_cast<int>(realAt(level)); }

}  // namespace

// @DATE(y, m, d): LONG serial; y 0 .. 199, m 1 .. 12, d within the month.
void functionDate(int first, int count) {
  if (!intArguments(first, count)) return;
  std::int32_t serial = DateToSerial(intAt(first), intAt(first + 1), intAt(first + 2));
  if (serial == kNotADate) {
    ResultKind(first, kErr);
  } else {
    ResultLong(first, serial);
  }
}

// @NOW: today's serial plus the time of day, to the second.
void functionNow(int first, int) {
  platform::DosDateTime now = platform::clockNow();
  std::int32_t serial = DateToSerial(now.year - 1900, now.month, now.day);
  std::int32_t seconds = TimeToSeconds(now.hour, now.minute, now.second);
  if (serial == kNotADate || seconds == kNotATime) {  // a clock outside 1900 .. 2099
    ResultKind(first, kErr);
  } else {
    ResultReal(first, serial + SecondsToFraction(seconds));
  }
}

namespace {

// @DAY, @MONTH, @YEAR: the serial truncated; outside 0 .. 73050 ERR.
void datePart(int first, int part) {
  if (std::int16_t error = ArgumentError(first, 1)) {
    ResultKind(first, error);
    return;
  }
  double serial = std::trunc(NumberAt(first));
  CalendarDate date{};
  if (!(serial >= 0 && serial <= kLastSerial) || !SerialToDate(static_cast<std::int32_t>(serial), &date)) {
    ResultKind(first, kErr);
    return;
  }
  ResultInt(first, part == 0 ? date.day : part == 1 ? date.month : date.year);
}

}  // namespace

void functionDay(int first, int) { datePart(first, 0); }
void functionMonth(int first, int) { datePart(first, 1); }
void functionYear(int first, int) { datePart(first, 2); }

// @TIME(h, m, s): the fraction of the day.
void functionTime(int first, int count) {
  if (!intArguments(first, count)) return;
  std::int32_t seconds = TimeToSeconds(intAt(first), intAt(first + 1), intAt(first + 2));
  if (seconds == kNotATime) {
    ResultKind(first, kErr);
  } else {
    ResultReal(first, SecondsToFraction(seconds));
  }
}

namespace {

// @HOUR, @MINUTE, @SECOND: parts of the REAL's time of day (to the nearest
// second); INT, LONG and string arguments have none and give 0; NA and ERR
// give ERR.
void timePart(int first, int part) {
  std::int16_t kind = kindAt(first);
  if (isError(kind)) {
    ResultKind(first, kErr);
    return;
  }
  if (kind != kReal && kind != kPending) {
    ResultInt(first, 0);
    return;
  }
  double value = realAt(first);
  if (!std::isfinite(value)) {
    ResultKind(first, kErr);
    return;
  }
  ClockTime t = TimeOfDay(value);
  ResultInt(first, part == 0 ? t.hour : part == 1 ? t.minute : t.second);
}

}  // namespace

void functionHour(int first, int) { timePart(first, 0); }
void functionMinute(int first, int) { timePart(first, 1); }
void functionSecond(int first, int) { timePart(first, 2); }

// @DATEVALUE(s): the LONG serial written in s; "" gives 0; a number, NA and
// ERR are the result unchanged.
void functionDateValue(int first, int) {
  if (kindAt(first) != kString) {
    if (!isNumber(kindAt(first)) && !isError(kindAt(first))) ResultKind(first, kErr);
    return;
  }
  std::string_view text = stringAt(first);
  std::int32_t serial = text.empty() ? 0 : DateFromText(text);
  if (serial == kNotADate) {
    ResultKind(first, kErr);
  } else {
    ResultLong(first, serial);
  }
}

// @TIMEVALUE(s): the REAL time written in s; "" gives 0; a number, NA and ERR
// are the result unchanged.
void functionTimeValue(int first, int) {
  if (kindAt(first) != kString) {
    if (!isNumber(kindAt(first)) && !isError(kindAt(first))) ResultKind(first, kErr);
    return;
  }
  std::string_view text = stringAt(first);
  std::int32_t seconds = text.empty() ? 0 : TimeFromText(text);
  if (seconds == kNotATime) {
    ResultKind(first, kErr);
  } else {
    ResultReal(first, SecondsToFraction(seconds));
  }
}

}  // namespace formula
