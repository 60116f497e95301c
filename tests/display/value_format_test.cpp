// The text a cell shows in a column: numbers in every format, dates and
// times in each international mode, labels of each alignment, errors, input
// fills, bars, zero display, and the Format command's choices.
#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "core/international_settings.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "formula/date_time.h"
#include "harness/headless_fixture.h"
#include "store/cell_store.h"
#include "store/store_fixture.h"

namespace {

using namespace display;
using store::CellStyle;

// The three values of a style are its attributes, its format kind and its number format, in that
// order.
constexpr CellStyle kGeneral{0, fk::General, nf::DropZeros};
// The low bits of the number format hold the count of decimals. With none, Integer is set instead
// of Point, because Point with zero decimals shows a bare point, as in "7.".
constexpr CellStyle fixed(int d) {
  return {0, 0, static_cast<std::uint16_t>(d | (d == 0 ? nf::Integer : nf::Point))};
}
// The parentheses bit takes effect only while the international settings allow it; otherwise a
// negative number keeps its minus sign.
constexpr CellStyle kComma0{0, 0, nf::Thousands | nf::Parentheses | nf::Integer};
constexpr CellStyle kPercent1{0, 0, 1 | nf::Percent | nf::Point};
constexpr CellStyle kCurrency2{0, 0, 2 | nf::Thousands | nf::Currency | nf::Parentheses | nf::Point};
constexpr CellStyle kCreditDebit2{0, 0, 2 | nf::Point | nf::CreditDebit};
// Point is not set, yet the mantissa still shows its decimals, as in 1.23E+04.
constexpr CellStyle kScientific2{0, 0, 2 | nf::Scientific};
// Bars and Yes/No are chosen by the format kind, so the number format stays zero.
constexpr CellStyle kBar{0, fk::Bar, 0};
constexpr CellStyle kYesNo{0, fk::YesNo, 0};
// Codes 1 to 5 show the date part of a serial number and 6 to 9 its time part.
constexpr CellStyle date(int code) { return {0, 0, static_cast<std::uint16_t>(nf::DateTime | code)}; }

// Fixture that formats cells straight into text, with no screen involved. The style and flag calls
// act on the store's current cell, so FindCell has to come before them.
class ValueFormat : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();  // the whole run-time, fresh (harness::Headless)
  }

  static void styleCell(int column, int row, CellStyle style) {
    store::FindCell(column, row);
    // SetCellStyle applies the working style to the current cell, so both must be in place before
    // it is called.
    store::gStyles.working = style;
    store::SetCellStyle();
  }

  // The text of a number cell with a style in a column of `width`.
  static std::string show(double value, CellStyle style, int width) {
    // Reuses A1 for every value; the style is set after the number so that it belongs to the cell
    // just written.
    storetest::putReal(1, 1, value);
    styleCell(1, 1, style);
    return shown(1, 1, width);
  }

  static std::string shown(int column, int row, int width) {
    DisplayText t;
    formatCellForDisplay(column, row, width, 0, &t);
    // The text is taken by its length, which can exceed the column width when a long label spills
    // over.
    return std::string(t.text, static_cast<std::size_t>(t.length));
  }

  // A styled label (kind 2), its alignment in the style.
  static void putStyledLabel(int column, int row, const std::string& text, std::uint16_t alignment) {
    // Text can be stored only after the cell exists and is current, and the style follows last.
    // Labels from putLabel are of another kind and keep their alignment in the flag word instead.
    store::CreateCells(column, row, column, row, store::kKindLabel);
    store::FindCell(column, row);
    store::StoreText(text.data(), static_cast<int>(text.size()), 0);
    styleCell(column, row, {alignment, 0, 0});
  }
};

// The expected text includes its padding, so a case checks the position as well as the digits.
struct NumberCase {
  double value;
  CellStyle style;
  int width;
  const char* expected;
};

