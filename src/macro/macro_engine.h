// macro_engine.h: the key source of the whole program, `nextKey`, and the
// macro engine behind it.
//
// Every part that waits for a key asks `nextKey`. It returns the next key of
// the running macro or, when no macro runs or the macro waits for input, a key
// read from the keyboard. On the way it runs the macro's commands, keeps the
// macro call stack, and handles the keys that act wherever the program waits.
//
// A macro is a column of label cells whose texts, read from the top down, form
// one stream: characters are keys ("~" is Enter), braces hold a key name or a
// command of the keyword table ({DOWN 3}, {LET A1,2}) or, for a name that is
// no keyword, a subroutine call; "{;...}" is a comment, "{{}" and "{~}" are
// the brace and the tilde, "{?}" waits for the user's Enter, and "/X" with a
// letter is a classic command. A cell that is missing, not a label or not in
// the value state ends the macro at its level; an empty label is passed over.
//
// Levels 1 to 50: each holds the cell being read and the next character in
// it. The text of the current level's cell is buffered and read again when
// the level moves to another cell or the cell store was written since, so a
// macro may write its own next cells. The commands themselves are in the
// command table (command_table.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/key_codes.h"
#include "core/messages.h"
#include "core/saved_state.h"
#include "store/cell_store.h"
#include "store/range_address.h"

namespace macro {

constexpr int kMaxLevels = 50;
constexpr int kMaxForLoops = 10;
constexpr int kMaxMacroText = 240;      // characters of a call's arguments, and of a command's text in reports
constexpr int kMaxCellText = store::kMaxStoredText;  // a macro cell is read whole, however long the store let it be
static_assert(kMaxCellText <= 32767, "read positions in a cell are 16-bit");
constexpr int kMaxLocationText = 80;    // a function key's macro location
constexpr int kFunctionKeys = 12;       // F1 to F12 in each group

// Pause bits.
constexpr std::uint16_t kPauseInput = 1;    // "{?}" waits for Enter
constexpr std::uint16_t kPauseGetKey = 2;   // a command reads one key or menu choice
constexpr std::uint16_t kPauseHalt = 4;     // halted by {PAUSE}
constexpr std::uint16_t kPausePage = 8;     // halted by {PAUSEPG}
constexpr std::uint16_t kPauseHold = 16;    // held until Ctrl-End

// A function key's state in its group.
constexpr std::int8_t kKeyNormal = 0;
constexpr std::int8_t kKeyDisabled = -1;
constexpr std::int8_t kKeyBound = 1;

enum FunctionKeyGroup { kPlainKeys, kShiftKeys, kCtrlKeys, kAltKeys, kFunctionKeyGroups };

// One level of the macro stack.
struct MacroLevel {
  std::int16_t column;                  // the cell being read
  std::int16_t row;
  std::int16_t position;                // the next character of its text
  char arguments[kMaxMacroText + 1];    // the arguments of the call that started it ({NAME a, b})
  std::int16_t argumentLength;
};

// A running FOR loop: its body runs one level above `level`.
struct ForRecord {
  std::int16_t level;                   // the level that runs the loop
  std::int16_t counterColumn, counterRow;
  double stop;
  double step;
  std::int16_t bodyColumn, bodyRow;     // the subroutine that forms the body
};

// The error trap of {ONERROR}; column 0: none.
struct ErrorTrap {
  std::int16_t column, row;             // where the macro branches
  std::int16_t messageColumn, messageRow;  // where the message goes; column 0: nowhere
};

struct FunctionKeyBinding {
  std::int8_t state;                    // kKeyNormal, kKeyDisabled or kKeyBound
  char location[kMaxLocationText + 1];  // the macro a bound key starts
};

// What a macro started from a key restores when it ends, so that the work it
// interrupted finds it as it was.
struct InterruptedWork {
  bool cellCurrent;                     // a record was current
  std::int16_t cellColumn, cellRow;     // and its address
  store::RangeAddress currentRange;
  std::int16_t outputRow, outputColumn; // the screen's output position and attribute
  std::uint8_t outputAttribute;
};

struct MacroState {
  std::int16_t level;           // macro level: 0 when no macro runs, up to 50
  std::uint16_t pauseBits;      // why the running macro waits
  std::int16_t keyFromKeyboard; // -1: the last key came from the user; 0: from a macro or a repeat
  core::KeyCode repeatKey;      // pending repeat: this key is delivered repeatCount more times
  std::int16_t repeatCount;     //   before any other
  bool escapeLock;              // {ESCAPEOFF}: Esc is refused by the key reader
  bool slashLock;               // {SLASHOFF}: "/" opens no menu
  std::uint8_t shownKeyboardFlags;  // locks and held keys as the status line last showed them

