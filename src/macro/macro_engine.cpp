// macro_engine.cpp: the key source, the macro text stream and its levels, the
// macro's errors and its trap, FOR loops, and the key and function-key tables.
#include "macro/macro_engine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/coding.h"
#include "core/failure.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/name_chooser.h"
#include "display/pointer_movement.h"
#include "display/range_prompt.h"
#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "files/program_file.h"
#include "formula/recalculation.h"
#include "macro/command_table.h"
#include "macro/keyword_table.h"
#include "macro/macro_arguments.h"
#include "macro/macro_cells.h"
#include "platform/keyboard.h"
#include "platform/trace_file.h"
#include "shell/key_reader.h"
#include "shell/prompts.h"
#include "shell/slash_menu.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace macro {

MacroState gMacro;

namespace {

namespace key = core::key;

bool takeTrap(bool messageOnTop);

// The flags the status line shows: the three locks, and the held keys that
// choose the Alt, Ctrl and Shift bottom lines.
constexpr std::uint8_t kShownFlags = platform::kFlagScrollLock | platform::kFlagNumLock | platform::kFlagCapsLock |
                                     platform::kFlagAlt | platform::kFlagCtrl | platform::kFlagLeftShift |
                                     platform::kFlagRightShift;
constexpr int kMaxRepeat = 32000;

// {==== Keyboard flags and Break ====================================================

// The status line follows the keyboard flags byte.
void followKeyboardFlags() {
  std::uint8_t flags = platform::biosKeyboardFlags() & kShownFlags;
  if (flags == gMacro.shownKeyboardFlags) return;
  gMacro.shownKeyboardFlags = flags;
  if (display::gScreen.worksheetShown) display::drawStatusLine();
}

// A pending Ctrl-Break: true when it gives the key Ctrl-C, false when it was
// only beeped away.
bool takeBreak() {
  core::gRun.breakFlag = 0;
  if (breakSwitchedOff()) {
    shell::Beep();
    return false;
  }
  gMacro.pauseBits = 0;
  display::gPointer.drillMode = display::kDrillOff;
  if (display::gPointer.inputRangeMode) {
    display::gPointer.inputRangeMode = false;
    display::redrawAll();
  }
  // A running macro meets the Break as an error: its trap, or the end.
  if (gMacro.level > 0) takeTrap(false);
  return true;
}

// }====

// {==== Levels =========================================================================

void redrawAfterMacros() {
  if (!display::gScreen.worksheetShown) return;
  display::redrawAll();
}

// The work a macro started by a key interrupts.
void saveInterruptedWork() {
  InterruptedWork& w = gMacro.interrupted;
  w.cellCurrent = store::gCurrentCell.position.offset >= 0;
  if (w.cellCurrent) {
    w.cellColumn = static_cast<std::int16_t>(store::ColumnOfPosition(store::gCurrentCell.position));
    w.cellRow = static_cast<std::int16_t>(core::get16(store::gCurrentCell.record + store::kRowOffset));
  }
  w.currentRange = store::gCurrentRange;
  w.outputRow = display::gScreen.row;
  w.outputColumn = display::gScreen.column;
  w.outputAttribute = display::gScreen.attribute;
}

void restoreInterruptedWork() {
  const InterruptedWork& w = gMacro.interrupted;
  if (w.cellCurrent) store::FindCell(w.cellColumn, w.cellRow);
  store::gCurrentRange = w.currentRange;
  display::gScreen.row = w.outputRow;
  display::gScreen.column = w.outputColumn;
  display::gScreen.attribute = w.outputAttribute;
}

// The end of the last level: what the macros set up for themselves goes.
void allMacrosEnded() {
  gMacro.level = 0;
  gMacro.pauseBits = 0;
  gMacro.loopCount = 0;
  gMacro.trap = ErrorTrap{};
  gMacro.repeatCount = 0;
  gMacro.textColumn = 0;
  restoreInterruptedWork();
  redrawAfterMacros();
}

// Pushes a level at a cell; false when the stack is full.
bool pushLevel(int column, int row, std::string_view arguments) {
  if (gMacro.level >= kMaxLevels) {
    gMacro.trap = ErrorTrap{};
    core::ShowMessageError(core::Msg::MacroStackOverflow);
    return false;
  }
  if (gMacro.level == 0) {
    saveInterruptedWork();
    if (display::gScreen.worksheetShown) display::drawStatusLine();  // CMD
  }
  MacroLevel& l = gMacro.levels[++gMacro.level];
  l.column = static_cast<std::int16_t>(column);
  l.row = static_cast<std::int16_t>(row);
  l.position = 0;
  std::size_t n = arguments.size() < kMaxMacroText ? arguments.size() : kMaxMacroText;
  if (n > 0) std::memcpy(l.arguments, arguments.data(), n);
  l.arguments[n] = '\0';
  l.argumentLength = static_cast<std::int16_t>(n);
  gMacro.textColumn = 0;
  return true;
}

// The top-left cell of a location text; false when it names none.
bool locationCell(std::string_view location, int* column, int* row) {
  if (location.empty()) return false;
  store::RangeAddress saved = store::gCurrentRange;
  core::PushText(location);
  bool found = store::ParseRangeQuiet() && onTheSheet(store::gCurrentRange);
  if (found) {
    store::RangeAddress r = store::gCurrentRange;
    *column = r.firstColumn < r.lastColumn ? r.firstColumn : r.lastColumn;
    *row = r.firstRow < r.lastRow ? r.firstRow : r.lastRow;
  }
  store::gCurrentRange = saved;
  return found;
}

// The level ends: the one below goes on, or a loop whose body it was goes
// round again.
void endLevel() {
  if (gMacro.level <= 1) {
    allMacrosEnded();
    return;
  }
  --gMacro.level;
  gMacro.textColumn = 0;
  if (gMacro.loopCount == 0) return;
  ForRecord& f = gMacro.loops[gMacro.loopCount - 1];
  if (f.level != gMacro.level) return;
  store::FindCell(f.counterColumn, f.counterRow);
  double counter = (store::CellFound() ? store::ReadReal() : 0.0) + f.step;
  storeNumberInCell(f.counterColumn, f.counterRow, counter);
  bool beyond = f.step > 0 ? counter > f.stop : counter < f.stop;
  if (beyond) {
    --gMacro.loopCount;
    flagRecalculation();
    return;
  }
  pushLevel(f.bodyColumn, f.bodyRow, {});
}

// }====

// {==== The text stream ===================================================================

// Makes the buffer hold the current level's cell: its text, or -1 when the
// cell ends the macro at this level.
void loadText() {
  const MacroLevel& l = gMacro.levels[gMacro.level];
  if (gMacro.textColumn == l.column && gMacro.textRow == l.row &&
      gMacro.textWrites == store::gCellStore.writeCount) {
    return;
  }
  gMacro.textColumn = l.column;
  gMacro.textRow = l.row;
  gMacro.textLength = -1;
  store::FindCell(l.column, l.row);
  if (store::CellFound()) {
    std::uint16_t flags = store::gCurrentCell.flags;
    if (store::isTextKind(flags) && (flags & store::kValueStateMask) == store::kStateValue) {
      gMacro.textLength = static_cast<std::int16_t>(store::CopyText(gMacro.text));
    }
  }
  gMacro.textWrites = store::gCellStore.writeCount;
}

// The next character of the current level, moving down cells and ending
// levels as their columns end; -1 when no macro runs any more.
int takeCharacter() {
  for (;;) {
    if (gMacro.level == 0) return -1;
    loadText();
    MacroLevel& l = gMacro.levels[gMacro.level];
    if (gMacro.textLength < 0) {
      endLevel();
      continue;
    }
    if (l.position >= gMacro.textLength) {
      ++l.row;
      l.position = 0;
      continue;
    }
    return static_cast<std::uint8_t>(gMacro.text[l.position++]);
  }
}

// The next character of the current cell without taking it; -1 at its end.
int peekCharacter() {
  if (gMacro.level == 0) return -1;
  loadText();
  const MacroLevel& l = gMacro.levels[gMacro.level];
  return gMacro.textLength >= 0 && l.position < gMacro.textLength ? static_cast<std::uint8_t>(gMacro.text[l.position])
                                                                  : -1;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Remembers the command text from its opening brace for error reports.
void noteCommand(std::string_view text) {
  std::size_t n = text.size() < kMaxMacroText ? text.size() : kMaxMacroText;
  std::memcpy(gMacro.commandText, text.data(), n);
  gMacro.commandLength = static_cast<std::int16_t>(n);
  gMacro.commandColumn = gMacro.textColumn;
  gMacro.commandRow = gMacro.textRow;
}

// A key from the macro: the pending repeat when a count follows.
core::KeyCode keyWithCount(core::KeyCode k, bool repeat, std::string_view count) {
  if (!repeat || count.empty()) return k;
  char digits[16];
  std::size_t n = count.size() < sizeof digits - 1 ? count.size() : sizeof digits - 1;
  std::memcpy(digits, count.data(), n);
  digits[n] = '\0';
  char* end = nullptr;
  long times = std::strtol(digits, &end, 10);
  while (end != nullptr && *end == ' ') ++end;
  if (end == digits || *end != '\0' || times > kMaxRepeat) times = 1;
  if (times < 1) return key::None;
  gMacro.repeatKey = k;
  gMacro.repeatCount = static_cast<std::int16_t>(times - 1);
  return k;
}

// {BEEP n}: the tone follows the remainder of n by 4 (which takes n's sign).
void beepTone(std::string_view argument) {
  int hertz = 1040;
  if (!argument.empty()) {
    double n = 0;
    hertz = 520;
    if (argumentNumber(argument, &n)) {
      double rest = std::trunc(std::fmod(n, 4.0));  // no cast: n may lie beyond any integer
      hertz = rest == 0 ? 520 : rest == 1 ? 1040 : rest == 2 ? 3350 : 3600;
    }
  }
  shell::BeepTone(hertz);
}

// {EDIT}~ on a calculated cell: that one cell is recalculated once instead.
bool editOfCalculatedCell() {
  if (peekCharacter() != '~') return false;
  int column = display::gWorksheet.pointerColumn, row = display::gWorksheet.pointerRow;
  store::FindCell(column, row);
  if (!store::CellFound() || (store::gCurrentCell.flags & store::kCalculatedBit) == 0) return false;
  ++gMacro.levels[gMacro.level].position;  // the "~"
  formula::RecalculateFrom(column, row);
  display::redrawAll();
  return true;
}

// The brace at the read position (its "{" taken): a key, a command run, or
// nothing. Returns the key, or key::None to read on.
core::KeyCode runBrace() {
  MacroLevel& l = gMacro.levels[gMacro.level];
  int open = l.position - 1;
  std::string_view rest(gMacro.text + open, static_cast<std::size_t>(gMacro.textLength - open));
  // "{{}" and "{~}": the brace and the tilde.
  if (rest.size() >= 3 && (rest[1] == '{' || rest[1] == '~') && rest[2] == '}') {
    l.position = static_cast<std::int16_t>(open + 3);
    traceMacroStep(rest.substr(0, 3));
    return static_cast<core::KeyCode>(static_cast<std::uint8_t>(rest[1]));
  }
  // A comment runs to the next "}".
  if (rest.size() >= 2 && rest[1] == ';') {
    std::size_t close = rest.find('}');
    l.position = static_cast<std::int16_t>(close == std::string_view::npos ? gMacro.textLength : open + close + 1);
    return key::None;
  }
  // The closing brace, past double-quoted parts.
  std::size_t close = std::string_view::npos;
  bool quoted = false;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == '"') quoted = !quoted;
    if (!quoted && rest[i] == '}') {
      close = i;
      break;
    }
  }
  if (close == std::string_view::npos) {
    noteCommand(rest);
    l.position = static_cast<std::int16_t>(gMacro.textLength);
    reportMacroError(core::Msg::ErrorInMacroCommand);
    return key::None;
  }
  std::string_view whole = rest.substr(0, close + 1);
  l.position = static_cast<std::int16_t>(open + close + 1);
  std::string_view inside = rest.substr(1, close - 1);
  if (inside.empty()) return key::None;  // "{}"
  traceMacroStep(whole);
  if (inside == "?") {
    gMacro.pauseBits |= kPauseInput;
    if (display::gScreen.worksheetShown) display::drawStatusLine();
    return key::None;
  }
  std::size_t blank = inside.find(' ');
  std::string_view name = inside.substr(0, blank);
  std::string_view arguments = blank == std::string_view::npos ? std::string_view() : inside.substr(blank + 1);
  char upperName[24];
  const Keyword* keyword = nullptr;
  if (name.size() < sizeof upperName) {
    for (std::size_t i = 0; i < name.size(); ++i) upperName[i] = upper(name[i]);
    keyword = findKeyword(std::string_view(upperName, name.size()));
  }
  noteCommand(whole);
  if (keyword == nullptr) {
    // Not a keyword: a subroutine call of that name; an unknown name ends the level.
    int column = 0, row = 0;
    if (locationCell(name, &column, &row)) {
      callSubroutine(column, row, arguments);
    } else {
      endLevel();
    }
    return key::None;
  }
  std::int16_t code = keyword->code;
  if (isIgnoredCode(code)) return key::None;
  if (code == 7) {  // BEEP takes its number as a tone choice
    beepTone(arguments);
    return key::None;
  }
  if (code == key::Break) {
    core::gRun.breakFlag = 1;
    return key::None;
  }
  if (isKeyCode(code)) {
    if (code == key::F2 && arguments.empty() && editOfCalculatedCell()) return key::None;
    return keyWithCount(code, keyword->repeat, arguments);
  }
  CommandHandler handler = commandHandler(code);
  if (handler == nullptr) return key::None;
  CommandCall call{};
  call.code = code;
  call.text = arguments;
  if (!splitArguments(arguments, &call)) {
    reportMacroError(core::Msg::ErrorInMacroCommand);
    return key::None;
  }
  gMacro.commandKey = key::None;
  return handler(call) == CommandResult::Key ? gMacro.commandKey : key::None;
}

