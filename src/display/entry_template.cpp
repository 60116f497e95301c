// entry_template.cpp: finding a cell's template, editing a template line,
// and running a template's validation.
#include "display/entry_template.h"

#include <cstring>

#include "core/international_settings.h"
#include "core/string_stack.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "shell/prompts.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace display {

// The state of one templated entry, shared by the functions below. FindTemplate fills it with a
// picture and perhaps a table row, StartTemplateLine lays the literals out in the caller's line,
// the Template functions and MergeIntoTemplate edit that line, and ValidateEntry runs the row's
// check. EndTemplate clears the row, so validation has to come before it. Positions and cursors
// count from 1, so place p is line[p - 1].
TemplateState gTemplate;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// {==== Finding the template ===================================================

// The text of a label cell with a value; false for anything else.
bool labelText(int column, int row, char* text, int* length) {
  // This moves the current cell, so FindTemplate and ValidateEntry look their own cell up again
  // after using it.
  store::FindCell(column, row);
  if (!store::CellFound()) return false;
  std::uint16_t flags = store::gCurrentCell.flags;
  if (!store::isTextKind(flags) || (flags & store::kValueStateMask) != store::kStateValue) return false;
  *length = store::CopyText(text);
  return true;
}

// The range a label holds, or false (the current range is left as it was).
bool rangeOfLabel(std::string_view text, store::RangeAddress* range) {
  // ParseRangeQuiet leaves its answer in the current range, so that is saved and put back. The
  // range handed out means something only when the result is true.
  store::RangeAddress saved = store::gCurrentRange;
  core::PushText(text);
  bool valid = store::ParseRangeQuiet();
  *range = store::gCurrentRange;
  store::gCurrentRange = saved;
  return valid;
}

bool contains(const store::RangeAddress& r, int column, int row) {
  return column >= r.firstColumn && column <= r.lastColumn && row >= r.firstRow && row <= r.lastRow;
}

// The table row whose range holds the cell and has the smallest area.
int findTableRow(int column, int row) {
  const store::RangeAddress& t = gTemplate.table;
  // A first column of zero or less means no table is set; row 0 likewise stands for no row.
  if (t.firstColumn <= 0) return 0;
  int best = 0;
  std::int32_t bestArea = 0;
  char text[store::kMaxStoredText];
  for (int r = t.firstRow; r <= t.lastRow; ++r) {
    int length = 0;
    store::RangeAddress range;
    // A row without a readable range is passed over, so one bad row does not hide those below it.
    if (!labelText(t.firstColumn + 1, r, text, &length)) continue;
    if (!rangeOfLabel(std::string_view(text, static_cast<std::size_t>(length)), &range)) continue;
    if (!contains(range, column, row)) continue;
    // Both ends count: rows 2 to 4 by columns 1 to 2 give 3 * 2 = 6.
    std::int32_t area = static_cast<std::int32_t>(range.lastRow - range.firstRow + 1) *
                        static_cast<std::int32_t>(range.lastColumn - range.firstColumn + 1);
    // The strict comparison keeps the upper row when two ranges have the same area.
    if (best == 0 || area < bestArea) {
      best = r;
      bestArea = area;
    }
  }
  return best;
}

void setPicture(std::string_view picture, int type) {
  // A picture longer than the edit line is cut, which leaves room for the terminating null that
  // pointPosition's search needs.
  std::size_t n = picture.size() < static_cast<std::size_t>(kEditLineMax) ? picture.size() : kEditLineMax;
  std::memcpy(gTemplate.picture, picture.data(), n);
  gTemplate.picture[n] = '\0';
  gTemplate.length = static_cast<int>(n);
  gTemplate.type = type;
  gTemplate.active = n > 0;
  // Both stay 0 for a picture of literals only. In "99:99 AM" they become 1 and 7: the A is a
  // placeholder, so A or P can be typed there, while the M is a literal.
  gTemplate.firstPlaceholder = gTemplate.lastPlaceholder = 0;
  for (int i = 1; i <= gTemplate.length; ++i) {
    if (!isPlaceholder(gTemplate.picture[i - 1])) continue;
    if (gTemplate.firstPlaceholder == 0) gTemplate.firstPlaceholder = i;
    gTemplate.lastPlaceholder = i;
  }
}

