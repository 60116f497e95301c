// Entry templates typed through the main loop: pictures from the template
// table and from date, time and yes/no formats, the numeric picture's
// decimal point, the date picture's separators, the editing keys inside a
// picture, and validation formulas with the transfer cell; then date cells
// edited and typed in a real application.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/international_settings.h"
#include "display/cell_entry.h"
#include "display/entry_fixture.h"
#include "display/entry_template.h"
#include "display/value_format.h"
#include "formula/date_time.h"
#include "harness/headless_platform.h"
#include "harness/run_session.h"
#include "store/cell_store.h"

namespace {

using namespace display;
using harness::screenRow;

// Types into cells that have a picture, taken either from a table in the sheet or from the cell's
// number format, and checks the edit line, the stored value and the beeps. The Template fixture
// points gTemplate at the table's range, templateRow fills the table with ordinary cells, and
// lineAfter catches the line at the first wait before it types the rest. noteHelp is installed as
// the help callback and leaves the topic in gHelpShown. The last two tests use no fixture: they
// compile a small application and run it with keys in a session.
int gHelpShown = 0;
void noteHelp(int topic) { gHelpShown = topic; }

// The template table lies in E2..H4; its transfer cell is E1.
class Template : public entrytest::EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    // Column, row, column, row: E2..H4. It is set after the base set-up, which starts the run-time
    // afresh.
    gTemplate.table = {5, 2, 8, 4};
    gTemplate.showHelp = noteHelp;
    gHelpShown = 0;
  }

  // A row of the table: help topic (0 none), range, picture, validation.
  static void templateRow(int row, int topic, const std::string& range, const std::string& picture,
                          const std::string& validation) {
    // Columns E to H of the row. Without a topic or a validation the cell is not created at all,
    // instead of holding a zero or an empty label.
    if (topic != 0) storetest::putReal(5, row, topic);
    storetest::putLabel(6, row, range);
    storetest::putLabel(7, row, picture);
    if (!validation.empty()) storetest::putLabel(8, row, validation);
  }

  // The edit line as shown while the program waits, after `keys`.
  static std::string lineAfter(int column, int row, const std::string& keys, const std::string& then) {
    // The callback must be armed before typing starts, because the wait happens inside typeAt. The
    // keys in `then` have to finish the entry.
    std::string line;
    harness::onWait([&] {
      line = screenRow(2);
      harness::typeKeys(then);
    });
    typeAt(column, row, keys);
    return line;
  }
};

TEST_F(Template, ADatePictureFromTheFormat) {
  numberCell(1, 1, 0, attr::FillBlank, 0, nf::DateTime | datecode::LongDate);
  core::gInternational.dateMode = 1;
  EXPECT_EQ(lineAfter(1, 1, "1/2/95", "~"), "01/02/95") << "a separator after one digit pads the field";
  // DateToSerial counts years from 1900, so 95 is 1995 and the 105 further down is 2005.
  EXPECT_EQ(cell(1, 1), "LONG " + std::to_string(formula::DateToSerial(95, 1, 2)));
  EXPECT_EQ(screenRow(5), "1   01/02/95");

  // Typing in a picture overwrites: 12 replaces the month 01 and the date becomes 12/02/95.
  EXPECT_EQ(lineAfter(1, 1, "{F2}", "{HOME}12~"), "01/02/95") << "an edit starts from the shown date";
  EXPECT_EQ(cell(1, 1), "LONG " + std::to_string(formula::DateToSerial(95, 12, 2)));

  EXPECT_EQ(lineAfter(1, 1, "12/25/200512", "~"), "12/25/2005") << "typing stops at the last placeholder";
  EXPECT_EQ(cell(1, 1), "LONG " + std::to_string(formula::DateToSerial(105, 12, 25)));

  // A date the date functions refuse beeps and editing resumes.
  harness::onWait([] { harness::typeKeys("{ESC}"); });
  // Neither month 13 nor day 45 exists, though both fit the picture. Esc then gives the entry up,
  // and the cell keeps the 25 December stored above.
  typeAt(1, 1, "13/45/95~");
  EXPECT_GE(harness::beepCount(), 1);
  EXPECT_EQ(cell(1, 1), "LONG " + std::to_string(formula::DateToSerial(105, 12, 25)));
}