// The text of a classic command's argument: up to the next "~".
std::string classicArgument() {
  std::string text;
  for (int c = takeCharacter(); c >= 0 && c != '~'; c = takeCharacter()) text.push_back(static_cast<char>(c));
  return text;
}

// "/X" and a letter: the classic commands.
core::KeyCode runClassic(char letter) {
  char text[4] = {'/', 'X', letter, '\0'};
  noteCommand(text);
  traceMacroStep(text);
  CommandCall call{};
  auto run = [&call](std::int16_t code, const std::string& argument) {
    call.code = code;
    call.text = argument;
    call.count = argument.empty() ? 0 : 1;
    call.argument[0] = argument;
    CommandHandler handler = commandHandler(code);
    if (handler != nullptr && handler(call) == CommandResult::Key) return gMacro.commandKey;
    return core::KeyCode{key::None};
  };
  switch (upper(letter)) {
    case 'G': return run(277, classicArgument());  // BRANCH
    case 'C': return run(299, classicArgument());  // MACSUB
    case 'I': return run(282, classicArgument());  // IF
    case 'M': return run(274, classicArgument());  // MENUBRANCH
    case 'L':
    case 'N': {
      std::string message = classicArgument();
      std::string location = classicArgument();
      call.code = upper(letter) == 'L' ? 271 : 272;  // GETLABEL, GETNUMBER
      call.count = 2;
      call.argument[0] = message;
      call.argument[1] = location;
      CommandHandler handler = commandHandler(call.code);
      if (handler != nullptr && handler(call) == CommandResult::Key) return gMacro.commandKey;
      return key::None;
    }
    case 'Q': stopAllMacros(); return key::None;
    case 'R': returnFromLevel(); return key::None;
    default:
      shell::Beep();
      stopAllMacros();
      return key::None;
  }
}

