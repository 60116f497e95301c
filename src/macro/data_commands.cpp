// data_commands.cpp: the data commands: storing into cells (LET, PUT,
// CONTENTS, BLANK), recalculating a range (RECALC, RECALCCOL), reading keys
// and answers (GET, LOOK, GETLABEL, GETNUMBER, CHARCODE), files and
// directories (FEXISTREPL, GETDIR, GETDEFDIR), and the saved position of the
// pointer and the window (SAVEPOS, RESTOREPOS).
//
// Every command that stores into a cell leaves a recalculation due ("CALC"),
// so that the next Enter or CALC brings the formulas up to date.
#include "macro/data_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/coding.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/changed_cells.h"
#include "formula/recalculation.h"
#include "macro/macro_arguments.h"
#include "macro/macro_cells.h"
#include "macro/macro_engine.h"
#include "macro/text_file_commands.h"
#include "platform/dos_files.h"
#include "shell/key_reader.h"
#include "shell/prompts.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace macro {
namespace {

namespace key = core::key;

constexpr int kMaxRecalcIterations = 1000;
constexpr int kKeyNameRoom = 24;     // "{", the longest keyword name, "}"
constexpr int kPositionWords = 8;    // the numbers of a saved position
constexpr int kPositionBytes = kPositionWords * 2;

// LET and PUT: the value argument into a cell. With ":STRING" the text as
// written becomes a label; with ":VALUE" the value (false when it does not
// evaluate); with neither the value when the text evaluates, else the text
// as a label.
bool storeValueArgument(int column, int row, std::string_view argument) {
  ValueSuffix suffix = takeValueSuffix(&argument);
  if (suffix == ValueSuffix::String) {
    storeLabelInCell(column, row, argument);
  } else if (pushArgumentValue(argument)) {
    storeTopInCell(column, row);
  } else if (suffix == ValueSuffix::Value) {
    return false;
  } else {
    storeLabelInCell(column, row, argument);
  }
  flagRecalculation();
  return true;
}

// A formula cell a RECALC visits.
struct FormulaCell {
  std::int16_t column;  // its sheet column
  std::int16_t row;     // and row
};

// The formula cells of a range: column by column, or row by row.
std::vector<FormulaCell> formulaCells(const store::RangeAddress& range, bool byColumns) {
  std::vector<FormulaCell> cells;
  store::RangeAddress saved = store::gCurrentRange;
  store::gCurrentRange = range;
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    if (store::gCurrentCell.flags & store::kCalculatedBit) {
      cells.push_back({store::gCurrentCell.column, store::gCurrentCell.row});
    }
  }
  store::gCurrentRange = saved;
  if (!byColumns) {
    std::stable_sort(cells.begin(), cells.end(),
                     [](const FormulaCell& a, const FormulaCell& b) { return a.row < b.row; });
  }
  return cells;
}

// RECALC and RECALCCOL: range [, condition [, iterations]]. Each pass runs
// the chain from every formula cell of the range in turn; the passes go on
// while the condition is not a non-zero number, at most `iterations` times.
CommandResult recalculateRange(const CommandCall& call, bool byColumns) {
  if (call.count < 1 || call.count > 3) return wrongCommand();
  store::RangeAddress range;
  if (!rangeArgument(call, 0, &range)) return CommandResult::Continue;
  std::string_view condition = call.count >= 2 ? call.argument[1] : std::string_view();
  int iterations = 1;
  if (call.count == 3) {
    double n = 0;
    if (!argumentNumber(call.argument[2], &n)) return wrongCommand();
    iterations = n < 1 ? 1 : n > kMaxRecalcIterations ? kMaxRecalcIterations : static_cast<int>(n);
  }
  std::vector<FormulaCell> cells = formulaCells(range, byColumns);
  std::int16_t mode = display::gWorksheet.mode;
  display::setMode(display::kModeWait);
  core::gRun.changed = true;  // the worksheet now differs from what was saved
  bool badCondition = false;
  for (int pass = 0; pass < iterations && !breakInterrupts(); ++pass) {
    for (const FormulaCell& c : cells) {
      if (breakInterrupts()) break;
      formula::RecalculateFrom(c.column, c.row);
    }
    if (condition.empty()) continue;
    if (!pushArgumentValue(condition)) {
      badCondition = true;
      break;
    }
    std::int16_t kind = core::TopKind();
    bool holds = (kind == core::kKindInteger && core::TopInteger() != 0) ||
                 (kind == core::kKindLong && core::TopLong() != 0) ||
                 ((kind == core::kKindReal || kind == core::kKindPendingReal) && core::TopReal() != 0);
    core::Pop();
    if (holds) break;
  }
  display::setMode(mode);
  if (display::gScreen.worksheetShown) display::redrawAll();
  return badCondition ? wrongCommand() : CommandResult::Continue;
}

