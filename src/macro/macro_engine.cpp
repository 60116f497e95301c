// macro_engine.cpp: the key source and the macro engine's state.
#include "macro/macro_engine.h"

#include "core/run_state.h"
#include "display/line_editor.h"
#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "platform/keyboard.h"
#include "shell/key_reader.h"
#include "shell/prompts.h"
#include "shell/startup.h"

namespace macro {

MacroState gMacro;

namespace {

constexpr std::uint8_t kLockFlags =
    platform::kFlagScrollLock | platform::kFlagNumLock | platform::kFlagCapsLock;

// The lock indicators follow the keyboard flags byte.
void followKeyboardFlags() {
  std::uint8_t flags = platform::biosKeyboardFlags() & kLockFlags;
  if (flags == gMacro.shownKeyboardFlags) return;
  gMacro.shownKeyboardFlags = flags;
  if (display::gScreen.worksheetShown) display::drawStatusLine();
}

// A pending Ctrl-Break: true when it gives the key Ctrl-C, false when it was
// only beeped away.
bool takeBreak() {
  core::gRun.breakFlag = 0;
  if (gMacro.breakOff || !gMacro.breakEnabled) {
    shell::Beep();
    return false;
  }
  gMacro.pauseBits = 0;
  return true;
}

// Keys that act wherever the program waits, and are not handed on.
bool consumedByKeySource(core::KeyCode k) {
  switch (k) {
    case core::key::Ins:
      display::ToggleOverwrite();
      return true;
    case core::key::CtrlF10:
      display::ToggleRetraceSync();
      return true;
    case core::key::CtrlEnd:
      gMacro.pauseBits &= static_cast<std::uint16_t>(~kPauseHold);
      if (display::gScreen.worksheetShown) display::drawStatusLine();
      return true;
    default:
      return false;
  }
}

}  // namespace

void ResetMacroState() {
  gMacro = MacroState{};
  gMacro.breakEnabled = true;
}

core::KeyCode nextKey() {
  for (;;) {
    followKeyboardFlags();
    if (gMacro.repeatCount > 0) {
      --gMacro.repeatCount;
      gMacro.keyFromKeyboard = 0;
      return gMacro.repeatKey;
    }
    if (core::gRun.breakFlag != 0) {
      if (takeBreak()) {
        gMacro.keyFromKeyboard = -1;
        return core::key::Break;
      }
      continue;
    }
    gMacro.keyFromKeyboard = -1;
    core::KeyCode k = shell::ReadKey();
    if (k == core::key::None) {
      platform::keyboardIdle();
      continue;
    }
    if (consumedByKeySource(k)) continue;
    return k;
  }
}

bool trapError() {
  if (gMacro.level == 0) return false;
  // No error trap can be set before the macro commands exist, so an error
  // stops every macro.
  stopAllMacros();
  return false;
}

void stopAllMacros() {
  gMacro.level = 0;
  gMacro.pauseBits = 0;
}

namespace {
constexpr core::SavedField kSavedFields[] = {
    core::flagField<core::SavedMember::EscapeLock>(&gMacro.escapeLock),
    core::flagField<core::SavedMember::SlashLock>(&gMacro.slashLock),
};
}  // namespace

std::span<const core::SavedField> macroSavedFields() { return kSavedFields; }

}  // namespace macro