// One step of the running macro: a key, or key::None to step again.
core::KeyCode macroStep() {
  int c = takeCharacter();
  if (c < 0) return key::None;
  if (c == '~') {
    traceMacroStep("~");
    return key::Enter;
  }
  if (c == '{') return runBrace();
  if (c == '/' && !gMacro.slashLock) {
    int next = peekCharacter();
    if (next == 'X' || next == 'x') {
      ++gMacro.levels[gMacro.level].position;
      int letter = takeCharacter();
      return letter < 0 ? key::None : runClassic(static_cast<char>(letter));
    }
  }
  if (c < 32) {
    shell::Beep();
    return key::None;
  }
  char shown[2] = {static_cast<char>(c), '\0'};
  traceMacroStep(shown);
  return static_cast<core::KeyCode>(c);
}

// }====

// {==== Keys typed by the user ============================================================

// The group and number (1 to 12) of a function key; false for other keys.
bool functionKeyOf(core::KeyCode k, int* group, int* number) {
  struct Range {
    core::KeyCode first;
    int group;
  };
  static constexpr Range kTen[] = {{key::F1, kPlainKeys}, {key::ShiftF1, kShiftKeys},
                                   {key::CtrlF1, kCtrlKeys}, {key::AltF1, kAltKeys}};
  for (const Range& r : kTen) {
    if (k >= r.first && k < r.first + 10) {
      *group = r.group;
      *number = k - r.first + 1;
      return true;
    }
  }
  // F11 and F12: scan codes 0x85 and 0x86, then Shift, Ctrl and Alt in pairs.
  int scan = k - core::kExtendedBase;
  if (scan >= 0x85 && scan <= 0x8C) {
    static constexpr int kGroups[] = {kPlainKeys, kShiftKeys, kCtrlKeys, kAltKeys};
    *group = kGroups[(scan - 0x85) / 2];
    *number = 11 + (scan - 0x85) % 2;
    return true;
  }
  return false;
}

