// menu_commands.cpp: the worksheet-setting commands of the slash menus, the
// glue between the dispatch table and the subsystems that own each setting.
#include "shell/menu_commands.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/international_settings.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/range_commands.h"
#include "display/range_name_commands.h"
#include "display/range_prompt.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/file_prompt.h"
#include "files/program_file.h"
#include "formula/recalculation.h"
#include "shell/main_loop.h"
#include "shell/prompts.h"
#include "shell/slash_menu.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace shell {

namespace {

// Carries out the menu items that change worksheet settings, act on ranges or load a file. A
// typical command asks its question, stops through cancel() if the user backs out, then changes
// the setting in the subsystem that owns it, redraws and calls succeed(). Ranges pass through
// store::gCurrentRange, filled by the range prompt, and typed numbers through the line editor and
// the string stack. Some menus are shared by several parents, so their commands look back along
// gSlashMenu.path to learn what they apply to.
constexpr int kGlobalMenu = 4;  // Worksheet Global: the format menus in global mode
constexpr int kRangeMenu = 28;  // Range: the format and label menus over a range

void succeed() { gMainLoop.menuResult = 1; }
void cancel() { gMainLoop.menuResult = 0; }

core::Msg currentPrompt() { return static_cast<core::Msg>(gSlashMenu.currentPrompt); }

// The menu from which the format menus (20 and its submenus 22, 15, 93) were
// opened: 4 for the global format, 28 for Range Format, 66 for a graph scale.
int formatMenuOpener() {
  const MenuPath& path = gSlashMenu.path[0];
  // Searches from the deepest level up, passing over the format menus themselves: a path of 4, 20,
  // 22 skips 22 and 20 and returns 4. The result is 0 if nothing else is on the path, which
  // formatChoice treats like any opener it does not handle.
  for (int i = path.depth - 1; i >= 0; --i) {
    int menu = path.level[i].menu;
    if (menu != 20 && menu != 22 && menu != 15 && menu != 93) return menu;
  }
  return 0;
}


void redraw() {
  // The counter moves before the drawing, whereas the width commands call redrawAll alone.
  ++display::gWorksheet.displayState;
  display::redrawAll();
}

// The menu below the current one on the built-in path: who opened it.
int openerOfCurrentMenu() {
  const MenuPath& path = gSlashMenu.path[0];
  // The last level is the current menu, so its opener is one below it; a path of one level has no
  // opener and gives 0.
  return path.depth >= 2 ? path.level[path.depth - 2].menu : 0;
}

// A range from the range prompt with the given message (0: the item's
// prompt, else 201 "Enter Range"). False when it was cancelled.
bool promptRange(core::MessageId prompt) {
  if (prompt == 0) prompt = gSlashMenu.currentPrompt != 0 ? gSlashMenu.currentPrompt : static_cast<core::MessageId>(core::Msg::EnterRange);
  // The prompt has to be set before PromptRange runs. After an accepted answer the commands here
  // find the range in store::gCurrentRange.
  display::gRangePrompt.prompt = prompt;
  return display::PromptRange() == display::kRangeAccepted;
}

// Runs a range command after its prompt.
void overRange(void (*command)()) {
  // The command is a plain function pointer, so lambdas passed here cannot capture; they read
  // commandArgument from gSlashMenu when they run. The redraw comes after the command so that it
  // shows the result.
  if (!promptRange(0)) return cancel();
  command();
  redraw();
  succeed();
}

// {==== Column widths ===========================================================

// What a width prompt changes: the current window's default, or the own
// widths of columns first .. last.
struct WidthTarget {
  bool global;
  int first, last;
};

void applyWidth(const WidthTarget& t, int width) {
  if (t.global) {
    display::setDefaultColumnWidth(width);
  } else {
    display::setColumnWidths(t.first, t.last, width);
  }
  display::redrawAll();
}

// The width prompt of the column commands, with the current prompt's text
// (which already names the bounds). True when a width was accepted; on Esc
// the widths the prompt started with are put back.
bool askWidth(WidthTarget t) {
  // Columns count from 1, so `saved` has one slot more than the sheet has columns; this limit
  // keeps the index inside it.
  if (t.last > store::kSheetColumns) t.last = store::kSheetColumns;
  int w = display::currentWindow();
  std::int16_t savedDefault = display::windowRecord(w).defaultColumnWidth;
  std::int16_t saved[store::kSheetColumns + 1];
  // Saves each column's own width, not the width it is displayed with, so that Esc restores the
  // column's setting itself. The global case saves only the default.
  for (int c = t.first; !t.global && c <= t.last; ++c) saved[c] = display::gWindows.columnWidth[c];
  // For a range, the first column's displayed width is offered for all its columns.
  long offered = t.global ? savedDefault : display::columnWidth(t.first, w);
  for (;;) {
    display::setEditPrompt(core::messageText(gSlashMenu.currentPrompt));
    // PushEmpty and AppendLong leave the offered number as text on the string stack for EditLine
    // to edit. Each way out of this turn of the loop must pop that one string, or the stack grows
    // with every retry.
    core::PushEmpty();
    core::AppendLong(static_cast<std::int32_t>(offered));
    int result = display::EditLine(display::kStartNumberPrompt);
    if (result == display::kEditCancelled) {
      core::Pop();
      if (t.global) {
        display::setDefaultColumnWidth(savedDefault);
      } else {
        // The saved widths may differ from column to column, so they go back one at a time rather
        // than as one range.
        for (int c = t.first; c <= t.last; ++c) display::setColumnWidths(c, c, saved[c]);
      }
      display::redrawAll();
      return false;
    }
    if (result == display::kEditStepped) {
      core::Pop();
      // The step starts from the last offered width, not from what was typed. Offered 9, Left
      // applies 8 at once; offered 1, Left gives 0 and is raised to 1 again. The loop then asks
      // anew with the new width.
      offered += display::gLineEditor.endKey == core::key::Left ? -1 : 1;
      if (offered < 1) offered = 1;
      if (offered > display::kMaxColumnWidth) offered = display::kMaxColumnWidth;
      applyWidth(t, static_cast<int>(offered));
      continue;
    }
    long number = 0;
    // The text is parsed before the pop, while it is still the top string.
    bool isNumber = parseWholeNumber(core::TopText(), &number);
    core::Pop();
    // Text that is no number leaves the offer unchanged. A number out of bounds only changes the
    // offer to the nearest bound: no width is applied until the user accepts it on the next turn.
    if (!isNumber) {
      Beep();
    } else if (number < 1) {
      Beep();
      offered = 1;
    } else if (number > display::kMaxColumnWidth) {
      Beep();
      offered = display::kMaxColumnWidth;
    } else {
      applyWidth(t, static_cast<int>(number));
      return true;
    }
  }
}

// }====

}  // namespace

