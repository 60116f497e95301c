// screen_commands.cpp: the screen and the panel: freezing, indicators, borders,
// bottom lines, titles, the cell pointer, display boxes, graphs.
#include "macro/screen_commands.h"

namespace macro {

CommandResult windowsOff(const CommandCall& call) { return notImplemented(call); }
CommandResult windowsOn(const CommandCall& call) { return notImplemented(call); }
CommandResult panelOff(const CommandCall& call) { return notImplemented(call); }
CommandResult panelOn(const CommandCall& call) { return notImplemented(call); }
CommandResult indicate(const CommandCall& call) { return notImplemented(call); }
CommandResult bordersOn(const CommandCall& call) { return notImplemented(call); }
CommandResult bordersOff(const CommandCall& call) { return notImplemented(call); }
CommandResult bottomLineOn(const CommandCall& call) { return notImplemented(call); }
CommandResult bottomLineOff(const CommandCall& call) { return notImplemented(call); }
CommandResult setBottomLine(const CommandCall& call) { return notImplemented(call); }
CommandResult setBottomLineAlt(const CommandCall& call) { return notImplemented(call); }
CommandResult setBottomLineCtrl(const CommandCall& call) { return notImplemented(call); }
CommandResult setBottomLineShift(const CommandCall& call) { return notImplemented(call); }
CommandResult setTitle(const CommandCall& call) { return notImplemented(call); }
CommandResult setBorder(const CommandCall& call) { return notImplemented(call); }
CommandResult cellPointerOn(const CommandCall& call) { return notImplemented(call); }
CommandResult cellPointerOff(const CommandCall& call) { return notImplemented(call); }
CommandResult display(const CommandCall& call) { return notImplemented(call); }
CommandResult autoTitle(const CommandCall& call) { return notImplemented(call); }
CommandResult graphOn(const CommandCall& call) { return notImplemented(call); }
CommandResult graphOff(const CommandCall& call) { return notImplemented(call); }

}  // namespace macro
