// source_reader.cpp: the application source, line by line, into an
// `Application`. Each section has its own line reader; cell lines over a
// range are expanded here, their formulas moved as a copy would move them,
// and macros and macro menus are laid out in label cells.
#include "source_reader.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>

#include "core/saved_state.h"
#include "display/value_format.h"
#include "platform/cp437.h"
#include "shell/menu_block.h"
#include "shell/menu_tree.h"
#include "shell/slash_menu.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace appc {
namespace {

// {==== Small text helpers ============================================================

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // The result is a view into the caller's text, so it lives no longer than that text. A "\r" is
  // dropped at the end but not at the front, which lets a source with CR LF line ends read like
  // one with LF.
  return s;
}

// The cast to unsigned char matters: std::tolower is undefined for a negative value, which a plain
// char above 127 can be. Keywords, keys and options are compared in this form, while messages
// mostly quote the author's own spelling.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Splits at runs of blanks and tabs. The pieces are views into s, and a text with nothing but
// blanks gives an empty list, so a caller must know that its text has a word before it reads the
// first one.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// A decimal number in lo..hi; false for anything else.
bool parseNumber(std::string_view s, int lo, int hi, int* out) {
  // Six digits at most keep v within 999999, so the sum below cannot overflow before the range is
  // tested. A sign, a blank or an empty text is refused, and leading zeros are accepted: "007"
  // reads as 7.
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // *out is written after this test and not before, so a failed parse leaves the caller's value
  // alone. Callers rely on it: many pass a field of the application directly, and readColour keeps
  // its -1.
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A byte in hexadecimal ("1F", "0x1F").
bool parseHexByte(std::string_view s, std::uint8_t* out) {
  // The prefix goes only when something follows it. "0x" alone keeps both characters and then
  // fails on the "x". "0x1F" becomes "1F", which is 1 * 16 + 15 = 31.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  if (s.empty() || s.size() > 2) return false;
  int v = 0;
  for (char c : s) {
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
            : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                        : -1;
    if (d < 0) return false;
    v = v * 16 + d;
  }
  *out = static_cast<std::uint8_t>(v);
  return true;
}

// The comma expressions store the switch and then return true for "understood". The result is
// therefore about the spelling and not the value: "off" returns true with *out false, and an
// unknown word returns false with *out unchanged.
bool parseSwitch(std::string_view s, bool* out) {
  std::string w = lower(s);
  if (w == "yes" || w == "on" || w == "true") return *out = true, true;
  if (w == "no" || w == "off" || w == "false") return *out = false, true;
  return false;
}

// Splits "KEY = VALUE" at the first "="; false without one.
bool splitAssignment(std::string_view line, std::string_view* key, std::string_view* value) {
  // The first "=" divides the line, so a value may hold more of them: "header = a=b" gives the key
  // "header" and the value "a=b". Either side may come out empty, and callers test for that where
  // it matters.
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  *key = trim(line.substr(0, eq));
  *value = trim(line.substr(eq + 1));
  return true;
}

// }====

// {==== Addresses ==============================================================================

// Column letters (A .. IV) at the start of s: the column, and the letters used.
int columnOfLetters(std::string_view s, std::size_t* used) {
  // Letters count as base 26 digits from 1 to 26, with no zero: A is 1, Z is 26, AA is 27, and IV
  // is 9 * 26 + 22 = 256.
  int column = 0;
  std::size_t i = 0;
  // A third letter is read so that a longer word can be told from a column: "TAX" uses three
  // letters and gives 0, where stopping at two would have read it as column TA.
  while (i < s.size() && i < 3 && std::isalpha(static_cast<unsigned char>(s[i]))) {
    column = column * 26 + (std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 1);
    ++i;
  }
  *used = i;
  return i == 0 || i > 2 ? 0 : column;
}

// A cell address "B5" or "$B$5"; sheet columns and rows only.
bool parseCell(std::string_view s, int* column, int* row) {
  // Reads an optional "$", letters, an optional "$" and a row. The row takes all the rest of the
  // text, so "B5x" or "B5 C6" fails in parseNumber. Both results are stored together at the end,
  // and a failure stores neither.
  std::size_t i = 0;
  if (i < s.size() && s[i] == '$') ++i;
  std::size_t used = 0;
  int c = columnOfLetters(s.substr(i), &used);
  i += used;
  if (c < 1 || c > store::kSheetColumns) return false;
  if (i < s.size() && s[i] == '$') ++i;
  int r = 0;
  if (!parseNumber(s.substr(i), 1, store::kMaxSheetRows, &r)) return false;
  *column = c;
  *row = r;
  return true;
}

// Both ends belong to the rectangle, and columns and rows count from 1. All zeros stand for "none"
// in the settings that allow it, and readName may put kToLastRow in lastRow in place of a real
// row.
struct Rect {
  int firstColumn, firstRow, lastColumn, lastRow;
};

// "A1", or two cells joined by periods ("A1..B5", corners put in order).
bool parseRange(std::string_view s, Rect* r) {
  // A single cell becomes a rectangle of one cell. Otherwise the first run of periods divides the
  // text, whatever its length, so "A1.B5" and "A1..B5" are the same; "B5..A1" comes out as A1..B5
  // as well.
  std::size_t dot = s.find('.');
  if (dot == std::string_view::npos) {
    if (!parseCell(s, &r->firstColumn, &r->firstRow)) return false;
    r->lastColumn = r->firstColumn;
    r->lastRow = r->firstRow;
    return true;
  }
  std::size_t after = dot;
  while (after < s.size() && s[after] == '.') ++after;
  int c1, r1, c2, r2;
  if (!parseCell(s.substr(0, dot), &c1, &r1) || !parseCell(s.substr(after), &c2, &r2)) return false;
  *r = {std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
  return true;
}

// Columns by their letters alone: "B" or "B..E".
bool parseColumns(std::string_view s, int* first, int* last) {
  // Without a period dot is npos, and substr(0, npos) is the whole text. As b starts as a copy of
  // a, a single column then gives the same first and last.
  std::size_t dot = s.find('.');
  std::string_view a = s.substr(0, dot), b = a;
  if (dot != std::string_view::npos) {
    std::size_t after = dot;
    while (after < s.size() && s[after] == '.') ++after;
    b = s.substr(after);
  }
  std::size_t usedA = 0, usedB = 0;
  int c1 = columnOfLetters(a, &usedA), c2 = columnOfLetters(b, &usedB);
  // The letters used must be the whole of each part, or a cell such as "B5" would pass for column
  // B. An empty part, as in "B..", uses 0 of 0 characters and is stopped by the test for a column
  // below 1.
  if (usedA != a.size() || usedB != b.size() || c1 < 1 || c2 < 1 || c1 > store::kSheetColumns ||
      c2 > store::kSheetColumns) {
    return false;
  }
  *first = std::min(c1, c2);
  *last = std::max(c1, c2);
  return true;
}

// }====

// {==== Formats ================================================================================

struct FormatName {
  std::string_view name;
  int choice;      // the Format choice; date and time add their code
  int maxCode;     // 0: no ":N"; decimals 15; date 5; time 4
  int defaultN;
};
// The name finds the row, and choice is what the step carries to display::applyFormatChoice.
// "yesno" and "date" share choice 21 and are told apart by maxCode, so that field must stay 0 for
// the one and 5 for the other.
constexpr FormatName kFormats[] = {
    {"fixed", 15, 15, 2},       {"scientific", 17, 15, 2}, {"currency", 13, 15, 2},
    {"comma", 9, 15, 2},        {"percent", 12, 15, 2},    {"general", 14, 0, 0},
    {"integer", 16, 0, 0},      {"bar", 18, 0, 0},         {"yesno", 21, 0, 0},
    {"hidden", 2, 0, 0},        {"text", 1, 0, 0},         {"plus-sign", 5, 0, 0},
    {"sign", 6, 0, 0},          {"parentheses", 7, 0, 0},  {"credit-debit", 8, 0, 0},
    {"point", 10, 0, 0},        {"drop-zeros", 11, 0, 0},  {"blank-zero", 31, 0, 0},
    {"default", 20, 0, 0},      {"date", 21, 5, 1},        {"time", 26, 4, 1},
};

// 1: a format word; 0: not a format name; -1: a format name with a bad ":N".
int parseFormat(std::string_view word, FormatStep* step) {
  // Both "fixed:2" and "format=fixed:2" are accepted, in upper or lower case. The caller tests the
  // three results apart, since a bad ":N" deserves another message than a word that is no format
  // at all.
  std::string w = lower(word);
  if (w.rfind("format=", 0) == 0) w = w.substr(7);
  std::size_t colon = w.find(':');
  std::string name = w.substr(0, colon);
  for (const FormatName& f : kFormats) {
    if (f.name != name) continue;
    int n = f.defaultN;
    if (colon != std::string::npos) {
      // A format with maxCode 0 takes no number, so "general:2" is an error. Date and time codes
      // count from 1 and decimals from 0: "fixed:0" is valid and "date:0" is not.
      if (f.maxCode == 0 || !parseNumber(std::string_view(w).substr(colon + 1), f.choice >= 21 ? 1 : 0, f.maxCode, &n)) {
        return -1;
      }
    }
    // The date and time codes become part of the choice: date:1 to date:5 give 22 to 26, and
    // time:1 to time:4 give 27 to 30. Plain "date" takes its default 1 and gives 22. The maxCode
    // test keeps "yesno" at 21.
    if (f.choice == 21 && f.maxCode == 5) {  // date:N
      *step = {21 + n, 0};
    } else if (f.choice == 26) {  // time:N
      *step = {26 + n, 0};
    } else {
      *step = {f.choice, n};
    }
    return 1;
  }
  return 0;
}

// }====

// {==== Moving a formula's references =========================================================

bool isDelimiter(char c) {
  // The characters that end a token in moveReferences. "." and "$" are left out on purpose of the
  // scan: "$A$1..B5" has to arrive there as one token, to be split at its periods afterwards.
  return std::string_view("+-*/^()<=>&,;#\"@ ").find(c) != std::string_view::npos;
}

// One part of a reference token: a cell address moved by (dc, dr), "$" parts
// kept. Answers false when the moved cell leaves the sheet; *isCell false when
// the part is no address at all.
bool moveCell(std::string_view part, int dc, int dr, std::string* out, bool* isCell) {
  // Takes the part apart as parseCell does, but notes each "$", because a fixed column or row
  // keeps its number. Moved by one column and two rows, "B5" becomes "C7", "$B5" becomes "$B7" and
  // "B$5" becomes "C$5".
  std::size_t i = 0;
  bool columnFixed = false, rowFixed = false;
  if (i < part.size() && part[i] == '$') columnFixed = true, ++i;
  std::size_t used = 0;
  int column = columnOfLetters(part.substr(i), &used);
  i += used;
  if (i < part.size() && part[i] == '$') rowFixed = true, ++i;
  int row = 0;
  *isCell = column >= 1 && column <= store::kSheetColumns && parseNumber(part.substr(i), 1, 99999, &row);
  // A part that is no address is copied as it stands and counts as success, since a range name is
  // legal in a formula. The row was read up to 99999, beyond the sheet, so "A40000" counts as a
  // cell and is refused below and does not pass for a name.
  if (!*isCell) {
    out->append(part);
    return true;
  }
  if (!columnFixed) column += dc;
  if (!rowFixed) row += dr;
  // Fixed parts are tested as well as moved ones, so a reference that is already outside the sheet
  // fails even with a move of 0 and 0.
  if (column < 1 || column > store::kSheetColumns || row < 1 || row > store::kMaxSheetRows) return false;
  std::string letters;
  // Columns count from 1 and letters from 0, hence the "- 1" in both places. Column 52 gives 51 /
  // 26 - 1 = 0, "A", and 51 % 26 = 25, "Z": "AZ". Columns up to 26 have no first letter.
  if (column > 26) letters += static_cast<char>('A' + (column - 1) / 26 - 1);
  letters += static_cast<char>('A' + (column - 1) % 26);
  *out += (columnFixed ? "$" : "") + letters + (rowFixed ? "$" : "") + std::to_string(row);
  return true;
}

// The formula text as it reads in a cell dc columns right and dr rows below
// the one it was written for. False when a reference would leave the sheet.
bool moveReferences(std::string_view text, int dc, int dr, std::string* out) {
  // One pass over the text, in which strings, function names, "#" words, delimiters and numbers
  // are copied unchanged and the other tokens are tried as addresses. After a false result *out
  // holds a part of the formula and must not be used.
  out->clear();
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // A literal is copied whole, so that a text such as "see A1" keeps its A1. A doubled quote
    // inside stays part of the literal, and a literal that is not closed runs to the end of the
    // formula.
    if (c == '"') {  // a string literal, "" inside
      std::size_t j = i + 1;
      while (j < text.size()) {
        if (text[j] == '"' && j + 1 < text.size() && text[j + 1] == '"') {
          j += 2;
        } else if (text[j] == '"') {
          break;
        } else {
          ++j;
        }
      }
      std::size_t end = j < text.size() ? j + 1 : j;
      out->append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '@' || c == '#') {  // a function name or a #AND#-style word
      std::size_t j = i + 1;
      while (j < text.size() && !isDelimiter(text[j])) ++j;
      // The closing "#" has to go with its word. In "#AND#A1" it would otherwise open a new word
      // at the next turn, and A1 would be copied with it and not moved.
      if (c == '#' && j < text.size() && text[j] == '#') ++j;
      out->append(text.substr(i, j - i));
      i = j;
      continue;
    }
    if (isDelimiter(c)) {
      out->push_back(c);
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !isDelimiter(text[j])) ++j;
    std::string_view token = text.substr(i, j - i);
    i = j;
    // A token that begins with a digit or a period is a number, letters and all, so the "E5" in
    // "2E5" is not taken for a cell.
    if (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '.') {  // a number
      out->append(token);
      continue;
    }
    // A cell, or cells joined by periods; anything else is a name.
    std::string moved;
    bool allCells = true;
    std::size_t k = 0;
    // The token is moved part by part, with its periods kept as written: "A1..B5" one column right
    // becomes "B1..C5". The "<=" admits an empty part after a final period; it is no cell, and so
    // the token is treated as a name.
    while (k <= token.size() && allCells) {
      std::size_t dot = token.find('.', k);
      std::string_view part = token.substr(k, dot == std::string_view::npos ? std::string_view::npos : dot - k);
      bool isCell = false;
      if (!moveCell(part, dc, dr, &moved, &isCell)) return false;
      allCells = isCell;
      if (dot == std::string_view::npos) break;
      std::size_t after = dot;
      while (after < token.size() && token[after] == '.') ++after;
      moved.append(token.substr(dot, after - dot));
      k = after;
    }
    // One part that is no address makes the whole token a name, and the token is then copied as
    // the author wrote it. What was gathered in moved is dropped, including parts that did look
    // like cells.
    out->append(allCells ? std::string_view(moved) : token);
  }
  return true;
}

// }====

// {==== Sections ===============================================================================

enum class Section { None, Settings, Colours, Title, Columns, Window, Names, Strings, Menus, Cells, Macros, MacroMenu };

struct SectionName {
  std::string_view name;
  Section section;
};
// [window N] and [menu NAME at CELL] are missing here because their headers carry a number or a
// name. openSection handles both before it searches this table. Two spellings lead to the colours
// section.
constexpr SectionName kSections[] = {
    {"settings", Section::Settings}, {"colours", Section::Colours}, {"colors", Section::Colours},
    {"title", Section::Title},       {"columns", Section::Columns}, {"names", Section::Names},
    {"strings", Section::Strings},   {"menus", Section::Menus},     {"cells", Section::Cells},
    {"macros", Section::Macros},
};

// The names of the attribute slots (display/screen_output.h slot::).
constexpr std::string_view kSlotNames[kAttributeSlots] = {
    "cell",        "input",    "pointer",     "input-pointer", "menu-highlight", "panel",
    "prompt",      "border",   "indicator",   "mode",          "menu-letter",    "error",
    "menu-item",   "description", "override", "highlighted",   "drill-down",     "row-thousands",
    "dialog",      "display-box", "display-box-2", "display-box-3", "slot-22",   "slot-23",
};

// The saved strings by name (0-based numbers).
struct StringName {
  std::string_view name;
  int index;
};
// Indexes 7 to 10 and 12 have no name and are reached by number, as 8 to 11 and 13 in the source,
// where counting starts at 1.
constexpr StringName kStringNames[] = {
    {"recalc-order", 11}, {"bold", 13},          {"normal", 14},        {"setup", 15},
    {"footer", 16},       {"header", 17},        {"default-setup", 18}, {"header-setup", 19},
    {"footer-setup", 20}, {"body-setup", 21},    {"help-file", 22},     {"zero-label", 23},
    {"panel-title", 0},   {"border", 1},         {"border-2", 2},       {"status", 3},
    {"status-alt", 4},    {"status-ctrl", 5},    {"status-shift", 6},
};

// The colours a title line may begin with, as the loader knows them.
constexpr std::string_view kColourNames[] = {
    "BLACK",    "BLUE",      "GREEN",      "CYAN",      "RED",      "MAGENTA",      "BROWN",  "LIGHTGRAY",
    "DARKGRAY", "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED", "LIGHTMAGENTA", "YELLOW", "WHITE",
};

// Holds the state between lines: the open section, and within it the macro, menu or window being
// written. readLine must get the lines in their order, as macro lines and menu items build on
// those before them, and finish must follow the last one. Neither the application nor the
// diagnostics is owned.
class Reader {
 public:
  Reader(Application* app, Diagnostics* d) : app_(app), d_(d) {}

  void readLine(int line, std::string_view raw) {
    line_ = line;
    std::string_view text = trim(raw);
    // Tested before anything else, so a header ends whatever section is open, the title included.
    // Title and macro lines begin with "|", which is why their text may itself be in square
    // brackets.
    if (!text.empty() && text.front() == '[' && text.back() == ']') {
      openSection(text);
      return;
    }
    // The title reader gets the raw line, because blanks at either end of a title line are part of
    // the picture. It skips blank and comment lines itself, so this test can stand before the
    // common one.
    if (section_ == Section::Title) {
      readTitle(raw);
      return;
    }
    if (text.empty() || text[0] == '#' || text[0] == ';') return;
    switch (section_) {
      case Section::None:
        if (!skipUnknown_) error("a line outside any section (a section begins with a line such as [settings])");
        break;
      case Section::Settings: readSetting(text); break;
      case Section::Colours: readColour(text); break;
      case Section::Columns: readColumn(text); break;
      case Section::Window: readWindow(text); break;
      case Section::Names: readName(text); break;
      case Section::Strings: readString(text); break;
      case Section::Menus: readMenu(text); break;
      case Section::Cells: readCell(text); break;
      // The trimmed text tells what kind of line it is, and the raw one supplies the characters
      // after the "|", where blanks at the end count.
      case Section::Macros: readMacroLine(raw, text); break;
      case Section::MacroMenu: readMenuLine(raw, text); break;
      case Section::Title: break;
    }
  }

  // The end of the source: the last macro or menu block is complete, and the
  // settings that go together agree.
  void finish() {
    // No header follows the last block of the source, so without this call an empty last macro or
    // menu, or a place name with no line after it, would go unreported.
    finishBlock();
    if (app_->windows[1].line > 0 && app_->split == 0) {
      d_->error(app_->windows[1].line, "window 2 comes from a split: write split = horizontal ROW or vertical COLUMN");
    }
    // Tested here and not in readSetting because the two characters are set on separate lines in
    // either order. An author who exchanges "." and "," makes them equal for one line, which is no
    // error if the next line puts it right.
    if (app_->decimalPoint == app_->thousandsSeparator) {
      std::string c(1, app_->decimalPoint);
      d_->error(punctuationLine_, "the decimal point and the thousands separator are both \"" + c +
                                      "\": a number could not tell its fraction from its thousands (set thousands-separator "
                                      "to another character, blank or none)");
    }
  }

 private:
  // Reports on the line being read. It returns void so that a reader can write "return
  // error(...)", and the bool methods "return error(...), false". Errors found later about an
  // earlier line go to d_ directly, with the line kept for them.
  void error(const std::string& text) { d_->error(line_, text); }

  std::string toCodePage(std::string_view utf8) {
    std::string out = platform::utf8ToCp437(utf8);
    // Counting "?" before and after shows whether the conversion replaced a character. The
    // author's own question marks count on both sides: "Why?" with one lost character has one
    // before and two after. Several losses in a text give one warning.
    std::size_t before = 0, after = 0;
    for (char c : utf8) before += c == '?';
    for (char c : out) after += c == '?';
    if (after != before) d_->warning(line_, "a character that code page 437 lacks became \"?\"");
    return out;
  }

  void openSection(std::string_view text) {
    // Must come before section_ changes: finishBlock looks at section_ to tell a macro from a menu
    // item, and an empty block is an error in one and a warning in the other.
    finishBlock();
    std::string_view inside = trim(text.substr(1, text.size() - 2));
    std::string name = lower(inside);
    // The lower-case copy is compared, but the place is cut from the author's text. Both have the
    // same length, so position 5 is right in either.
    if (name.rfind("menu ", 0) == 0) {
      openMacroMenu(inside.substr(5));
      return;
    }
    if (name == "window 1" || name == "window 2") {
      section_ = Section::Window;
      skipUnknown_ = false;
      window_ = name.back() - '1';
      // The first header's line is kept when the section is opened again. A line above 0 also
      // records that the window was mentioned at all, which finish tests for window 2.
      if (app_->windows[static_cast<std::size_t>(window_)].line == 0) app_->windows[static_cast<std::size_t>(window_)].line = line_;
      return;
    }
    for (const SectionName& s : kSections) {
      if (s.name == name) {
        section_ = s.section;
        skipUnknown_ = false;
        return;
      }
    }
    error("unknown section [" + name + "]; the sections are [settings] [colours] [title] [columns] [window 1] "
          "[window 2] [names] [strings] [menus] [cells] [macros] [menu NAME at CELL]");
    section_ = Section::None;
    // With the flag set, readLine passes over the lines of an unknown section in silence. One
    // misspelt header would otherwise bring an error for each line under it.
    skipUnknown_ = true;
  }

  // ---- [settings] ----------------------------------------------------------------

  void readSetting(std::string_view text) {
    std::string_view keyText, value;
    if (!splitAssignment(text, &keyText, &value)) return error("a setting is written KEY = VALUE");
    std::string key = lower(keyText), v = lower(value);
    bool b = false;
    int n = 0;
    auto bad = [&](const char* expected) { error("setting " + key + ": \"" + std::string(value) + "\" is not " + expected); };
    // Looks the lower-cased value up in a list of words and stores the number beside the one that
    // matches. On failure it reports the accepted words itself and leaves *out alone, so callers
    // just skip their assignment.
    auto choose = [&](std::initializer_list<std::pair<std::string_view, int>> options, int* out) {
      for (auto& [word, number] : options) {
        if (v == word) return *out = number, true;
      }
      std::string list;
      for (auto& option : options) list += (list.empty() ? "" : ", ") + std::string(option.first);
      bad(("one of " + list).c_str());
      return false;
    };
    // Stores one byte of the value. A blank cannot be written as itself, since values are trimmed,
    // hence the word "blank". A character of several UTF-8 bytes fails the length test. "none", or
    // nothing, stores 0 where the setting allows it.
    auto character = [&](char* out, bool allowNone) {
      if (allowNone && (v == "none" || v.empty())) return *out = 0, true;
      if (v == "blank") return *out = ' ', true;
      if (value.size() != 1) return bad("one character"), false;
      *out = value[0];
      return true;
    };
    if (key == "adapter") {
      int a = 0;
      if (!choose({{"detect", 0}, {"vga", 1}, {"ega", 2}, {"colour", 3}, {"color", 3}, {"cga", 3},
                   {"mono", 4}, {"monochrome", 4}, {"hercules", 5}}, &a)) {
        return;
      }
      // The flags are cleared before one is set, so a later adapter line replaces an earlier one.
      // "detect" leaves all of them 0, "vga" sets the first and "hercules" the fifth.
      app_->adapter = {};
      if (a > 0) app_->adapter[static_cast<std::size_t>(a - 1)] = 1;
    } else if (key == "colour-set" || key == "color-set") {
      choose({{"colour", 1}, {"color", 1}, {"black-and-white", 0}}, &app_->colourSet);
    } else if (key == "screen-width") {
      if (!parseNumber(value, 40, 132, &app_->screenWidth)) bad("a width from 40 to 132");
    } else if (key == "screen-lines") {
      // What is stored is the number of the last line counted from 0, hence 24 for 25 lines and 49
      // for 50.
      if (choose({{"25", 24}, {"43", 42}, {"50", 49}}, &n)) app_->lastScreenLine = n;
    } else if (key == "data-compression") {
      if (!parseSwitch(value, &app_->compressedData)) bad("yes or no");
    } else if (key == "protection") {
      readProtection(value);
    } else if (key == "start-pause") {
      if (!parseSwitch(value, &app_->startPause)) bad("yes or no");
    } else if (key == "loading-message") {
      std::size_t comma = value.find(',');
      if (v == "none") {
        app_->messageColumn = app_->messageRow = 0;
      } else if (comma == std::string_view::npos || !parseNumber(trim(value.substr(0, comma)), 1, 80, &app_->messageColumn) ||
                 !parseNumber(trim(value.substr(comma + 1)), 1, 25, &app_->messageRow)) {
        bad("COLUMN,ROW (1..80, 1..25) or none");
      }
    } else if (key == "messages") {
      if (choose({{"top", 0}, {"bottom", 1}}, &n)) app_->messagesOnBottom = n == 1;
    } else if (key == "menus") {
      if (choose({{"line", 0}, {"pull-down", 1}}, &n)) app_->pullDownMenus = n == 1;
    } else if (key == "macro-menu-style") {
      if (!parseNumber(value, 0, 32767, &app_->macroMenuStyle)) bad("a number");
    } else if (key == "ctrl-break") {
      if (!parseSwitch(value, &b)) return bad("on or off");
      // The source says what is on and the field says what is off, so the value is turned round.
      // The bell below works the same way.
      app_->breakOff = !b;
    } else if (key == "ask-on-quit") {
      if (!parseSwitch(value, &app_->askOnQuit)) bad("yes or no");
    } else if (key == "save-program") {
      if (!parseSwitch(value, &app_->saveProgram)) bad("yes or no");
    } else if (key == "data-extension") {
      if (value.empty() || value.size() > 3) return bad("an extension of 1 to 3 characters");
      app_->dataExtension = upper(value);
    } else if (key == "load-reserved") {
      if (choose({{"ask", 0}, {"silently", 1}}, &n)) app_->loadReservedSilently = n == 1;
    } else if (key == "extent") {
      int column = 0, row = 0;
      if (!parseCell(value, &column, &row)) return bad("the sheet's last cell, such as IV8192");
      app_->lastColumn = column;
      app_->lastRow = row;
      app_->lastColumnLine = line_;
    } else if (key == "recalc") {
      if (choose({{"automatic", 1}, {"manual", 0}}, &n)) app_->recalcAutomatic = n == 1;
    } else if (key == "iteration") {
      if (!parseNumber(value, 1, 50, &app_->iterationLimit)) bad("a limit from 1 to 50");
    } else if (key == "protect") {
      if (!parseSwitch(value, &app_->globalProtection)) bad("on or off");
    } else if (key == "zero") {
      choose({{"show", 0}, {"blank", 1}, {"label", 2}}, &app_->zeroDisplay);
    } else if (key == "label-prefix") {
      // The number chosen here is the prefix character itself, which is why the cast below is
      // enough. The two spellings of "centre" give the same character.
      if (choose({{"left", '\''}, {"right", '"'}, {"centre", '^'}, {"center", '^'}}, &n)) {
        app_->labelPrefix = static_cast<char>(n);
      }
    } else if (key == "bell") {
      if (!parseSwitch(value, &b)) return bad("on or off");
      app_->bellOff = !b;
    } else if (key == "save-mode") {
      choose({{"input", 0}, {"both", 1}, {"all", -1}}, &app_->saveMode);
    } else if (key == "combine") {
      choose({{"copy", 0}, {"add", 1}, {"subtract", -1}}, &app_->combineMode);
    } else if (key == "fixed-top-rows") {
      if (!parseNumber(value, 0, store::kMaxSheetRows, &app_->fixedTopRows)) return bad("a number of rows, 0 to 32000");
      app_->fixedTopRowsLine = line_;
    } else if (key == "in-cell-editing") {
      if (!parseSwitch(value, &app_->inCellEditing)) bad("yes or no");
    } else if (key == "template-table" || key == "drill-down-table") {
      Rect r{};
      // Both keys fill four numbers in the same order: first column, first row, last column, last
      // row. "none" stores four zeros, which no real range has, as columns and rows start at 1.
      int* table = key == "template-table" ? app_->templateTable : app_->drillTable;
      if (v == "none") {
        r = {0, 0, 0, 0};
      } else if (!parseRange(value, &r)) {
        return bad("a range such as A50..D60, or none");
      }
      table[0] = r.firstColumn, table[1] = r.firstRow, table[2] = r.lastColumn, table[3] = r.lastRow;
      app_->tablesLine = line_;
    } else if (key == "escape-lock") {
      if (!parseSwitch(value, &app_->escapeLock)) bad("on or off");
    } else if (key == "slash-lock") {
      if (!parseSwitch(value, &app_->slashLock)) bad("on or off");
    } else if (key == "decimal-point") {
      // The line is noted when the character was accepted, so the message in finish about two
      // equal characters points at a line that took effect.
      if (character(&app_->decimalPoint, false)) punctuationLine_ = line_;
    } else if (key == "thousands-separator") {
      if (character(&app_->thousandsSeparator, true)) punctuationLine_ = line_;
    } else if (key == "currency") {
      // Converted before its length is tested, since a currency sign may be several bytes in
      // UTF-8. The pound sign is two bytes in the source and one in code page 437, and so it
      // passes as one character.
      std::string c = toCodePage(value);
      if (v == "none") {
        app_->currency = 0;
      } else if (c.size() != 1) {
        bad("one character or none");
      } else {
        app_->currency = c[0];
      }
    } else if (key == "currency-position") {
      if (choose({{"before", 1}, {"after", 0}}, &n)) app_->currencyBefore = n == 1;
    } else if (key == "negatives") {
      if (choose({{"minus", 0}, {"parentheses", 1}}, &n)) app_->parentheses = n == 1;
    } else if (key == "date-mode") {
      if (!parseNumber(value, 1, 4, &app_->dateMode)) bad("a mode from 1 to 4");
    } else if (key == "time-mode") {
      if (!parseNumber(value, 1, 4, &app_->timeMode)) bad("a mode from 1 to 4");
    } else {
      error("unknown setting " + key);
    }
  }

  // The protection byte: a number, or the words of what it refuses.
  void readProtection(std::string_view value) {
    struct Bit {
      std::string_view word;
      int bit;
    };
    constexpr Bit kBits[] = {{"new-cells", 0x01}, {"formulas", 0x02}, {"non-input", 0x04}, {"type-change", 0x08}};
    int byte = 0;
    // Decimal is tried first, so "10" is ten. Hexadecimal needs its "0x" in the test below;
    // without that condition a two-digit byte could be meant either way.
    if (parseNumber(value, 0, 255, &byte)) {
      app_->protectionByte = byte;
      return;
    }
    std::uint8_t hex = 0;
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X') && parseHexByte(value, &hex)) {
      app_->protectionByte = hex;
      return;
    }
    for (std::string_view w : words(value)) {
      std::string word = lower(w);
      bool typed = word.rfind("typed-", 0) == 0;
      if (typed) word = word.substr(6);
      bool found = false;
      for (const Bit& b : kBits) {
        if (b.word == word) {
          // The low four bits hold the plain words and the high four the "typed-" ones, in the
          // same order. "formulas typed-formulas" is 0x02 with 0x02 << 4, which is 0x22. Words add
          // up, so their order and repetition do not matter.
          byte |= typed ? b.bit << 4 : b.bit;
          found = true;
        }
      }
      // "none" adds no bit. Alone it gives a protection byte of 0, and beside other words it
      // changes nothing.
      if (word == "none") found = true;
      if (!found) {
        return error("protection: \"" + std::string(w) +
                     "\" is not one of new-cells, formulas, non-input, type-change (each may be typed-...), none");
      }
    }
    app_->protectionByte = byte;
  }

  // ---- [colours] -----------------------------------------------------------------

  void readColour(std::string_view text) {
    std::string_view key, value;
    if (!splitAssignment(text, &key, &value)) return error("a colour line is written SLOT = COLOUR BLACK-AND-WHITE MONO");
    int slot = -1;
    std::string name = lower(key);
    // A slot is given by number or by name. The name search runs when the number fails, and slot
    // is still -1 then, so an unknown name is seen below as a slot under 0.
    if (!parseNumber(key, 0, kAttributeSlots - 1, &slot)) {
      for (int i = 0; i < kAttributeSlots; ++i) {
        if (kSlotNames[i] == name) slot = i;
      }
    }
    if (slot < 0) return error("unknown colour slot " + std::string(key));
    std::vector<std::string_view> bytes = words(value);
    std::uint8_t v[3];
    bool ok = bytes.size() == 1 || bytes.size() == 3;
    // Stops at the first bad byte. The count is tested before the loop, because v has room for
    // three values and a longer line must not reach it.
    for (std::size_t i = 0; ok && i < bytes.size(); ++i) ok = parseHexByte(bytes[i], &v[i]);
    if (!ok) return error("a colour slot takes one attribute for all screens, or three (colour, black-and-white, "
                          "monochrome), in hexadecimal such as 1F");
    // The tables stand in the order colour, black-and-white, monochrome. A single byte goes into
    // all three and is taken from v[0], as v[1] and v[2] were not filled in that case.
    for (int t = 0; t < 3; ++t) app_->colours[static_cast<std::size_t>(t)][static_cast<std::size_t>(slot)] = bytes.size() == 1 ? v[0] : v[t];
  }

  // ---- [title] -------------------------------------------------------------------

  void readTitle(std::string_view raw) {
    std::string_view text = trim(raw);
    if (text.empty() || text[0] == '#' || text[0] == ';') return;
    if (text[0] != '|') return error("a title line begins with \"|\"");
    // Cut from the raw line after the first "|", so blanks on both sides of the text survive and
    // just the line end is removed. A line with nothing after its "|" is stored as an empty title
    // line and counts towards the limit.
    std::string_view rest = raw.substr(raw.find('|') + 1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
    if (static_cast<int>(app_->title.size()) == kTitleLines) return error("the title screen has at most 25 lines");
    std::string line = toCodePage(rest);
    std::size_t shown = line.size();
    if (!line.empty() && line[0] == '{') {
      std::size_t close = line.find('}');
      // The name needs at least one character: in "{}" the close stands at 1 and is refused. As a
      // result a title line cannot begin with "{" for its own sake.
      if (close == std::string::npos || close < 2) return error("a colour name is written {NAME} at the start of a title line");
      std::string name = upper(line.substr(1, close - 1));
      bool known = false;
      for (std::string_view c : kColourNames) known = known || c == name;
      int attribute = 0;
      known = known || parseNumber(name, 0, 255, &attribute);
      if (!known) return error("unknown colour {" + name + "}: a colour name (YELLOW, LIGHTCYAN ...) or an attribute 0 to 255");
      // The colour prefix takes no room on the screen. "{YELLOW}Hello" is 13 characters with its
      // "}" at 7, so 13 - 8 = 5 are shown. The line is stored with the prefix still in it.
      shown -= close + 1;
    }
    if (shown > 80) return error("a title line shows at most 80 characters");
    app_->title.push_back(line);
  }

  // ---- [columns] -----------------------------------------------------------------

  void readColumn(std::string_view text) {
    std::vector<std::string_view> w = words(text);
    bool isDefault = lower(w[0]) == "default";
    // A width of -1 means that none was given, which differs from 0, the author's request for the
    // default width. The entry stays local until all options are read, so a line with an error
    // adds no column.
    ColumnEntry entry{line_, 0, 0, -1, false};
    std::vector<FormatStep> formats;
    std::vector<std::string> formatWords;
    if (!isDefault && !parseColumns(w[0], &entry.first, &entry.last)) {
      return error("\"" + std::string(w[0]) + "\" is not a column (A to IV) or columns (B..E), nor default");
    }
    for (std::size_t i = 1; i < w.size(); ++i) {
      std::string option = lower(w[i]);
      FormatStep step{};
      int f = parseFormat(option, &step);
      if (option.rfind("width=", 0) == 0) {
        // A column may say 0 for the default width, but the default line may not, as it is what
        // that 0 refers to.
        if (!parseNumber(std::string_view(option).substr(6), isDefault ? 1 : 0, 240, &entry.width)) {
          return error("a column width is 1 to 240 (0: the default width)");
        }
      } else if (option == "hidden" && !isDefault) {
        entry.hidden = true;
      } else if (f != 0 && isDefault) {
        if (f < 0) return error("bad format " + option);
        formats.push_back(step);
        formatWords.push_back(option);
      } else if (f != 0) {
        return error("a column has no format of its own: give the format to its cells, or to the default line");
      } else {
        return error("unknown column option " + option);
      }
    }
    if (isDefault) {
      if (entry.width > 0) app_->defaultWidth = entry.width;
      warnUndoneFormats(formats, formatWords, {0, display::fk::General, display::nf::DropZeros}, false);
      // Steps are added behind those of an earlier default line and keep their order, since later
      // steps act on the result of earlier ones.
      app_->defaultFormats.insert(app_->defaultFormats.end(), formats.begin(), formats.end());
      return;
    }
    app_->columns.push_back(entry);
  }

  // A format word whose effect a later word of the same line undoes, as
  // fixed:2 undoes credit-debit before it: the words apply in the order
  // written, and the earlier one is lost. Each such pair is warned about.
  void warnUndoneFormats(const std::vector<FormatStep>& steps, const std::vector<std::string>& words,
                         store::CellStyle start, bool rangeMode) {
    // The undoing is found by trial: the run-time's own applyFormatChoice is replayed over a
    // chosen order of words, and the resulting styles are compared. No table of conflicts has to
    // be kept in step with the formats.
    auto styleOf = [&](const std::vector<std::size_t>& order) {
      store::CellStyle s = start;
      for (std::size_t k : order) s = display::applyFormatChoice(steps[k].choice, steps[k].decimals, s, rangeMode);
      return s;
    };
    // The words 0 .. last in their order, without `left` and with `moved` after `last`.
    auto order = [](std::size_t last, std::size_t left, std::size_t moved) {
      // With last = 1, the plain order is 0, 1; leaving out 0 gives 1; moving 0 gives 1, 0. kNone
      // equals no index, so passing it switches that part off, and the test on moved keeps it from
      // being added.
      std::vector<std::size_t> o;
      for (std::size_t k = 0; k <= last; ++k) {
        if (k != left && k != moved) o.push_back(k);
      }
      if (moved <= last) o.push_back(moved);
      return o;
    };
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    auto same = [](const store::CellStyle& a, const store::CellStyle& b) {
      return a.attributes == b.attributes && a.formatKind == b.formatKind && a.numberFormat == b.numberFormat;
    };
    for (std::size_t j = 0; j < steps.size(); ++j) {
      // A word that made no difference where it stands has nothing to lose, and without this test
      // the next loop would report it as undone by whatever follows.
      if (same(styleOf(order(j, kNone, kNone)), styleOf(order(j, j, kNone)))) continue;  // it changed nothing
      for (std::size_t k = j + 1; k < steps.size(); ++k) {
        // Word j is undone at the first k where the style is the same with and without it. The
        // search goes word by word so that the message names the one responsible and not just the
        // last.
        if (!same(styleOf(order(k, kNone, kNone)), styleOf(order(k, j, kNone)))) continue;
        std::string text;
        if (words[k] == words[j]) {
          text = "format " + words[j] + " is written twice";
        } else if (same(styleOf(order(k, kNone, j)), styleOf(order(k, k, kNone)))) {
          // The words are tried the other way round. If j after k gives the same style as leaving
          // k out, each wipes out the other and the author must choose. If not, both can hold in
          // the other order, and the message recommends it.
          text = "format " + words[k] + " undoes " + words[j] + ", written before it: only one of the two holds";
        } else {
          text = "format " + words[k] + " undoes " + words[j] + ", written before it: write " + words[j] + " after " +
                 words[k];
        }
        d_->warning(line_, text);
        // One warning for a lost word is enough; later words would show it as lost too.
        break;
      }
    }
  }

  // ---- [window 1], [window 2] -----------------------------------------------------

  // Rows "3" or "1..3", columns "A" or "A..B": a count and the first.
  static bool parseRowSpan(std::string_view s, int* count, int* first) {
    // The number is a row and not a count: "3" is row 3 alone, with count 1 and first 3. "1..3"
    // gives count 3 and first 1, and "5..2" gives count 4 and first 2.
    std::size_t dot = s.find('.');
    int a = 0, b = 0;
    if (!parseNumber(s.substr(0, dot), 1, store::kMaxSheetRows, &a)) return false;
    b = a;
    if (dot != std::string_view::npos) {
      std::size_t after = dot;
      while (after < s.size() && s[after] == '.') ++after;
      if (!parseNumber(s.substr(after), 1, store::kMaxSheetRows, &b)) return false;
    }
    *first = std::min(a, b);
    *count = std::max(a, b) - *first + 1;
    return true;
  }

  void readWindow(std::string_view text) {
    std::string_view keyText, value;
    if (!splitAssignment(text, &keyText, &value)) return error("a window setting is written KEY = VALUE");
    std::string key = lower(keyText), v = lower(value);
    WindowEntry& w = app_->windows[static_cast<std::size_t>(window_)];
    auto bad = [&](const char* expected) { error("window " + std::to_string(window_ + 1) + " " + key + ": \"" +
                                                 std::string(value) + "\" is not " + expected); };
    if (key == "title-rows") {
      if (v == "none") {
        w.titleRows = w.titleFirstRow = 0;
      } else if (!parseRowSpan(value, &w.titleRows, &w.titleFirstRow)) {
        return bad("rows such as 1..3, or none");
      }
      w.titlesLine = line_;
    } else if (key == "title-columns") {
      int first = 0, last = 0;
      if (v == "none") {
        w.titleColumns = w.titleFirstColumn = 0;
      } else if (!parseColumns(value, &first, &last)) {
        return bad("columns such as A..B, or none");
      } else {
        w.titleFirstColumn = first;
        // Stored as a count and a first column, as title rows are: "B..D" gives first 2 and count
        // 4 - 2 + 1 = 3. "none" sets both to 0.
        w.titleColumns = last - first + 1;
      }
      w.titlesLine = line_;
    } else if (key == "movement-area") {
      Rect r{};
      if (v == "none") {
        r = {0, 0, 0, 0};
      } else if (!parseRange(value, &r)) {
        return bad("a range such as A1..H40, or none");
      }
      w.areaFirstColumn = r.firstColumn, w.areaFirstRow = r.firstRow, w.areaLastColumn = r.lastColumn,
      w.areaLastRow = r.lastRow;
      w.areaLine = line_;
    } else if (key == "default") {
      std::vector<FormatStep> formats;
      std::vector<std::string> formatWords;
      // Takes the same words as the default line of [columns], and unlike there "hidden" needs no
      // special case: here it is always the number format.
      for (std::string_view word : words(value)) {
        std::string option = lower(word);
        FormatStep step{};
        int f = parseFormat(option, &step);
        if (option.rfind("width=", 0) == 0) {
          if (!parseNumber(std::string_view(option).substr(6), 1, 240, &w.defaultWidth)) {
            return error("a window's default width is 1 to 240");
          }
        } else if (f > 0) {
          formats.push_back(step);
          formatWords.push_back(option);
        } else {
          return error(f < 0 ? "bad format " + option : "a window's default is width=N and format words, not " + option);
        }
      }
      warnUndoneFormats(formats, formatWords, {0, display::fk::General, display::nf::DropZeros}, false);
      w.defaultFormats.insert(w.defaultFormats.end(), formats.begin(), formats.end());
    } else if (key == "split" && window_ == 1) {
      std::vector<std::string_view> parts = words(value);
      int at = 0, last = 0;
      // With other than two words how stays empty and both tests fail before parts is indexed. The
      // position starts at 2, for a row as for a column, because window 1 needs at least the first
      // one for itself.
      std::string how = parts.size() == 2 ? lower(parts[0]) : "";
      if (how == "horizontal" && parseNumber(parts[1], 2, store::kMaxSheetRows, &at)) {
        app_->split = 1;
      } else if (how == "vertical" && parseColumns(parts[1], &at, &last) && at == last && at > 1) {
        app_->split = 2;
      } else {
        return bad("horizontal ROW (window 2 below window 1, from that row) or vertical COLUMN (right of it, from "
                   "that column)");
      }
      app_->splitAt = at;
      app_->splitLine = line_;
    } else if (key == "synchronised" && window_ == 1) {
      if (!parseSwitch(value, &app_->synchronised)) bad("yes or no");
    } else {
      // split and synchronised under [window 1] also end here, as their branches ask for window 2.
      // The message then adds where they belong.
      error("unknown window setting " + key + (window_ == 0 ? " (split and synchronised are window 2's)" : ""));
    }
  }

  // ---- [names] -------------------------------------------------------------------

  // "NAME = RANGE"; a last cell's row written "*" (A16..E*) is the sheet's
  // last row, which the name follows as the sheet grows.
  void readName(std::string_view text) {
    std::string_view key, value;
    if (!splitAssignment(text, &key, &value)) return error("a range name is written NAME = RANGE");
    Rect r{};
    std::size_t dot = value.find('.');
    bool ok = false;
    // In "A16..E*" the periods start at 3 and the last part at 5, so 7 - 5 - 1 = 1 character is
    // left without the star: "E". A "$" before it is dropped, and the column must be a single one.
    if (dot != std::string_view::npos && value.back() == '*') {
      std::size_t after = dot;
      while (after < value.size() && value[after] == '.') ++after;
      std::string_view last = value.substr(after, value.size() - after - 1);
      if (!last.empty() && last[0] == '$') last.remove_prefix(1);
      int column = 0, row = 0, lastColumn = 0, same = 0;
      ok = parseCell(value.substr(0, dot), &column, &row) && parseColumns(last, &lastColumn, &same) && lastColumn == same;
      // The columns are put in order, but the row is that of the first cell as written, because
      // kToLastRow is a mark for the end of the sheet and not a number to compare with.
      r = {std::min(column, lastColumn), row, std::max(column, lastColumn), kToLastRow};
    } else {
      ok = parseRange(value, &r);
    }
    if (!ok) return error("\"" + std::string(value) + "\" is not a range such as B5, A10..E20 or A10..E* (to the sheet's last row)");
    addName(key, r);
  }

  // A range name of [names], a macro or a macro menu; false after an error.
  bool addName(std::string_view written, const Rect& r) {
    // Stored in upper case and in the code page, so names that differ in case count as the same,
    // and the length limit is on the characters the run-time will hold.
    std::string name = upper(toCodePage(written));
    if (name.empty() || name.size() > store::kMaxRangeNameLength) return error("a range name has 1 to 15 characters"), false;
    if (name.find_first_of(" \t") != std::string::npos) return error("a range name has no blanks"), false;
    Rect address{};
    // A name such as AB12 would be read as a cell wherever a formula or a macro used it, so it is
    // refused here.
    if (parseRange(name, &address)) return error("range name " + name + " reads as an address"), false;
    // Range names, macros, macro menus and places inside macros share this list, so a macro cannot
    // take the name of a range. The earlier line is quoted to help find the clash.
    for (const NameEntry& n : app_->names) {
      if (n.name == name) {
        return error("range name " + name + " is already defined on line " + std::to_string(n.line)), false;
      }
    }
    app_->names.push_back({line_, name, r.firstColumn, r.firstRow, r.lastColumn, r.lastRow});
    return true;
  }

  // ---- [strings] -----------------------------------------------------------------

  void readString(std::string_view text) {
    std::string_view key, value;
    if (!splitAssignment(text, &key, &value)) return error("a saved string is written NAME = TEXT");
    int number = 0;
    int index = -1;
    // Numbers in the source run from 1 and the array from 0, so "1" is index 0. A key that is
    // neither a valid number nor a known name leaves -1.
    if (parseNumber(key, 1, kStrings, &number)) index = number - 1;
    std::string name = lower(key);
    for (const StringName& s : kStringNames) {
      if (s.name == name) index = s.index;
    }
    if (index < 0) return error("unknown saved string " + std::string(key) + " (a name such as header, or 1 to 24)");
    std::string t = toCodePage(value);
    if (t.size() > 240) return error("a saved string has at most 240 characters");
    if (index >= core::savedstring::FirstScreenText &&
        index < core::savedstring::FirstScreenText + core::savedstring::ScreenTextCount && t.size() > 80) {
      return error("a text of the screen (strings 1 to 7) has at most 80 characters");
    }
    // A second line for the same string replaces the first. The value was trimmed with the line,
    // so blanks at either end of it are not kept.
    app_->strings[static_cast<std::size_t>(index)] = t;
  }

  // ---- [menus] -------------------------------------------------------------------

  void readMenu(std::string_view text) {
    std::string_view path, value;
    if (!splitAssignment(text, &path, &value) || path.empty() || path[0] != '/') {
      return error("a menu line is written /Menu/Item = always|never|macro");
    }
    std::string v = lower(value);
    // 255 marks a word that is none of the three. The test follows at once, so that value does not
    // get into the application.
    std::uint8_t shown = v == "always" ? shell::kShownAlways : v == "never" ? shell::kShownNever
                         : v == "macro" ? shell::kShownInMacro : 255;
    if (shown == 255) return error("a menu item is shown always, never, or macro (only while a macro runs)");
    auto tree = shell::menuTree();
    auto directory = shell::menuTreeDirectory();
    int menu = 1;
    std::string walked;
    std::vector<std::string_view> parts;
    // Cuts the path at its slashes, beginning after the first. The "<=" lets a final slash produce
    // an empty last part; it matches no item, so the author gets the list of items at that level.
    for (std::size_t at = 1; at <= path.size();) {
      std::size_t slash = path.find('/', at);
      parts.push_back(path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
      if (slash == std::string_view::npos) break;
      at = slash + 1;
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
      std::string part = lower(trim(parts[p]));
      // The entries of a menu run from its directory number up to, but not including, that of the
      // next menu. They count from 1, hence the "- 1" wherever tree is indexed.
      int first = directory[static_cast<std::size_t>(menu)], end = directory[static_cast<std::size_t>(menu) + 1];
      bool last = p + 1 == parts.size();
      // A "*" at the end sets the items of this one menu, leaving out absent ones, and does not go
      // down into the menus they open. Elsewhere in the path it is looked up like a name.
      if (part == "*" && last) {
        for (int e = first; e < end; ++e) {
          if (!tree[static_cast<std::size_t>(e - 1)].absent()) app_->menus.push_back({line_, e, shown});
        }
        return;
      }
      int found = 0;
      for (int e = first; e < end && found == 0; ++e) {
        const shell::MenuTreeEntry& entry = tree[static_cast<std::size_t>(e - 1)];
        if (!entry.absent() && lower(entry.name) == part) found = e;
      }
      if (found == 0) {
        std::string items;
        for (int e = first; e < end; ++e) {
          const shell::MenuTreeEntry& entry = tree[static_cast<std::size_t>(e - 1)];
          if (!entry.absent()) items += " " + std::string(entry.name);
        }
        return error("menu " + (walked.empty() ? std::string("/") : walked) + " has no item \"" + std::string(trim(parts[p])) +
                     "\"; its items:" + items);
      }
      const shell::MenuTreeEntry& entry = tree[static_cast<std::size_t>(found - 1)];
      // Built from the tree's own spelling, so that a message shows the real path up to the point
      // where it failed.
      walked += "/" + std::string(entry.name);
      if (last) {
        app_->menus.push_back({line_, found, shown});
        return;
      }
      if (entry.status == 0 || entry.status == shell::kEntryAbsent) {
        return error(walked + " opens no menu");
      }
      // An entry's status is the number of the menu it opens, which becomes the menu to search for
      // the next part. The test above has removed the two values that open none.
      menu = entry.status;
    }
  }

  // ---- [macros] and [menu] blocks ----------------------------------------------------
  //
  // A macro is a column of label cells, one a line. Its lines are written
  // after a "|", which keeps every character after it as the cell's text: no
  // prefix character is taken off, so |'1990~ types the apostrophe as well,
  // and a line that is only "|" is an empty label (the engine passes over
  // it). A line "NAME:" inside a macro names the cell of the line after it.

  // "NAME:" with no blanks: a place inside the macro being written.
  static bool isPlaceName(std::string_view text) {
    // A lone ":" is no name. A colon at the end of a text with blanks in it does not make a place
    // either, so such a line goes on to be read as a header or an item.
    return text.size() > 1 && text.back() == ':' && text.find_first_of(" \t") == std::string_view::npos;
  }

  void namePlace(std::string_view text) {
    if (macro_ == kBrokenHeader) return;
    if (macro_ < 0) return error("a place name (NAME:) names a line inside a macro: write it among the macro's lines");
    const MacroEntry& m = app_->macros[static_cast<std::size_t>(macro_)];
    // The place gets the cell that the next macro line will fill. In a macro at J1 with two lines
    // lastRow is 2, so the name stands for J3.
    Rect cell{m.column, m.lastRow + 1, m.column, m.lastRow + 1};
    // The line is remembered until addMacroLine clears it. If the macro ends first, finishItem
    // reports it, as the name would point at a cell below the macro.
    if (addName(text.substr(0, text.size() - 1), cell)) placeLine_ = line_;
  }

  // "NAME at CELL"; the name may be left out. False (and no error) when the
  // text has another shape.
  static bool parsePlace(std::string_view text, std::string_view* name, Rect* cell) {
    std::vector<std::string_view> w = words(text);
    // Three words put "at" in the middle and two put it first. 99 stands for any other count and
    // makes the next test fail before w is indexed.
    std::size_t at = w.size() == 3 ? 1 : w.size() == 2 ? 0 : 99;
    if (at > 1 || lower(w[at]) != "at" || !parseCell(w[at + 1], &cell->firstColumn, &cell->firstRow)) return false;
    cell->lastColumn = cell->firstColumn;
    cell->lastRow = cell->firstRow;
    *name = at == 1 ? w[0] : std::string_view();
    return true;
  }

  void readMacroLine(std::string_view raw, std::string_view text) {
    if (text[0] == '|') return addMacroLine(raw);
    // Tested before finishBlock, because a place belongs to the macro that is still open. Anything
    // that reaches finishBlock is taken for the header of a new macro.
    if (isPlaceName(text)) return namePlace(text);
    finishBlock();
    std::string_view name;
    Rect cell{};
    // Set before the header is checked, so an early return leaves it in force and the lines that
    // follow are passed over. The good value replaces it in the last line.
    macro_ = kBrokenHeader;
    if (!parsePlace(text, &name, &cell)) {
      return error("a macro begins with NAME at CELL (such as \\0 at J1), and its lines follow, each after a \"|\"");
    }
    if (!name.empty() && !addName(name, cell)) return;
    std::string title = name.empty() ? "the macro at " + AddressText(cell.firstColumn, cell.firstRow)
                                     : "macro " + upper(name);
    // lastRow starts one above firstRow, which means "no lines yet". The first line then goes to
    // lastRow + 1, the header's own cell, and lastRow < firstRow is the test for an empty macro.
    app_->macros.push_back({line_, title, cell.firstColumn, cell.firstRow, cell.firstRow - 1});
    // An index is kept and not a pointer, since a later push_back may move the entries of the
    // vector.
    macro_ = static_cast<int>(app_->macros.size()) - 1;
  }

  // One line of the macro being written: the label in the cell below its last.
  void addMacroLine(std::string_view raw) {
    if (macro_ == kBrokenHeader) return;  // its header was reported
    if (macro_ < 0) {
      return error(section_ == Section::Macros ? "a macro line belongs to a macro: begin it with NAME at CELL"
                                               : "a macro line belongs to an item: begin it with NAME = DESCRIPTION");
    }
    std::string_view rest = raw.substr(raw.find('|') + 1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
    MacroEntry& m = app_->macros[static_cast<std::size_t>(macro_)];
    // lastRow moves on when the label was accepted. A refused line leaves no gap, and the line
    // after it takes the same cell.
    if (addVerbatimLabel(m.column, m.lastRow + 1, rest, "a macro line")) ++m.lastRow;
    placeLine_ = 0;
  }

  // A label whose text is written as it stands; false after an error.
  bool addVerbatimLabel(int column, int row, std::string_view utf8, const char* what) {
    std::string text = toCodePage(utf8);
    if (text.size() > 240) return error(std::string(what) + " has at most 240 characters"), false;
    // emplace does both jobs: it records the cell, or finds the earlier line when the cell is
    // taken. The length is tested before, so a text that is too long does not claim a cell.
    auto [at, fresh] = defined_.emplace(std::make_pair(column, row), line_);
    if (!fresh) {
      return error("cell " + AddressText(column, row) + " is already defined on line " + std::to_string(at->second)), false;
    }
    CellEntry cell{};
    cell.line = line_;
    cell.column = column;
    cell.row = row;
    cell.kind = CellKind::Label;
    cell.content = text;
    cell.hasContent = true;
    cell.verbatim = true;
    app_->cells.push_back(cell);
    return true;
  }

  // "[menu NAME at CELL]": the items follow, each as NAME = DESCRIPTION and
  // the lines of its macro.
  void openMacroMenu(std::string_view place) {
    section_ = Section::MacroMenu;
    skipUnknown_ = false;
    // Stays -1 if the header turns out wrong. After a bad name the section remains a macro menu
    // and readMenuLine passes over its lines; after a bad shape the unknown-section flag does the
    // same.
    menu_ = -1;
    std::string_view name;
    Rect cell{};
    if (!parsePlace(place, &name, &cell) || name.empty()) {
      skipUnknown_ = true;
      section_ = Section::None;
      return error("a macro menu begins with [menu NAME at CELL], such as [menu MAINMENU at J10]");
    }
    if (!addName(name, cell)) return;
    app_->macroMenus.push_back({line_, upper(name), cell.firstColumn, cell.firstRow, 0});
    menu_ = static_cast<int>(app_->macroMenus.size()) - 1;
    // Selection letters need to differ within one menu, so the list starts empty for each.
    itemLetters_.clear();
  }

  void readMenuLine(std::string_view raw, std::string_view text) {
    if (menu_ < 0) return;  // its header was wrong, and said so
    if (text[0] == '|') return addMacroLine(raw);
    if (isPlaceName(text)) return namePlace(text);
    // Closes the item before this one while macro_ still points at it. The next line then sets the
    // broken mark, as in readMacroLine, so the macro lines of a rejected item bring no errors of
    // their own.
    finishItem();
    macro_ = kBrokenHeader;
    MacroMenuEntry& menu = app_->macroMenus[static_cast<std::size_t>(menu_)];
    std::string_view nameText, description;
    if (!splitAssignment(text, &nameText, &description) || nameText.empty()) {
      return error("a menu item is written NAME = DESCRIPTION, and the lines of its macro follow, each after a \"|\"");
    }
    std::string name = toCodePage(nameText);
    // Measured after conversion, where a character is one byte. In UTF-8 an accented letter would
    // count twice.
    if (name.size() > shell::kMacroItemName) {
      return error("a menu item's name has at most " + std::to_string(shell::kMacroItemName) + " characters");
    }
    if (toCodePage(description).size() > shell::kMacroItemDescription) {
      return error("a menu item's description has at most " + std::to_string(shell::kMacroItemDescription) + " characters");
    }
    if (menu.items == shell::kMaxMenuItems) {
      return error("menu " + menu.name + " has more items than the " + std::to_string(shell::kMaxMenuItems) +
                   " a menu shows");
    }
    // Typing an item's letter chooses the first item with that letter.
    std::uint8_t letter = shell::selectionLetter(name);
    // By the rule in the message below, "Save" and "Sort" both give S, and the second could not be
    // chosen by its letter. Accepted items are the ones compared, since a rejected one does not
    // enter the list.
    for (const ItemLetter& other : itemLetters_) {
      if (other.letter == letter) {
        return error("menu " + menu.name + ": items " + other.name + " (line " + std::to_string(other.line) + ") and " +
                     name + " are both chosen with the letter " + std::string(1, static_cast<char>(letter)) +
                     "; the letter that chooses an item is its first capital or digit, else its first character");
      }
    }
    // Items stand side by side, each with its macro under it. In a menu at J10 the second item has
    // its name in K10, its description in K11 and its macro from K12 down.
    int column = menu.column + menu.items;
    if (column > store::kSheetColumns) return error("menu " + menu.name + " runs past column IV");
    // The source text is passed and not the converted name, because addVerbatimLabel converts to
    // the code page itself and must not do so twice.
    if (!addVerbatimLabel(column, menu.row, nameText, "a menu item's name") ||
        !addVerbatimLabel(column, menu.row + 1, description, "a menu item's description")) {
      return;
    }
    itemLetters_.push_back({name, letter, line_});
    // Counted after both labels are in place, so a rejected item leaves its column to the next one
    // and the menu has no hole, at which it would end.
    ++menu.items;
    app_->macros.push_back({line_, "item " + name + " of menu " + menu.name, column, menu.row + 2, menu.row + 1});
    macro_ = static_cast<int>(app_->macros.size()) - 1;
  }

  // An item without macro lines does nothing but end the macro that showed it.
  void finishItem() {
    // Applies to macros and menu items alike, as finishBlock comes through here too. The report
    // goes to the line of the name and not to the current one, which already belongs to something
    // else.
    if (placeLine_ > 0) d_->error(placeLine_, "a place name (NAME:) needs a macro line after it");
    placeLine_ = 0;
    if (macro_ < 0 || section_ != Section::MacroMenu) return;
    const MacroEntry& m = app_->macros[static_cast<std::size_t>(macro_)];
    if (m.lastRow < m.firstRow) d_->warning(m.line, m.title + " has no macro lines: choosing it ends the macro");
  }

  // The macro or menu being written is complete.
  void finishBlock() {
    finishItem();
    // An empty macro in [macros] is an error, while an empty item got a warning in finishItem. A
    // macro whose header was wrong has a negative index and is not reported a second time.
    if (macro_ >= 0 && section_ == Section::Macros) {
      const MacroEntry& m = app_->macros[static_cast<std::size_t>(macro_)];
      if (m.lastRow < m.firstRow) d_->error(m.line, m.title + " has no lines: each is written after a \"|\"");
    }
    if (section_ == Section::MacroMenu && menu_ >= 0 && app_->macroMenus[static_cast<std::size_t>(menu_)].items == 0) {
      const MacroMenuEntry& menu = app_->macroMenus[static_cast<std::size_t>(menu_)];
      d_->error(menu.line, "menu " + menu.name + " has no items: each is written NAME = DESCRIPTION");
    }
    // After this a "|" line belongs to nothing and is reported, until a new header or item is
    // read.
    macro_ = -1;
    menu_ = -1;
  }

  // ---- [cells] -------------------------------------------------------------------

  void readCell(std::string_view text) {
    // The content starts at the first "=" that stands alone.
    std::vector<std::string_view> w;
    std::string_view content;
    bool hasContent = false;
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      if (i >= text.size()) break;
      // The "=" must have a blank or the end of the line on both sides, so "fill=period" and
      // "format=fixed:2" remain options. What follows is not searched again: in "C1 formula =
      // +A1=3" the content is "+A1=3".
      if (text[i] == '=' && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\t')) {
        content = trim(text.substr(i + 1));
        hasContent = true;
        break;
      }
      std::size_t start = i;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
      w.push_back(text.substr(start, i - start));
    }
    if (w.size() < 2) return error("a cell line is written ADDRESS KIND [options] [= content]");
    Rect r{};
    if (!parseRange(w[0], &r)) return error("\"" + std::string(w[0]) + "\" is not a cell address (A1 to IV32000) or a range");
    CellEntry cell{};
    cell.line = line_;
    cell.hasContent = hasContent;
    std::string kind = lower(w[1]);
    if (kind == "label") {
      cell.kind = CellKind::Label;
    } else if (kind == "number") {
      cell.kind = CellKind::Number;
    } else if (kind == "input") {
      // An input cell starts unprotected and with a blank fill, so that it can be typed into
      // without further options. A fill= option replaces the fill afterwards.
      cell.kind = CellKind::Input;
      cell.unprotected = true;
      cell.fill = display::attr::FillBlank;
    } else if (kind == "formula") {
      cell.kind = CellKind::Formula;
    } else if (kind == "link") {
      cell.kind = CellKind::Link;
    } else {
      return error("unknown cell kind " + std::string(w[1]) + " (label, number, input, formula, link)");
    }
    std::vector<std::string> formatWords;
    for (std::size_t k = 2; k < w.size(); ++k) {
      std::string option = lower(w[k]);
      FormatStep step{};
      int f = parseFormat(option, &step);
      if (f < 0) return error("bad format " + option + " (fixed:N, currency:N, date:1..5, time:1..4 ...)");
      // The kind is part of these tests, so an option given to the wrong kind falls through to the
      // messages at the end. A format on a label thus gets the explanation made for it.
      if (f > 0 && cell.kind != CellKind::Label) {
        cell.formats.push_back(step);
        formatWords.push_back(option);
      } else if (option.rfind("fill=", 0) == 0 && cell.kind == CellKind::Input) {
        std::string fill = option.substr(5);
        if (fill == "blank") {
          cell.fill = display::attr::FillBlank;
        } else if (fill == "underscore") {
          cell.fill = display::attr::FillUnderscore;
        } else if (fill == "period") {
          cell.fill = display::attr::FillPeriod;
        } else if (fill == "none") {
          cell.fill = 0;
        } else {
          return error("an input fill is blank, underscore, period or none");
        }
      } else if (option == "highlight") {
        cell.highlight = true;
      } else if (option == "tab") {
        cell.tabStop = true;
      } else if (option == "secured" && cell.kind == CellKind::Label) {
        cell.secured = true;
      } else if (option == "unprotected" && cell.kind == CellKind::Formula) {
        cell.unprotected = true;
      } else if (option == "integer-mode" && cell.kind == CellKind::Formula) {
        cell.integerMode = true;
      } else if (f > 0) {
        return error("a label has no number format (its alignment is its prefix character)");
      } else {
        return error("unknown option " + std::string(w[k]) + " for a " + kind + " cell");
      }
    }
    // An input cell may be left empty for the user to fill. For the others the test is on the "="
    // and not on the text after it, so a label may be written with empty content.
    if (!hasContent && cell.kind != CellKind::Input) {
      return error("a " + kind + " cell needs its content after \" = \"");
    }
    // The words are tried from a cell that follows the sheet's default format and in range mode.
    // Default lines use General and no range mode, so the same pair of words may be judged
    // differently there.
    warnUndoneFormats(cell.formats, formatWords, {0, display::fk::FollowDefault, 0}, true);
    // Converted once for the whole range, so a character that cannot be shown gives one warning
    // and not one for each cell.
    std::string body = toCodePage(content);
    if (body.size() > 240) return error("a cell's content has at most 240 characters");
    for (int row = r.firstRow; row <= r.lastRow; ++row) {
      for (int column = r.firstColumn; column <= r.lastColumn; ++column) {
        // Cells go in row by row, and the first one already taken ends the line with an error. The
        // same map serves macro and menu labels, so a clash between a cell and a macro is found
        // whichever comes first.
        auto [at, fresh] = defined_.emplace(std::make_pair(column, row), line_);
        if (!fresh) {
          return error("cell " + AddressText(column, row) + " is already defined on line " + std::to_string(at->second));
        }
        cell.column = column;
        cell.row = row;
        cell.content = body;
        // Each copy starts again from body, so moves do not add up. "B2..B4 formula = +A2*$C$1"
        // puts "+A4*$C$1" in B4, moved by two rows. The first cell moves by 0 and 0, which still
        // checks that its references lie on the sheet.
        if (cell.kind == CellKind::Formula &&
            !moveReferences(body, column - r.firstColumn, row - r.firstRow, &cell.content)) {
          return error("copied to " + AddressText(column, row) + ", a reference of the formula leaves the sheet");
        }
        app_->cells.push_back(cell);
      }
    }
  }

  // Not owned, and filled as the lines are read. After an error it holds what was accepted up to
  // then and after, so the result of ReadSource decides whether it may be used.
  Application* app_;
  Diagnostics* d_;
  Section section_ = Section::None;
  bool skipUnknown_ = false;
  int line_ = 0;
  int punctuationLine_ = 0;     // the last line that set the decimal point or the thousands separator
  int window_ = 0;              // the [window N] section being read: 0 or 1
  std::map<std::pair<int, int>, int> defined_;  // cell -> the line that defined it
  // Kept apart from -1 because the two treat a "|" line differently: with -1 it is an error, and
  // here it is passed over, as the header above it was already reported.
  static constexpr int kBrokenHeader = -2;
  int macro_ = -1;              // the macro being written (app_->macros); -1 none, or
                                //   kBrokenHeader: its lines are passed over
  int placeLine_ = 0;           // the line of a place name still waiting for its macro line
  int menu_ = -1;               // the [menu] block being written (app_->macroMenus), or -1
  // The name and the line are kept beside the letter so that the message about a clash can name
  // the earlier item.
  struct ItemLetter {
    std::string name;
    std::uint8_t letter;
    int line;
  };
  std::vector<ItemLetter> itemLetters_;  // of the block's items so far
};

// }====

}  // namespace

// The reverse of parseCell, for columns from 1 and without "$". Column 256 gives 255 / 26 - 1 = 8,
// "I", and 255 % 26 = 21, "V". Two letters are the most it can write.
std::string AddressText(int column, int row) {
  std::string out;
  if (column > 26) out += static_cast<char>('A' + (column - 1) / 26 - 1);
  out += static_cast<char>('A' + (column - 1) % 26);
  return out + std::to_string(row);
}

bool ReadSource(const std::string& text, Application* app, Diagnostics* diagnostics) {
  Reader reader(app, diagnostics);
  // The diagnostics may already hold errors from elsewhere, so the result compares the count with
  // this one. Warnings do not make the reading fail.
  int before = diagnostics->errors;
  int line = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    // The last line may lack a line feed, and then runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    ++line;
    // Blank lines inside the text are passed on, and just the empty rest after a final line feed
    // is not. The number is counted before the test, so it matches what an editor shows.
    if (end > at || end < text.size()) reader.readLine(line, std::string_view(text).substr(at, end - at));
    if (end == text.size()) break;
    at = end + 1;
  }
  // Called even after errors, so that problems in the last block and between settings appear in
  // the same run. It can add errors itself, and so the count is compared after it.
  reader.finish();
  return diagnostics->errors == before;
}

}  // namespace appc