void commandNotBuilt() {
  core::ShowMessageError(core::Msg::NotCurrentlyImplemented);
  cancel();
}

void closeMenus() { succeed(); }

void quitProgram() {
  QuitCommand();
  cancel();
}

void worksheetTitles() {
  display::CommandOutcome outcome = display::titlesCommand(gSlashMenu.commandArgument);
  if (outcome == display::CommandOutcome::Beep) Beep();
  if (outcome == display::CommandOutcome::HiddenInTitles) core::ShowMessageError(core::Msg::HiddenColumnsNotAllowedInTitles);
  // Only Done counts as success; the refusals above, and any other outcome, give 0.
  gMainLoop.menuResult = outcome == display::CommandOutcome::Done ? 1 : 0;
}

void worksheetWindow() {
  display::CommandOutcome outcome = display::windowCommand(gSlashMenu.commandArgument);
  if (outcome == display::CommandOutcome::Beep) Beep();
  gMainLoop.menuResult = outcome == display::CommandOutcome::Done ? 1 : 0;
}

void columnSetWidth() {
  int column = display::gWorksheet.pointerColumn;
  gMainLoop.menuResult = askWidth({false, column, column}) ? 1 : 0;
}

void columnResetWidth() {
  int column = display::gWorksheet.pointerColumn;
  // Width 0 takes away the column's own width instead of setting one.
  display::setColumnWidths(column, column, 0);
  display::redrawAll();
  succeed();
}

