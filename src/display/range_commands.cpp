// range_commands.cpp: Prot, Unprot, Mod, Just, Label, taB, Input and DeOvr.
#include "display/range_commands.h"

#include <utility>

#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/pointer_movement.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/changed_cells.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"
#include "store/cell_store.h"
#include "store/structural_edits.h"

namespace display {

namespace {

// File links live as texts in the formula column of column 0 from this row.
constexpr int kLinkColumn = 536;
constexpr int kFirstLinkRow = 100;

// Just keeps the joined text of a block below this length; a block that
// would make it longer ends at the row before, so that no text is lost.
constexpr int kMaxJoinedText = 4000;

store::RangeAddress normalised(store::RangeAddress r) {
  if (r.lastColumn < r.firstColumn) std::swap(r.firstColumn, r.lastColumn);
  if (r.lastRow < r.firstRow) std::swap(r.firstRow, r.lastRow);
  return r;
}

bool isStyledLabel(std::uint16_t flags) { return (flags & store::kKindMask) == store::kKindLabel; }

// The working style into the current record; false when the style table
// cannot take it (the record is left as it was).
bool setStyleChecked() {
  int index = store::InternStyle();
  if (index < 0) return false;
  store::ReadFlags();  // a collection of the table renumbers the records' styles
  store::WriteFlags(static_cast<std::uint16_t>((store::gCurrentCell.flags & ~store::kStyleMask) | index));
  return true;
}

void redrawIfShown() {
  if (gScreen.worksheetShown) redrawAll();
}

// {==== Just =====================================================================

// A line of Just into the current cell (a styled label): left aligned, no
// longer marked as a new entry.
void putLine(const char* text, int length) {
  store::StoreText(text, length, 0);
  store::ClearValueState();
  store::LoadCellStyle();
  store::gStyles.working.attributes &= static_cast<std::uint16_t>(~attr::AlignMask);
  store::gStyles.working.formatKind &= static_cast<std::uint16_t>(~fk::NewEntry);
  setStyleChecked();
}

// The rows of a one-row block: down to the row before the first record below
// that is no styled label (or is protected under global protection); only
// the row itself when there is none.
int blockEnd(int column, int firstRow) {
  store::PositionColumnScan(column, firstRow + 1);
  while (store::NextInColumn()) {
    std::uint16_t flags = store::gCurrentCell.flags;
    bool ends = !isStyledLabel(flags) || (gWorksheet.protectionOn && (flags & store::kProtectedBit));
    if (ends) {
      int row = store::gCurrentCell.row;
      return (row > firstRow + 1 ? row : firstRow + 1) - 1;
    }
  }
  return firstRow;
}

void justify(int c1, int c2, int r1, int r2) {
  bool protectionOn = gWorksheet.protectionOn;
  if (r2 == r1) r2 = blockEnd(c1, r1);
  if (!protectionOn) {
    store::RangeAddress block{static_cast<std::int16_t>(c1), static_cast<std::int16_t>(r1),
                              static_cast<std::int16_t>(c2), static_cast<std::int16_t>(r2)};
    if (!PrepareStyledRange(block)) return;
  }
  store::FindCell(c1, r1);
  if (!store::CellFound() || !isStyledLabel(store::gCurrentCell.flags)) {
    shell::Beep();
    return;
  }

  // Join the rows' texts into the first row's.
  store::PushCellText();
  char text[store::kMaxStoredText];
  for (int r = r1 + 1; r <= r2; ++r) {
    store::FindCell(c1, r);
    std::uint16_t flags = store::gCurrentCell.flags;
    // A row that is no styled label ends the block: a number stays as it is.
    if (!store::CellFound() || !isStyledLabel(flags) || (protectionOn && (flags & store::kProtectedBit))) {
      r2 = r - 1;
      break;
    }
    int n = store::TextLength() > 0 ? store::CopyText(text) : 0;
    if (core::TopLength() + 1 + n > kMaxJoinedText) {
      shell::Beep();
      r2 = r - 1;
      break;
    }
    store::StoreText("", 0, 0);
    store::ClearValueState();
    core::AppendBlank();
    core::AppendBytes(text, n);
  }

  int width = 0;
  for (int c = c1; c <= c2; ++c) {
    if (!isHidden(c)) width += columnWidth(c, currentWindow());
  }
  if (width <= 0) {
    core::Pop();
    shell::Beep();
    return;
  }

  // Lay the text out again, a line a row.
  for (int r = r1;; ++r) {
    formula::NoteChangedCell(c1, r);
    store::FindCell(c1, r);
    if (!store::CellFound() || !isStyledLabel(store::gCurrentCell.flags)) {
      core::Pop();
      shell::Beep();
      return;
    }
    std::string_view t = core::TopText();
    int length = static_cast<int>(t.size());
    if (r == r2 || length <= width) {
      if (length > width) shell::Beep();
      putLine(t.data(), length);
      core::Pop();
      return;
    }
    int p = 0;
    for (int q = width; q >= 1 && p == 0; --q) {
      if (t[static_cast<std::size_t>(q - 1)] == ' ') p = q;
    }
    if (p == 0) {
      std::size_t blank = t.find(' ');
      if (blank == std::string_view::npos) {
        putLine(t.data(), length);
        core::Pop();
        return;
      }
      p = static_cast<int>(blank) + 1;
    }
    putLine(t.data(), p - 1);
    core::Mid(p + 1, core::kTextAreaSize);
  }
}

// }====

// Whether a file link delivers its value into a cell: a link text in the
// link column whose third and fourth words are the cell's column and row.
bool receivesLink(int column, int row) {
  store::PositionColumnScan(kLinkColumn, kFirstLinkRow);
  char text[store::kMaxStoredText];
  while (store::NextInColumn()) {
    if (!store::isTextKind(store::gCurrentCell.flags)) continue;
    int n = store::CopyText(text);
    if (n < 8) continue;
    int targetColumn = static_cast<std::uint8_t>(text[4]) | static_cast<std::uint8_t>(text[5]) << 8;
    int targetRow = static_cast<std::uint8_t>(text[6]) | static_cast<std::uint8_t>(text[7]) << 8;
    if (targetColumn == column && targetRow == row) return true;
  }
  return false;
}

}  // namespace

bool PrepareStyledRange(const store::RangeAddress& range) {
  store::RangeAddress r = normalised(range);
  // Only a range with addresses to fill asks for the new cells' style: a full
  // style table has no slot for a style that no cell will hold.
  if (store::MissingCells(r.firstColumn, r.firstRow, r.lastColumn, r.lastRow) > 0) {
    store::gStyles.working = {attr::FillBlank, fk::NewCell, 0};
    int style = store::InternStyle();
    if (style < 0) return false;
    store::CreateCells(r.firstColumn, r.firstRow, r.lastColumn, r.lastRow,
                       static_cast<std::uint16_t>(store::kKindLabel | store::kProtectedBit | store::kStateEmpty | style));
  }
  // Program labels become styled labels, a run row by row.
  for (int c = r.firstColumn; c <= r.lastColumn; ++c) {
    int next = r.firstRow;
    while (next <= r.lastRow) {
      int found = 0;
      store::PositionColumnScan(c, next);
      while (found == 0 && store::NextInColumn()) {
        int row = store::gCurrentCell.row;
        if (row > r.lastRow) break;
        std::uint16_t flags = store::gCurrentCell.flags;
        if (store::isSpecialKind(flags) && !store::isLongData(flags)) found = row > next ? row : next;
      }
      if (found == 0) break;
      store::SplitRunAt(c, found);
      next = found + 1;
    }
  }
  return true;
}

void ProtectRange(bool protect) {
  if (!protect && !PrepareStyledRange(store::gCurrentRange)) return;
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    std::uint16_t flags = store::gCurrentCell.flags;
    if (protect) {
      store::WriteFlags(static_cast<std::uint16_t>(flags | store::kProtectedBit));
      continue;
    }
    if (!IsInputCell() && PairRefuses(perm::NotInput)) continue;
    store::WriteFlags(static_cast<std::uint16_t>(flags & ~store::kProtectedBit));
    if (store::isSpecialKind(flags)) continue;
    store::LoadCellStyle();
    // A cell that has a fill keeps it: adding the blank fill's bit to the
    // underscore fill would make it periods.
    if (store::gStyles.working.attributes & attr::FillMask) continue;
    store::gStyles.working.attributes |= attr::FillBlank;
    if (!setStyleChecked()) break;
  }
  redrawIfShown();
}