// The picture a cell's date or time format gives. A year has four places:
// a cell shows a year outside 1900 to 1999 with four digits, and its edit
// text must read back as the same date; two digits typed still mean 19xx.
void pictureOfDateFormat(int code) {
  const core::InternationalSettings& intl = core::gInternational;
  char s = intl.dateMode == 3 ? '.' : intl.dateMode == 4 ? '-' : '/';
  char t = intl.timeMode == 2 ? '.' : intl.timeMode == 3 ? ',' : ':';
  // The lower-case h, m and s in these pictures are literals, since placeholders are matched by
  // exact case.
  bool hms = intl.timeMode == 4;
  char picture[16];
  switch (code) {
    case datecode::DayMonthYear: setPicture("99-AAA-9999", tpl::Date); return;
    case datecode::DayMonth: setPicture("99-AAA", tpl::Date); return;
    case datecode::MonthYear: setPicture("AAA-9999", tpl::Date); return;
    case datecode::LongDate:
      if (intl.dateMode == 4) {  // the year first
        setPicture("9999-99-99", tpl::Date);
        return;
      }
      // Eleven bytes are the ten characters and the null. The s places at indexes 2 and 5 are then
      // overwritten, giving 99.99.9999 when the separator is a point.
      std::memcpy(picture, "99s99s9999", 11);
      picture[2] = picture[5] = s;
      setPicture(picture, tpl::Date);
      return;
    case datecode::ShortDate:
      std::memcpy(picture, "99s99", 6);
      picture[2] = s;
      setPicture(picture, tpl::Date);
      return;
    case datecode::Time12Seconds: setPicture("99:99:99 AM", tpl::Time); return;
    case datecode::Time12: setPicture("99:99 AM", tpl::Time); return;
    case datecode::LongTime:
      if (hms) {
        setPicture("99h99m99s", tpl::Time);
        return;
      }
      std::memcpy(picture, "99t99t99", 9);
      picture[2] = picture[5] = t;
      setPicture(picture, tpl::Time);
      return;
    default:
      if (hms) {
        setPicture("99h99m", tpl::Time);
        return;
      }
      std::memcpy(picture, "99t99", 6);
      picture[2] = t;
      setPicture(picture, tpl::Time);
      return;
  }
}

// The picture a cell's style gives, if any: a number cell that follows the
// window default takes its format from there.
void pictureOfStyle(int column, int row) {
  store::FindCell(column, row);
  // A cell that does not exist gets no picture from here, so its entry is edited freely unless the
  // table has one.
  if (!store::CellFound() || store::isSpecialKind(store::gCurrentCell.flags)) return;
  store::LoadCellStyle();
  // Working on a copy lets the window's format be put in below without changing the loaded style.
  store::CellStyle s = store::gStyles.working;
  if (!store::isTextKind(store::gCurrentCell.flags) && (s.formatKind & fk::FollowDefault)) {
    const store::CellStyle& d = windowRecord(currentWindow()).defaultStyle;
    s.formatKind = d.formatKind;
    s.numberFormat = d.numberFormat;
  }
  if (s.formatKind & fk::YesNo) {
    setPicture("L", tpl::Logical);
  } else if (s.numberFormat & nf::DateTime) {
    // With the date-time bit set, the bits that otherwise count decimals hold the date code.
    pictureOfDateFormat(s.numberFormat & nf::Decimals);
  }
}

// }====

// {==== Editing the line =======================================================