TEST_F(Template, PicturesOfTheDateAndTimeFormats) {
  struct Case {
    int code;
    int dateMode, timeMode;
    const char* picture;
    int type;
  } cases[] = {
      {datecode::DayMonthYear, 1, 1, "99-AAA-9999", tpl::Date},
      {datecode::DayMonth, 1, 1, "99-AAA", tpl::Date},
      {datecode::MonthYear, 1, 1, "AAA-9999", tpl::Date},
      {datecode::LongDate, 3, 1, "99.99.9999", tpl::Date},
      {datecode::LongDate, 4, 1, "9999-99-99", tpl::Date},
      {datecode::ShortDate, 4, 1, "99-99", tpl::Date},
      {datecode::Time12, 1, 1, "99:99 AM", tpl::Time},
      {datecode::LongTime, 1, 2, "99.99.99", tpl::Time},
      {datecode::LongTime, 1, 4, "99h99m99s", tpl::Time},
      {datecode::ShortTime, 1, 3, "99,99", tpl::Time},
  };
  // No keys are typed here. The picture follows the settings at the moment of FindTemplate, so the
  // same cell gives "99.99.9999" under date mode 3 and "9999-99-99" under mode 4.
  for (const Case& c : cases) {
    numberCell(2, 2, 0, 0, 0, static_cast<std::uint16_t>(nf::DateTime | c.code));
    core::gInternational.dateMode = c.dateMode;
    core::gInternational.timeMode = c.timeMode;
    FindTemplate(2, 2);
    EXPECT_TRUE(gTemplate.active);
    EXPECT_STREQ(gTemplate.picture, c.picture) << c.code;
    EXPECT_EQ(gTemplate.type, c.type) << c.code;
  }
  numberCell(2, 2, 0, 0, 0, 2);  // fixed 2: no picture
  FindTemplate(2, 2);
  EXPECT_FALSE(gTemplate.active);
}

TEST_F(Template, ATimeIsTypedIntoItsPicture) {
  numberCell(1, 1, 0, attr::FillBlank, 0, nf::DateTime | datecode::Time12);
  // The picture supplies the colon, the blank and the M. The p keeps its case and still means
  // afternoon: 21.5 / 24 = 0.8958.
  EXPECT_EQ(lineAfter(1, 1, "0930p", "~"), "09:30 pM");
  EXPECT_EQ(cell(1, 1), "REAL 0.8958333333333334") << "21:30";
}

TEST_F(Template, ANumericPictureAndItsDecimalPoint) {
  templateRow(2, 0, "A1..A5", "###.##", "");
  // The digits first stand at the left of "###.##". The point then shifts them right against
  // itself, giving " 12.", and the 5 goes into the first decimal place.
  EXPECT_EQ(lineAfter(1, 1, "12.", "5~"), " 12.") << "the point moves what was typed to end before it";
  EXPECT_EQ(cell(1, 1), "REAL 12.5");
  // Without a typed point the 7 stays in the leftmost place, and the blanks between it and the
  // point do not change its value.
  EXPECT_EQ(lineAfter(1, 2, "7", "~"), "7  .");
  EXPECT_EQ(cell(1, 2), "LONG 7");
  // The x beeps and takes no place, so the point is the first key accepted and the whole part
  // stays blank.
  EXPECT_EQ(lineAfter(1, 3, "x.05", "~"), "   .05") << "x is refused";
  EXPECT_EQ(cell(1, 3), "REAL 0.05");
  EXPECT_EQ(harness::beepCount(), 1);
  EXPECT_EQ(lineAfter(1, 1, "{F2}", "~"), " 12.5") << "an edit merges the number into the picture";
  EXPECT_EQ(cell(1, 1), "REAL 12.5");
}

TEST_F(Template, ATextPictureAndItsEditingKeys) {
  templateRow(2, 0, "B1..B9", "AAA-999", "");
  templateRow(3, 0, "B2", "!!!", "");  // a smaller range wins
  // Two Lefts put the cursor on the 2. Del leaves "abc-13", Backspace steps back onto the 1 and
  // deletes it, which leaves "abc-3", and the 7 overwrites the 3. The freed places stay as blanks
  // in the stored label.
  EXPECT_EQ(lineAfter(2, 1, "abc123", "{LEFT}{LEFT}{DEL}{BS}7~"), "abc-123");
  EXPECT_EQ(cell(2, 1), "'abc-7  ") << "Del closes the gap, Backspace is Left and Del, typing overwrites";
  // The "!" places turn letters into capitals, which shows that row 3 was chosen although B1..B9
  // covers B2 as well.
  typeAt(2, 2, "abc~");
  EXPECT_EQ(cell(2, 2), "'ABC");
  // Two of the seven Rights have nowhere left to go and beep. Home ends this entry, so the y
  // begins another one in A1.
  typeAt(2, 3, "x{RIGHT}{RIGHT}{RIGHT}{RIGHT}{RIGHT}{RIGHT}{RIGHT}{HOME}y~");
  EXPECT_EQ(cell(2, 3), "'x  -   ") << "Left and Right move inside a new entry's template; Right stops after the end";
  EXPECT_EQ(cell(1, 1), "'y") << "Home accepts the entry and moves the pointer to A1";
  EXPECT_EQ(harness::beepCount(), 2);
}

