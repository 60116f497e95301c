// value_format.cpp: the effective style of a cell, the text a cell shows, the
// number engine and the Format command's choices.
#include "display/value_format.h"

#include <cmath>
#include <cstring>

#include "core/coding.h"
#include "core/international_settings.h"
#include "display/range_commands.h"
#include "display/screen_output.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/date_time.h"

namespace display {

// The label is counted by zeroLabelLength and has no terminator. It is shown only while
// zeroSuppression is also on.
ZeroDisplayState gZeroDisplay;

void ResetZeroDisplay() {
  gZeroDisplay.zeroSuppression = false;
  gZeroDisplay.zeroLabelLength = 0;
}

// Text beyond kMaxZeroLabel is cut. Setting a label does not switch zero suppression on.
void setZeroLabel(std::string_view text) {
  std::size_t n = text.size() < kMaxZeroLabel ? text.size() : kMaxZeroLabel;
  if (n > 0) std::memcpy(gZeroDisplay.zeroLabel, text.data(), n);  // an empty view may have no data
  gZeroDisplay.zeroLabelLength = static_cast<std::int16_t>(n);
}

// {==== The effective style ======================================================

EffectiveStyle effectiveStyle(int column, int row, int window) {
  EffectiveStyle e{};
  // FindCell makes this the current cell, and the callers below depend on that: after
  // effectiveStyle they read the value or text with ReadReal, ReadLong and CopyText, without
  // finding the cell again.
  store::FindCell(column, row);
  if (!store::CellFound()) {
    // A missing cell leaves exists and input false, so colourSlot gives it the ordinary cell
    // colour.
    e.blank = true;
    return e;
  }
  std::uint16_t flags = store::gCurrentCell.flags;
  e.exists = true;
  e.flags = flags;
  if (store::isSpecialKind(flags)) {
    // A run record has no style: its flag word gives the alignment, the
    // secured bit and the tab stop.
    e.style.attributes = static_cast<std::uint16_t>(flags & store::kAlignmentMask);
    if (flags & store::kSecuredBit) e.style.attributes |= attr::Secured;
    if (flags & store::kTabStopBit) e.style.attributes |= attr::TabStop;
  } else {
    // The low flag bits under kStyleMask are an index into the parallel arrays of gStyles, not the
    // style itself.
    int i = flags & store::kStyleMask;
    const store::CellStyle& fallback = windowRecord(window).defaultStyle;
    std::uint16_t defaultBlank = fallback.attributes & attr::Blank;
    e.style.attributes = store::gStyles.attributes[i];
    e.style.numberFormat = store::gStyles.numberFormat[i];
    if (store::isTextKind(flags)) {
      // A text cell takes the window's Blank attribute whether or not its style follows the
      // default, and its formatKind stays 0. A value takes Blank from the window only when
      // FollowDefault is set.
      e.style.attributes |= defaultBlank;
    } else {
      e.style.formatKind = store::gStyles.formatKind[i];
      if (e.style.formatKind & fk::FollowDefault) {
        // Format kind and number format are replaced whole by the window's, while the cell's own
        // attributes stay and only Blank is added to them.
        e.style.formatKind = fallback.formatKind;
        e.style.numberFormat = fallback.numberFormat;
        e.style.attributes |= defaultBlank;
      }
    }
  }
  // This comes after the merge with the window default, so it removes parentheses from either
  // source.
  if (!core::gInternational.parenthesesAllowed) e.style.numberFormat &= static_cast<std::uint16_t>(~nf::Parentheses);
  e.blank = (e.style.attributes & attr::Blank) != 0;
  e.input = (flags & store::kProtectedBit) == 0;
  return e;
}

// The order of the tests is the priority: an override colour wins over a highlight, that over
// drill-down, and that over an input cell. A blank cell shows none of them.
int colourSlot(const EffectiveStyle& e) {
  if (!e.exists || e.blank) return slot::Cell;
  if (e.flags & store::kOverrideBit) return slot::Override;
  if (e.style.attributes & attr::Highlight) return slot::Highlighted;
  if (e.flags & store::kDrillBit) return slot::DrillDown;
  if (e.input) return slot::InputCell;
  return slot::Cell;
}

// }====

// {==== Dates, times, bars ==============================================================

namespace {

void fillWith(char* out, int width, char c) {
  for (int i = 0; i < width; ++i) out[i] = c;
}

// Right-aligned in width - 1 with the margin blank, or asterisks.
void placeRight(const char* text, int length, char* out, int width) {
  // The last column is kept free, so a text as long as the width does not fit: 15-Mar-95 has nine
  // characters and needs a width of 10. In width 10, ERR starts at index 6 and index 9 stays
  // blank.
  if (length > width - 1) {
    fillWith(out, width, '*');
    return;
  }
  fillWith(out, width, ' ');
  std::memcpy(out + width - 1 - length, text, static_cast<std::size_t>(length));
}

void putTwo(char* out, int* n, int value) {
  // Two characters are written in either case, so the length of a date or time does not depend on
  // this check.
  if (value < 0 || value > 99) {
    out[(*n)++] = '?';
    out[(*n)++] = '?';
    return;
  }
  out[(*n)++] = static_cast<char>('0' + value / 10);
  out[(*n)++] = static_cast<char>('0' + value % 10);
}

void putYear(char* out, int* n, int yearFrom1900) {
  // The argument counts from 1900: 95 gives 95, while 105 is the year 2005 and is written with all
  // four digits.
  int year = yearFrom1900 + 1900;
  if (year >= 1900 && year <= 1999) {
    putTwo(out, n, year % 100);
  } else {
    putTwo(out, n, year / 100);
    putTwo(out, n, year % 100);
  }
}

void putMonthName(char* out, int* n, int month) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // The month must be 1 to 12, as nothing checks it here. March gives index 6, the start of Mar.
  for (int i = 0; i < 3; ++i) out[(*n)++] = kMonths[3 * (month - 1) + i];
}

// The text of a date or time code, or -1 when the value has none.
int dateTimeText(double value, int code, char* out) {
  // Counts the characters written; no terminator is added. The longest result has 11, such as
  // 15-Mar-2005, which fits the caller's 32.
  int n = 0;
  const core::InternationalSettings& in = core::gInternational;
  if (code >= datecode::DayMonthYear && code <= datecode::ShortDate) {
    formula::CalendarDate date{};
    double serial = std::trunc(value);
    // Written as a negated range so that NaN fails too, before the cast to an integer. The
    // fraction, which is the time of day, is already cut off, so -0.5 counts as serial 0 here.
    if (!(serial >= 0 && serial <= formula::kLastSerial) ||
        !formula::SerialToDate(static_cast<std::int32_t>(serial), &date)) {
      return -1;
    }
    int mode = in.dateMode;
    switch (code) {
      case datecode::DayMonthYear:
        putTwo(out, &n, date.day), out[n++] = '-', putMonthName(out, &n, date.month), out[n++] = '-';
        putYear(out, &n, date.year);
        break;
      case datecode::DayMonth:
        putTwo(out, &n, date.day), out[n++] = '-', putMonthName(out, &n, date.month);
        break;
      case datecode::MonthYear:
        putMonthName(out, &n, date.month), out[n++] = '-', putYear(out, &n, date.year);
        break;
      case datecode::LongDate:
        // The date mode sets order and separator. 5 March 1995 is 95-03-05 in mode 4, 05.03.95 in
        // mode 3, 05/03/95 in mode 2 and 03/05/95 in any other mode.
        if (mode == 4) {
          putYear(out, &n, date.year), out[n++] = '-', putTwo(out, &n, date.month), out[n++] = '-';
          putTwo(out, &n, date.day);
        } else {
          char sep = mode == 3 ? '.' : '/';
          bool dayFirst = mode == 2 || mode == 3;
          putTwo(out, &n, dayFirst ? date.day : date.month), out[n++] = sep;
          putTwo(out, &n, dayFirst ? date.month : date.day), out[n++] = sep;
          putYear(out, &n, date.year);
        }
        break;
      default: {  // short date
        // The short date leaves the year out, so mode 4 becomes month and day with a hyphen: 5
        // March is 03-05.
        char sep = mode == 3 ? '.' : mode == 4 ? '-' : '/';
        bool dayFirst = mode == 2 || mode == 3;
        putTwo(out, &n, dayFirst ? date.day : date.month), out[n++] = sep;
        putTwo(out, &n, dayFirst ? date.month : date.day);
        break;
      }
    }
    return n;
  }
  if (code >= datecode::Time12Seconds && code <= datecode::ShortTime) {
    // A negative value, NaN or infinity has no time of day; the caller then shows asterisks.
    if (!(value >= 0) || !std::isfinite(value)) return -1;
    formula::ClockTime t = formula::TimeOfDay(value);
    if (code == datecode::Time12Seconds || code == datecode::Time12) {
      // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
      int hour = t.hour > 12 ? t.hour - 12 : t.hour == 0 ? 12 : t.hour;
      putTwo(out, &n, hour), out[n++] = ':', putTwo(out, &n, t.minute);
      // The comma joins both writes into one statement, so the condition covers the seconds as
      // well as their colon.
      if (code == datecode::Time12Seconds) out[n++] = ':', putTwo(out, &n, t.second);
      std::memcpy(out + n, t.hour < 12 ? " AM" : " PM", 3);
      return n + 3;
    }
    int mode = in.timeMode;
    // Mode 4 uses letters: five past two and nine seconds is 14h05m09s, or 14h05m as the short
    // time. The other modes repeat one separator, as in 14:05:09 or 14.05.09.
    char first = mode == 2 ? '.' : mode == 3 ? ',' : mode == 4 ? 'h' : ':';
    char second = mode == 4 ? 'm' : first;
    putTwo(out, &n, t.hour), out[n++] = first, putTwo(out, &n, t.minute);
    if (code == datecode::LongTime) {
      out[n++] = second, putTwo(out, &n, t.second);
      if (mode == 4) out[n++] = 's';
    } else if (mode == 4) {
      out[n++] = 'm';
    }
    return n;
  }
  return -1;
}

void specialNumberText(double value, const store::CellStyle& style, char* out, int width) {
  char text[32];
  // YesNo is tested before Bar, and a date or time is what remains, so a style with several of
  // these bits set shows the first.
  if (style.formatKind & fk::YesNo) {
    text[0] = value == 0 ? 'N' : 'Y';
    placeRight(text, 1, out, width);
  } else if (style.formatKind & fk::Bar) {
    double n = std::trunc(value);
    double count = n < 0 ? -n : n;
    // A bar may fill the whole width, with no margin: in width 9 the value 9 fits and 10 turns to
    // asterisks. The negated test also catches NaN before the cast below.
    if (!(count <= width)) {
      fillWith(out, width, '*');
      return;
    }
    fillWith(out, width, ' ');
    // The fraction was cut off, so 0.7 counts as zero too and shows a lone decimal point at the
    // left.
    if (count == 0) out[0] = core::gInternational.decimalPointChar;
    for (int i = 0; i < static_cast<int>(count); ++i) out[i] = n > 0 ? '+' : '-';
  } else {
    // For date and time formats the bits that otherwise hold the number of decimals hold the code.
    // Code and value may still not match a date, which comes back as -1.
    int n = dateTimeText(value, style.numberFormat & nf::Decimals, text);
    if (n < 0) fillWith(out, width, '*');
    else placeRight(text, n, out, width);
  }
}

// }====

// {==== Cells =============================================================================

// A label's text in a column: short ones aligned, long ones whole.
int labelText(const char* text, int length, std::uint16_t alignment, char* out, int width) {
  // Handled first, since the repeat below divides by the length. The returned count can be larger
  // than width for a long label, and formatCellForDisplay passes it on as the text's length.
  if (length == 0) {
    fillWith(out, width, ' ');
    return width;
  }
  if (alignment == store::kAlignRepeat) {
    // The text is repeated from its start and cut at the width: ab in width 5 gives ababa.
    for (int i = 0; i < width; ++i) out[i] = text[i % length];
    return width;
  }
  // A label that fills or exceeds the column ignores its alignment and is copied whole, up to
  // kMaxDisplayText. The buffer must therefore hold that many characters, not just width.
  if (length >= width) {
    int n = length < kMaxDisplayText ? length : kMaxDisplayText;
    std::memcpy(out, text, static_cast<std::size_t>(n));
    return n;
  }
  fillWith(out, width, ' ');
  // Right alignment keeps the last column blank: five characters in width 9 start at index 3.
  // Centring puts the odd blank on the right: four characters in width 9 start at index 2.
  int at = alignment == store::kAlignRight ? width - 1 - length
           : alignment == store::kAlignCentre ? (width - length) / 2
                                              : 0;
  std::memcpy(out + at, text, static_cast<std::size_t>(length));
  return width;
}

// The value moved one unit in the last place away from zero, so that a
// value just below a half rounds as the decimal text it was entered as.
double nudged(double value) {
  // Zero has no sign to move away in, and one more bit would make it a tiny nonzero number.
  if (value == 0 || !std::isfinite(value)) return value;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Adding 1 to the bits raises the magnitude for either sign. 1.005 is stored slightly below that
  // value and lands slightly above it. A mantissa of all ones is left alone, as the addition would
  // carry into the exponent.
  if ((bits & 0xFFFFFFFFFFFFull) != 0xFFFFFFFFFFFFull) ++bits;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void numberText(const EffectiveStyle& e, char* out, int width) {
  bool isLong = (e.flags & store::kKindMask) == store::kKindLong;
  // Reads the current cell, which effectiveStyle has set for the caller.
  double value = store::ReadReal();
  const store::CellStyle& s = e.style;
  // Tested before the special formats, so a suppressed zero is blank even as a bar, a yes/no value
  // or a date.
  if (value == 0 && (gZeroDisplay.zeroSuppression || (s.numberFormat & nf::BlankZero))) {
    fillWith(out, width, ' ');
    return;  // the zero label is handled by the caller
  }
  if ((s.numberFormat & nf::DateTime) || (s.formatKind & (fk::Bar | fk::YesNo))) {
    specialNumberText(value, s, out, width);
    return;
  }
  // A plain number would have no usable column here, since the margin takes the only one.
  if (width == 1) {
    out[0] = '*';
    return;
  }
  bool percent = (s.numberFormat & nf::Percent) != 0;
  bool parentheses = (s.numberFormat & nf::Parentheses) != 0;
  // Percent formats and negative numbers in parentheses may use the last column, which other
  // numbers leave blank: width 9 gives them 9 characters and the others 8.
  int usable = percent || (parentheses && value < 0) ? width : width - 1;
  if (percent) value *= 100;
  char digits[core::kMaxDecimalText];
  int n;
  if (isLong && !percent) {
    n = core::integerText(store::ReadLong(), digits);
  } else if (isLong) {
    // Widened before the multiplication: 30,000,000 times 100 is 3,000,000,000, more than 32
    // signed bits hold.
    n = core::integerText(static_cast<long long>(store::ReadLong()) * 100, digits);
  } else if ((s.numberFormat & nf::Integer) && !parentheses && std::fabs(value) < 2147483648.0) {
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A percent value is already
    // multiplied here, so 0.125 becomes 12.5 and then 13. The limit keeps the cast in range;
    // larger values take the decimal path.
    n = core::integerText(static_cast<long long>(std::fabs(value) < 0.5 ? 0 : std::round(value)), digits);
  } else {
    n = core::decimalText(nudged(value), digits);
  }
  fillWith(out, width, ' ');
  if (!core::layoutNumber(std::string_view(digits, static_cast<std::size_t>(n)), out, usable, s.formatKind, s.numberFormat)) {
    // When the layout fails, the asterisks cover the full width, margin included.
    fillWith(out, width, '*');
  }
}

}  // namespace

// Finds the cell and its style, then takes the first case that applies: blank, ERR or NA, empty,
// text, zero label, number. The order matters, because each later case relies on the earlier ones
// being ruled out. The cell stays current afterwards, and the text is counted by length, not
// terminated.
void formatCellForDisplay(int column, int row, int width, int window, DisplayText* out) {
  if (width < 1) width = 1;
  if (width > kMaxDisplayText) width = kMaxDisplayText;
  EffectiveStyle e = effectiveStyle(column, row, window);
  out->length = static_cast<std::int16_t>(width);
  out->isLabel = false;
  // Colour and length are set before the early returns, so a blank cell also gets its attribute
  // and a full width of blanks.
  out->slot = static_cast<std::int16_t>(colourSlot(e));
  out->attribute = colour(out->slot);
  char* text = out->text;
  if (!e.exists || e.blank) {
    fillWith(text, width, ' ');
    return;
  }
  // The value state is tested before the kind, so a text cell in the error state shows ERR and not
  // its text. In a column of width 3, ERR turns to asterisks.
  std::uint16_t state = e.flags & store::kValueStateMask;
  if (state == store::kStateErr || state == store::kStateNa) {
    const char* word = state == store::kStateErr ? "ERR" : "NA";
    placeRight(word, static_cast<int>(std::strlen(word)), text, width);
    return;
  }
  if (state == store::kStateEmpty) {
    // An empty input cell shows its fill between a blank at each end.
    std::uint16_t fillBits = e.style.attributes & attr::FillMask;
    char c = fillBits == attr::FillUnderscore ? '_' : fillBits == attr::FillPeriod ? '.' : ' ';
    fillWith(text, width, ' ');
    if (e.input && fillBits != 0) {
      // Columns narrower than 3 have no room between the two end blanks and show no fill.
      for (int i = 1; i < width - 1; ++i) text[i] = c;
    }
    return;
  }
  if (store::isTextKind(e.flags)) {
    char label[store::kMaxStoredText];
    int length = store::CopyText(label);
    out->isLabel = true;
    out->length = static_cast<std::int16_t>(
        labelText(label, length, e.style.attributes & store::kAlignmentMask, text, width));
    return;
  }
  // Cells with BlankZero are left out here and become blank in numberText. The other zeros show
  // the label whatever their format, dates and bars included.
  if (store::ReadReal() == 0 && !(e.style.numberFormat & nf::BlankZero) && gZeroDisplay.zeroSuppression &&
      gZeroDisplay.zeroLabelLength > 0) {
    const char* label = gZeroDisplay.zeroLabel;
    int length = gZeroDisplay.zeroLabelLength;
    std::uint16_t alignment = store::kAlignLeft;
    int prefix = store::AlignmentOfPrefix(label[0]);
    // A leading alignment prefix is taken off the label and sets its alignment; without one the
    // label is left-aligned. A label that is just a prefix has length 0 left and shows as blanks.
    if (prefix >= 0) {
      alignment = static_cast<std::uint16_t>(prefix);
      ++label;
      --length;
    }
    out->isLabel = true;
    out->length = static_cast<std::int16_t>(labelText(label, length, alignment, text, width));
    return;
  }
  numberText(e, text, width);
}

// Formats the current cell's value with the formats passed in, not with the cell's own style, so
// the caller must have made the cell current. A negative offset counts as flags 0, which leads to
// the ReadReal path.
int formatNumber(std::uint16_t formatKind, std::uint16_t numberFormat, int width, char* out) {
  std::uint16_t flags = store::gCurrentCell.position.offset >= 0 ? store::gCurrentCell.flags : 0;
  if (!store::isTextKind(flags) && (flags & store::kKindMask) == store::kKindLong) {
    return core::formatValue(store::ReadLong(), formatKind, numberFormat, width, out);
  }
  return core::formatValue(store::ReadReal(), formatKind, numberFormat, width, out);
}

// }====

// {==== The Format command ================================================================

store::CellStyle applyFormatChoice(int choice, int decimals, store::CellStyle s, bool rangeMode) {
  // These choices return the style untouched, FollowDefault included, even in range mode.
  if (choice < 1 || choice > 31 || choice == 3 || choice == 4 || choice == 19) return s;
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  std::uint16_t d = static_cast<std::uint16_t>(decimals);
  // Without decimals the format is marked Integer, otherwise Point; numberText uses the Integer
  // bit to round to a whole number first.
  std::uint16_t pointOrInteger = d == 0 ? nf::Integer : nf::Point;
  // While FollowDefault is set, effectiveStyle replaces the cell's format with the window's, so a
  // format given to a range would not show. Choice 20 sets the bit again.
  if (rangeMode) s.formatKind &= static_cast<std::uint16_t>(~fk::FollowDefault);
  // Choices that call clear start a new format. Those that do not, 5 to 8, 10, 11 and 31, add to
  // or change the present one, so its decimals and currency survive.
  auto clear = [&s] {
    s.attributes &= static_cast<std::uint16_t>(~attr::Hidden);
    s.formatKind &= static_cast<std::uint16_t>(~fk::Cleared);
    s.numberFormat = 0;
  };
  switch (choice) {
    case 1: clear(), s.formatKind |= fk::Marked; break;
    case 2: clear(), s.attributes |= attr::Hidden; break;
    case 5:
      s.formatKind |= fk::PlusSign;
      s.numberFormat &= static_cast<std::uint16_t>(~(nf::CreditDebit | nf::Parentheses));
      break;
    case 6:
      s.formatKind &= static_cast<std::uint16_t>(~fk::PlusSign);
      s.numberFormat &= static_cast<std::uint16_t>(~(nf::CreditDebit | nf::Parentheses));
      break;
    case 7:
      s.formatKind &= static_cast<std::uint16_t>(~fk::PlusSign);
      s.numberFormat |= nf::Parentheses;
      break;
    case 8:
      s.formatKind &= static_cast<std::uint16_t>(~fk::PlusSign);
      s.numberFormat |= nf::CreditDebit;
      break;
    case 9: clear(), s.numberFormat = d | nf::Thousands | nf::Parentheses | pointOrInteger; break;
    case 10: s.numberFormat |= nf::Point; break;
    case 11: s.numberFormat |= nf::DropZeros; break;
    case 12: clear(), s.numberFormat = d | nf::Percent | pointOrInteger; break;
    case 13: clear(), s.numberFormat = d | nf::Thousands | nf::Currency | nf::Parentheses | pointOrInteger; break;
    case 14: clear(), s.formatKind |= kGeneralFormat.formatKind, s.numberFormat = kGeneralFormat.numberFormat; break;
    case 15: clear(), s.numberFormat = d | pointOrInteger; break;
    case 16: clear(), s.numberFormat = nf::Integer; break;
    case 17: clear(), s.numberFormat = d | nf::Scientific; break;
    case 18: clear(), s.formatKind |= fk::Bar; break;
    case 20:
      // Assigned, not ORed, so earlier bits such as Bar or YesNo go. The zero number format does
      // no harm, as effectiveStyle takes the window's instead.
      s.formatKind = fk::FollowDefault;
      s.numberFormat = 0;
      s.attributes &= static_cast<std::uint16_t>(~attr::Hidden);
      break;
    case 21: clear(), s.formatKind |= fk::YesNo; break;
    case 31: s.numberFormat |= nf::BlankZero; break;
    default:  // 22 .. 30: the date and time codes
      // Choice 22 gives code 1 and choice 30 gives code 9. The code goes where the decimals would
      // be, and specialNumberText reads it from there; the decimals argument is not used.
      clear(), s.numberFormat = static_cast<std::uint16_t>(nf::DateTime | (choice - 21));
      break;
  }
  return s;
}

void formatWindowDefault(int choice, int decimals) {
  // A reference into the window record, so the assignment changes the default of the current
  // window alone. Cells that follow the default pick it up when they are next formatted; nothing
  // is redrawn here.
  store::CellStyle& s = windowRecord(currentWindow()).defaultStyle;
  s = applyFormatChoice(choice, decimals, s, false);
}

bool formatRange(int choice, int decimals) {
  // Every cell gets a style of its own first, with global protection off:
  // the step writes cells the user may not.
  bool protectionOn = gWorksheet.protectionOn;
  gWorksheet.protectionOn = false;
  bool prepared = PrepareStyledRange(store::gCurrentRange);
  // Put back before the result is tested, so a failed preparation does not leave protection off.
  gWorksheet.protectionOn = protectionOn;
  if (!prepared) return false;
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    if (store::isSpecialKind(store::gCurrentCell.flags)) continue;  // no style of its own
    store::LoadCellStyle();
    // Each cell's own style is loaded, changed and interned separately, so cells in the range keep
    // their differing attributes while their format changes.
    store::gStyles.working = applyFormatChoice(choice, decimals, store::gStyles.working, true);
    int index = store::InternStyle();
    // Cells already visited keep their new format; nothing is rolled back.
    if (index < 0) return false;
    store::ReadFlags();  // a collection of the table renumbers the records' styles
    // Replaces only the style index and keeps the other flags, such as kind and protection. It
    // works on the flags just read again, because the ones from before InternStyle may hold an
    // outdated index.
    store::WriteFlags(static_cast<std::uint16_t>((store::gCurrentCell.flags & ~store::kStyleMask) | index));
  }
  return true;
}

