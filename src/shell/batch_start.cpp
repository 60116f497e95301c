// batch_start.cpp: bringing the run-time up for a tool.
#include "shell/batch_start.h"

#include "platform/conventional_memory.h"
#include "platform/dos_files.h"
#include "platform/expanded_memory.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "shell/startup.h"
#include "store/virtual_memory.h"

namespace shell {

// Starts the platform layers, then resets the run-time last, once the virtual memory directory is
// set. The handler for an exhausted keyboard is installed after the keyboard reset, and before
// ResetRunTime runs.
void StartWorksheetWithoutTerminal(void (*keyWanted)()) {
  platform::memoryInit();
  platform::emsInit();
  platform::dosFilesInit();
  platform::videoInit();
  platform::keyboardReset(true);
  platform::gKeyboard.exhaustedHandler = keyWanted;
  store::SetVirtualMemoryDirectory("");
  ResetRunTime();
}

}  // namespace shell
