// functions_lookup.cpp: the lookup, reference and cell-information
// @functions: @VLOOKUP, @HLOOKUP, @INDEX, @COLS, @ROWS, @S, @N, @CELL,
// @CELLPOINTER, @@ and @APP.
//
// Range arguments come in the current range (store::gCurrentRange), set last
// before the function runs; the value arguments are on the stack:
//
//   @VLOOKUP(key, r, col)   stack: key, col       @CELL(attr, r)   stack: attr
//   @HLOOKUP(key, r, row)   stack: key, row       @COLS(r), @ROWS(r), @S(r),
//   @INDEX(r, col, row)     stack: col, row       @N(r)            stack: none
//
// A range whose registers are not all positive (an invalid @@ text, say)
// gives ERR. The range is taken with its smaller column and row first, so its
// first cell is its top left cell. Cells are read through the cell store; a
// lookup of any row of a run record finds the run record, so a repeated label
// is seen in each of its rows.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/messages.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "formula/display_hooks.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/function_support.h"
#include "formula/values.h"
#include "store/cell_store.h"
#include "store/range_address.h"
#include "store/ranges.h"

namespace formula {
namespace {

using core::gStack;

// ---- Shared pieces ----

// The current range with its smaller corner first; false when it is invalid.
bool tableOf(store::RangeAddress& t) {
  const store::RangeAddress& r = store::gCurrentRange;
  if (r.firstColumn <= 0 || r.firstRow <= 0 || r.lastColumn <= 0 || r.lastRow <= 0) return false;
  t.firstColumn = std::min(r.firstColumn, r.lastColumn);
  t.lastColumn = std::max(r.firstColumn, r.lastColumn);
  t.firstRow = std::min(r.firstRow, r.lastRow);
  t.lastRow = std::max(r.firstRow, r.lastRow);
  return true;
}

int widthOf(const store::RangeAddress& t) { return t.lastColumn - t.firstColumn + 1; }
int heightOf(const store::RangeAddress& t) { return t.lastRow - t.firstRow + 1; }

// Whether n more items fit on the stack.
bool room(int n) { return topLevel() + n <= core::kStackLevels; }

// The arguments are replaced by the value of a cell, as formulas see it.
void resultCell(int first, int column, int row) {
  while (topLevel() >= first) core::Pop();
  PushCellValue(column, row);
}

// A copy of a number item on top.
void pushNumberCopy(int level) {
  int l = ++gStack.level;
  gStack.kind[l] = gStack.kind[level];
  gStack.word[l] = gStack.word[level];
  gStack.longValue[l] = gStack.longValue[level];
  gStack.realValue[l] = gStack.realValue[level];
}

// The INT value of an item ConvertToInt left as an INT.
int intAt(int level) { return static_cast<std::int16_t>(gStack.word[level]); }

// ---- @VLOOKUP, @HLOOKUP ----

// Searches the first column downward (vertical) or the first row rightward.
// A number key stops at the first entry greater than it and takes the entry
// before; entries are read as formulas read them (a label, a blank or a
// missing cell is 0) and compared as "<" compares them. A string key needs an
// entry that is a label equal to it byte for byte. An NA or ERR entry met on
// the way is the result.
void lookup(int first, bool vertical) {
  const int key = first, offsetLevel = first + 1;
  store::RangeAddress t;
  if (!tableOf(t)) {
    ResultKind(first, kErr);
    return;
  }
  ConvertToInt(offsetLevel);
  if (std::int16_t error = ArgumentError(first, 2)) {
    ResultKind(first, error);
    return;
  }
  const int entries = vertical ? heightOf(t) : widthOf(t);
  const int across = vertical ? widthOf(t) : heightOf(t);
  const int offset = intAt(offsetLevel);
  const std::int16_t keyKind = kindAt(key);
  if (offset < 0 || offset >= across || !room(2) || (keyKind != kString && !isNumber(keyKind))) {
    ResultKind(first, kErr);
    return;
  }
  auto column = [&](int i) { return vertical ? t.firstColumn : t.firstColumn + i; };
  auto row = [&](int i) { return vertical ? t.firstRow + i : t.firstRow; };

  int found = -1;
  if (keyKind == kString) {
    const std::string wanted(stringAt(key));
    for (int i = 0; i < entries && found < 0; ++i) {
      PushCellValue(column(i), row(i));
      const int entry = topLevel();
      const std::int16_t kind = kindAt(entry);
      if (isError(kind)) {
        ResultKind(first, kind);
        return;
      }
      if (kind == kString && stringAt(entry) == wanted) found = i;
      core::Pop();
    }
    if (found < 0) {
      ResultKind(first, kErr);
      return;
    }
    if (offset == 0) {  // the position of the match instead of a value
      ResultInt(first, found);
      return;
    }
  } else {
    for (int i = 0; i < entries; ++i) {
      PushCellValue(column(i), row(i));
      pushNumberCopy(key);
      ApplyOperator(op::Greater);  // entry > key, or the entry's NA or ERR
      const int answer = topLevel();
      if (isError(kindAt(answer))) {
        ResultKind(first, kindAt(answer));
        return;
      }
      const bool greater = truthAt(answer);
      core::Pop();
      if (greater) break;
      found = i;
    }
    if (found < 0) {  // the key is smaller than the first entry
      ResultKind(first, kErr);
      return;
    }
  }
  if (vertical) {
    resultCell(first, t.firstColumn + offset, t.firstRow + found);
  } else {
    resultCell(first, t.firstColumn + found, t.firstRow + offset);
  }
}

}  // namespace

void functionVlookup(int first, int) { lookup(first, true); }
void functionHlookup(int first, int) { lookup(first, false); }

// ---- @INDEX, @COLS, @ROWS ----

void functionIndex(int first, int) {
  store::RangeAddress t;
  if (!tableOf(t)) {
    ResultKind(first, kErr);
    return;
  }
  ConvertToInt(first);
  ConvertToInt(first + 1);
  if (std::int16_t error = ArgumentError(first, 2)) {
    ResultKind(first, error);
    return;
  }
  const int column = intAt(first), row = intAt(first + 1);
  if (column < 0 || column >= widthOf(t) || row < 0 || row >= heightOf(t)) {
    ResultKind(first, kErr);
    return;
  }
  resultCell(first, t.firstColumn + column, t.firstRow + row);
}

void functionCols(int first, int) {
  store::RangeAddress t;
  if (tableOf(t)) {
    ResultInt(first, widthOf(t));
  } else {
    ResultKind(first, kErr);
  }
}

void functionRows(int first, int) {
  store::RangeAddress t;
  if (tableOf(t)) {
    ResultInt(first, heightOf(t));
  } else {
    ResultKind(first, kErr);
  }
}

// ---- @S, @N ----

// @S: a label's text; "" for a number, a blank or a missing cell.
void functionS(int first, int) {
  store::RangeAddress t;
  if (!tableOf(t)) {
    ResultKind(first, kErr);
    return;
  }
  resultCell(first, t.firstColumn, t.firstRow);
  if (isNumber(kindAt(topLevel()))) ResultString(first, "");
}

// @N: a number as stored; 0 for a label, a blank or a missing cell.
void functionN(int first, int) {
  store::RangeAddress t;
  if (!tableOf(t)) {
    ResultKind(first, kErr);
    return;
  }
  resultCell(first, t.firstColumn, t.firstRow);
  if (kindAt(topLevel()) == kString) ResultInt(first, 0);
}

// ---- @CELL, @CELLPOINTER ----

namespace {

constexpr int kMaxAttributeLength = 255;

// The attribute asked for at `first` about the cell (column, row).
void cellAttribute(int first, int column, int row) {
  const std::int16_t kind = kindAt(first);
  if (isError(kind)) {
    ResultKind(first, kind);
    return;
  }
  if (kind != kString || stringAt(first).size() > kMaxAttributeLength) {
    ResultKind(first, kErr);
    return;
  }
  std::string name(stringAt(first));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }

  store::FindCell(column, row);
  const bool exists = store::CellFound();
  const std::uint16_t flags = exists ? store::gCurrentCell.flags : 0;
  const std::uint16_t state = flags & store::kValueStateMask;
  const bool blank = !exists || state == store::kStateEmpty;
  const bool label = exists && store::isTextKind(flags) && state == store::kStateValue;

  if (name == "CONTENTS") {
    resultCell(first, column, row);
  } else if (name == "TYPE") {
    ResultString(first, blank ? "b" : label ? "l" : "v");
  } else if (name == "PROTECT") {
    ResultInt(first, !exists || (flags & store::kProtectedBit) != 0 ? 1 : 0);
  } else if (name == "WIDTH") {
    // As the current window shows it: 0 for a hidden column.
    if (gDisplayHooks.columnWidth == nullptr) {
      ResultKind(first, kErr);
      return;
    }
    ResultInt(first, gDisplayHooks.columnWidth(column));
  } else if (name == "PREFIX") {
    if (!label) {
      ResultString(first, "");
      return;
    }
    // Left, right, centre, repeat, non-printing; an undefined code reads as left.
    static constexpr char kPrefixes[] = {'\'', '"', '^', '\\', '|'};
    const int index = store::LabelAlignment() >> 4;
    const char prefix = index < 5 ? kPrefixes[index] : '\'';
    ResultString(first, std::string_view(&prefix, 1));
  } else if (name == "ADDRESS") {
    char letters[4];
    const int n = store::columnLetters(column, letters);
    std::string text = "$" + std::string(letters, static_cast<std::size_t>(n)) + "$" + std::to_string(row);
    ResultString(first, text);
  } else if (name == "ROW") {
    ResultInt(first, row);
  } else if (name == "COL") {
    ResultInt(first, column);
  } else if (name == "FILENAME") {
    const char* file = core::gRun.dataFileName;
    ResultString(first, std::string_view(file, strnlen(file, sizeof core::gRun.dataFileName)));
  } else {
    ResultKind(first, kErr);
  }
}

}  // namespace

