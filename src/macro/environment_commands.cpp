// environment_commands.cpp: the keyboard and the environment: locks, function
// keys, help and name boxes, tables, in-cell editing, the movement area,
// drill-down, switches of the program file, other programs.
//
// Drill-down: {DRILLDOWN} names a table whose first column holds area ranges
// as labels and whose second column holds, beside each, the first cell of
// that area's macro. Every cell of the listed areas carries the drill-down
// mark (cell flag bit 14). Enter typed on a marked cell, and {DRILL}, start the
// macro of the smallest listed area that holds the cell pointer.
#include "macro/environment_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/coding.h"
#include "core/failure.h"
#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/entry_template.h"
#include "display/name_chooser.h"
#include "display/pointer_movement.h"
#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/program_file.h"
#include "macro/macro_arguments.h"
#include "macro/macro_engine.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/structural_edits.h"

namespace macro {
namespace {

namespace key = core::key;

store::RangeAddress normalised(const store::RangeAddress& r) {
  auto low = [](std::int16_t a, std::int16_t b) { return a < b ? a : b; };
  auto high = [](std::int16_t a, std::int16_t b) { return a > b ? a : b; };
  return {low(r.firstColumn, r.lastColumn), low(r.firstRow, r.lastRow), high(r.firstColumn, r.lastColumn),
          high(r.firstRow, r.lastRow)};
}

// A label cell in the value state; its text into `text` when one is given.
bool isLabelCell(int column, int row, std::string* text = nullptr) {
  store::FindCell(column, row);
  if (!store::CellFound()) return false;
  std::uint16_t flags = store::gCurrentCell.flags;
  if (!store::isTextKind(flags) || (flags & store::kValueStateMask) != store::kStateValue) return false;
  if (text != nullptr) {
    char buffer[store::kMaxStoredText];
    int n = store::CopyText(buffer);
    text->assign(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// SETKEY, TEMPLATETABLE: no argument clears the table, one location sets it.
CommandResult setTable(const CommandCall& call, store::RangeAddress* table) {
  if (call.count > 1) return wrongCommand();
  store::RangeAddress r{};
  if (call.count == 1) {
    if (!argumentLocation(call.argument[0], &r)) return wrongCommand();
    r = normalised(r);
  }
  *table = r;
  return CommandResult::Continue;
}

// {==== Function keys ===========================================================

// The key number argument, 1 to 12; false (message 278 shown) otherwise.
bool keyNumber(const CommandCall& call, int* number) {
  double n = 0;
  if (call.count < 1 || !argumentNumber(call.argument[0], &n) || n != std::trunc(n) || n < 1 ||
      n > kFunctionKeys) {
    wrongCommand();
    return false;
  }
  *number = static_cast<int>(n);
  return true;
}

// FON and FOFF in a group: the key to normal or disabled.
CommandResult setKeyState(const CommandCall& call, FunctionKeyGroup group, std::int8_t state) {
  int n = 0;
  if (call.count != 1) return wrongCommand();
  if (!keyNumber(call, &n)) return CommandResult::Continue;
  FunctionKeyBinding& b = gMacro.functionKeys[group][n - 1];
  b.state = state;
  b.location[0] = '\0';
  return CommandResult::Continue;
}

// Whether a location text names a range as it is written (not computed).
bool namesRangeAsWritten(std::string_view text) {
  store::RangeAddress saved = store::gCurrentRange;
  core::PushText(text);
  bool found = !text.empty() && store::ParseRangeQuiet();
  store::gCurrentRange = saved;
  return found;
}

// FDO in a group: typing the key starts the macro at the location. A range
// name is kept as a name; a computed location as the text it gave.
CommandResult bindKey(const CommandCall& call, FunctionKeyGroup group) {
  int n = 0;
  if (call.count != 2) return wrongCommand();
  if (!keyNumber(call, &n)) return CommandResult::Continue;
  store::RangeAddress r;
  if (!argumentLocation(call.argument[1], &r)) return wrongCommand();
  std::string location =
      namesRangeAsWritten(call.argument[1]) ? std::string(call.argument[1]) : argumentText(call.argument[1]);
  if (location.size() > static_cast<std::size_t>(kMaxLocationText)) return wrongCommand();
  FunctionKeyBinding& b = gMacro.functionKeys[group][n - 1];
  b.state = kKeyBound;
  std::memcpy(b.location, location.data(), location.size());
  b.location[location.size()] = '\0';
  return CommandResult::Continue;
}

// }====

// {==== Drill-down ==============================================================

bool pointerOnDrillCell() {
  store::FindCell(display::gWorksheet.pointerColumn, display::gWorksheet.pointerRow);
  return store::CellFound() && (store::gCurrentCell.flags & store::kDrillBit) != 0;
}

// The drill-down action: the macro beside the smallest area of the table
// (rows x columns; the upper row on a tie) that holds the cell pointer
// starts one level higher, with the pause bits cleared. Nothing when no area
// holds the pointer or its macro cell is no label.
void runDrillDownMacro() {
  const store::RangeAddress& t = gMacro.drillTable;
  if (t.firstColumn <= 0) return;
  int column = display::gWorksheet.pointerColumn, row = display::gWorksheet.pointerRow;
  int bestRow = 0;
  std::int32_t bestArea = 0;
  for (int r = t.firstRow; r <= t.lastRow; ++r) {
    std::string text;
    if (!isLabelCell(t.firstColumn, r, &text)) continue;
    store::RangeAddress saved = store::gCurrentRange;
    core::PushText(text);
    bool parsed = store::ParseRangeQuiet();
    store::RangeAddress a = normalised(store::gCurrentRange);
    store::gCurrentRange = saved;
    if (!parsed || column < a.firstColumn || column > a.lastColumn || row < a.firstRow || row > a.lastRow) continue;
    std::int32_t size = static_cast<std::int32_t>(a.lastColumn - a.firstColumn + 1) * (a.lastRow - a.firstRow + 1);
    if (bestRow == 0 || size < bestArea) {
      bestRow = r;
      bestArea = size;
    }
  }
  if (bestRow == 0 || !isLabelCell(t.firstColumn + 1, bestRow)) return;
  if (callSubroutine(t.firstColumn + 1, bestRow)) gMacro.pauseBits = 0;
}

// Drill mode on (kept, or only until the first search); the pointer goes on
// to the first drill-down cell on its right when it is not on one.
void enterDrillMode(std::int16_t mode) {
  display::gPointer.drillMode = mode;
  if (!pointerOnDrillCell()) display::moveByKey(key::Right);
}

// }====

// {==== Other programs ==========================================================

// The placeholders of the external procedures: each reports that it is none.
constexpr std::string_view kProcedureSlots[] = {"AAADUMMY", "BBBDUMMY", "CCCDUMMY", "DDDDUMMY", "EEEDUMMY",
                                                "FFFDUMMY", "GGGDUMMY", "HHHDUMMY", "IIIDUMMY", "JJJDUMMY"};

// "Invalid PDF: " and the name, through the error box.
void reportNoProcedure(std::string_view name) {
  core::PushMessage(core::Msg::InvalidPDF);
  core::AppendColonBlank();
  core::AppendBytes(name.data(), static_cast<int>(name.size()));
  core::ShowError();
}

// An argument handed to a procedure: a range as a range value, anything else
// evaluated. False when it is neither.
bool passArgument(std::string_view argument) {
  if (namesRangeAsWritten(argument)) return true;
  if (!pushArgumentValue(argument)) return false;
  core::Pop();
  return true;
}

// }====

}  // namespace

CommandResult escapeOn(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { gMacro.escapeLock = false; });
}
CommandResult escapeOff(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { gMacro.escapeLock = true; });
}
CommandResult slashOn(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { gMacro.slashLock = false; });
}
CommandResult slashOff(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { gMacro.slashLock = true; });
}