// GETLABEL and GETNUMBER: [prompt,] location. The answer is edited on the
// control panel after the prompt, from the keyboard (the macro waits); with
// the default switch on it starts as the cell's content, which the first
// character typed replaces. Esc on an empty line, or a Break, stores nothing.
CommandResult askAndStore(const CommandCall& call, bool asNumber) {
  if (call.count < 1 || call.count > 2) return wrongCommand();
  std::string prompt = call.count == 2 ? argumentText(call.argument[0]) : std::string();
  int column = 0, row = 0;
  if (!cellArgument(call, call.count - 1, &column, &row)) return CommandResult::Continue;

  display::setEditPrompt(prompt);
  std::int16_t startMode = display::kStartMacroInput;
  store::FindCell(column, row);
  std::uint16_t flags = store::gCurrentCell.flags;
  if (!gMacro.entryDefault || !store::CellFound() || (flags & store::kValueStateMask) != store::kStateValue) {
    core::PushEmpty();
  } else if (store::isTextKind(flags)) {
    store::PushCellText();
    startMode = display::kStartPrompt;
  } else {
    store::PushValueAt();
    display::ValueToEditText();
    startMode = display::kStartPrompt;
  }
  gMacro.pauseBits |= kPauseGetKey;
  int result = display::EditLine(startMode);
  gMacro.pauseBits &= static_cast<std::uint16_t>(~kPauseGetKey);
  if (display::gScreen.worksheetShown) display::drawPanel();
  // A Break has stopped the macro or sent it to its trap: nothing is stored.
  if (result == display::kEditCancelled || gMacro.level == 0) {
    core::Pop();
    return CommandResult::Continue;
  }
  if (asNumber) {
    // The answer is evaluated as a typed value is; one that gives no
    // number, or none at all, is ERR.
    std::string answer(core::TopText());
    core::Pop();
    bool evaluated = result != display::kEditEmptied && pushArgumentValue(answer);
    if (evaluated && core::TopKind() == core::kKindString) {
      core::Pop();
      evaluated = false;
    }
    if (!evaluated) core::PushErr();
  }
  storeTopInCell(column, row);
  flagRecalculation();
  return CommandResult::Continue;
}

// The saved position: pointer column and row, first column and row shown,
// title rows and their first row, title columns and their first column.
void currentPosition(std::uint16_t words[kPositionWords]) {
  const display::WindowRecord& w = display::windowRecord(display::currentWindow());
  const std::int16_t values[kPositionWords] = {display::gWorksheet.pointerColumn,
                                               display::gWorksheet.pointerRow,
                                               w.firstColumn,
                                               w.firstRow,
                                               w.titleRows,
                                               w.titleFirstRow,
                                               w.titleColumns,
                                               w.titleFirstColumn};
  for (int i = 0; i < kPositionWords; ++i) words[i] = static_cast<std::uint16_t>(values[i]);
}

// Whether a count of title rows or columns and its first one fit a sheet
// dimension of `limit`.
bool titlesFit(int count, int first, int limit) {
  if (count < 0 || count > limit || first < 0 || first > limit) return false;
  return count == 0 || (first >= 1 && first + count - 1 <= limit);
}

}  // namespace

// LET location, value[:STRING or :VALUE].
CommandResult let(const CommandCall& call) {
  if (call.count != 2) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  if (!storeValueArgument(column, row, call.argument[1])) return wrongCommand();
  return CommandResult::Continue;
}