bool accepts(char placeholder, char* c) {
  // The character is passed by pointer because some placeholders store it in upper case: y typed
  // at an L place becomes Y.
  switch (placeholder) {
    case '!': *c = upper(*c); return true;
    case '#': return isDigit(*c) || *c == ' ' || *c == '+' || *c == '-';
    case '9': return isDigit(*c);
    case 'A': return isLetter(*c);
    case 'L': *c = upper(*c); return *c == 'T' || *c == 'F' || *c == 'Y' || *c == 'N';
    case 'N': return isLetter(*c) || isDigit(*c);
    case 'X': return true;
    case 'Y': *c = upper(*c); return *c == 'Y' || *c == 'N';
    default: return false;
  }
}

// Positions outside the picture answer false, so a cursor standing after the last place may be
// passed in.
bool placeholderAt(int position) {
  return position >= 1 && position <= gTemplate.length && isPlaceholder(gTemplate.picture[position - 1]);
}

// The next placeholder after a position, or just after the last one.
int nextPlaceholder(int position) {
  // In "99/99" the place after 2 is 4, and after 5 it is 6, the end position where nothing more
  // can be typed.
  for (int p = position + 1; p <= gTemplate.lastPlaceholder; ++p) {
    if (placeholderAt(p)) return p;
  }
  return gTemplate.lastPlaceholder + 1;
}

int previousPlaceholder(int position) {
  for (int p = position - 1; p >= 1; --p) {
    if (placeholderAt(p)) return p;
  }
  return 0;
}

// The position of a numeric picture's decimal point, 0 when it has none.
int pointPosition() {
  // Only a numeric picture has a decimal point; in a date or a text picture the same character is
  // an ordinary literal.
  if (gTemplate.type != tpl::Numeric) return 0;
  const char* p = std::strchr(gTemplate.picture, core::gInternational.decimalPointChar);
  return p == nullptr ? 0 : static_cast<int>(p - gTemplate.picture) + 1;
}

// The decimal point typed before the point's position: the characters typed
// so far move to end just before the point, and the cursor goes after it.
void typePoint(char* line, int point, int* cursor) {
  // With picture 999.99 and "12" typed, the line "12 .  " becomes " 12.  " and the cursor goes to
  // 5. The characters are collected and blanked first, then put back from the right, so spaces
  // between them close up and literals such as a thousands separator stay where they are.
  char typed[kEditLineMax];
  int n = 0;
  for (int p = 1; p < point; ++p) {
    if (placeholderAt(p) && line[p - 1] != ' ') typed[n++] = line[p - 1];
    if (placeholderAt(p)) line[p - 1] = ' ';
  }
  for (int p = point - 1; p >= 1 && n > 0; --p) {
    if (placeholderAt(p)) line[p - 1] = typed[--n];
  }
  *cursor = nextPlaceholder(point);
}

// In a date picture, the separator after a "9" field typed while the field
// is partly filled: the field's digits are right-aligned with leading zeros.
bool padDateField(char* line, char c, int* cursor) {
  int at = *cursor;
  if (gTemplate.type != tpl::Date || !placeholderAt(at) || gTemplate.picture[at - 1] != '9') return false;
  int start = at, end = at;
  while (start > 1 && gTemplate.picture[start - 2] == '9') --start;
  while (end < gTemplate.length && gTemplate.picture[end] == '9') ++end;
  // An empty field is not filled with zeros, and the last field has no separator to end it. Any
  // other character is left for TemplateType to judge.
  if (start == at || end >= gTemplate.length || gTemplate.picture[end] != c) return false;
  int typed = at - start;
  int width = end - start + 1;
  // The digits move before the zeros are written over their old places, and memmove is needed
  // because the two areas can overlap. In 9999-99-99, "85" and a hyphen give 0085, with the cursor
  // on the month.
  std::memmove(line + start - 1 + (width - typed), line + start - 1, static_cast<std::size_t>(typed));
  std::memset(line + start - 1, '0', static_cast<std::size_t>(width - typed));
  *cursor = nextPlaceholder(end);
  return true;
}

// }====

// {==== Validation ===============================================================