TEST_F(ValueFormat, NumbersInEachFormat) {
  // Most numbers leave the last position blank as a margin, so a width of 9 has 8 usable. 2/3 is
  // cut to "0.666666", and 123456789.00 needs 12 positions and becomes asterisks. 1.005 gives 1.01
  // although its binary value lies just below 1.005, so rounding has to work on the decimal
  // digits. Bars drop the fraction, 3.9 giving three signs, and use the full width.
  const NumberCase cases[] = {
      // General: a leading zero, digits cut rather than rounded when the
      // column is narrow, scientific for very small and very large values.
      {0.5, kGeneral, 9, "     0.5 "},
      {0, kGeneral, 9, "       0 "},
      {-0.25, kGeneral, 9, "   -0.25 "},
      {2.0 / 3, kGeneral, 9, "0.666666 "},
      {2.0 / 3, kGeneral, 14, "0.66666666667 "},
      {1.5e-9, kGeneral, 9, " 1.5E-09 "},
      {1e15, kGeneral, 12, "      1E+15 "},
      {999999999999999, kGeneral, 17, " 999999999999999 "},
      {1234567.25, kGeneral, 9, " 1234567 "},
      {-123456789, kGeneral, 9, "-1.2E+08 "},
      // Fixed: half up, the sign outside the rounding.
      {0.005, fixed(2), 9, "    0.01 "},
      {2.5, fixed(0), 9, "       3 "},
      {-2.5, fixed(0), 9, "      -3 "},
      {0.1, fixed(3), 9, "   0.100 "},
      {1.005, fixed(2), 9, "    1.01 "},
      {123456789, fixed(2), 9, "*********"},
      // Comma: parentheses only when allowed (see below), grouped digits.
      {-1234, kComma0, 9, "  -1,234 "},
      {1234567, kComma0, 12, "  1,234,567 "},
      // Percent uses the margin.
      {0.125, kPercent1, 9, "    12.5%"},
      {-0.5, {0, 0, nf::Percent | nf::Integer}, 6, "  -50%"},
      // Credit and debit instead of a sign.
      {-5, kCreditDebit2, 9, "  5.00CR "},
      {5, kCreditDebit2, 9, "  5.00DR "},
      // Scientific, and an exponent beyond 99 in every format.
      {12345, kScientific2, 10, " 1.23E+04 "},
      {-0.000123, {0, 0, 1 | nf::Scientific}, 10, " -1.2E-04 "},
      {9.999, kScientific2, 10, " 1.00E+01 "},
      {1e100, kGeneral, 12, "************"},
      {1e100, fixed(2), 12, "************"},
      {1e100, kScientific2, 12, "************"},
      {1e-100, kScientific2, 12, "************"},
      // The plus sign, the point without decimals, dropped zeros.
      {5, {0, fk::PlusSign, 2 | nf::Point}, 9, "   +5.00 "},
      {7, {0, 0, nf::Point}, 9, "      7. "},
      {1.5, {0, 0, 4 | nf::Point | nf::DropZeros}, 9, "     1.5 "},
      // A column of width 1 has room for no number.
      {1, kGeneral, 1, "*"},
      // Yes/no and bars.
      {0, kYesNo, 4, "  N "},
      {-2, kYesNo, 4, "  Y "},
      {3.9, kBar, 9, "+++      "},
      {-3.2, kBar, 9, "---      "},
      {-0.5, kBar, 9, ".        "},
      {0, kBar, 9, ".        "},
      {9, kBar, 9, "+++++++++"},
      {12, kBar, 9, "*********"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(show(c.value, c.style, c.width), c.expected) << c.value << " width " << c.width;
  }
}

TEST_F(ValueFormat, ParenthesesAndCurrencyFollowTheInternationalSettings) {
  // The closing parenthesis takes the margin position, so the digits of -1,234 and 1,234 still end
  // in the same column.
  core::gInternational.parenthesesAllowed = true;
  EXPECT_EQ(show(-1234, kComma0, 9), "  (1,234)") << "the whole column, no margin";
  EXPECT_EQ(show(1234, kComma0, 9), "   1,234 ");
  // kCurrency2 asks for parentheses too, so they are switched off here to get the minus sign back.
  core::gInternational.parenthesesAllowed = false;
  core::gInternational.currencyChar = '$';
  core::gInternational.currencyBefore = true;
  EXPECT_EQ(show(-12, kCurrency2, 10), "  -$12.00 ");
  // From here on each setting adds to the ones before it: the trailing currency sign stays in
  // place while the separators change.
  core::gInternational.currencyBefore = false;
  // The sign after the number does not use the margin, unlike a percent sign.
  EXPECT_EQ(show(-12, kCurrency2, 10), "  -12.00$ ");
  core::gInternational.decimalPointChar = ',';
  core::gInternational.thousandsSeparatorChar = '.';
  EXPECT_EQ(show(1234.5, kCurrency2, 12), "  1.234,50$ ");
  // A blank is a separator in its own right here and is not taken as "no separator".
  core::gInternational.thousandsSeparatorChar = ' ';
  EXPECT_EQ(show(1234.5, kCurrency2, 12), "  1 234,50$ ");
}

TEST_F(ValueFormat, DatesAndTimesInEachMode) {
  // Years are counted from 1900, so 90 is 1990 and 101 is 2001.
  double d1990 = formula::DateToSerial(90, 3, 4);
  double d2001 = formula::DateToSerial(101, 1, 1);
  // The five seconds make the forms with and without seconds differ.
  double evening = 0.75 + 5.0 / 86400;  // 18:00:05
  EXPECT_EQ(show(d1990, date(1), 10), "04-Mar-90 ");
  EXPECT_EQ(show(d2001, date(1), 12), "01-Jan-2001 ") << "a year outside 1900 .. 1999 has four digits";
  // The date has 11 characters and needs the margin as well, so 12 is the narrowest width that
  // shows it.
  EXPECT_EQ(show(d2001, date(1), 11), "***********");
  EXPECT_EQ(show(d1990, date(2), 10), "   04-Mar ");
  EXPECT_EQ(show(d2001, date(3), 10), " Jan-2001 ");
  EXPECT_EQ(show(-1, date(1), 10), "**********");
  EXPECT_EQ(show(80000, date(1), 10), "**********") << "beyond 2099";
  EXPECT_EQ(show(evening, date(6), 12), "06:00:05 PM ");
  EXPECT_EQ(show(evening, date(7), 10), " 06:00 PM ");
  // Thirty seconds past midnight stays at 12:00, so the seconds are dropped and not rounded up to
  // a minute. The hour 0 is written as 12.
  EXPECT_EQ(show(30.0 / 86400, date(7), 10), " 12:00 AM ");
  EXPECT_EQ(show(d1990 + 0.5, date(7), 10), " 12:00 PM ") << "the date part is ignored";
  EXPECT_EQ(show(-0.25, date(8), 10), "**********") << "a negative time";

  // One row per mode number, which is applied to the date and the time setting together. The modes
  // differ in both the order of the parts and the separators.
  struct ModeCase {
    int mode;
    const char* longDate;
    const char* shortDate;
    const char* longTime;
    const char* shortTime;
  } modes[] = {
      {1, "03/04/90", "03/04", "18:00:05", "18:00"},
      {2, "04/03/90", "04/03", "18.00.05", "18.00"},
      {3, "04.03.90", "04.03", "18,00,05", "18,00"},
      {4, "90-03-04", "03-04", "18h00m05s", "18h00m"},
  };
  for (const ModeCase& m : modes) {
    core::gInternational.dateMode = m.mode;
    core::gInternational.timeMode = m.mode;
    // Eight characters and the margin fill the width of 9 exactly.
    EXPECT_EQ(show(d1990, date(4), 9), std::string(m.longDate) + " ") << m.mode;
    EXPECT_EQ(show(d1990, date(5), 6), std::string(m.shortDate) + " ") << m.mode;
    // The padding is worked out because the length varies by mode: "18:00:05" in a width of 10
    // leaves one blank in front, "18h00m05s" leaves none.
    EXPECT_EQ(show(evening, date(8), 10), std::string(10 - 1 - std::strlen(m.longTime), ' ') + m.longTime + " ")
        << m.mode;
    EXPECT_EQ(show(evening, date(9), 7), std::string(7 - 1 - std::strlen(m.shortTime), ' ') + m.shortTime + " ")
        << m.mode;
  }
}

TEST_F(ValueFormat, LabelsErrorsAndFills) {
  // Left-aligned text starts at the edge, right-aligned text keeps one blank as a margin, and a
  // repeated text fills the column and is cut mid-pattern at 9. A label longer than the column is
  // returned whole, whatever its alignment.
  struct LabelCase {
    const char* text;
    std::uint16_t alignment;
    int width;
    const char* expected;
  } cases[] = {
      {"abc", store::kAlignLeft, 9, "abc      "},
      {"abc", store::kAlignHidden, 9, "abc      "},
      {"abc", store::kAlignRight, 9, "     abc "},
      {"abc", store::kAlignCentre, 9, "   abc   "},
      {"-=", store::kAlignRepeat, 9, "-=-=-=-=-"},
      {"a long label", store::kAlignLeft, 9, "a long label"},
      {"a long label", store::kAlignRight, 9, "a long label"},
      {"", store::kAlignRight, 4, "    "},
  };
  for (const LabelCase& c : cases) {
    putStyledLabel(2, 2, c.text, c.alignment);
    EXPECT_EQ(shown(2, 2, c.width), c.expected) << c.text << " " << c.alignment;
    // The next case creates B2 again, so nothing of this label's text or style may remain.
    store::DeleteCells(2, 2, 2, 2);
  }
  // A run record's alignment is in its flag word.
  storetest::putLabel(3, 3, "xy");
  store::FindCell(3, 3);
  // The bit is added to the flags of the current cell, so FindCell must have loaded them first.
  // WriteFlags replaces the whole word.
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kAlignRight));
  EXPECT_EQ(shown(3, 3, 5), "  xy ");
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kSecuredBit));
  // The text is replaced by blanks of the full column width, not by an empty string.
  EXPECT_EQ(shown(3, 3, 5), "     ") << "secured";

  storetest::putReal(4, 4, 1);
  store::FindCell(4, 4);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kStateErr));
  // ERR needs three positions and the margin, so a width of 3 is one too few.
  EXPECT_EQ(shown(4, 4, 3), "***");
  EXPECT_EQ(shown(4, 4, 6), "  ERR ");
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kStateNa));
  // NA is a letter shorter and just fits in 3 with its margin.
  EXPECT_EQ(shown(4, 4, 3), "NA ");

  // Empty input cells show their fill; a protected one never does.
  struct FillCase {
    std::uint16_t fill;
    bool input;
    const char* expected;
  } fills[] = {
      {attr::FillUnderscore, true, " ___ "},
      {attr::FillPeriod, true, " ... "},
      {attr::FillBlank, true, "     "},
      {attr::FillUnderscore, false, "     "},
  };
  for (const FillCase& f : fills) {
    // An input cell is one without the protected bit. The cell is created in the empty state, so
    // it exists but has no value to show.
    std::uint16_t flags = store::kKindReal | store::kStateEmpty | (f.input ? 0 : store::kProtectedBit);
    store::CreateCells(5, 5, 5, 5, flags);
    styleCell(5, 5, {f.fill, 0, 0});
    EXPECT_EQ(shown(5, 5, 5), f.expected) << f.fill << " " << f.input;
    store::DeleteCells(5, 5, 5, 5);
  }
  EXPECT_EQ(shown(9, 9, 4), "    ") << "no cell";
}