// The column numbers are placeholders: with `global` true, askWidth and applyWidth work on the
// window's default and touch no column.
void globalColumnWidth() { gMainLoop.menuResult = askWidth({true, 0, 0}) ? 1 : 0; }

void columnRangeWidth() {
  if (!promptRange(0)) return cancel();
  // A copy, so the columns stay fixed while the width prompt runs.
  store::RangeAddress range = store::gCurrentRange;
  if (gSlashMenu.commandArgument == 2) {
    display::setColumnWidths(range.firstColumn, range.lastColumn, 0);
    display::redrawAll();
    return succeed();
  }
  // askWidth takes its text from currentPrompt, which still holds the range question at this
  // point.
  gSlashMenu.currentPrompt = static_cast<core::MessageId>(core::Msg::EnterColumnWidth);
  gMainLoop.menuResult = askWidth({false, range.firstColumn, range.lastColumn}) ? 1 : 0;
}

void columnHideDisplay() {
  bool hide = gSlashMenu.commandArgument == 1;
  // Must be set before the redraw, which is what brings the hidden columns into view for choosing.
  display::gWorksheet.choosingColumns = true;
  redraw();
  display::gRangePrompt.unanchoredStart = true;
  bool accepted = promptRange(0);
  // Cleared before the answer is examined, so a cancelled prompt also leaves the choosing mode.
  display::gWorksheet.choosingColumns = false;
  store::RangeAddress range = store::gCurrentRange;
  if (accepted && hide) {
    bool oneLeft = false;
    for (int c = 1; c <= store::gCellStore.sheetLastColumn && !oneLeft; ++c) {
      // Looks for one column that is visible now and lies outside the range. On a sheet of 4
      // columns with column 1 hidden, hiding 2 to 4 finds none and is refused, while hiding 2 to 3
      // is allowed because 4 remains.
      oneLeft = !display::isHidden(c) && (c < range.firstColumn || c > range.lastColumn);
    }
    if (!oneLeft) {
      // choosingColumns is already false, so this redraw restores the normal view before the
      // message appears.
      redraw();
      core::ShowMessageError(core::Msg::CannotHideAllColumns);
      return cancel();
    }
  }
  // The redraw takes the pointer off a column that is hidden now.
  if (accepted) display::hideColumns(range.firstColumn, range.lastColumn, hide);
  redraw();
  gMainLoop.menuResult = accepted ? 1 : 0;
}

void formatChoice() {
  int opener = formatMenuOpener();
  if (opener != kGlobalMenu && opener != kRangeMenu) return commandNotBuilt();
  int decimals = 2;
  // A row without a prompt belongs to a format that asks for no decimals; the default of 2 is then
  // passed on.
  if (gSlashMenu.currentPrompt != 0) {
    std::int16_t d = 2;
    // PromptNumber finds its message on the string stack, takes the default from `d` and leaves
    // the answer there. Whether the user cancelled shows only in gLineEditor.result.
    core::PushMessage(gSlashMenu.currentPrompt);
    PromptNumber(d, 0, 15);
    if (display::gLineEditor.result == display::kEditCancelled) return cancel();
    decimals = d;
  }
  if (opener == kGlobalMenu) {
    display::formatWindowDefault(gSlashMenu.commandArgument, decimals);
  } else {
    // The message is named outright because currentPrompt may still hold the decimals question,
    // which promptRange(0) would show again. The decimals are asked before the range, so
    // cancelling here changes no format.
    if (!promptRange(static_cast<core::MessageId>(core::Msg::EnterRange))) return cancel();
    display::formatRange(gSlashMenu.commandArgument, decimals);
  }
  redraw();
  succeed();
}