  MacroLevel levels[kMaxLevels + 1];  // levels[1] .. levels[level]
  // The buffered text of the current level's cell.
  char text[kMaxCellText];
  std::int16_t textLength;      // -1: the cell ends the macro (missing, no label, no value)
  std::int16_t textColumn, textRow;  // the cell it came from; textColumn 0: nothing buffered
  std::uint32_t textWrites;     // the cell store's write count when it was read

  ForRecord loops[kMaxForLoops];
  std::int16_t loopCount;
  ErrorTrap trap;
  store::RangeAddress keyTable;  // {SETKEY}; firstColumn 0: none
  store::RangeAddress drillTable;  // {DRILLDOWN}: area ranges as labels, each area's macro beside; firstColumn 0: none
  bool entryDefault;            // {GETDEFAULTON}: GETLABEL and GETNUMBER offer the target cell's content
  FunctionKeyBinding functionKeys[kFunctionKeyGroups][kFunctionKeys];

  // The command being run: its text from the opening brace, and its cell.
  char commandText[kMaxMacroText + 1];
  std::int16_t commandLength;
  std::int16_t commandColumn, commandRow;
  core::KeyCode commandKey;     // the key a command gives (CHARCODE)
  InterruptedWork interrupted;  // saved when a level-1 macro starts from a key
};
extern MacroState gMacro;

// No macro, no pause, no locks, no tables; Ctrl-Break enabled.
void ResetMacroState();

// The members of the saved state the macro engine holds: the Esc and "/"
// locks, and the drill-down table (whose areas the program file's loader
// marks once the cells are in: the marks themselves are not saved).
std::span<const core::SavedField> macroSavedFields();

// ---- The key source ------------------------------------------------------------

// The next key; never 0.
core::KeyCode nextKey();

// The main loop's key: as nextKey, but 0 when the last macro has just ended,
// so that the loop brings the screen up to date before it waits for the user.
core::KeyCode nextMainLoopKey();

// ---- Starting and ending macros ---------------------------------------------------

// Starts the macro at a location text (a range name or a cell address) one
// level higher. False when the location names no cell (nothing runs) or the
// stack is full (message 252 was shown).
bool startMacro(std::string_view location);

// Ctrl-Break only beeps: the application's setting, which {BREAKOFF} and
// {BREAKON} change (and a save keeps).
bool breakSwitchedOff();
void setBreakSwitchedOff(bool off);

// Whether a Ctrl-Break is pending and not switched off: long commands then
// stop, and the key source meets it as the Break key.
bool breakInterrupts();

// The names "\1", "\0" and "\@", each one level higher, unless a Ctrl-Break
// is pending while Ctrl-Break is enabled (the load sequence's last step).
void startStartupMacros();

// Alt-F3 in READY: the user picks a macro by name (or gives its address) and
// it runs at level 1.
void chooseAndRunMacro();

// A new level reading at (column, row); `arguments` are the call's, for
// {DEFINE}. False when the stack is full.
bool callSubroutine(int column, int row, std::string_view arguments = {});

// The current level goes on reading at (column, row).
void branchTo(int column, int row);

// The current level ends; its caller goes on after the call.
void returnFromLevel();

// The current level becomes level 1: the callers are forgotten.
void restartAtLevelOne();

// The rest of the current cell is skipped; reading goes on in the cell below.
void continueInNextCell();

// Ends every macro level.
void stopAllMacros();

// ---- Errors ------------------------------------------------------------------------

// A macro command's error: message 278 "Error in macro command: " (or 255
// "Target cell is of wrong type: "), the macro cell's address, ": " and the
// command text from its opening brace, in the error box; all macros stop. The
// error trap does not catch it.
void reportMacroError(core::Msg id);

// Called by the error box for an error shown while a macro runs, and on
// Break: true when an error trap takes the error (its message, if it has a
// cell, is written there, the trap is cleared and the current level branches
// to it; nothing is shown); otherwise all macros stop and the box shows the
// error.
bool trapError();

// ---- Loops ---------------------------------------------------------------------------

// Starts a FOR loop run by the current level: the counter is set to `start`
// and the body called unless `start` is already beyond `stop`. False (and a
// beep) when 10 loops run already.
bool beginForLoop(int counterColumn, int counterRow, double start, double stop, double step, int bodyColumn,
                  int bodyRow);

// {FORBREAK} in the body of the innermost loop ends that loop and returns from
// the body. False elsewhere (the caller beeps).
bool breakForLoop();

// ---- What other parts ask -------------------------------------------------------------

// A level is paused: keys come from the keyboard until the pause ends.
inline bool macroWaits() { return gMacro.level == 0 || gMacro.pauseBits != 0; }

// The keyword name of a key as GET stores it: "~" for Enter, "{ABS}" for F4,
// a key with a keyword name of two or more letters in braces, a character as
// itself. Empty for a key that has none.
std::string_view keyNameText(core::KeyCode key, char* buffer);

// The trace of macro steps (run --macro-trace FILE): one line per key or
// command a macro gives, with its level and cell.
void traceMacroStep(std::string_view what);

}  // namespace macro