void SetInputFill(int choice) {
  constexpr std::uint16_t kFills[] = {0, attr::FillBlank, attr::FillPeriod, attr::FillUnderscore};
  if (choice < fill::Fixed || choice > fill::Underline) return;
  std::uint16_t bits = kFills[choice - 1];
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    std::uint16_t flags = store::gCurrentCell.flags;
    if (store::isSpecialKind(flags) || (flags & store::kCalculatedBit)) continue;
    store::LoadCellStyle();
    store::gStyles.working.attributes =
        static_cast<std::uint16_t>((store::gStyles.working.attributes & ~attr::FillMask) | bits);
    if (!setStyleChecked()) break;
  }
  redrawIfShown();
}

void JustifyLabels() {
  std::int16_t savedColumn = gWorksheet.pointerColumn, savedRow = gWorksheet.pointerRow;
  const store::RangeAddress& r = store::gCurrentRange;
  int c1 = r.firstColumn < r.lastColumn ? r.firstColumn : r.lastColumn;
  int c2 = r.firstColumn < r.lastColumn ? r.lastColumn : r.firstColumn;
  if (r.lastRow >= r.firstRow && c1 >= 1) justify(c1, c2, r.firstRow, r.lastRow);
  gWorksheet.pointerColumn = savedColumn;
  gWorksheet.pointerRow = savedRow;
  redrawIfShown();
  formula::RecalcIfAutomatic();
}