// A key the key table names starts the macro beside it; true when it did.
bool keyTableStarts(core::KeyCode k) {
  const store::RangeAddress& t = gMacro.keyTable;
  if (t.firstColumn <= 0) return false;
  char buffer[24];
  if (keyNameText(k, buffer).empty()) return false;
  for (int row = t.firstRow; row <= t.lastRow; ++row) {
    store::FindCell(t.firstColumn, row);
    if (!store::CellFound()) continue;
    std::uint16_t flags = store::gCurrentCell.flags;
    if (!store::isTextKind(flags) || (flags & store::kValueStateMask) != store::kStateValue) continue;
    char text[store::kMaxStoredText];
    int n = store::CopyText(text);
    std::string_view name(text, static_cast<std::size_t>(n));
    core::KeyCode named = key::None;
    if (name == "~") {
      named = key::Enter;
    } else if (n >= 3 && name.front() == '{' && name.back() == '}') {
      char upperName[24];
      std::string_view inside = name.substr(1, name.size() - 2);
      if (inside.size() >= sizeof upperName) continue;
      for (std::size_t i = 0; i < inside.size(); ++i) upperName[i] = upper(inside[i]);
      const Keyword* keyword = findKeyword(std::string_view(upperName, inside.size()));
      if (keyword != nullptr && isKeyCode(keyword->code)) named = keyword->code;
    }
    if (named != k) continue;
    callSubroutine(t.firstColumn + 1, row);
    return true;
  }
  return false;
}