TEST_F(ValueFormat, HiddenCellsAndTheWindowDefault) {
  storetest::putReal(1, 1, 0.25);
  // The NewCell kind makes the cell take its format from the window instead of its own style.
  styleCell(1, 1, {0, fk::NewCell, 0});
  EXPECT_EQ(shown(1, 1, 9), "    0.25 ") << "a new cell follows the window's General default";
  // Only the window's style changes; the cell itself is untouched. At one decimal 0.25 rounds half
  // up to 0.3.
  windowRecord(0).defaultStyle = fixed(1);
  EXPECT_EQ(shown(1, 1, 9), "     0.3 ");
  // Adds the hidden bit beside the one-decimal format set above.
  windowRecord(0).defaultStyle.attributes = attr::Hidden;
  EXPECT_EQ(shown(1, 1, 9), "         ") << "the default's hidden bit";
  putStyledLabel(2, 1, "text", store::kAlignLeft);
  EXPECT_EQ(shown(2, 1, 9), "         ") << "labels take the default's hidden bit too";
  // Without the NewCell kind the window's default is not consulted, so its hidden bit no longer
  // applies.
  styleCell(1, 1, {0, 0, 2 | nf::Point});
  EXPECT_EQ(shown(1, 1, 9), "    0.25 ") << "a cell with its own format is shown";
  // Here the cell's own attribute blanks it, although its format is its own.
  styleCell(1, 1, {attr::Secured, 0, 2 | nf::Point});
  EXPECT_EQ(shown(1, 1, 9), "         ");
}

