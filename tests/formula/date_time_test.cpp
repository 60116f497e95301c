// The date system (serials, times of day, date and time text) and the date
// and time @functions, with the clock fixed.
#include <gtest/gtest.h>
#include <chrono>
#include <string>

#include "core/international_settings.h"
#include "formula/date_time.h"
#include "formula/formula_fixture.h"
#include "platform/clock.h"

namespace {

using namespace formula;
using formulatest::Case;

// Serial of a calendar date from 1 March 1900 on, by the host calendar: the
// days since 30 December 1899 (the counting of 29 February 1900 moves every
// later serial up by one).
std::int32_t hostSerial(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // Whole days between two sys_days. 1 March 1900 is 2 + 31 + 28 = 61 days on, and its serial is
  // 61. Earlier dates must not be passed: 1 January 1900 would give 2, one more than its serial.
  return static_cast<std::int32_t>(
      (sys_days{std::chrono::year{year} / month / day} - sys_days{std::chrono::year{1899} / 12 / 30}).count());
}

// Walks the whole calendar, checking two things for each serial: that it survives the trip to a
// date and back, and that the date agrees with std::chrono, which shares no code with the
// functions under test.
TEST(DateSystemTest, EverySerialIsTheHostCalendarsDate) {
  using namespace std::chrono;
  // Starts at 1 because serial 0 does not survive the round trip: it reads as day 0 of January,
  // which DateToSerial refuses.
  for (std::int32_t serial = 1; serial <= kLastSerial; ++serial) {
    CalendarDate d{};
    // The ASSERT forms leave the test at the first bad serial, so one mistake does not print tens
    // of thousands of failures.
    ASSERT_TRUE(SerialToDate(serial, &d)) << serial;
    ASSERT_EQ(DateToSerial(d.year, d.month, d.day), serial);
    // The host calendar has no 29 February 1900 to compare with, so this serial is checked against
    // fixed values and the comparison below is skipped.
    if (serial == 60) {
      EXPECT_EQ(d.year, 0);
      EXPECT_EQ(d.month, 2);
      EXPECT_EQ(d.day, 29);
      continue;
    }
    // Below 60 the extra leap day has not been counted yet, so the offset is one day longer:
    // serial 1 is 2 days after 30 December 1899, 1 January, and serial 59 is 28 February. From 61
    // on the serial is the offset itself.
    sys_days host = sys_days{std::chrono::year{1899} / 12 / 30} + days{serial < 60 ? serial + 1 : serial};
    year_month_day ymd{host};
    // CalendarDate counts its years from 1900, so 0 is 1900 and 199 is 2099.
    ASSERT_EQ(d.year + 1900, static_cast<int>(ymd.year())) << serial;
    ASSERT_EQ(d.month, static_cast<int>(static_cast<unsigned>(ymd.month()))) << serial;
    ASSERT_EQ(d.day, static_cast<int>(static_cast<unsigned>(ymd.day()))) << serial;
  }
}

TEST(DateSystemTest, LimitsOfTheCalendar) {
  // Filled with nonzero values so that the zeros expected for year and day can only come from the
  // call.
  CalendarDate d{9, 9, 9};
  EXPECT_TRUE(SerialToDate(0, &d));  // the day before 1 January 1900
  EXPECT_EQ(d.year, 0);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 0);
  EXPECT_FALSE(SerialToDate(-1, &d));
  EXPECT_FALSE(SerialToDate(kLastSerial + 1, &d));
  // The last day of 2099 ends the calendar; the next day, in year 200, already has no serial.
  EXPECT_EQ(DateToSerial(199, 12, 31), kLastSerial);
  EXPECT_EQ(DateToSerial(200, 1, 1), kNotADate);
  EXPECT_EQ(DateToSerial(-1, 12, 31), kNotADate);
  EXPECT_EQ(DateToSerial(0, 13, 1), kNotADate);
  EXPECT_EQ(DateToSerial(0, 1, 0), kNotADate);
  // Year 100 is 2000, a leap year by the 400-year rule, while year 101 on the next line is refused
  // instead of rolling over to 1 March.
  EXPECT_EQ(DateToSerial(100, 2, 29), hostSerial(2000, 2, 29));
  EXPECT_EQ(DateToSerial(101, 2, 29), kNotADate);
  EXPECT_EQ(DaysInMonth(0, 2), 29);  // 1900 counts as a leap year
  EXPECT_EQ(DaysInMonth(199, 2), 28);
  EXPECT_EQ(DaysInMonth(0, 0), 0);
}

