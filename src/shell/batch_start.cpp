// batch_start.cpp: bringing the run-time up for a tool.
#include "shell/batch_start.h"

#include "core/international_settings.h"
#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/entry_template.h"
#include "display/range_commands.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "platform/conventional_memory.h"
#include "platform/dos_files.h"
#include "platform/expanded_memory.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "shell/prompts.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace shell {

void StartWorksheetWithoutTerminal(void (*keyWanted)()) {
  platform::memoryInit();
  platform::emsInit();
  platform::dosFilesInit();
  platform::videoInit();
  platform::keyboardReset(true);
  platform::gKeyboard.exhaustedHandler = keyWanted;
  resetPrompts();
  core::ResetStack();
  store::SetVirtualMemoryDirectory("");
  store::ResetCellStore();
  formula::ResetEvaluator();
  formula::ResetCompiler();
  formula::ResetRecalculation();
  core::ResetInternationalSettings();
  display::ResetCellEntry();
  display::ResetTemplates();
  display::ResetRangeCommands();
}

}  // namespace shell
