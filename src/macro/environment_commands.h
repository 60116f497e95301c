// environment_commands.h: the keyboard and the environment: locks, function
// keys, help and name boxes, tables, in-cell editing, the movement area,
// drill-down, switches of the program file, other programs.
// The command table (command_table.cpp) calls them.
#pragma once

#include "macro/command_table.h"

namespace macro {

CommandResult escapeOn(const CommandCall& call);  // ESCAPEON
CommandResult escapeOff(const CommandCall& call);  // ESCAPEOFF
CommandResult slashOn(const CommandCall& call);  // SLASHON
CommandResult slashOff(const CommandCall& call);  // SLASHOFF
CommandResult functionKeyOn(const CommandCall& call);  // FON
CommandResult shiftFunctionKeyOn(const CommandCall& call);  // SFON
CommandResult altFunctionKeyOn(const CommandCall& call);  // AFON
CommandResult ctrlFunctionKeyOn(const CommandCall& call);  // CFON
CommandResult functionKeyOff(const CommandCall& call);  // FOFF
CommandResult shiftFunctionKeyOff(const CommandCall& call);  // SFOFF
CommandResult altFunctionKeyOff(const CommandCall& call);  // AFOFF
CommandResult ctrlFunctionKeyOff(const CommandCall& call);  // CFOFF
CommandResult functionKeyDo(const CommandCall& call);  // FDO
CommandResult shiftFunctionKeyDo(const CommandCall& call);  // SFDO
CommandResult altFunctionKeyDo(const CommandCall& call);  // AFDO
CommandResult ctrlFunctionKeyDo(const CommandCall& call);  // CFDO
CommandResult context(const CommandCall& call);  // CONTEXT
CommandResult helpBox(const CommandCall& call);  // HELPBOX
CommandResult nameBox(const CommandCall& call);  // NAMEBOX
CommandResult helpTable(const CommandCall& call);  // HELPTABLE
CommandResult setKey(const CommandCall& call);  // SETKEY
CommandResult templateTable(const CommandCall& call);  // TEMPLATETABLE
CommandResult inCellOn(const CommandCall& call);  // INCELLON
CommandResult inCellOff(const CommandCall& call);  // INCELLOFF
CommandResult restrict(const CommandCall& call);  // RESTRICT
CommandResult drill(const CommandCall& call);  // DRILL
CommandResult drillDown(const CommandCall& call);  // DRILLDOWN
CommandResult drillRestrictOn(const CommandCall& call);  // DRILLRESTRICTON
CommandResult drillRestrictKept(const CommandCall& call);  // DRILLRESTRICTRI
CommandResult drillRestrictOff(const CommandCall& call);  // DRILLRESTRICTOFF
CommandResult getDefaultOn(const CommandCall& call);  // GETDEFAULTON
CommandResult getDefaultOff(const CommandCall& call);  // GETDEFAULTOFF
CommandResult saveOvrOn(const CommandCall& call);  // SAVEOVRON
CommandResult saveOvrOff(const CommandCall& call);  // SAVEOVROFF
CommandResult compatibleOn(const CommandCall& call);  // WKBCOMPATIBLEON
CommandResult compatibleOff(const CommandCall& call);  // WKBCOMPATIBLEOFF
CommandResult system(const CommandCall& call);  // SYSTEM
CommandResult getFile(const CommandCall& call);  // GETFILE
CommandResult call(const CommandCall& call);  // CALL

// The drill-down action of Enter (and of PgDn while {PAUSEPG} holds) in
// READY: for a key the user typed on a cell with the drill-down mark, the
// macro of the smallest area of the drill-down table that holds the cell
// pointer starts one level higher, with the pause bits cleared.
void drillDownFromKeyboard();

}  // namespace macro