TEST_F(ValueFormat, ZeroDisplay) {
  storetest::putReal(1, 1, 0);
  styleCell(1, 1, fixed(2));
  EXPECT_EQ(shown(1, 1, 9), "    0.00 ");
  // A global setting: it acts on the display of a cell that has its own format as well.
  gZeroDisplay.zeroSuppression = true;
  EXPECT_EQ(shown(1, 1, 9), "         ") << "no zero label: blanks";
  setZeroLabel("^nil");
  // "^" centres the text: 9 less 3 characters leaves 3 blanks on each side.
  EXPECT_EQ(shown(1, 1, 9), "   nil   ") << "the label's prefix aligns it";
  setZeroLabel("none at all");
  // Eleven characters in a column of 9, returned uncut.
  EXPECT_EQ(shown(1, 1, 9), "none at all") << "a long zero label spills like a label";
  styleCell(1, 1, {0, 0, 2 | nf::Point | nf::BlankZero});
  EXPECT_EQ(shown(1, 1, 9), "         ") << "blank when zero wins over the label";
  gZeroDisplay.zeroSuppression = false;
  // The cell's own bit is enough, with the global setting off.
  EXPECT_EQ(shown(1, 1, 9), "         ");
}

TEST_F(ValueFormat, IntegerCellsAndTheColourSlot) {
  storetest::putReal(1, 1, 0);
  store::FindCell(1, 1);
  // The old kind is masked out before the new one is set; combining the two would give a mixed
  // kind. The flags change before the value, so that the cell is already an integer cell when the
  // long is written.
  store::WriteFlags(static_cast<std::uint16_t>((store::gCurrentCell.flags & ~store::kKindMask) | store::kKindLong));
  store::WriteLong(-1234567);
  styleCell(1, 1, kComma0);
  EXPECT_EQ(shown(1, 1, 12), " -1,234,567 ");
  styleCell(1, 1, kPercent1);
  // The percentage is 100 times the stored integer. Its 13 characters leave one blank in a width
  // of 14, since the percent sign stands in the margin.
  EXPECT_EQ(shown(1, 1, 14), " -123456700.0%");

  // The cases set the order of precedence: an override beats drill-down and highlighting, and a
  // highlight beats the plain cell colour. A hidden override falls back to the plain colour, so
  // the colour does not give the hidden cell away.
  struct SlotCase {
    std::uint16_t flagBits;
    std::uint16_t attributes;
    int slot;
  } slots[] = {
      {store::kProtectedBit, 0, slot::Cell},
      {0, 0, slot::InputCell},
      {store::kDrillBit, 0, slot::DrillDown},
      {store::kProtectedBit, attr::Highlight, slot::Highlighted},
      {store::kOverrideBit | store::kDrillBit, attr::Highlight, slot::Override},
      {store::kOverrideBit, attr::Hidden, slot::Cell},
  };
  for (const SlotCase& s : slots) {
    storetest::putReal(2, 2, 1);
    store::FindCell(2, 2);
    // The cell from putReal has no protected bit, which is why the case with no extra bits gets
    // the input colour.
    store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | s.flagBits));
    styleCell(2, 2, {s.attributes, 0, 0});
    DisplayText t;
    formatCellForDisplay(2, 2, 9, 0, &t);
    EXPECT_EQ(t.slot, s.slot) << s.flagBits << " " << s.attributes;
    // Removes the flag bits along with the cell, so that they do not carry over into the next
    // case.
    store::DeleteCells(2, 2, 2, 2);
  }
}