// Function keys, Alt letters and the keys that act wherever the program
// waits. True when the key was used up here.
bool consumedByKeySource(core::KeyCode k) {
  int group = 0, number = 0;
  if (functionKeyOf(k, &group, &number)) {
    FunctionKeyBinding& b = gMacro.functionKeys[group][number - 1];
    if (b.state == kKeyDisabled) {
      shell::Beep();
      return true;
    }
    if (b.state == kKeyBound) {
      startMacro(b.location);
      return true;
    }
  }
  switch (k) {
    case key::Ins:
      if (gMacro.pauseBits & kPauseGetKey) return false;  // GET takes it as a key
      display::ToggleOverwrite();
      return true;
    case key::CtrlF10:
      display::ToggleRetraceSync();
      return true;
    case key::CtrlEnd:
      gMacro.pauseBits &= static_cast<std::uint16_t>(~kPauseHold);
      if (display::gScreen.worksheetShown) display::drawStatusLine();
      return true;
    case key::Enter:
      if ((gMacro.pauseBits & kPauseInput) == 0) return false;
      gMacro.pauseBits &= static_cast<std::uint16_t>(~kPauseInput);
      if (display::gScreen.worksheetShown) display::redrawAll();
      return true;
    default: break;
  }
  char letter = core::altLetter(k);
  if (letter != 0 && (gMacro.level == 0 || display::gPointer.inputRangeMode)) {
    if (gMacro.level != 0) stopAllMacros();
    const char name[3] = {'\\', letter, '\0'};
    if (!startMacro(name)) shell::Beep();
    return true;
  }
  return false;
}