TEST(DateSystemTest, TimeOfDayRoundsToTheSecond) {
  struct {
    double value;
    int hour, minute, second;
  } cases[] = {
      {0.99999, 23, 59, 59},                      // 86399.1 seconds
      {0.999999, 0, 0, 0},                        // rounds up to midnight
      {SecondsToFraction(3723), 1, 2, 3},         // 1:02:03 stored a hair below
      {47921.75, 18, 0, 0},                       // the date part does not count
      {-0.25, 18, 0, 0},                          // counted back from the next day
      {SecondsToFraction(86399) - 0.4 / 86400, 23, 59, 59},
  };
  for (const auto& c : cases) {
    ClockTime t = TimeOfDay(c.value);
    EXPECT_EQ(t.hour, c.hour) << c.value;
    EXPECT_EQ(t.minute, c.minute) << c.value;
    EXPECT_EQ(t.second, c.second) << c.value;
  }
  // Each part has its own limit and nothing is carried over: 0:60 is refused, not read as 1:00.
  // The largest result is therefore 86399.
  EXPECT_EQ(TimeToSeconds(23, 59, 59), 86399);
  EXPECT_EQ(TimeToSeconds(24, 0, 0), kNotATime);
  EXPECT_EQ(TimeToSeconds(0, 60, 0), kNotATime);
  EXPECT_EQ(TimeToSeconds(0, 0, -1), kNotATime);
}

// ---- Date and time text ----

constexpr int kThisYear = 2031;
// Calculated at run time by the host calendar, so the text tests do not take the serial from the
// code they check. The function tests below spell the same date as 38367.
const std::int32_t kJan15Of2005 = hostSerial(2005, 1, 15);  // 38367

// Shared by the date and the time tables: mode is the date mode or the time mode, and expected is
// a serial or the seconds since midnight, or else kNotADate or kNotATime.
struct TextCase {
  const char* text;
  int mode;
  std::int32_t expected;
};

// A written year is either an offset from 1900 (90 is 1990, 190 is 2090) or a full year from the
// 2000s, so 1990 in full is refused. A trailing "-" with nothing after it means year 0, while
// leaving out the "-" as well takes the current year. Without a day the "-" is required, and the
// date is the first of the month.
TEST(DateTextTest, NamedMonths) {
  const TextCase cases[] = {
      {"12-JAN-90", 1, 32885},
      {"12-jan-90", 3, 32885},
      {"  12-Jan-90  ", 1, 32885},
      {"12/JAN/90", 1, kNotADate},  // the year follows "-"
      {"12-JAN-2090", 1, hostSerial(2090, 1, 12)},
      {"12-JAN-190", 1, hostSerial(2090, 1, 12)},
      {"12-JAN-1990", 1, kNotADate},
      {"12-JAN-", 1, 12},  // an empty year is 1900
      {"12-JAN", 1, hostSerial(kThisYear, 1, 12)},
      {"12/JAN", 2, hostSerial(kThisYear, 1, 12)},  // any one separator after the day
      {"12 JAN", 1, kNotADate},
      {"12JAN", 1, kNotADate},
      {"29-FEB-00", 1, 60},
      {"29-FEB-01", 1, kNotADate},
      {"32-JAN-90", 1, kNotADate},
      {"12-JANUARY-90", 1, kNotADate},
      {"12-JAN-90X", 1, kNotADate},
      {"12-JUX-90", 1, kNotADate},
      {"JAN-90", 1, hostSerial(1990, 1, 1)},
      {"dec-2099", 4, hostSerial(2099, 12, 1)},
      {"JAN-", 1, 1},
      {"JAN", 1, kNotADate},
      {"JAN 90", 1, kNotADate},
      {"", 1, kNotADate},
      {"12", 1, kNotADate},
  };
  // The current year is an argument, so the forms without a year give the same serial whatever the
  // clock says.
  for (const TextCase& c : cases) EXPECT_EQ(DateFromText(c.text, c.mode, kThisYear), c.expected) << c.text;
}