TEST_F(ValueFormat, FormatNumberAndValues) {
  char out[64];
  // Uses the returned length to cut the text out of the shared buffer, and so does not depend on a
  // terminator.
  auto text = [&out](int n) { return std::string(out, static_cast<std::size_t>(n)); };
  // The panel's form: all the width, no margin, no leading blanks.
  storetest::putReal(1, 1, 1234.5);
  // formatNumber gets no value as an argument; it reads the current cell.
  store::FindCell(1, 1);
  EXPECT_EQ(text(formatNumber(fk::General, 0, 12, out)), "1234.5");
  EXPECT_EQ(text(formatNumber(0, 2 | nf::Percent, 12, out)), "1234.50%") << "no multiplication";
  // With no decimals the number needs four digits, so the width of 3 is filled with asterisks.
  EXPECT_EQ(text(formatNumber(0, 0, 3, out)), "***");
  // Fixed n in 40 positions, for texts made from numbers.
  EXPECT_EQ(text(core::formatValue(2.0 / 3, 0, 2, 40, out)), "0.67");
  // Halves round away from zero, so -2.5 becomes -3.
  EXPECT_EQ(text(core::formatValue(-2.5, 0, nf::Integer, 40, out)), "-3");
  // The number has 51 digits before the point, more than the 40 positions.
  EXPECT_EQ(text(core::formatValue(1e50, 0, 2 | nf::Point, 40, out)), std::string(40, '*'));
  // A 32-bit integer goes through the same formats and gets the decimals asked for.
  EXPECT_EQ(text(core::formatValue(std::int32_t{-42}, 0, 1 | nf::Point, 40, out)), "-42.0");
}