CommandResult functionKeyOn(const CommandCall& call) { return setKeyState(call, kPlainKeys, kKeyNormal); }
CommandResult shiftFunctionKeyOn(const CommandCall& call) { return setKeyState(call, kShiftKeys, kKeyNormal); }
CommandResult altFunctionKeyOn(const CommandCall& call) { return setKeyState(call, kAltKeys, kKeyNormal); }
CommandResult ctrlFunctionKeyOn(const CommandCall& call) { return setKeyState(call, kCtrlKeys, kKeyNormal); }
CommandResult functionKeyOff(const CommandCall& call) { return setKeyState(call, kPlainKeys, kKeyDisabled); }
CommandResult shiftFunctionKeyOff(const CommandCall& call) { return setKeyState(call, kShiftKeys, kKeyDisabled); }
CommandResult altFunctionKeyOff(const CommandCall& call) { return setKeyState(call, kAltKeys, kKeyDisabled); }
CommandResult ctrlFunctionKeyOff(const CommandCall& call) { return setKeyState(call, kCtrlKeys, kKeyDisabled); }
CommandResult functionKeyDo(const CommandCall& call) { return bindKey(call, kPlainKeys); }
CommandResult shiftFunctionKeyDo(const CommandCall& call) { return bindKey(call, kShiftKeys); }
CommandResult altFunctionKeyDo(const CommandCall& call) { return bindKey(call, kAltKeys); }
CommandResult ctrlFunctionKeyDo(const CommandCall& call) { return bindKey(call, kCtrlKeys); }

// The help viewer and its context, table and box are not there yet.
CommandResult context(const CommandCall& call) { return notImplemented(call); }
CommandResult helpBox(const CommandCall& call) { return notImplemented(call); }
CommandResult helpTable(const CommandCall& call) { return notImplemented(call); }
// NAMEBOX top, height: where the name chooser's box stands, in whole numbers.
CommandResult nameBox(const CommandCall& call) {
  if (call.count != 2) return wrongCommand();
  double place[2] = {};
  for (int i = 0; i < 2; ++i) {
    if (!argumentNumber(call.argument[i], &place[i]) || place[i] != std::trunc(place[i])) return wrongCommand();
    place[i] = std::clamp(place[i], -32768.0, 32767.0);
  }
  display::PlaceNameBox(static_cast<int>(place[0]), static_cast<int>(place[1]));
  return CommandResult::Continue;
}