// A frozen screen or panel that no macro keeps frozen is drawn again.
void thawWhenIdle() {
  if (gMacro.level != 0) return;
  display::WorksheetDisplayState& w = display::gWorksheet;
  if (!w.screenFrozen && !w.panelFrozen) return;
  w.screenFrozen = false;
  w.panelFrozen = false;
  display::redrawAll();
}

// A key from the keyboard, after the tables had their say; key::None when
// none is waiting or the key was used up.
core::KeyCode keyFromKeyboard() {
  gMacro.keyFromKeyboard = -1;
  thawWhenIdle();
  core::KeyCode k = shell::ReadKey();
  if (k == key::None) return key::None;
  if (keyTableStarts(k)) return key::None;
  if (consumedByKeySource(k)) return key::None;
  return k;
}

// }====

}  // namespace

// {==== The key source ===================================================================

void ResetMacroState() {
  gMacro = MacroState{};
}

namespace {

core::KeyCode keySource(bool zeroWhenMacrosEnd) {
  for (;;) {
    followKeyboardFlags();
    if (gMacro.repeatCount > 0) {
      --gMacro.repeatCount;
      gMacro.keyFromKeyboard = 0;
      return gMacro.repeatKey;
    }
    if (core::gRun.breakFlag != 0) {
      if (takeBreak()) {
        gMacro.keyFromKeyboard = -1;
        return key::Break;
      }
      continue;
    }
    core::KeyCode k = key::None;
    if (macroWaits()) {
      k = keyFromKeyboard();
      if (k == key::None) {
        if (macroWaits() && gMacro.repeatCount == 0 && core::gRun.breakFlag == 0) platform::keyboardIdle();
        continue;
      }
    } else {
      gMacro.keyFromKeyboard = 0;
      k = macroStep();
      if (k == key::None) {
        if (zeroWhenMacrosEnd && gMacro.level == 0) return key::None;
        continue;
      }
      // Keys a macro gives act as typed ones do, but the tables are the user's.
      if (k == key::Ins && (gMacro.pauseBits & kPauseGetKey) == 0) {
        display::ToggleOverwrite();
        continue;
      }
    }
    // F1 and Ctrl-F1 open help and are not handed on; until the help viewer
    // is there they beep (a message box would stop a running macro).
    if (k == key::F1 || k == key::CtrlF1) {
      shell::Beep();
      continue;
    }
    return k;
  }
}

}  // namespace

