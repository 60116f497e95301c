// date_time.cpp: date serials, times of day, and reading date and time text.
#include "formula/date_time.h"

#include <cmath>
#include <string>

#include "core/international_settings.h"
#include "platform/clock.h"

namespace formula {
namespace {

constexpr std::string_view kMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr bool isLeap(int year) { return year % 4 == 0; }
constexpr int daysInYear(int year) { return isLeap(year) ? 366 : 365; }

// Days of the years 0 .. year - 1 (one leap day in each four years, the
// first in year 0).
constexpr std::int32_t daysBeforeYear(int year) { return 365 * year + (year + 3) / 4; }

static_assert(daysBeforeYear(kLastYear + 1) == kLastSerial);

// ---- Reading text ----

constexpr int kEnd = -1;              // the terminator at the end of the text
constexpr int kNumberLimit = 100000;  // digit runs saturate here: no date or time part is this large

// A cursor over text in capitals.
struct Scanner {
  std::string text;
  std::size_t pos = 0;

  explicit Scanner(std::string_view source) : text(source) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }

  void skipBlanks() {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  bool atEnd() {
    skipBlanks();
    return pos >= text.size();
  }
  bool atLetter() const { return pos < text.size() && text[pos] >= 'A' && text[pos] <= 'Z'; }

  // A run of digits after optional blanks: its value (0 for an empty run),
  // and in `digits` how many there were.
  int number(int* digits) {
    skipBlanks();
    int value = 0, n = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      if (value > kNumberLimit) value = kNumberLimit;
      ++pos;
      ++n;
    }
    *digits = n;
    return value;
  }

  // The next character after blanks, taken; kEnd at the end of the text.
  int terminator() {
    skipBlanks();
    if (pos >= text.size()) return kEnd;
    return static_cast<unsigned char>(text[pos++]);
  }

  // A month name at the cursor, taken: 1 .. 12, or 0 (nothing taken).
  int monthName() {
    if (pos + 3 > text.size()) return 0;
    std::string_view three(text.data() + pos, 3);
    for (int m = 0; m < 12; ++m) {
      if (three == kMonthNames[m]) {
        pos += 3;
        return m + 1;
      }
    }
    return 0;
  }
};

// A written year as a count from 1900.
int yearFrom1900(int written) { return written >= 2000 && written <= 2099 ? written - 1900 : written; }

// A year after its separator, then the end of the text; -1 when something
// follows.
int yearAtEnd(Scanner& s) {
  int digits = 0;
  int year = yearFrom1900(s.number(&digits));
  return s.terminator() == kEnd ? year : -1;
}

// The numeric forms: the first number and its separator are read.
std::int32_t numericDate(Scanner& s, int first, int separator, int dateMode, int currentYear) {
  static constexpr int kSeparators[4] = {'/', '/', '.', '-'};
  if (dateMode < 1 || dateMode > 4 || separator != kSeparators[dateMode - 1] || first == 0) return kNotADate;
  int digits = 0;
  int second = s.number(&digits);
  int next = s.terminator();
  bool hasYear = next == separator;
  int third = 0;
  if (hasYear) {
    third = s.number(&digits);  // an empty year is 0
    if (s.terminator() != kEnd) return kNotADate;
  } else if (next != kEnd) {
    return kNotADate;
  }
  switch (dateMode) {
    case 1: return DateToSerial(hasYear ? yearFrom1900(third) : currentYear, first, second);
    case 2:
    case 3: return DateToSerial(hasYear ? yearFrom1900(third) : currentYear, second, first);
    default:
      return hasYear ? DateToSerial(yearFrom1900(first), second, third) : DateToSerial(currentYear, first, second);
  }
}

}  // namespace

int DaysInMonth(int year, int month) {
  if (year < 0 || year > kLastYear || month < 1 || month > 12) return 0;
  return month == 2 && isLeap(year) ? 29 : kMonthDays[month - 1];
}

std::int32_t DateToSerial(int year, int month, int day) {
  if (day < 1 || day > DaysInMonth(year, month)) return kNotADate;
  std::int32_t serial = daysBeforeYear(year);
  for (int m = 1; m < month; ++m) serial += DaysInMonth(year, m);
  return serial + day;
}