// The mode fixes both the order of the numbers and the one separator accepted, so 1/15/2005 is a
// date in mode 1 but has a month 15 in mode 2. In mode 4 the count of numbers decides: three begin
// with the year, two are month and day. The row with fourteen nines checks that an oversized
// number is refused and does not wrap into a valid month.
TEST(DateTextTest, NumbersByTheDateMode) {
  const TextCase cases[] = {
      // Mode 1: month/day[/year].
      {"1/15/2005", 1, kJan15Of2005},
      {"1/15/105", 1, kJan15Of2005},
      {"1/15/1990", 1, kNotADate},
      {"1/15/90", 1, hostSerial(1990, 1, 15)},
      {" 1 / 15 / 2005 ", 1, kJan15Of2005},
      {"1/15", 1, hostSerial(kThisYear, 1, 15)},
      {"1/15/", 1, 15},
      {"15/1/2005", 1, kNotADate},
      {"0/15/2005", 1, kNotADate},
      {"/15/2005", 1, kNotADate},
      {"1/15/2005/", 1, kNotADate},
      {"1.15.2005", 1, kNotADate},
      {"2/30/2005", 1, kNotADate},
      {"99999999999999/1/1", 1, kNotADate},
      // Mode 2: day/month[/year].
      {"15/1/2005", 2, kJan15Of2005},
      {"15/1", 2, hostSerial(kThisYear, 1, 15)},
      {"1/15/2005", 2, kNotADate},
      {"15.1.2005", 2, kNotADate},
      // Mode 3: day.month[.year].
      {"15.1.2005", 3, kJan15Of2005},
      {"15.1", 3, hostSerial(kThisYear, 1, 15)},
      {"15/1/2005", 3, kNotADate},
      // Mode 4: year-month-day or month-day.
      {"2005-1-15", 4, kJan15Of2005},
      {"105-01-15", 4, kJan15Of2005},
      {"1-15", 4, hostSerial(kThisYear, 1, 15)},
      {"0-1-15", 4, kNotADate},
      {"2005/1/15", 4, kNotADate},
      {"1/15/2005", 4, kNotADate},
      // A damaged mode reads no numbers.
      {"1/15/2005", 0, kNotADate},
      {"12-JAN-90", 7, 32885},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(DateFromText(c.text, c.mode, kThisYear), c.expected) << c.text << " in mode " << c.mode;
  }
  // The current year must be one of the calendar too.
  EXPECT_EQ(DateFromText("1/15", 1, 2100), kNotADate);
  // Counted from 1900 these years are 200 and -1, just outside the 0 to 199 that DateToSerial
  // accepts.
  EXPECT_EQ(DateFromText("15-JAN", 1, 1899), kNotADate);
}

// AM or PM selects the 12-hour form in the modes shown, where 12 AM is hour 0, 12 PM is noon and
// 13 is no hour. Otherwise the mode chooses the separators. Minutes are required and seconds
// optional, but a separator with nothing after it is an error: 13:45 is 13 * 3600 + 45 * 60 =
// 49500, and 13:45: is refused.
TEST(DateTextTest, TimesByTheTimeMode) {
  const TextCase cases[] = {
      {"1:30 PM", 1, 13 * 3600 + 1800},
      {"1:30pm", 2, 13 * 3600 + 1800},  // with AM or PM the separator is ":"
      {"1:30 PM", 4, 13 * 3600 + 1800},
      {"1.30 PM", 2, kNotATime},
      {"12:00 AM", 1, 0},
      {"12:00:01 am", 1, 1},
      {"12:30 PM", 1, 12 * 3600 + 1800},
      {"11:59:59 PM", 1, 86399},
      {"13:00 PM", 1, kNotATime},
      {"1:30 XM", 1, kNotATime},
      // Mode 1.
      {"13:45:10", 1, 49510},
      {"  13:45  ", 1, 49500},
      {"13 : 45", 1, 49500},
      {"13", 1, kNotATime},
      {"13:", 1, kNotATime},
      {":45", 1, kNotATime},
      {"13:45:", 1, kNotATime},
      {"13:45:10:", 1, kNotATime},
      {"24:00", 1, kNotATime},
      {"23:60", 1, kNotATime},
      {"23:59:60", 1, kNotATime},
      {"13.45", 1, kNotATime},
      {"", 1, kNotATime},
      // Mode 2 and 3.
      {"13.45.10", 2, 49510},
      {"13:45", 2, kNotATime},
      {"13,45,10", 3, 49510},
      {"13,45", 3, 49500},
      {"13.45", 3, kNotATime},
      // Mode 4: H after the hours, M after the minutes, S optional.
      {"13H45M", 4, 49500},
      {"13h45m10s", 4, 49510},
      {"13H45M10", 4, 49510},
      {"13H45", 4, kNotATime},
      {"13H45M10X", 4, kNotATime},
      {"13:45", 4, kNotATime},
      {"13:45", 0, kNotATime},
  };
  for (const TextCase& c : cases) {
    // The mode is part of the message because the same text, such as 13:45, appears under several
    // modes with different results.
    EXPECT_EQ(TimeFromText(c.text, c.mode), c.expected) << c.text << " in mode " << c.mode;
  }
}

// ---- The functions ----