void functionCell(int first, int) {
  store::RangeAddress t;
  if (!tableOf(t)) {
    ResultKind(first, kErr);
    return;
  }
  cellAttribute(first, t.firstColumn, t.firstRow);
}

void functionCellPointer(int first, int) {
  int column = 0, row = 0;
  if (gDisplayHooks.cellPointer != nullptr) gDisplayHooks.cellPointer(&column, &row);
  if (column < 1 || column > store::kSheetColumns || row < 1) {
    ResultKind(first, kErr);
    return;
  }
  cellAttribute(first, column, row);
}

// ---- @@ ----

// The first cell of the address or range name written in the string. The
// text is parsed quietly, and the current range is left as it was.
void functionIndirect(int first, int) {
  const std::int16_t kind = kindAt(first);
  if (isError(kind) || kind != kString) {
    ResultKind(first, kind == kNa ? kNa : kErr);
    return;
  }
  const store::RangeAddress saved = store::gCurrentRange;
  const bool valid = store::ParseRangeQuiet();  // pops the text
  const store::RangeAddress r = store::gCurrentRange;
  store::gCurrentRange = saved;
  if (!valid || r.firstColumn <= 0 || r.firstRow <= 0) {
    ResultKind(first, kErr);
    return;
  }
  resultCell(first, std::min(r.firstColumn, r.lastColumn), std::min(r.firstRow, r.lastRow));
}

// ---- @APP ----

namespace {

// An application routine finds its arguments at levels first .. first +
// count - 1 (first is the routine's name or number, the rest are its own)
// and must push exactly one value, its result.
using AppRoutine = void (*)(int first, int count, std::string_view name);

constexpr int kAppNameLength = 8;

// The placeholder behind every name: the message, ": " and the name in the
// error box, and no result.
void placeholderRoutine(int, int, std::string_view name) {
  if (!room(1)) return;
  core::PushMessage(core::Msg::InvalidPDF);
  core::AppendColonBlank();
  core::AppendText(name);
  core::ShowError();
}

struct AppEntry {
  std::string_view name;
  AppRoutine routine;
};
constexpr AppEntry kAppRoutines[] = {
    {"AAADUMMY", placeholderRoutine}, {"BBBDUMMY", placeholderRoutine}, {"CCCDUMMY", placeholderRoutine},
    {"DDDDUMMY", placeholderRoutine}, {"EEEDUMMY", placeholderRoutine}, {"FFFDUMMY", placeholderRoutine},
    {"GGGDUMMY", placeholderRoutine}, {"HHHDUMMY", placeholderRoutine}, {"IIIDUMMY", placeholderRoutine},
    {"JJJDUMMY", placeholderRoutine},
};

}  // namespace

// A string names a routine (in capitals, cut to 8 characters); a number
// would select a numbered routine, of which there are none. An NA or ERR
// name is the result.
void functionApp(int first, int count) {
  const std::int16_t kind = kindAt(first);
  if (isError(kind)) {
    ResultKind(first, kind);
    return;
  }
  if (kind != kString) {
    ResultKind(first, kErr);
    return;
  }
  std::string name(stringAt(first).substr(0, kAppNameLength));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const AppEntry& entry : kAppRoutines) {
    if (entry.name != name) continue;
    const int top = first + count - 1;
    entry.routine(first, count, entry.name);
    if (topLevel() == top + 1) {
      ResultOfLevel(first, top + 1);
    } else {
      ResultKind(first, kErr);
    }
    return;
  }
  ResultKind(first, kErr);
}

}  // namespace formula
