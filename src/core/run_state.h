// run_state.h: the few facts about the running application that every layer
// may read: Ctrl-Break, whether the worksheet changed since it was loaded or
// saved, the data file's name, and the display adapter. The start-up sets
// them; the store, the formula engine and the shell read them here.
#pragma once

#include <csignal>
#include <cstdint>

#include "platform/dos_files.h"

namespace core {

enum AdapterFlag { kAdapterVga, kAdapterEga, kAdapterColour, kAdapterMonochrome, kAdapterHercules, kAdapterFlagCount };

struct RunState {
  volatile std::sig_atomic_t breakFlag;  // -1 Ctrl-Break interrupt, 1 Ctrl-C read, 0 none
  bool changed;                          // the worksheet changed since it was loaded or saved
  char dataFileName[platform::kDosPathMax];  // absolute, upper case; empty until known
  // Display-adapter flags (kAdapterVga ...), in the order of the settings
  // block's first words: as detected at start, and as in force (the
  // application's own unless all of them are 0).
  std::int16_t detectedAdapter[kAdapterFlagCount];
  std::int16_t adapter[kAdapterFlagCount];
};
extern RunState gRun;

// No break, unchanged, no data file, no adapter detected or in force: a new
// process. The run-time's resets (below) leave these facts alone.
void ResetRunState();

// The ground floor's state as a new application starts: the string stack
// empty, the international settings the defaults. Called by the store's
// ResetStoreFloor, and so by every reset of the run-time.
void ResetCoreFloor();

}  // namespace core
