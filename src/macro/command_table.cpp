// command_table.cpp: every macro command code and the function that runs it,
// the splitting of arguments, what the commands share in reading them, and the
// commands the run-time does not have yet.
#include "macro/command_table.h"

#include <algorithm>
#include <array>

#include "core/failure.h"
#include "core/international_settings.h"
#include "macro/data_commands.h"
#include "macro/environment_commands.h"
#include "macro/flow_commands.h"
#include "macro/macro_arguments.h"
#include "macro/macro_engine.h"
#include "macro/macro_menus.h"
#include "macro/screen_commands.h"
#include "macro/text_file_commands.h"

namespace macro {
namespace {

struct CommandRow {
  std::int16_t code;       // the keyword table's code
  CommandHandler handler;  // what runs it
};

// The commands in code order (the names are the keyword table's).
constexpr CommandRow kRows[] = {
    {256, windowsOff},  // WINDOWSOFF
    {257, windowsOn},  // WINDOWSON
    {258, panelOff},  // PANELOFF
    {259, panelOn},  // PANELON
    {264, breakOff},  // BREAKOFF
    {265, breakOn},  // BREAKON
    {266, quit},  // QUIT
    {267, returnCommand},  // RETURN
    {268, restart},  // RESTART
    {269, indicate},  // INDICATE
    {270, get},  // GET
    {271, getLabel},  // GETLABEL
    {272, getNumber},  // GETNUMBER
    {273, look},  // LOOK
    {274, menuBranch},  // MENUBRANCH
    {275, menuCall},  // MENUCALL
    {276, wait},  // WAIT
    {277, branch},  // BRANCH
    {278, define},  // DEFINE
    {279, dispatch},  // DISPATCH
    {280, forCommand},  // FOR
    {281, forBreak},  // FORBREAK
    {282, ifCommand},  // IF
    {283, onError},  // ONERROR
    {284, blank},  // BLANK
    {285, contents},  // CONTENTS
    {286, let},  // LET
    {287, put},  // PUT
    {288, recalc},  // RECALC
    {289, recalcColumns},  // RECALCCOL
    {290, close},  // CLOSE
    {291, fileSize},  // FILESIZE
    {292, getPosition},  // GETPOS
    {293, open},  // OPEN
    {294, read},  // READ
    {295, readLine},  // READLN
    {296, setPosition},  // SETPOS
    {297, write},  // WRITE
    {298, writeLine},  // WRITELN
    {299, macsub},  // MACSUB
    {900, bordersOn},  // BORDERSON
    {901, bordersOff},  // BORDERSOFF
    {902, escapeOn},  // ESCAPEON
    {903, escapeOff},  // ESCAPEOFF
    {904, slashOn},  // SLASHON
    {905, slashOff},  // SLASHOFF
    {906, charCode},  // CHARCODE
    {907, saveOvrOn},  // SAVEOVRON
    {908, saveOvrOff},  // SAVEOVROFF
    {909, bottomLineOn},  // BOTLINEON
    {910, bottomLineOff},  // BOTLINEOFF
    {911, getDefaultOn},  // GETDEFAULTON
    {912, getDefaultOff},  // GETDEFAULTOFF
    {913, setTitle},  // SETTITLE
    {914, pausePage},  // PAUSEPG
    {915, functionKeyOn},  // FON
    {916, shiftFunctionKeyOn},  // SFON
    {917, altFunctionKeyOn},  // AFON
    {918, ctrlFunctionKeyOn},  // CFON
    {919, functionKeyOff},  // FOFF
    {920, shiftFunctionKeyOff},  // SFOFF
    {921, altFunctionKeyOff},  // AFOFF
    {922, ctrlFunctionKeyOff},  // CFOFF
    {923, functionKeyDo},  // FDO
    {924, shiftFunctionKeyDo},  // SFDO
    {925, altFunctionKeyDo},  // AFDO
    {926, ctrlFunctionKeyDo},  // CFDO
    {927, cellPointerOn},  // CELLPOINTERON
    {928, cellPointerOff},  // CELLPOINTEROFF
    {930, setBorder},  // SETBORDER
    {931, setBottomLine},  // SETBOTLINE
    {932, context},  // CONTEXT
    {933, restrict},  // RESTRICT
    {934, compatibleOn},  // WKBCOMPATIBLEON
    {935, compatibleOff},  // WKBCOMPATIBLEOFF
    {936, drill},  // DRILL
    {937, drillDown},  // DRILLDOWN
    {938, drillRestrictOn},  // DRILLRESTRICTON
    {939, drillRestrictOff},  // DRILLRESTRICTOFF
    {940, graphOn},  // GRAPHON
    {941, getFile},  // GETFILE
    {942, fileExists},  // FEXISTREPL
    {943, pause},  // PAUSE
    {944, setBottomLineShift},  // SETBOTLINESHIFT
    {945, setBottomLineAlt},  // SETBOTLINEALT
    {946, setBottomLineCtrl},  // SETBOTLINECTRL
    {947, graphOff},  // GRAPHOFF
    {948, system},  // SYSTEM
    {949, getDefaultDirectory},  // GETDEFDIR
    {950, restorePosition},  // RESTOREPOS
    {951, savePosition},  // SAVEPOS
    {952, drillRestrictKept},  // DRILLRESTRICTRI
    {953, getDirectory},  // GETDIR
    {954, call},  // CALL
    {955, autoTitle},  // AUTOTITLE
    {956, display},  // DISPLAY
    {958, helpBox},  // HELPBOX
    {959, helpTable},  // HELPTABLE
    {960, nameBox},  // NAMEBOX
    {961, popupMenu},  // POPUPMENU
    {962, pullDownMenu},  // PULLDOWNMENU
    {963, ringMenu},  // RINGMENU
    {964, setKey},  // SETKEY
    {965, templateTable},  // TEMPLATETABLE
    {966, inCellOn},  // INCELLON
    {967, inCellOff},  // INCELLOFF
};

// Codes 256-299 and 900-967 as one index.
constexpr int kCoreFirst = 256, kCoreLast = 299, kExtendedFirst = 900, kExtendedLast = 967;
constexpr int kSlots = (kCoreLast - kCoreFirst + 1) + (kExtendedLast - kExtendedFirst + 1);
constexpr int slotOf(int code) {
  if (code >= kCoreFirst && code <= kCoreLast) return code - kCoreFirst;
  if (code >= kExtendedFirst && code <= kExtendedLast) return code - kExtendedFirst + (kCoreLast - kCoreFirst + 1);
  return -1;
}

constexpr bool rowsInCodeOrder() {
  int previous = 0;
  for (const CommandRow& row : kRows) {
    if (row.code <= previous || slotOf(row.code) < 0) return false;
    previous = row.code;
  }
  return true;
}
static_assert(rowsInCodeOrder(), "the rows are in code order, each a command code, each once");
static_assert(std::size(kRows) == 106, "every command of the keyword table has its row");

constexpr std::array<CommandHandler, kSlots> buildTable() {
  std::array<CommandHandler, kSlots> table{};
  for (const CommandRow& row : kRows) table[static_cast<std::size_t>(slotOf(row.code))] = row.handler;
  return table;
}
constexpr std::array<CommandHandler, kSlots> kTable = buildTable();

}  // namespace

CommandHandler commandHandler(std::int16_t code) {
  int slot = slotOf(code);
  return slot < 0 ? nullptr : kTable[static_cast<std::size_t>(slot)];
}

bool splitArguments(std::string_view text, CommandCall* call) {
  call->count = 0;
  auto trim = [](std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  };
  if (trim(text).empty()) return true;
  const bool commaDivides = core::gInternational.decimalPointChar != ',';
  int depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : ';';
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    bool separator = i == text.size() || (depth == 0 && (c == ';' || (c == ',' && commaDivides)));
    if (!separator) continue;
    if (call->count == kMaxArguments) return false;
    call->argument[call->count++] = trim(text.substr(start, i - start));
    start = i + 1;
  }
  return true;
}