// PUT range, column offset, row offset, value[:type]: LET into the cell at
// the 0-based offsets inside the range.
CommandResult put(const CommandCall& call) {
  if (call.count != 4) return wrongCommand();
  store::RangeAddress range;
  if (!rangeArgument(call, 0, &range)) return CommandResult::Continue;
  int columnOffset = 0, rowOffset = 0;
  if (!argumentInteger(call.argument[1], &columnOffset) || !argumentInteger(call.argument[2], &rowOffset) ||
      columnOffset < 0 || rowOffset < 0 || columnOffset > range.lastColumn - range.firstColumn ||
      rowOffset > range.lastRow - range.firstRow) {
    return wrongCommand();
  }
  if (!storeValueArgument(range.firstColumn + columnOffset, range.firstRow + rowOffset, call.argument[3])) {
    return wrongCommand();
  }
  return CommandResult::Continue;
}

// CONTENTS target, source [, width [, format]]: the source as the grid shows
// it, in the width given or (0 or none) its column's, as a label. The format
// is accepted and has no effect.
CommandResult contents(const CommandCall& call) {
  if (call.count < 2 || call.count > 4) return wrongCommand();
  int targetColumn = 0, targetRow = 0, sourceColumn = 0, sourceRow = 0;
  if (!cellArgument(call, 0, &targetColumn, &targetRow) || !cellArgument(call, 1, &sourceColumn, &sourceRow)) {
    return CommandResult::Continue;
  }
  int width = 0;
  if (call.count >= 3 && !call.argument[2].empty() &&
      (!argumentInteger(call.argument[2], &width) || width < 0 || width > display::kMaxColumnWidth)) {
    return wrongCommand();
  }
  int window = display::currentWindow();
  if (width == 0) width = std::clamp(display::columnWidth(sourceColumn, window), 1, display::kMaxColumnWidth);
  display::DisplayText shown;
  display::formatCellForDisplay(sourceColumn, sourceRow, width, window, &shown);
  int n = shown.length < width ? shown.length : width;
  storeLabelInCell(targetColumn, targetRow, std::string_view(shown.text, static_cast<std::size_t>(n)));
  flagRecalculation();
  return CommandResult::Continue;
}

// BLANK location: the range's cells are erased.
CommandResult blank(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  store::RangeAddress r;
  if (!rangeArgument(call, 0, &r)) return CommandResult::Continue;
  store::DeleteCells(r.firstColumn, r.firstRow, r.lastColumn, r.lastRow);
  // The formulas that read the erased cells are due; past the changed-cell
  // list's room every formula is.
  long cells = static_cast<long>(r.lastColumn - r.firstColumn + 1) * (r.lastRow - r.firstRow + 1);
  if (cells > formula::kMaxChangedCells) {
    formula::RequestFullRecalc();
  } else {
    for (int c = r.firstColumn; c <= r.lastColumn; ++c) {
      for (int row = r.firstRow; row <= r.lastRow; ++row) formula::NoteChangedCell(c, row);
    }
  }
  flagRecalculation();
  return CommandResult::Continue;
}

// RECALC range [, condition [, iterations]]: row by row.
CommandResult recalc(const CommandCall& call) { return recalculateRange(call, false); }

// RECALCCOL range [, condition [, iterations]]: column by column.
CommandResult recalcColumns(const CommandCall& call) { return recalculateRange(call, true); }

// GET location: waits for one key and stores its name.
CommandResult get(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  gMacro.pauseBits |= kPauseGetKey;
  core::KeyCode k = nextKey();
  // Ctrl-C while Ctrl-Break is off only beeps (at the next key): the key
  // still to come is the one GET waits for.
  while (k == key::Break && gMacro.level > 0 && breakSwitchedOff()) k = nextKey();
  gMacro.pauseBits &= static_cast<std::uint16_t>(~kPauseGetKey);
  // A Break has stopped the macro or sent it to its trap: nothing is stored.
  if (k == key::Break) return CommandResult::Continue;
  char name[kKeyNameRoom];
  storeLabelInCell(column, row, keyNameText(k, name));
  flagRecalculation();
  return CommandResult::Continue;
}

// GETLABEL [prompt,] location.
CommandResult getLabel(const CommandCall& call) { return askAndStore(call, false); }

// GETNUMBER [prompt,] location.
CommandResult getNumber(const CommandCall& call) { return askAndStore(call, true); }

// LOOK location: the name of the key waiting at the keyboard, which stays
// there; an empty label when none waits.
CommandResult look(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  core::KeyCode k = shell::PeekKey();
  char name[kKeyNameRoom];
  storeLabelInCell(column, row, k == key::None ? std::string_view() : keyNameText(k, name));
  flagRecalculation();
  return CommandResult::Continue;
}