bool SerialToDate(std::int32_t serial, CalendarDate* date) {
  if (serial < 0 || serial > kLastSerial) return false;
  // Serial 0 falls before the first day: day 0 of January 1900.
  int year = 0;
  while (serial > daysInYear(year)) serial -= daysInYear(year++);
  int month = 1;
  while (serial > DaysInMonth(year, month)) serial -= DaysInMonth(year, month++);
  *date = CalendarDate{year, month, static_cast<int>(serial)};
  return true;
}

std::int32_t TimeToSeconds(int hour, int minute, int second) {
  if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60) return kNotATime;
  return hour * 3600 + minute * 60 + second;
}

ClockTime TimeOfDay(double value) {
  double fraction = value - std::floor(value);
  double rounded = std::floor(fraction * kSecondsPerDay + 0.5);
  int seconds = rounded >= 0 && rounded < kSecondsPerDay ? static_cast<int>(rounded) : 0;
  return ClockTime{seconds / 3600, seconds / 60 % 60, seconds % 60};
}

std::string_view MonthName(int month) {
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : std::string_view{};
}

std::int32_t DateFromText(std::string_view text, int dateMode, int currentYear) {
  Scanner s(text);
  int thisYear = currentYear - 1900;  // outside 0 .. 199 it makes every such date invalid
  s.skipBlanks();
  if (s.atLetter()) {  // month name "-" year
    int month = s.monthName();
    if (month == 0 || s.terminator() != '-') return kNotADate;
    int year = yearAtEnd(s);
    return year < 0 ? kNotADate : DateToSerial(year, month, 1);
  }
  int digits = 0;
  int first = s.number(&digits);
  if (digits == 0) return kNotADate;
  int separator = s.terminator();
  if (separator == kEnd) return kNotADate;
  if (s.atLetter()) {  // day, separator, month name, then the end or "-" year
    int month = s.monthName();
    if (month == 0) return kNotADate;
    int next = s.terminator();
    if (next == kEnd) return DateToSerial(thisYear, month, first);
    if (next != '-') return kNotADate;
    int year = yearAtEnd(s);
    return year < 0 ? kNotADate : DateToSerial(year, month, first);
  }
  return numericDate(s, first, separator, dateMode, thisYear);
}

std::int32_t DateFromText(std::string_view text) {
  return DateFromText(text, core::gInternational.dateMode, platform::clockNow().year);
}

std::int32_t TimeFromText(std::string_view text, int timeMode) {
  // Trimmed, and AM or PM taken from the end.
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return kNotATime;
  text = text.substr(begin, text.find_last_not_of(' ') - begin + 1);
  int meridiem = 0;  // 'A', 'P' or none
  if (text.size() >= 2 && (text.back() == 'M' || text.back() == 'm')) {
    char c = text[text.size() - 2];
    if (c == 'A' || c == 'a') meridiem = 'A';
    if (c == 'P' || c == 'p') meridiem = 'P';
    if (meridiem != 0) text.remove_suffix(2);
  }
  Scanner s(text);
  static constexpr int kSeparators[4] = {':', '.', ',', 'H'};
  if (meridiem == 0 && (timeMode < 1 || timeMode > 4)) return kNotATime;
  int separator = meridiem != 0 ? ':' : kSeparators[timeMode - 1];
  bool letters = separator == 'H';  // 5H30M15S

  int digits = 0;
  int hour = s.number(&digits);
  if (digits == 0 || s.terminator() != separator) return kNotATime;
  int minute = s.number(&digits);
  if (digits == 0) return kNotATime;
  int second = 0;
  if (letters) {
    if (s.terminator() != 'M') return kNotATime;
    if (!s.atEnd()) {
      second = s.number(&digits);
      if (digits == 0) return kNotATime;
      int next = s.terminator();
      if (next == 'S') next = s.terminator();
      if (next != kEnd) return kNotATime;
    }
  } else {
    int next = s.terminator();
    if (next != kEnd) {
      if (next != separator) return kNotATime;
      second = s.number(&digits);
      if (digits == 0 || s.terminator() != kEnd) return kNotATime;
    }
  }
  if (meridiem == 'P' && hour != 12) hour += 12;
  if (meridiem == 'A' && hour == 12) hour = 0;
  return TimeToSeconds(hour, minute, second);
}

std::int32_t TimeFromText(std::string_view text) { return TimeFromText(text, core::gInternational.timeMode); }

}  // namespace formula