CommandResult notImplemented(const CommandCall&) {
  core::ShowMessageError(core::Msg::NotCurrentlyImplemented);
  return CommandResult::Continue;
}

CommandResult wrongCommand() {
  reportMacroError(core::Msg::ErrorInMacroCommand);
  return CommandResult::Continue;
}

CommandResult wrongCell() {
  reportMacroError(core::Msg::TargetCellWrongType);
  return CommandResult::Continue;
}

bool rangeArgument(const CommandCall& call, int i, store::RangeAddress* range) {
  store::RangeAddress r;
  if (i >= call.count || !argumentLocation(call.argument[i], &r)) {
    wrongCommand();
    return false;
  }
  *range = {std::min(r.firstColumn, r.lastColumn), std::min(r.firstRow, r.lastRow),
            std::max(r.firstColumn, r.lastColumn), std::max(r.firstRow, r.lastRow)};
  return true;
}

bool cellArgument(const CommandCall& call, int i, int* column, int* row) {
  store::RangeAddress r;
  if (!rangeArgument(call, i, &r)) return false;
  *column = r.firstColumn;
  *row = r.firstRow;
  return true;
}

CommandResult onlyWithoutArguments(const CommandCall& call, void (*action)()) {
  if (call.count != 0) return wrongCommand();
  action();
  return CommandResult::Continue;
}

}  // namespace macro