// Pushes a copy of the top value.
void pushCopyOfTop() {
  // A pending real is copied as a real, and a kind not listed here as ERR.
  switch (core::TopKind()) {
    case core::kKindString: {
      char text[kEditLineMax + 1];
      core::CopyOut(text);
      core::PushText(std::string_view(text, std::strlen(text)));
      return;
    }
    case core::kKindInteger: core::PushInteger(core::TopInteger()); return;
    case core::kKindLong: core::PushLong(core::TopLong()); return;
    case core::kKindReal:
    case core::kKindPendingReal: core::PushReal(core::TopReal()); return;
    case core::kKindNa: core::PushNa(); return;
    default: core::PushErr(); return;
  }
}

// The value a validation gives, pushed; false (nothing pushed) when the
// validation is invalid.
bool pushValidationValue(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) return false;
  std::uint16_t flags = store::gCurrentCell.flags;
  // Tested before the label forms, so a calculated cell that gives text is taken as a result and
  // not compiled. Recalculating first lets the result take in the entry that ValidateEntry has
  // just stored above the table.
  if (flags & store::kCalculatedBit) {
    formula::RecalculateFrom(column, row);
    formula::PushCellValue(column, row);
    return true;
  }
  char text[store::kMaxStoredText];
  int length = 0;
  // A plain number is neither calculated nor a label, so it counts as an invalid validation.
  if (!labelText(column, row, text, &length)) return false;
  std::string_view v(text, static_cast<std::size_t>(length));
  if (!v.empty() && v.front() == ':') {
    store::RangeAddress range;
    if (!rangeOfLabel(v.substr(1), &range)) return false;
    // The lower right cell gives the answer, so it is checked before anything is recalculated.
    store::FindCell(range.lastColumn, range.lastRow);
    if (!store::CellFound() || !(store::gCurrentCell.flags & store::kCalculatedBit)) return false;
    // Going row by row, left to right, reaches the answering cell last: for B2 to C3 the order is
    // B2, C2, B3, C3.
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
      for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
        store::FindCell(c, r);
        if (store::CellFound() && (store::gCurrentCell.flags & store::kCalculatedBit)) formula::RecalculateFrom(c, r);
      }
    }
    formula::PushCellValue(range.lastColumn, range.lastRow);
    return true;
  }
  // Checked before the push, so text too long for the compiler leaves nothing on the stack.
  if (v.size() > static_cast<std::size_t>(formula::kMaxSourceLength)) return false;
  core::PushText(v);
  formula::CompileResult result = formula::CompileFormula();
  if (result.kind == formula::EntryKind::Error) return false;
  if (!result.valueLeft) return false;
  return true;
}

// }====

}  // namespace

// This drops the table and the help callback too, which FindTemplate keeps.
void ResetTemplates() { gTemplate = TemplateState{}; }

namespace {
bool loadTemplateTable(std::span<const std::uint8_t> member, core::SavedStrings) {
  gTemplate.table = store::savedRange(member.data());
  return true;
}
void saveTemplateTable(std::span<std::uint8_t> member, core::SavedStrings) {
  store::putSavedRange(gTemplate.table, member.data());
}
// Only the table's range is saved; the picture and the row are worked out again by FindTemplate
// for each entry.
constexpr core::SavedField kSavedFields[] = {
    core::customField<core::SavedMember::TemplateTable>(loadTemplateTable, saveTemplateTable),
};
}  // namespace

std::span<const core::SavedField> templateSavedFields() { return kSavedFields; }

// This set must match the cases of accepts: a character added only here would make a place that
// refuses everything, and one added only there would stay a literal.
bool isPlaceholder(char c) {
  switch (c) {
    case '!': case '#': case '9': case 'A': case 'L': case 'N': case 'X': case 'Y': return true;
    default: return false;
  }
}