void SetLabelAlignment(int choice, bool globalMode) {
  constexpr std::uint16_t kCodes[] = {store::kAlignLeft, store::kAlignRight, store::kAlignCentre};
  constexpr char kPrefixes[] = {'\'', '"', '^'};
  if (choice < align::Left || choice > align::Centre) return;
  if (globalMode) {
    gCellEntry.defaultPrefix = kPrefixes[choice - 1];
    return;
  }
  std::uint16_t code = kCodes[choice - 1];
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    std::uint16_t flags = store::gCurrentCell.flags;
    if (!store::isTextKind(flags)) continue;
    if (store::isSpecialKind(flags)) {
      store::WriteFlags(static_cast<std::uint16_t>((flags & ~store::kAlignmentMask) | code));
      continue;
    }
    store::LoadCellStyle();
    store::gStyles.working.attributes =
        static_cast<std::uint16_t>((store::gStyles.working.attributes & ~attr::AlignMask) | code);
    setStyleChecked();  // a cell the table cannot take keeps its alignment; the walk goes on
  }
  redrawIfShown();
}

void SetTabStops(int choice) {
  gPointer.noTabStops = false;
  if (choice != tabstop::Yes && choice != tabstop::No) return;
  bool mark = choice == tabstop::Yes;
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    std::uint16_t flags = store::gCurrentCell.flags;
    if (store::isSpecialKind(flags)) {
      store::WriteFlags(static_cast<std::uint16_t>(mark ? flags | store::kTabStopBit : flags & ~store::kTabStopBit));
      continue;
    }
    store::LoadCellStyle();
    std::uint16_t& a = store::gStyles.working.attributes;
    a = static_cast<std::uint16_t>(mark ? a | attr::TabStop : a & ~attr::TabStop);
    if (!setStyleChecked()) break;
  }
  redrawIfShown();
}

void StartInputRange() {
  store::RangeAddress r = normalised(store::gCurrentRange);
  store::RangeAddress a = movementArea();
  auto inArea = [&a](int column, int row) {
    return column >= a.firstColumn && column <= a.lastColumn && row >= a.firstRow && row <= a.lastRow;
  };
  if (!inArea(r.firstColumn, r.firstRow) || !inArea(r.lastColumn, r.lastRow)) {
    shell::Beep();
    redrawIfShown();
    return;
  }
  gPointer.inputRange = r;
  gPointer.inputRangeMode = true;

  WindowRecord& current = windowRecord(currentWindow());
  current.savedPointerColumn = r.firstColumn;
  current.savedPointerRow = r.firstRow;
  if (gWindows.count == 2 && gWindows.synchronised) {
    WindowRecord& other = windowRecord(3 - gWindows.current);
    if (gWindows.sideBySide) {
      other.savedPointerRow = r.firstRow;
    } else {
      other.savedPointerColumn = r.firstColumn;
    }
  }
  gWorksheet.pointerColumn = r.firstColumn;
  gWorksheet.pointerRow = r.firstRow;
  redrawAll();

  // The first key steps on to the range's first input (unprotected) cell.
  store::FindCell(r.firstColumn, r.firstRow);
  if (!store::CellFound() || (store::gCurrentCell.flags & store::kProtectedBit)) {
    macro::gMacro.repeatKey = core::key::Right;
    macro::gMacro.repeatCount = 1;
  }
  if (macro::gMacro.level > 0) macro::gMacro.pauseBits |= macro::kPauseGetKey;
}

void RestoreFormulas() {
  std::int16_t savedColumn = gWorksheet.pointerColumn, savedRow = gWorksheet.pointerRow;
  bool linkFound = false;
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    std::uint16_t flags = store::gCurrentCell.flags;
    if (!(flags & store::kOverrideBit)) continue;
    int column = store::gCurrentCell.column, row = store::gCurrentCell.row;
    store::WriteFlags(static_cast<std::uint16_t>(flags & ~store::kOverrideBit));
    if (!formula::gRecalc.automatic) {
      // Blank until the next recalculation gives the formula's value.
      core::PushInteger(0);
      formula::StoreResult(column, row);
      store::FindCell(column, row);
      store::WriteFlags(
          static_cast<std::uint16_t>((store::gCurrentCell.flags & ~store::kValueStateMask) | store::kStateEmpty));
    }
    if (!linkFound) {
      if (receivesLink(column, row)) {
        linkFound = true;
      } else {
        formula::RequestFullRecalc();
      }
    }
  }
  gWorksheet.pointerColumn = savedColumn;
  gWorksheet.pointerRow = savedRow;
  redrawIfShown();
  formula::RecalcIfAutomatic();
}

}  // namespace display