void recalcMethod() {
  formula::gRecalc.automatic = gSlashMenu.commandArgument == 1;
  succeed();
}

void recalcIteration() {
  // Works on a copy, so a cancelled prompt leaves the limit in force untouched.
  std::int16_t limit = static_cast<std::int16_t>(formula::gRecalc.iterationLimit);
  core::PushMessage(gSlashMenu.currentPrompt);
  PromptNumber(limit, 1, 50);
  if (display::gLineEditor.result == display::kEditCancelled) return cancel();
  formula::SetIterationLimit(limit);
  succeed();
}

void globalProtection() {
  display::gWorksheet.protectionOn = gSlashMenu.commandArgument == 1;
  redraw();
  succeed();
}

void zeroDisplay() {
  switch (gSlashMenu.commandArgument) {
    // Both choices drop any label; only choice 2 turns suppression on.
    case 1:
    case 2:
      display::gZeroDisplay.zeroSuppression = gSlashMenu.commandArgument == 2;
      display::setZeroLabel("");
      break;
    default: {
      char label[display::kMaxZeroLabel + 1];
      std::size_t n = static_cast<std::size_t>(display::gZeroDisplay.zeroLabelLength);
      // The stored label is copied by its length, so the terminating NUL has to be added before
      // PromptLine can offer it for editing.
      std::memcpy(label, display::gZeroDisplay.zeroLabel, n);
      label[n] = '\0';
      PromptLine(gSlashMenu.currentPrompt, label);
      // An emptied line counts as an answer, not as a cancel. It leaves suppression on with no
      // label, the same state as choice 2.
      if (gPrompts.promptResult != display::kEditAccepted && gPrompts.promptResult != display::kEditEmptied) {
        return cancel();
      }
      display::gZeroDisplay.zeroSuppression = true;
      display::setZeroLabel(label);
      break;
    }
  }
  redraw();
  succeed();
}

void punctuation() {
  // Decimal point and thousands separator of choices 1 to 8 (choices 1 and 3,
  // 2 and 4, 5 and 7, 6 and 8 differ only in the formulas' argument separator).
  static constexpr char kPunctuation[8][2] = {{'.', ','}, {',', '.'}, {'.', ','}, {',', '.'},
                                               {'.', ' '}, {',', ' '}, {'.', ' '}, {',', ' '}};
  int choice = gSlashMenu.commandArgument;
  // Guards the table index below. Choice 4, for example, reads row 3: a comma for decimals and a
  // period for thousands, so 1234.5 is written 1.234,5.
  if (choice < 1 || choice > 8) return cancel();
  core::gInternational.decimalPointChar = kPunctuation[choice - 1][0];
  core::gInternational.thousandsSeparatorChar = kPunctuation[choice - 1][1];
  redraw();
  succeed();
}

void currencyIndicator() {
  // The current character is offered as a one-character line. The prompt accepts longer text, but
  // only the first character is kept.
  char text[display::kEditLineMax + 1] = {core::gInternational.currencyChar, '\0'};
  PromptLine(gSlashMenu.currentPrompt, text);
  if (gPrompts.promptResult != display::kEditAccepted && gPrompts.promptResult != display::kEditEmptied) {
    return cancel();
  }
  core::gInternational.currencyChar = text[0];
  redraw();
  succeed();
}

void currencyPosition() {
  core::gInternational.currencyBefore = gSlashMenu.commandArgument == 1;
  redraw();
  succeed();
}

void negativeStyle() {
  core::gInternational.parenthesesAllowed = gSlashMenu.commandArgument == 1;
  redraw();
  succeed();
}

void dateOrder() {
  core::gInternational.dateMode = gSlashMenu.commandArgument;
  redraw();
  succeed();
}

void timeSeparators() {
  core::gInternational.timeMode = gSlashMenu.commandArgument;
  redraw();
  succeed();
}

void bellSetting() {
  std::int16_t answer = gPrompts.bellOff ? -1 : 1;
  ConfirmYN(currentPrompt(), answer);
  gPrompts.bellOff = answer != -1;
  succeed();
}