TEST_F(ValueFormat, LayoutOfDigitTexts) {
  // The input is a number already turned into text. "D" is accepted as an exponent mark, so 1.5D2
  // is 150. -0.0045 keeps its sign even when it rounds to zero. 99.96 at one decimal carries into
  // a new digit, 100.0. Grouping counts towards the width, so 123456 needs 7 positions. Texts that
  // are empty or no number, and exponents beyond 99, are refused like numbers that are too wide.
  struct Case {
    const char* digits;
    std::uint16_t formatKind, numberFormat;
    int usable;
    const char* expected;  // nullptr: too wide
  } cases[] = {
      {"1.5D2", 0, 0, 5, "  150"},
      {"-0.0045", 0, 2, 6, " -0.00"},
      {"0.0050", fk::General, nf::DropZeros, 6, " 0.005"},
      {"99.96", 0, 1, 6, " 100.0"},
      {"", 0, 0, 5, nullptr},
      {"abc", fk::General, 0, 5, nullptr},
      {"1e100", 0, 0, 9, nullptr},
      {"123456", 0, nf::Thousands, 6, nullptr},
      {"123456", 0, nf::Thousands, 7, "123,456"},
  };
  for (const Case& c : cases) {
    char field[32];
    bool fits = core::layoutNumber(c.digits, field, c.usable, c.formatKind, c.numberFormat);
    if (c.expected == nullptr) {
      EXPECT_FALSE(fits) << c.digits;
    } else {
      // Stops the test here on failure, since the field need not hold a result when the call
      // returns false.
      ASSERT_TRUE(fits) << c.digits;
      EXPECT_EQ(std::string(field, static_cast<std::size_t>(c.usable)), c.expected) << c.digits;
    }
  }
}