// SETKEY [range]: the key table of the key source.
CommandResult setKey(const CommandCall& call) { return setTable(call, &gMacro.keyTable); }

// TEMPLATETABLE [range]: the template table of cell entry.
CommandResult templateTable(const CommandCall& call) { return setTable(call, &display::gTemplate.table); }

CommandResult inCellOn(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { display::gCellEntry.inCellEditing = true; });
}
CommandResult inCellOff(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { display::gCellEntry.inCellEditing = false; });
}

// RESTRICT [range]: the current window's movement area; none: the sheet.
CommandResult restrict(const CommandCall& call) {
  if (call.count > 1) return wrongCommand();
  store::RangeAddress r = display::wholeSheetArea();
  if (call.count == 1 && !argumentLocation(call.argument[0], &r)) return wrongCommand();
  display::restrictMovement(r);
  return CommandResult::Continue;
}

// DRILL: the drill-down action, when the pointer is on a drill-down cell.
CommandResult drill(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  if (pointerOnDrillCell()) runDrillDownMacro();
  return CommandResult::Continue;
}

// DRILLDOWN [table]: the marks of the old table go; a new table marks its
// areas. No table, or one that does not parse (message 278), ends drill mode.
CommandResult drillDown(const CommandCall& call) {
  if (call.count > 1) return wrongCommand();
  store::RangeAddress& t = gMacro.drillTable;
  store::RangeAddress saved = store::gCurrentRange;  // the marking parses the areas through it
  if (t.firstColumn > 0) store::MarkDrillAreas(t.firstColumn, t.firstRow, t.lastRow, false);
  t = store::RangeAddress{};
  store::RangeAddress r;
  bool parsed = call.count == 1 && argumentLocation(call.argument[0], &r);
  if (parsed) {
    t = normalised(r);
    store::MarkDrillAreas(t.firstColumn, t.firstRow, t.lastRow, true);
  } else {
    display::gPointer.drillMode = display::kDrillOff;
  }
  store::gCurrentRange = saved;
  if (display::gScreen.worksheetShown) display::redrawAll();
  if (call.count == 1 && !parsed) return wrongCommand();
  return CommandResult::Continue;
}

CommandResult drillRestrictOn(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { enterDrillMode(display::kDrillEntered); });
}
CommandResult drillRestrictKept(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { enterDrillMode(display::kDrillKept); });
}
CommandResult drillRestrictOff(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { display::gPointer.drillMode = display::kDrillOff; });
}

CommandResult getDefaultOn(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { gMacro.entryDefault = true; });
}
CommandResult getDefaultOff(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { gMacro.entryDefault = false; });
}

// Saving is not there yet, nor the program file's update open.
CommandResult saveOvrOn(const CommandCall& call) { return notImplemented(call); }
CommandResult saveOvrOff(const CommandCall& call) { return notImplemented(call); }

// WKBCOMPATIBLEON, WKBCOMPATIBLEOFF: data files plain (0) or compressed (-1),
// the settings block's switch that the data-file load and save follow.
CommandResult compatibleOn(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { files::setSettingsWord(files::settings::CompressedData, 0); });
}
CommandResult compatibleOff(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { files::setSettingsWord(files::settings::CompressedData, -1); });
}

// The command processor and the file prompt are not there yet.
CommandResult system(const CommandCall& call) { return notImplemented(call); }
CommandResult getFile(const CommandCall& call) { return notImplemented(call); }

// CALL name [, arguments]: a number selects a procedure, which does nothing
// here; a name is one of the placeholder slots or none, and either way
// "Invalid PDF: " and the name are shown. The arguments are evaluated first.
CommandResult call(const CommandCall& call) {
  if (call.count < 1) return wrongCommand();
  for (int i = 1; i < call.count; ++i) {
    if (!passArgument(call.argument[i])) return wrongCommand();
  }
  double number = 0;
  if (argumentNumber(call.argument[0], &number)) return CommandResult::Continue;
  // Every slot is a placeholder that reports itself; a name that matches no
  // slot is reported the same way.
  std::string name = argumentText(call.argument[0]);
  for (std::string_view slot : kProcedureSlots) {
    if (name == slot) {
      reportNoProcedure(slot);
      return CommandResult::Continue;
    }
  }
  reportNoProcedure(name);
  return CommandResult::Continue;
}

void drillDownFromKeyboard() {
  if (gMacro.keyFromKeyboard == 0 || !pointerOnDrillCell()) return;
  runDrillDownMacro();
}

}  // namespace macro