TEST_F(Template, AYesNoCellWithAPictureOfItsOwn) {
  // The table's picture takes the place of the one-letter picture that a yes/no cell has by
  // itself, so whole words can be typed without a beep for the later letters.
  templateRow(2, 0, "C1..C3", "XXXXX", "");
  for (int row = 1; row <= 3; ++row) numberCell(3, row, 0, attr::FillBlank, fk::YesNo, 0);
  typeAt(3, 1, "yes~");
  typeAt(3, 2, "no~");
  EXPECT_EQ(cell(3, 1), "LONG 1");
  EXPECT_EQ(cell(3, 2), "LONG 0");
  // The picture of a number cell is numeric: another word is a value that
  // does not compile, and editing resumes.
  harness::onWait([] { harness::typeKeys("{ESC}"); });
  typeAt(3, 3, "maybe~");
  EXPECT_EQ(cell(3, 3), "REAL 0");
  EXPECT_EQ(harness::beepCount(), 1);
}

TEST_F(Template, AValidationFormulaAcceptsZeroAndRejectsTheRest) {
  // The entry is put into E1 before the formula is tested. With 150 the comparison gives 1, which
  // rejects; with 50 it gives 0, which accepts.
  templateRow(2, 7, "A1..A3", "999", "+E1>100");
  templateRow(3, 0, "B1", "999", "+\"no\"");
  // After the rejection the old digits are still in the picture, so they are deleted before 50 is
  // typed.
  harness::onWait([] { harness::typeKeys("{HOME}{DEL}{DEL}{DEL}50~"); });
  typeAt(1, 1, "150~");
  EXPECT_EQ(gHelpShown, 7) << "the rejected entry shows the row's help topic";
  EXPECT_EQ(cell(1, 1), "LONG 50");
  EXPECT_EQ(cell(5, 1), "LONG 50") << "the transfer cell holds the last value tested";

  harness::onWait([] { harness::typeKeys("{ESC}"); });
  typeAt(2, 1, "5~");
  EXPECT_EQ(cell(2, 1), "none") << "a validation that gives a label rejects every entry";
}

TEST_F(Template, AValidationRangeEndsInACalculatedCell) {
  // For 12, J1 becomes 24 and J2 gives 1, a rejection; for 3, J1 becomes 6 and J2 gives 0. The
  // order J1 before J2 matters, as the last cell of the range decides.
  formulaCell(10, 1, "E1*2");   // J1
  formulaCell(10, 2, "J1>10");  // J2: the last cell of the range
  templateRow(2, 0, "A1", "99", ":J1..J2");
  harness::onWait([] { harness::typeKeys("{HOME}{DEL}{DEL}3~"); });
  typeAt(1, 1, "12~");
  EXPECT_EQ(cell(1, 1), "LONG 3");
  EXPECT_EQ(cell(10, 1), "LONG 6") << "the range was recalculated with the transfer cell";
}

TEST_F(Template, InvalidValidationsAndATableInRowOne) {
  struct Case {
    store::RangeAddress table;
    const char* validation;
    const char* message;
  } cases[] = {
      {{5, 2, 8, 4}, "@FOO(", "Invalid template validation formula"},
      {{5, 2, 8, 4}, ":nowhere", "Invalid template validation formula"},
      {{5, 2, 8, 4}, ":A9", "Invalid template validation formula"},  // not a calculated cell
      {{5, 1, 8, 4}, "+0", "No room for transfer cell!"},
  };
  for (const Case& c : cases) {
    fresh();
    // Set after fresh, whose set-up puts the table back to E2..H4.
    gTemplate.table = c.table;
    // The transfer cell lies in the row above the table's first row, so a table that starts in row
    // 1 leaves no place for it.
    templateRow(c.table.firstRow, 0, "A1", "9", c.validation);
    std::string shown;
    // There are two waits: Enter dismisses the message at the first, and the callback armed inside
    // it leaves the resumed entry with Esc at the second.
    harness::onWait([&] {
      shown = screenRow(1);
      harness::typeKeys("~");
      harness::onWait([] { harness::typeKeys("{ESC}"); });
    });
    typeAt(1, 1, "5~");
    EXPECT_EQ(shown, c.message) << c.validation;
    EXPECT_EQ(cell(1, 1), "none") << c.validation;
  }
}