TEST_F(ValueFormat, FormatChoices) {
  // Has bits set in all three words, so a case shows what a choice keeps as well as what it sets.
  constexpr CellStyle start{attr::Hidden | attr::Highlight, fk::NewCell | fk::General | fk::Bar, nf::Percent | 3};
  // Choices that pick a format replace the old kind and number format; 5, 7 and 31 merely add one
  // bit to what is there, and 3 and 19 change nothing. Zero decimals give Integer where two give
  // Point, as in the two cases of choice 9. Choices 22 to 30 are the date and time codes 1 to 9.
  // Choice 2 is the format that keeps the hidden bit, and range mode marks the cell NewEntry
  // instead of NewCell.
  struct Case {
    int choice;
    int decimals;
    bool rangeMode;
    CellStyle expected;
  } cases[] = {
      {1, 0, false, {attr::Highlight, fk::NewCell | fk::Marked, 0}},
      {2, 0, false, {attr::Hidden | attr::Highlight, fk::NewCell, 0}},
      {9, 0, false, {attr::Highlight, fk::NewCell, nf::Thousands | nf::Parentheses | nf::Integer}},
      {9, 2, true, {attr::Highlight, fk::NewEntry, 2 | nf::Thousands | nf::Parentheses | nf::Point}},
      {13, 2, false, {attr::Highlight, fk::NewCell, 2 | nf::Thousands | nf::Currency | nf::Parentheses | nf::Point}},
      {14, 0, false, {attr::Highlight, fk::NewCell | fk::General, nf::DropZeros}},
      {15, 0, false, {attr::Highlight, fk::NewCell, nf::Integer}},
      {16, 0, false, {attr::Highlight, fk::NewCell, nf::Integer}},
      {17, 4, false, {attr::Highlight, fk::NewCell, 4 | nf::Scientific}},
      {18, 0, false, {attr::Highlight, fk::NewCell | fk::Bar, 0}},
      {20, 0, false, {attr::Highlight, fk::FollowDefault, 0}},
      {21, 0, false, {attr::Highlight, fk::NewCell | fk::YesNo, 0}},
      {22, 0, false, {attr::Highlight, fk::NewCell, nf::DateTime | 1}},
      {30, 0, false, {attr::Highlight, fk::NewCell, nf::DateTime | 9}},
      {5, 0, false, {start.attributes, fk::NewCell | fk::General | fk::Bar | fk::PlusSign, start.numberFormat}},
      {7, 0, false, {start.attributes, start.formatKind, nf::Percent | 3 | nf::Parentheses}},
      {31, 0, false, {start.attributes, start.formatKind, nf::Percent | 3 | nf::BlankZero}},
      {3, 0, false, start},
      {19, 0, false, start},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(applyFormatChoice(c.choice, c.decimals, start, c.rangeMode), c.expected) << c.choice;
  }
  // Global mode changes the window's default: every following cell shows it.
  storetest::putReal(1, 1, 0.5);
  // The cell must be of the NewCell kind, or it would keep its own format when the window's
  // default changes.
  styleCell(1, 1, {0, fk::NewCell, 0});
  // Choice 12 with no decimals is a percentage, so 0.5 appears as 50% with the sign in the margin.
  formatWindowDefault(12, 0);
  EXPECT_EQ(shown(1, 1, 6), "   50%");
}

}  // namespace