core::KeyCode nextKey() { return keySource(false); }

core::KeyCode nextMainLoopKey() { return keySource(true); }

// }====

// {==== Starting and ending macros =========================================================

bool breakSwitchedOff() { return files::settingsWord(files::settings::BreakOff) == -1; }
void setBreakSwitchedOff(bool off) { files::setSettingsWord(files::settings::BreakOff, off ? -1 : 0); }
bool breakInterrupts() { return core::gRun.breakFlag != 0 && !breakSwitchedOff(); }

bool startMacro(std::string_view location) {
  int column = 0, row = 0;
  if (!locationCell(location, &column, &row)) return false;
  return pushLevel(column, row, {});
}

void startStartupMacros() {
  if (breakInterrupts()) return;
  for (const char* name : {"\\1", "\\0", "\\@"}) startMacro(name);
}

void chooseAndRunMacro() {
  shell::gSlashMenu.currentPrompt = static_cast<core::MessageId>(core::Msg::SelectTheMacroToRun);
  char location[kMaxMacroText + 1] = {};
  bool chosen = false;
  if (store::gRanges.nameCount > 0) {
    if (display::ChooseName(shell::gSlashMenu.currentPrompt, store::kRangeNameColumn) > 0) {
      core::PopOut(location);
      chosen = true;
    } else if (core::gRun.breakFlag != 0) {
      return;
    }
  }
  if (!chosen) {
    display::drawPanel();
    display::gRangePrompt.prompt = shell::gSlashMenu.currentPrompt;
    display::gRangePrompt.unanchoredStart = true;
    if (display::PromptRange() != display::kRangeAccepted) return;
    store::PushRangeText();
    core::PopOut(location);
  }
  stopAllMacros();
  if (!startMacro(location)) core::ShowMessageError(core::Msg::InvalidCellOrRangeAddress);
}

bool callSubroutine(int column, int row, std::string_view arguments) { return pushLevel(column, row, arguments); }

void branchTo(int column, int row) {
  if (gMacro.level == 0) return;
  MacroLevel& l = gMacro.levels[gMacro.level];
  l.column = static_cast<std::int16_t>(column);
  l.row = static_cast<std::int16_t>(row);
  l.position = 0;
  gMacro.textColumn = 0;
}

void returnFromLevel() {
  if (gMacro.level > 0) endLevel();
}

void restartAtLevelOne() {
  if (gMacro.level <= 1) return;
  gMacro.levels[1] = gMacro.levels[gMacro.level];
  gMacro.level = 1;
  gMacro.loopCount = 0;
}

void continueInNextCell() {
  if (gMacro.level == 0) return;
  MacroLevel& l = gMacro.levels[gMacro.level];
  ++l.row;
  l.position = 0;
}

void stopAllMacros() {
  if (gMacro.level == 0) {
    gMacro.pauseBits = 0;
    return;
  }
  allMacrosEnded();
}

// }====

// {==== Errors ===============================================================================

void reportMacroError(core::Msg id) {
  core::PushMessage(id);
  store::PushCellAddressText(gMacro.commandColumn, gMacro.commandRow);
  core::Concat();
  core::AppendColonBlank();
  core::AppendBytes(gMacro.commandText, gMacro.commandLength);
  // The error trap does not catch it: the macros stop before the box.
  display::gWorksheet.panelFrozen = false;
  stopAllMacros();
  core::ShowError();
}

bool trapError() { return takeTrap(true); }

namespace {

bool takeTrap(bool messageOnTop) {
  if (gMacro.level == 0) return false;
  ErrorTrap trap = gMacro.trap;
  if (trap.column <= 0) {
    stopAllMacros();
    return false;
  }
  gMacro.trap = ErrorTrap{};
  // The message being shown is the top string (the error box's).
  if (messageOnTop && trap.messageColumn > 0 && core::StackLevel() > 0 && core::TopKind() == core::kKindString) {
    std::string message(core::TopText());
    storeLabelInCell(trap.messageColumn, trap.messageRow, message);
    flagRecalculation();
  }
  gMacro.pauseBits = 0;
  branchTo(trap.column, trap.row);
  return true;
}

}  // namespace