// CHARCODE n: the key with code n (1 to 999); anything else beeps.
CommandResult charCode(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  double n = 0;
  if (!argumentNumber(call.argument[0], &n) || std::trunc(n) < 1 || std::trunc(n) > 999) {
    shell::Beep();
    return CommandResult::Continue;
  }
  gMacro.commandKey = static_cast<core::KeyCode>(std::trunc(n));
  return CommandResult::Key;
}

// FEXISTREPL file name, location: 1 when the file exists, else 0.
CommandResult fileExists(const CommandCall& call) {
  if (call.count != 2) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 1, &column, &row)) return CommandResult::Continue;
  char name[platform::kDosPathMax];
  std::uint16_t attributes = 0;
  bool exists = fileNameArgument(call.argument[0], name) &&
                platform::dosGetAttributes(name, &attributes) == platform::kDosOk &&
                (attributes & platform::kAttrDirectory) == 0;
  storeNumberInCell(column, row, exists ? 1 : 0);
  flagRecalculation();
  return CommandResult::Continue;
}

// GETDIR location: the current drive and directory ("C:\WORK").
CommandResult getDirectory(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  char directory[platform::kDosPathMax];
  if (platform::dosGetCurrentDirectory(0, directory) != platform::kDosOk) directory[0] = '\0';
  std::string text = {static_cast<char>('A' + platform::dosCurrentDrive()), ':', '\\'};
  text += directory;
  storeLabelInCell(column, row, text);
  flagRecalculation();
  return CommandResult::Continue;
}

// GETDEFDIR location: the default directory, the one the run-time started
// in (and goes back to at its end).
CommandResult getDefaultDirectory(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  storeLabelInCell(column, row, shell::gStartup.startDirectory);
  flagRecalculation();
  return CommandResult::Continue;
}

// SAVEPOS location: the position as a label of 16 bytes, the eight numbers
// as little-endian words.
CommandResult savePosition(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  std::uint16_t words[kPositionWords];
  currentPosition(words);
  std::uint8_t bytes[kPositionBytes];
  for (int i = 0; i < kPositionWords; ++i) core::put16(bytes + 2 * i, words[i]);
  storeLabelInCell(column, row, std::string_view(reinterpret_cast<const char*>(bytes), kPositionBytes));
  flagRecalculation();
  return CommandResult::Continue;
}

// RESTOREPOS location: the position SAVEPOS stored there comes back, and
// the screen is redrawn. A cell without such a label, or a number outside
// the sheet, is the wrong type of cell.
CommandResult restorePosition(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  store::FindCell(column, row);
  if (!store::CellFound() || !store::isTextKind(store::gCurrentCell.flags) ||
      (store::gCurrentCell.flags & store::kValueStateMask) != store::kStateValue ||
      store::TextLength() != kPositionBytes) {
    return wrongCell();
  }
  char text[store::kMaxStoredText];
  store::CopyText(text);
  int v[kPositionWords];
  for (int i = 0; i < kPositionWords; ++i) {
    v[i] = core::getSigned16(reinterpret_cast<const std::uint8_t*>(text) + 2 * i);
  }
  auto inSheet = [](int c, int r) {
    return c >= 1 && c <= store::kSheetColumns && r >= 1 && r <= store::kMaxSheetRows;
  };
  if (!inSheet(v[0], v[1]) || !inSheet(v[2], v[3]) || !titlesFit(v[4], v[5], store::kMaxSheetRows) ||
      !titlesFit(v[6], v[7], store::kSheetColumns)) {
    return wrongCell();
  }
  display::gWorksheet.pointerColumn = static_cast<std::int16_t>(v[0]);
  display::gWorksheet.pointerRow = static_cast<std::int16_t>(v[1]);
  display::WindowRecord& w = display::windowRecord(display::currentWindow());
  w.firstColumn = static_cast<std::int16_t>(v[2]);
  w.firstRow = static_cast<std::int16_t>(v[3]);
  w.titleRows = static_cast<std::int16_t>(v[4]);
  w.titleFirstRow = static_cast<std::int16_t>(v[5]);
  w.titleColumns = static_cast<std::int16_t>(v[6]);
  w.titleFirstColumn = static_cast<std::int16_t>(v[7]);
  display::redrawAll();
  return CommandResult::Continue;
}

}  // namespace macro