// {==== Range commands, names and files ========================================

void rangeProtect() {
  overRange([] { display::ProtectRange(gSlashMenu.commandArgument == 1); });
}
void rangeInput() { overRange(display::StartInputRange); }
void rangeRestoreFormulas() { overRange(display::RestoreFormulas); }
void rangeJustify() { overRange(display::JustifyLabels); }
void rangeTabStops() {
  overRange([] { display::SetTabStops(gSlashMenu.commandArgument); });
}
void rangeInputFill() {
  overRange([] { display::SetInputFill(gSlashMenu.commandArgument); });
}

void labelAlignment() {
  // The same alignment menu opens from two parents. From the global menu it sets the default
  // without asking a range or redrawing; from anywhere else it works on a range.
  if (openerOfCurrentMenu() == kGlobalMenu) {
    display::SetLabelAlignment(gSlashMenu.commandArgument, true);
    return succeed();
  }
  overRange([] { display::SetLabelAlignment(gSlashMenu.commandArgument, false); });
}

// A cancelled Range Name command brings the Range menu back.
void nameCreate() { gMainLoop.menuResult = display::RangeNameCreate() ? 1 : 0; }
void nameDelete() { gMainLoop.menuResult = display::RangeNameDelete() ? 1 : 0; }
void nameLabels() {
  bool done = false;
  switch (gSlashMenu.commandArgument) {
    case 1: done = display::RangeNameLabelsRight(); break;
    case 2: done = display::RangeNameLabelsDown(); break;
    case 3: done = display::RangeNameLabelsLeft(); break;
    // Up is the default branch, so any argument other than 1 to 3 ends here.
    default: done = display::RangeNameLabelsUp(); break;
  }
  gMainLoop.menuResult = done ? 1 : 0;
}
void nameReset() {
  display::RangeNameReset();
  succeed();
}
void nameShow() {
  display::RangeNameShow();
  succeed();
}

void fileGet() {
  char name[platform::kDosPathMax] = {};
  char extension[4];
  files::dataFileExtension(extension);
  files::FilePrompt(static_cast<core::MessageId>(currentPrompt()), extension, "", gSlashMenu.style == MenuStyle::PullDown, name);
  // An empty name is how a cancelled file prompt shows itself, which is why the buffer starts
  // zeroed.
  if (name[0] == '\0') return cancel();
  // The values typed over formulas go: the file's values take their place.
  for (int column = 1; column <= store::kSheetColumns; ++column) {
    // The scan is positioned once for each column; NextInColumn then moves gCurrentCell from cell
    // to cell until it returns false.
    store::PositionColumnScan(column, 1);
    while (store::NextInColumn()) {
      if (store::gCurrentCell.flags & store::kOverrideBit) {
        // Clears this one bit and writes the other flags back as they were.
        store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags & ~store::kOverrideBit));
      }
    }
  }
  formula::RequestFullRecalc();
  if (files::LoadDataFile(name, files::kLoadGet, nullptr) != 0) return cancel();
  // With automatic recalculation on, Recalculate runs here in place of the plain redraw. In manual
  // mode the loaded values are only displayed, and the full recalculation requested above stays
  // pending.
  if (formula::gRecalc.automatic) {
    formula::Recalculate();
  } else {
    redraw();
  }
  core::gRun.changed = false;  // the worksheet is the file just loaded
  succeed();
}

void fileSaveMode() {
  static constexpr std::int16_t kModes[] = {0, 0, 1, -1};  // Input, Both, All
  int choice = gSlashMenu.commandArgument;
  // The choice is an index, not the stored value: 1 stores 0, 2 stores 1 and 3 stores -1. A choice
  // outside 1 to 3 is treated as 1, which keeps the index inside the table.
  display::gWorksheet.indicators.saveMode = kModes[choice >= 1 && choice <= 3 ? choice : 1];
  display::drawStatusLine();
  succeed();
}

// }====

}  // namespace shell