void FindTemplate(int column, int row) {
  // The table and the help callback outlast a single entry, so they are carried over the reset.
  void (*help)(int) = gTemplate.showHelp;
  store::RangeAddress table = gTemplate.table;
  gTemplate = TemplateState{};
  gTemplate.table = table;
  gTemplate.showHelp = help;

  gTemplate.tableRow = findTableRow(column, row);
  char text[store::kMaxStoredText];
  int length = 0;
  // A row whose picture is missing or empty keeps its number, so the picture then comes from the
  // cell's style but the row's validation still runs.
  if (gTemplate.tableRow != 0 && labelText(table.firstColumn + 2, gTemplate.tableRow, text, &length) && length > 0) {
    std::string_view picture(text, static_cast<std::size_t>(length));
    store::FindCell(column, row);
    int type = tpl::Text;
    if (store::CellFound()) {
      if (!store::isTextKind(store::gCurrentCell.flags)) type = tpl::Numeric;
    } else {
      // A new cell has no type yet, so the picture decides: 999.99 is numeric, while the hyphen
      // makes 999-9999 text.
      type = tpl::Numeric;
      for (char c : picture) {
        if (c != '#' && c != '9' && c != core::gInternational.decimalPointChar && c != core::gInternational.thousandsSeparatorChar) {
          type = tpl::Text;
        }
      }
    }
    setPicture(picture, type);
    return;
  }
  pictureOfStyle(column, row);
}

void EndTemplate() {
  gTemplate.active = false;
  gTemplate.tableRow = 0;
  gTemplate.length = 0;
  gTemplate.picture[0] = '\0';
}

// The entered value must be on top of the string stack.
bool ValidateEntry(int column, int row) {
  const store::RangeAddress& t = gTemplate.table;
  bool accepted = true;
  if (gTemplate.tableRow != 0) {
    int checkColumn = t.firstColumn + 3;
    store::FindCell(checkColumn, gTemplate.tableRow);
    bool empty = !store::CellFound() ||
                 (store::gCurrentCell.flags & store::kValueStateMask) == store::kStateEmpty ||
                 (store::isTextKind(store::gCurrentCell.flags) && store::TextLength() == 0);
    // The entry is passed to the validation through the cell just above the table's first column,
    // so a table starting in row 1 has no place for it. A row without a validation never needs
    // that cell.
    if (!empty && t.firstRow <= 1) {
      core::ShowMessageError(core::Msg::NoRoomForTransferCell);
      accepted = false;
    } else if (!empty) {
      pushCopyOfTop();
      formula::StoreResult(t.firstColumn, t.firstRow - 1);
      if (!pushValidationValue(checkColumn, gTemplate.tableRow)) {
        core::ShowMessageError(core::Msg::InvalidTemplateValidationFormula);
        accepted = false;
      } else {
        // A label is no number: it rejects the entry, as ERR and NA do.
        if (core::TopKind() != core::kKindString) formula::ConvertTopToInt();
        // Zero accepts the entry; a validation that gives 1 rejects it.
        accepted = core::TopKind() == core::kKindInteger && core::TopInteger() == 0;
        core::Pop();
        if (!accepted) {
          // The row's first column may hold a help topic number. Without one, or without a help
          // callback, a rejection only beeps.
          store::FindCell(t.firstColumn, gTemplate.tableRow);
          bool topic = store::CellFound() && !store::isTextKind(store::gCurrentCell.flags) &&
                       (store::gCurrentCell.flags & store::kValueStateMask) == store::kStateValue;
          if (topic && gTemplate.showHelp != nullptr) {
            gTemplate.showHelp(static_cast<int>(store::ReadReal()));
          } else {
            shell::Beep();
          }
        }
      }
    }
  }
  // The steps above move the current cell, so the entry's own cell is made current again whatever
  // the outcome.
  store::FindCell(column, row);
  return accepted;
}

// Writes exactly the picture's length and no terminating null. For (999) the line is "(   )" and
// the cursor starts at 2.
int StartTemplateLine(char* line) {
  for (int i = 0; i < gTemplate.length; ++i) {
    line[i] = isPlaceholder(gTemplate.picture[i]) ? ' ' : gTemplate.picture[i];
  }
  return gTemplate.firstPlaceholder == 0 ? 1 : gTemplate.firstPlaceholder;
}