// }====

// {==== The saved state ============================================================

namespace {

// 0 zeros show, 1 blanks, 2 the zero label (the last saved string). The
// label is written only while it is in use: the string keeps its text
// otherwise.
bool loadZeroDisplay(std::span<const std::uint8_t> member, core::SavedStrings strings) {
  int mode = core::getSigned16(member.data());
  // Any mode other than 0 suppresses zeros, but only 2 brings a label.
  gZeroDisplay.zeroSuppression = mode != 0;
  int label = core::savedstring::ZeroLabel;
  // In the other modes the label is set to length 0, so one left from before the load cannot
  // reappear.
  setZeroLabel(mode == 2 ? std::string_view(strings.text[label], strings.length[label])
                         : std::string_view(""));  // never a null text: it is copied
  return true;
}
void saveZeroDisplay(std::span<std::uint8_t> member, core::SavedStrings strings) {
  bool label = gZeroDisplay.zeroLabelLength > 0;
  // Suppression off is written as 0 whatever the label; with it on, the label's length decides
  // between 2 and 1.
  core::put16(member.data(), !gZeroDisplay.zeroSuppression ? 0 : label ? 2 : 1);
  if (!label) return;
  std::memcpy(strings.text[core::savedstring::ZeroLabel], gZeroDisplay.zeroLabel,
              static_cast<std::size_t>(gZeroDisplay.zeroLabelLength));
  strings.length[core::savedstring::ZeroLabel] = static_cast<std::uint16_t>(gZeroDisplay.zeroLabelLength);
}

constexpr core::SavedField kSavedFields[] = {
    core::customField<core::SavedMember::ZeroDisplay>(loadZeroDisplay, saveZeroDisplay),
};

}  // namespace

// The span refers to a constant table with static lifetime, so it can be kept.
std::span<const core::SavedField> zeroDisplaySavedFields() { return kSavedFields; }

// }====

}  // namespace display
