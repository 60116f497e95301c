// main_loop.h: `MainLoop`, the READY state of the program: one key at a time
// from the key source, handed to cell entry, movement, the slash menus or a
// function-key action. The loop never ends by itself; the program ends
// through EndProgram.
#pragma once

#include <cstdint>

#include "core/key_codes.h"

namespace shell {

struct MainLoopState {
  core::KeyCode currentKey;            // the key being dispatched
  std::int16_t menuResult;       // set by the slash menus, cleared each turn
  std::int16_t bottomLineMarker; // the bottom line needs redrawing
  bool loadRequested;            // run the load sequence at the top of the next turn
};
extern MainLoopState gMainLoop;

// No key dispatched, no load requested.
void ResetMainLoop();

[[noreturn]] void MainLoop();

// One turn of the loop: the load sequence when requested, the string-stack
// check, one key and its dispatch.
void MainLoopTurn();

}  // namespace shell