// Expects a line and cursor from StartTemplateLine, and types the text through TemplateType so
// that the same rules apply as at the keyboard.
void MergeIntoTemplate(char* line, std::string_view text, int* cursor) {
  int point = pointPosition();
  char kept[kEditLineMax + 2];
  int n = 0;
  bool hasPoint = false;
  // A date keeps its separators: typed, they end a field shorter than the
  // picture's (a two-digit year before the month).
  bool keepLiterals = gTemplate.type == tpl::Date;
  for (char c : text) {
    if (n >= kEditLineMax) break;
    if (point != 0 && c == core::gInternational.decimalPointChar) {
      // A literal is dropped wherever it stands, because the cursor steps over literals by itself:
      // 1,234.50 is typed into 9,999.99 without its comma. A character that is also a placeholder,
      // such as the digit 9, must be kept.
      hasPoint = true;
    } else if (!keepLiterals && !isPlaceholder(c) &&
               std::memchr(gTemplate.picture, c, static_cast<std::size_t>(gTemplate.length))) {
      continue;  // a literal of the picture
    }
    kept[n++] = c;
  }
  // The added point right-aligns a whole number: 12 in 999.99 becomes " 12.  ". It is the reason
  // the buffer has room beyond kEditLineMax.
  if (point != 0 && !hasPoint) kept[n++] = core::gInternational.decimalPointChar;
  for (int i = 0; i < n && *cursor <= gTemplate.lastPlaceholder; ++i) {
    if (TemplateType(line, cursor, kept[i])) continue;
    // A space the place does not accept leaves that place blank and moves on, keeping later
    // characters in position. Other refused characters are dropped with a beep.
    if (kept[i] == ' ') {
      *cursor = nextPlaceholder(*cursor);
    } else {
      shell::Beep();
    }
  }
}

bool TemplateType(char* line, int* cursor, char c) {
  int point = pointPosition();
  // The point and the date separator are tried before the placeholder, since a 9 place would
  // refuse both.
  if (point != 0 && c == core::gInternational.decimalPointChar && *cursor < point) {
    typePoint(line, point, cursor);
    return true;
  }
  if (padDateField(line, c, cursor)) return true;
  if (!placeholderAt(*cursor) || !accepts(gTemplate.picture[*cursor - 1], &c)) {
    // In a date, the separator just passed (a full field moves the cursor
    // over it) is taken without a beep when it is typed as well.
    int before = *cursor - 1;
    // After "12" in 99/99 the cursor is already at 4, so a typed slash matches place 3 and is
    // taken with line and cursor unchanged.
    return gTemplate.type == tpl::Date && before >= 1 && !placeholderAt(before) && gTemplate.picture[before - 1] == c;
  }
  line[*cursor - 1] = c;
  *cursor = nextPlaceholder(*cursor);
  return true;
}

bool TemplateLeft(int* cursor) {
  int p = previousPlaceholder(*cursor);
  if (p == 0) return false;
  *cursor = p;
  return true;
}

bool TemplateRight(int* cursor) {
  // The cursor may go one position past the last placeholder, from where TemplateLeft returns to
  // it.
  if (*cursor > gTemplate.lastPlaceholder) return false;
  *cursor = nextPlaceholder(*cursor);
  return true;
}

bool TemplateDelete(char* line, int cursor) {
  if (!placeholderAt(cursor)) return false;
  int p = cursor;
  // Only placeholders shift, so literals stay put: deleting at 2 in "12/34" gives "13/4 ".
  for (int q = nextPlaceholder(p); q <= gTemplate.lastPlaceholder; p = q, q = nextPlaceholder(q)) {
    line[p - 1] = line[q - 1];
  }
  line[p - 1] = ' ';
  return true;
}

}  // namespace display