class DateFunctionsTest : public formulatest::FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    // Friday 14 March 2031, 10:20:30.45 (serial 47921).
    platform::clockFix(platform::DosDateTime{2031, 3, 14, 5, 10, 20, 30, 45});
  }
  // The fixed clock outlives a single test, so it is released here, including when a test has
  // fixed it again to another time.
  void TearDown() override {
    platform::clockUnfix();
    FormulaTest::TearDown();
  }
  // The expected text names the value's type as well as the value, so a result of INT 60 where
  // LONG 60 is due fails. EXPECT_EQ lets the remaining rows run after a failure.
  void expectAll(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(entry(c->text), c->expected) << c->text;
  }
};

// @DATE gives a LONG, while the parts give an INT. Arguments are truncated towards zero before the
// limits are checked, and ERR wins over NA when both are present.
TEST_F(DateFunctionsTest, DateAndItsParts) {
  const Case cases[] = {
      {"@DATE(0,2,29)", "LONG 60"},
      {"@DATE(0,3,1)", "LONG 61"},
      {"@DATE(199,12,31)", "LONG 73050"},
      {"@DATE(100,2,29)", "LONG 36585"},
      {"@DATE(101,2,29)", "ERR"},
      {"@DATE(200,1,1)", "ERR"},
      {"@DATE(-1,12,31)", "ERR"},
      {"@DATE(90,1,12.9)", "LONG 32885"},  // truncated
      {"@DATE(\"x\",1,1)", "LONG 1"},      // a string counts as 0
      {"@DATE(90,0,1)", "ERR"},
      {"@DATE(90,1,32)", "ERR"},
      {"@DATE(100000,1,1)", "ERR"},        // no INT
      {"@DATE(@NA,1,1)", "NA"},
      {"@DATE(@NA,@ERR,1)", "ERR"},
      {"@YEAR(73050)", "INT 199"},
      {"@MONTH(73050)", "INT 12"},
      {"@DAY(73050)", "INT 31"},
      {"@YEAR(73051)", "ERR"},
      {"@DAY(60)", "INT 29"},
      {"@MONTH(60)", "INT 2"},
      {"@DAY(61)", "INT 1"},
      {"@MONTH(61)", "INT 3"},
      {"@DAY(60.99)", "INT 29"},  // the time of day does not count
      {"@DAY(-1)", "ERR"},
      {"@DAY(-0.5)", "INT 0"},  // truncated to serial 0
      {"@MONTH(0)", "INT 1"},
      {"@YEAR(32885)", "INT 90"},
      {"@DAY(\"x\")", "INT 0"},
      {"@MONTH(@NA)", "NA"},
      {"@YEAR(1E10)", "ERR"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

// Only a REAL carries a time of day here; the other types give 0. Unlike @MONTH, which passes NA
// on, @SECOND turns NA into ERR.
TEST_F(DateFunctionsTest, TimeAndItsParts) {
  const Case cases[] = {
      {"@TIME(23,59,59)", "REAL 0.999988425925926"},
      {"@TIME(12,0,0)", "REAL 0.5"},
      {"@TIME(0,0,0)", "REAL 0"},
      {"@TIME(24,0,0)", "ERR"},
      {"@TIME(0,60,0)", "ERR"},
      {"@TIME(0,0,60)", "ERR"},
      {"@TIME(-1,0,0)", "ERR"},
      {"@TIME(@NA,0,0)", "NA"},
      {"@HOUR(0.99999)", "INT 23"},  // the half second is added
      {"@MINUTE(0.99999)", "INT 59"},
      {"@SECOND(0.99999)", "INT 59"},
      {"@HOUR(0.999999)", "INT 0"},  // 23:59:59.9 rounds to midnight
      {"@SECOND(@TIME(1,2,3))", "INT 3"},
      {"@MINUTE(@TIME(1,2,3))", "INT 2"},
      {"@HOUR(47921.75)", "INT 18"},
      {"@HOUR(1)", "INT 0"},  // INT, LONG and string have no time
      {"@HOUR(100000)", "INT 0"},
      {"@MINUTE(\"12:30\")", "INT 0"},
      {"@SECOND(@NA)", "ERR"},
      {"@HOUR(@ERR)", "ERR"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(DateFunctionsTest, NowReadsTheClock) {
  EXPECT_EQ(entry("@NOW"), "REAL 47921.43090277778");  // 47921 + 37230 / 86400, no hundredths
  // @YEAR counts from 1900, so 2031 reads as 131.
  EXPECT_EQ(entry("@YEAR(@NOW)"), "INT 131");
  EXPECT_EQ(entry("@MONTH(@NOW)"), "INT 3");
  EXPECT_EQ(entry("@DAY(@NOW)"), "INT 14");
  EXPECT_EQ(entry("@HOUR(@NOW)"), "INT 10");
  EXPECT_EQ(entry("@MINUTE(@NOW)"), "INT 20");
  // The fraction for 10:20:30 is not exact in binary; rounding to the nearest second brings back
  // 30 where truncation could give 29.
  EXPECT_EQ(entry("@SECOND(@NOW)"), "INT 30");
  // Replaces the time set in SetUp. Year 2100 is 200 in the calendar's counting, one past its last
  // year.
  platform::clockFix(platform::DosDateTime{2100, 1, 1, 5, 0, 0, 0, 0});
  EXPECT_EQ(entry("@NOW"), "ERR");  // beyond the last date
}

// Text is converted, while a number passes through with its type and fraction unchanged. The rows
// with month/day text need date mode 1 to be in force, and those without a year take 2031 from the
// fixed clock: 12 January is 61 days before serial 47921, so 47860.
TEST_F(DateFunctionsTest, DateValue) {
  const Case cases[] = {
      {"@DATEVALUE(\"12-JAN-90\")", "LONG 32885"},
      {"@DATEVALUE(\"12-JAN\")", "LONG 47860"},  // this year
      {"@DATEVALUE(\"1/15/2005\")", "LONG 38367"},
      {"@DATEVALUE(\"1/15/1990\")", "ERR"},
      {"@DATEVALUE(\"1/15\")", "LONG 47863"},
      {"@DATEVALUE(\"\")", "LONG 0"},
      {"@DATEVALUE(\" \")", "ERR"},
      {"@DATEVALUE(\"soon\")", "ERR"},
      {"@DATEVALUE(32885.5)", "REAL 32885.5"},  // a number is the result
      {"@DATEVALUE(7)", "INT 7"},
      {"@DATEVALUE(@NA)", "NA"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST_F(DateFunctionsTest, DateValueFollowsTheDateMode) {
  struct {
    int mode;
    const char* text;
    const char* expected;
  } cases[] = {
      {1, "@DATEVALUE(\"1/15/2005\")", "LONG 38367"},
      {1, "@DATEVALUE(\"15/1/2005\")", "ERR"},
      {2, "@DATEVALUE(\"15/1/2005\")", "LONG 38367"},
      {2, "@DATEVALUE(\"1/15/2005\")", "ERR"},
      {3, "@DATEVALUE(\"15.1.2005\")", "LONG 38367"},
      {3, "@DATEVALUE(\"15/1/2005\")", "ERR"},
      {4, "@DATEVALUE(\"2005-1-15\")", "LONG 38367"},
      {4, "@DATEVALUE(\"1-15\")", "LONG 47863"},
      {4, "@DATEVALUE(\"12-JAN-90\")", "LONG 32885"},  // the named forms in every mode
  };
  for (const auto& c : cases) {
    // Set before the entry is evaluated, since @DATEVALUE takes the mode from this shared setting
    // and not from an argument.
    core::gInternational.dateMode = c.mode;
    EXPECT_EQ(entry(c.text), c.expected) << c.text << " in mode " << c.mode;
  }
}

TEST_F(DateFunctionsTest, TimeValueFollowsTheTimeMode) {
  struct {
    int mode;
    const char* text;
    const char* expected;
  } cases[] = {
      {1, "@TIMEVALUE(\"1:30 PM\")", "REAL 0.5625"},
      {1, "@TIMEVALUE(\"13\")", "ERR"},
      {1, "@TIMEVALUE(\"18:00\")", "REAL 0.75"},
      {1, "@TIMEVALUE(\"\")", "REAL 0"},
      {1, "@TIMEVALUE(0.3)", "REAL 0.3"},
      {1, "@TIMEVALUE(@ERR)", "ERR"},
      {2, "@TIMEVALUE(\"18.00\")", "REAL 0.75"},
      {2, "@TIMEVALUE(\"6:00 PM\")", "REAL 0.75"},
      {2, "@TIMEVALUE(\"18:00\")", "ERR"},
      {3, "@TIMEVALUE(\"18,00,00\")", "REAL 0.75"},
      {4, "@TIMEVALUE(\"18H00M\")", "REAL 0.75"},
      {4, "@TIMEVALUE(\"18H00M00S\")", "REAL 0.75"},
      {4, "@TIMEVALUE(\"18.00\")", "ERR"},
  };
  for (const auto& c : cases) {
    // The time mode is separate from the date mode, and must likewise be in place before the text
    // is evaluated.
    core::gInternational.timeMode = c.mode;
    EXPECT_EQ(entry(c.text), c.expected) << c.text << " in mode " << c.mode;
  }
}

}  // namespace
