// date_time.h: the date system, shared by the date @functions, value
// formatting, cell entry and the parsing of imported text.
//
// A date is a serial day number: 1 is 1 January 1900 and 73050 is 31 December
// 2099, the last date there is. Years are counted from 1900 (0 .. 199), and
// every year divisible by 4 is a leap year, so 1900 is one: serial 60 is
// 29 February 1900 and 61 is 1 March 1900. Serial 0 is a date too, the day
// before 1 January 1900, which reads as day 0 of January 1900.
//
// A time is a fraction of a day, (hours * 3600 + minutes * 60 + seconds) /
// 86400; a date-time is the sum of the two. Here times are whole seconds of
// the day (0 .. 86399); SecondsToFraction makes the value.
//
// Date and time text is read after conversion to capitals. A number is a run
// of digits after optional blanks, and the character after it (blanks
// skipped) is its terminator. A month name is exactly three letters: JAN,
// FEB, ... DEC. A year Y from 2000 to 2099 counts as Y - 1900; any other Y is
// taken as a count from 1900 already, so 90 and 2090 are years and 1990 is
// none; an empty year after its separator is 0 (1900). Dates:
//   month name "-" year                       JAN-90 (day 1)
//   day, one separator, month name ["-" year]  12-JAN-90, 12/JAN (this year)
//   by the date mode, with the current year when the year is left out:
//     1  month "/" day ["/" year]     2  day "/" month ["/" year]
//     3  day "." month ["." year]     4  year "-" month "-" day, or month "-" day
//   where the first number may not be 0.
// Times, the text trimmed: hours, separator, minutes, optionally separator
// and seconds, optionally "AM" or "PM" at the end. The separator is ":" with
// time mode 1 and whenever AM or PM is given, "." with mode 2, "," with mode 3;
// mode 4 writes "H" after the hours, "M" after the minutes and an optional "S"
// after the seconds (5H30M, 5H30M15S). Every part needs a digit; hours alone
// are no time. With PM, hours other than 12 get 12 added; with AM, 12 is 0.
// The parts then pass the checks of DateToSerial and TimeToSeconds.
#pragma once

#include <cstdint>
#include <string_view>

namespace formula {

constexpr std::int32_t kLastSerial = 73050;  // 31 December 2099
constexpr int kLastYear = 199;               // 2099, counted from 1900
constexpr std::int32_t kNotADate = -1;       // the answer for an invalid date
constexpr std::int32_t kNotATime = -1;       // the answer for an invalid time
constexpr std::int32_t kSecondsPerDay = 86400;

struct CalendarDate {
  int year;   // counted from 1900: 0 .. 199
  int month;  // 1 .. 12
  int day;    // 1 .. 31 (0 only for serial 0)
};

struct ClockTime {
  int hour;    // 0 .. 23
  int minute;  // 0 .. 59
  int second;  // 0 .. 59
};

// The days of a month of a year counted from 1900; 0 for a month outside
// 1 .. 12 or a year outside 0 .. 199.
int DaysInMonth(int year, int month);

// The serial of a date (year counted from 1900), or kNotADate unless the
// year is 0 .. 199, the month 1 .. 12 and the day 1 .. the days of the month.
std::int32_t DateToSerial(int year, int month, int day);

// The date of a serial 0 .. kLastSerial; false (and `date` untouched) for any
// other serial.
bool SerialToDate(std::int32_t serial, CalendarDate* date);

// The second of the day, or kNotATime unless 0 <= hour < 24, 0 <= minute < 60
// and 0 <= second < 60.
std::int32_t TimeToSeconds(int hour, int minute, int second);

// The time value of a second of the day: seconds / 86400.
inline double SecondsToFraction(std::int32_t seconds) {
  return static_cast<double>(seconds) / kSecondsPerDay;
}

// The time of day of a (finite) date-time value: its fraction of a day
// (value - floor(value), so a negative value counts back from the next day)
// plus half a second, in whole hours, minutes and seconds; a time that rounds
// up to 24:00:00 is 0:00:00.
ClockTime TimeOfDay(double value);

// The month's name in capitals ("JAN" .. "DEC"), empty outside 1 .. 12.
std::string_view MonthName(int month);

// The serial of a date written in `text` (rules above), or kNotADate.
// `dateMode` is 1 .. 4 (another mode reads no numeric form); `currentYear` is
// the calendar year (say 2031) that a date without a year falls in.
std::int32_t DateFromText(std::string_view text, int dateMode, int currentYear);

// The same with the international date mode and the clock's year.
std::int32_t DateFromText(std::string_view text);

// The second of the day written in `text` (rules above), or kNotATime.
// `timeMode` is 1 .. 4 (another mode reads only the AM and PM forms).
std::int32_t TimeFromText(std::string_view text, int timeMode);

// The same with the international time mode.
std::int32_t TimeFromText(std::string_view text);

}  // namespace formula