// {==== The real program =================================================================

// Date cells edited and typed in an application: 38367 is 15-Jan-2005,
// 32885 12-Jan-90, 38353 1-Jan-2005. The columns are the default 9 wide, too
// narrow for a date with a four-digit year, which then shows asterisks.
TEST(DateEntryInTheProgram, AnEditedDateKeepsItsValueAndAFourDigitYearCanBeTyped) {
  harness::RunSession session;
  struct Case {
    const char* keys;
    const char* panel;  // panel line 1 at the end
  };
  struct Application {
    int dateMode;
    std::vector<Case> cases;
  } applications[] = {
      {1,
       {
           {"{EDIT}~", "A1: U (V) 38367"},  // 15-Jan-2005, code 1
           {"{DOWN}{EDIT}~", "A2: U (V) 32885"},
           {"{DOWN 2}{EDIT}~", "A3: U (V) 38367"},  // 01/15/2005, code 4
           {"{DOWN 3}{EDIT}~", "A4: U (V) 38353"},  // Jan-2005, code 3
           {"{DOWN 2}{EDIT}{END}{BS}{BS}{BS}{BS}90~", "A3: U (V) 32888"},  // 2005 taken back, 90 typed
           {"{DOWN 4}1/15/2005~", "A5: U (V) 38367"},
           {"{DOWN 5}15-jan-2005~", "A6: U (V) 38367"},
           {"{DOWN 5}15-jan-90~", "A6: U (V) 32888"},  // two digits are the 1900s
       }},
      {4,
       {
           {"{DOWN 2}{EDIT}~", "A3: U (V) 38367"},  // 2005-01-15: the year comes first
           {"{DOWN 1}{EDIT}~", "A2: U (V) 32885"},  // 90-01-12
           {"{DOWN 4}2005-01-15~", "A5: U (V) 38367"},
           {"{DOWN 4}90-1-15~", "A5: U (V) 32888"},
       }},
  };
  // Each application is compiled under the same name with its own date mode, and the cases after
  // it run against that build.
  for (const Application& a : applications) {
    harness::CommandOutput out = session.compileApplication("APP", "[settings]\ndate-mode = " +
                                                                       std::to_string(a.dateMode) +
                                                                       "\n[cells]\n"
                                                                       "A1 input date:1 = 38367\n"
                                                                       "A2 input date:4 = 32885\n"
                                                                       "A3 input date:4 = 38367\n"
                                                                       "A4 input date:3 = 38353\n"
                                                                       "A5 input date:4\n"
                                                                       "A6 input date:1\n");
    ASSERT_EQ(out.exitCode, 0) << out.text;
    for (const Case& c : a.cases) {
      // Every run starts again with the pointer on A1, which is why the Down counts are absolute:
      // {DOWN 5} reaches A6 in both cases that use it.
      harness::RunResult r = session.run({"APP"}, c.keys);
      // The panel shows the stored serial number, not the date, so an edit that misread the year
      // would show even where the column has only asterisks. For example, 15-Jan-90 is 32885 + 3 =
      // 32888.
      EXPECT_EQ(r.row(1), c.panel) << "date mode " << a.dateMode << ": " << c.keys << "\n" << r.text();
      EXPECT_EQ(r.beeps(), 0) << c.keys;
    }
  }
}

TEST(DateEntryInTheProgram, TheEditLineShowsTheYearThatReadsBackAndAYearOf1990IsRefused) {
  harness::RunSession session;
  harness::CommandOutput out =
      session.compileApplication("APP", "[cells]\nA1 input date:1 = 38367\nA2 input date:1 = 32885\nA3 input date:1\n");
  ASSERT_EQ(out.exitCode, 0) << out.text;
  // The program waits in the editor when the keys run out.
  EXPECT_EQ(session.run({"APP"}, "{EDIT}").row(2), "15-Jan-2005");
  // A year of the 1900s is shown with two digits and one of the 2000s with four, the same forms
  // that are accepted when typed.
  EXPECT_EQ(session.run({"APP"}, "{DOWN}{EDIT}").row(2), "12-Jan-90");
  // A3 has the same format but no value, so the whole date is typed. Enter is refused with one
  // beep and the text stays in the line.
  harness::RunResult refused = session.run({"APP"}, "{DOWN 2}15-jan-1990~");
  EXPECT_EQ(refused.beeps(), 1) << "1990 is no year of the date text";
  EXPECT_EQ(refused.row(2), "15-jan-1990") << "editing resumes";
}

// }====

}  // namespace
