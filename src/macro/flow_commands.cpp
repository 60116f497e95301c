// flow_commands.cpp: the flow of control: branches, calls, returns, IF, FOR,
// the error trap, DEFINE, WAIT and the pauses.
#include "macro/flow_commands.h"

#include <string>

#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/worksheet_display.h"
#include "formula/date_time.h"
#include "macro/macro_arguments.h"
#include "macro/macro_cells.h"
#include "macro/macro_engine.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "shell/prompts.h"
#include "store/cell_store.h"

namespace macro {
namespace {

// The text after the first argument: the arguments a call passes on.
std::string_view passedArguments(const CommandCall& call) {
  if (call.count < 2) return {};
  std::size_t at = static_cast<std::size_t>(call.argument[1].data() - call.text.data());
  return call.text.substr(at);
}

// The current date and time as @NOW gives them: a date serial with the time
// of day as its fraction.
double now() {
  platform::DosDateTime t = platform::clockNow();
  std::int32_t day = formula::DateToSerial(t.year - 1900, t.month, t.day);
  return day + (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;  // to the second, as @NOW
}

}  // namespace

// BRANCH location: the current level goes on at the location.
CommandResult branch(const CommandCall& call) {
  int column = 0, row = 0;
  if (call.count != 1 || !cellArgument(call, 0, &column, &row)) return call.count != 1 ? wrongCommand() : CommandResult::Continue;
  branchTo(column, row);
  return CommandResult::Continue;
}

// MACSUB location [, arguments]: the location as a subroutine.
CommandResult macsub(const CommandCall& call) {
  int column = 0, row = 0;
  if (call.count < 1) return wrongCommand();
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  callSubroutine(column, row, passedArguments(call));
  return CommandResult::Continue;
}

// DISPATCH location: the label there names where to branch.
CommandResult dispatch(const CommandCall& call) {
  int column = 0, row = 0;
  if (call.count != 1) return wrongCommand();
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  store::FindCell(column, row);
  if (!store::CellFound() || !store::isTextKind(store::gCurrentCell.flags) ||
      (store::gCurrentCell.flags & store::kValueStateMask) != store::kStateValue) {
    return wrongCell();
  }
  char text[store::kMaxStoredText];
  int n = store::CopyText(text);
  store::RangeAddress target;
  if (!argumentLocation(std::string_view(text, static_cast<std::size_t>(n)), &target)) return wrongCommand();
  branchTo(target.firstColumn < target.lastColumn ? target.firstColumn : target.lastColumn,
           target.firstRow < target.lastRow ? target.firstRow : target.lastRow);
  return CommandResult::Continue;
}

// RETURN: the current level ends.
CommandResult returnCommand(const CommandCall& call) { return onlyWithoutArguments(call, returnFromLevel); }

// QUIT: every macro ends.
CommandResult quit(const CommandCall& call) { return onlyWithoutArguments(call, stopAllMacros); }

// RESTART: the current level becomes level 1.
CommandResult restart(const CommandCall& call) { return onlyWithoutArguments(call, restartAtLevelOne); }

// IF condition: a non-zero number reads on in the cell; anything else goes
// on in the cell below.
CommandResult ifCommand(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  double value = 0;
  if (!argumentNumber(call.argument[0], &value) || value == 0) continueInNextCell();
  return CommandResult::Continue;
}

// FOR counter, start, stop, step, subroutine.
CommandResult forCommand(const CommandCall& call) {
  if (call.count != 5) return wrongCommand();
  int counterColumn = 0, counterRow = 0, bodyColumn = 0, bodyRow = 0;
  if (!cellArgument(call, 0, &counterColumn, &counterRow)) return CommandResult::Continue;
  double start = 0, stop = 0, step = 0;
  if (!argumentNumber(call.argument[1], &start) || !argumentNumber(call.argument[2], &stop) ||
      !argumentNumber(call.argument[3], &step)) {
    return wrongCommand();
  }
  if (!cellArgument(call, 4, &bodyColumn, &bodyRow)) return CommandResult::Continue;
  beginForLoop(counterColumn, counterRow, start, stop, step, bodyColumn, bodyRow);
  return CommandResult::Continue;
}

// FORBREAK: ends the innermost loop from its body; elsewhere a beep.
CommandResult forBreak(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  if (!breakForLoop()) shell::Beep();
  return CommandResult::Continue;
}

// ONERROR [branch [, message]]: sets or clears the error trap.
CommandResult onError(const CommandCall& call) {
  if (call.count > 2) return wrongCommand();
  ErrorTrap trap{};
  if (call.count >= 1) {
    int column = 0, row = 0;
    if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
    trap.column = static_cast<std::int16_t>(column);
    trap.row = static_cast<std::int16_t>(row);
  }
  if (call.count == 2) {
    int column = 0, row = 0;
    if (!cellArgument(call, 1, &column, &row)) return CommandResult::Continue;
    trap.messageColumn = static_cast<std::int16_t>(column);
    trap.messageRow = static_cast<std::int16_t>(row);
  }
  gMacro.trap = trap;
  return CommandResult::Continue;
}

// DEFINE location[:type], ...: the arguments of the current call into cells.
CommandResult define(const CommandCall& call) {
  if (call.count < 1) return wrongCommand();
  const MacroLevel& level = gMacro.levels[gMacro.level];
  CommandCall passed{};
  std::string_view text(level.arguments, static_cast<std::size_t>(level.argumentLength));
  if (!splitArguments(text, &passed) || passed.count != call.count) return wrongCommand();
  for (int i = 0; i < call.count; ++i) {
    std::string_view target = call.argument[i];
    ValueSuffix suffix = takeValueSuffix(&target);
    store::RangeAddress r;
    if (!argumentLocation(target, &r)) return wrongCommand();
    int column = r.firstColumn < r.lastColumn ? r.firstColumn : r.lastColumn;
    int row = r.firstRow < r.lastRow ? r.firstRow : r.lastRow;
    if (suffix == ValueSuffix::Value) {
      if (!pushArgumentValue(passed.argument[i])) return wrongCell();
      storeTopInCell(column, row);
    } else {
      storeLabelInCell(column, row, passed.argument[i]);
    }
  }
  flagRecalculation();
  return CommandResult::Continue;
}

// WAIT time: the WAIT indicator until the date and time reach the value.
CommandResult wait(const CommandCall& call) {
  double until = 0;
  if (call.count != 1 || !argumentNumber(call.argument[0], &until)) return wrongCommand();
  std::int16_t mode = display::gWorksheet.mode;
  display::setMode(display::kModeWait);
  while (now() < until) {
    if (breakInterrupts()) break;
    platform::keyboardPause(50);
  }
  display::setMode(mode);
  return CommandResult::Continue;
}

// PAUSE: halted until Esc in the main loop.
CommandResult pause(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gMacro.pauseBits |= kPauseHalt;
  return CommandResult::Continue;
}

// PAUSEPG: halted until PgUp in the main loop.
CommandResult pausePage(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gMacro.pauseBits |= kPausePage;
  return CommandResult::Continue;
}

// BREAKOFF: Ctrl-Break only beeps.
CommandResult breakOff(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { setBreakSwitchedOff(true); });
}

// BREAKON: Ctrl-Break interrupts again.
CommandResult breakOn(const CommandCall& call) {
  return onlyWithoutArguments(call, [] { setBreakSwitchedOff(false); });
}

}  // namespace macro
