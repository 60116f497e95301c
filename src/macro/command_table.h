// command_table.h: the macro commands as data: every command code of the
// keyword table (256-299, 900-967) with the function that runs it, and what
// the engine hands a command.
//
// A command is a function of its call: the code, the text of its arguments
// and the arguments split apart (macro_arguments.h). It answers whether the
// engine reads on or whether it left a key in gMacro.commandKey. Errors go to
// reportMacroError (macro_engine.h), which stops every macro. The commands
// live in files by family: flow_commands, data_commands, text_file_commands,
// screen_commands, macro_menus and environment_commands.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/range_address.h"

namespace macro {

constexpr int kMaxArguments = 8;

struct CommandCall {
  std::int16_t code;                         // the keyword's code
  std::string_view text;                     // the arguments' text: after the keyword and one blank
  int count;                                 // arguments, 0 to kMaxArguments
  std::string_view argument[kMaxArguments];  // each as written, without the blanks around it
};

enum class CommandResult : std::uint8_t {
  Continue,  // the engine reads on
  Key,       // the command gives the key in gMacro.commandKey
};

using CommandHandler = CommandResult (*)(const CommandCall& call);

// The handler of a command code, or null for a code that is no command (the
// accepted-and-ignored names 968-992 are not commands).
CommandHandler commandHandler(std::int16_t code);

// Whether a code is one of the names that are accepted and do nothing.
constexpr bool isIgnoredCode(std::int16_t code) { return code >= 968 && code <= 992; }

// Splits an argument text as a command receives it: at most kMaxArguments
// arguments, divided by ";" (and by "," unless the decimal point is a comma),
// except inside parentheses or double quotes; blanks around each argument
// are dropped. False when there are more than kMaxArguments.
bool splitArguments(std::string_view text, CommandCall* call);

// A command that the run-time does not have yet: "Not currently implemented."
// in the error box, as the menu leaves without a command show it.
CommandResult notImplemented(const CommandCall& call);

// ---- What the commands share ------------------------------------------------------

// Message 278 (wrong arguments) or 255 (a cell of the wrong kind) for the
// command being run; every macro stops.
CommandResult wrongCommand();
CommandResult wrongCell();

// The range location argument `i` names, its corners in order; false (and
// message 278) when there is no such argument or it names none.
bool rangeArgument(const CommandCall& call, int i, store::RangeAddress* range);

// Its top-left cell.
bool cellArgument(const CommandCall& call, int i, int* column, int* row);

// A command of no arguments: the action, or message 278 when some are given.
CommandResult onlyWithoutArguments(const CommandCall& call, void (*action)());

}  // namespace macro
