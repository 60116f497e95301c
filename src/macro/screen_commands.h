// screen_commands.h: the screen and the panel: freezing, indicators, borders,
// bottom lines, titles, the cell pointer, display boxes, graphs.
// The command table (command_table.cpp) calls them.
#pragma once

#include "macro/command_table.h"

namespace macro {

CommandResult windowsOff(const CommandCall& call);  // WINDOWSOFF
CommandResult windowsOn(const CommandCall& call);  // WINDOWSON
CommandResult panelOff(const CommandCall& call);  // PANELOFF
CommandResult panelOn(const CommandCall& call);  // PANELON
CommandResult indicate(const CommandCall& call);  // INDICATE
CommandResult bordersOn(const CommandCall& call);  // BORDERSON
CommandResult bordersOff(const CommandCall& call);  // BORDERSOFF
CommandResult bottomLineOn(const CommandCall& call);  // BOTLINEON
CommandResult bottomLineOff(const CommandCall& call);  // BOTLINEOFF
CommandResult setBottomLine(const CommandCall& call);  // SETBOTLINE
CommandResult setBottomLineAlt(const CommandCall& call);  // SETBOTLINEALT
CommandResult setBottomLineCtrl(const CommandCall& call);  // SETBOTLINECTRL
CommandResult setBottomLineShift(const CommandCall& call);  // SETBOTLINESHIFT
CommandResult setTitle(const CommandCall& call);  // SETTITLE
CommandResult setBorder(const CommandCall& call);  // SETBORDER
CommandResult cellPointerOn(const CommandCall& call);  // CELLPOINTERON
CommandResult cellPointerOff(const CommandCall& call);  // CELLPOINTEROFF
CommandResult display(const CommandCall& call);  // DISPLAY
CommandResult autoTitle(const CommandCall& call);  // AUTOTITLE
CommandResult graphOn(const CommandCall& call);  // GRAPHON
CommandResult graphOff(const CommandCall& call);  // GRAPHOFF

}  // namespace macro