// }====

// {==== Loops =================================================================================

bool beginForLoop(int counterColumn, int counterRow, double start, double stop, double step, int bodyColumn,
                  int bodyRow) {
  if (gMacro.loopCount >= kMaxForLoops) {
    shell::Beep();
    return false;
  }
  storeNumberInCell(counterColumn, counterRow, start);
  bool beyond = step > 0 ? start > stop : start < stop;
  if (beyond) return true;
  ForRecord& f = gMacro.loops[gMacro.loopCount++];
  f = {gMacro.level, static_cast<std::int16_t>(counterColumn), static_cast<std::int16_t>(counterRow), stop, step,
       static_cast<std::int16_t>(bodyColumn), static_cast<std::int16_t>(bodyRow)};
  if (!callSubroutine(bodyColumn, bodyRow)) --gMacro.loopCount;
  return true;
}

bool breakForLoop() {
  if (gMacro.loopCount == 0) return false;
  const ForRecord& f = gMacro.loops[gMacro.loopCount - 1];
  if (f.level != gMacro.level - 1) return false;
  --gMacro.loopCount;
  flagRecalculation();
  endLevel();
  return true;
}

// }====

// {==== What other parts ask ======================================================================

std::string_view keyNameText(core::KeyCode k, char* buffer) {
  if (k == key::Enter) return "~";
  if (k == key::F4) return "{ABS}";
  // The longest-named keyword of the key: names of two or more letters in braces.
  const Keyword* best = nullptr;
  for (const Keyword& w : keywords()) {
    if (w.code != k || !isKeyCode(w.code) || w.name.size() < 2) continue;
    if (best == nullptr || w.name.size() > best->name.size()) best = &w;
  }
  if (best != nullptr) {
    buffer[0] = '{';
    std::memcpy(buffer + 1, best->name.data(), best->name.size());
    buffer[best->name.size() + 1] = '}';
    return std::string_view(buffer, best->name.size() + 2);
  }
  if (k >= 32 && k <= 255) {
    buffer[0] = static_cast<char>(k);
    return std::string_view(buffer, 1);
  }
  return {};
}

void traceMacroStep(std::string_view what) {
  if (!platform::traceOpen()) return;
  char line[kMaxMacroText + 48];
  char address[8] = {};
  char letters[4];
  int n = store::columnLetters(gMacro.textColumn, letters);
  std::snprintf(address, sizeof address, "%.*s%d", n, letters, gMacro.textRow);
  int length = std::snprintf(line, sizeof line, "%d %s %.*s", gMacro.level, address, static_cast<int>(what.size()),
                             what.data());
  if (length >= static_cast<int>(sizeof line)) length = static_cast<int>(sizeof line) - 1;  // a long brace is cut
  platform::traceWrite(std::string_view(line, static_cast<std::size_t>(length < 0 ? 0 : length)));
}

// }====

namespace {
bool loadDrillTable(std::span<const std::uint8_t> member, core::SavedStrings) {
  gMacro.drillTable = store::savedRange(member.data());
  return true;
}
void saveDrillTable(std::span<std::uint8_t> member, core::SavedStrings) {
  store::putSavedRange(gMacro.drillTable, member.data());
}

constexpr core::SavedField kSavedFields[] = {
    core::flagField<core::SavedMember::EscapeLock>(&gMacro.escapeLock),
    core::flagField<core::SavedMember::SlashLock>(&gMacro.slashLock),
    core::customField<core::SavedMember::DrillTable>(loadDrillTable, saveDrillTable),
};
}  // namespace

std::span<const core::SavedField> macroSavedFields() { return kSavedFields; }

}  // namespace macro
