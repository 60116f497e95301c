// headless_platform.cpp: in-process set-up of a headless run for unit tests.
#include "harness/headless_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/run_state.h"
#include "display/screen_output.h"
#include "files/data_file.h"
#include "files/lzw_stream.h"
#include "macro/key_script.h"
#include "macro/macro_engine.h"
#include "platform/conventional_memory.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/expanded_memory.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/video.h"
#include "shell/key_reader.h"
#include "shell/prompts.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace harness {
namespace {

std::function<void()> gOnWait;  // runs once when the program next waits for keys

void keysRanOut() {
  if (gOnWait) {
    std::function<void()> hook = std::move(gOnWait);
    gOnWait = nullptr;
    hook();
    if (keysLeft()) return;
  }
  std::fprintf(stderr, "test error: the program waited for a key after the scripted keys\n");
  std::abort();
}

// The program ended inside a test that did not expect it (one that does sets
// its own hook inside its death test). Exit code 0 would pass the test.
void programEnded(int code) {
  std::fprintf(stderr, "test error: the program ended (exit code %d) inside a test\n", code);
  std::abort();
}

}  // namespace

void startHeadless(std::string_view keys) {
  // What the last test held (compression pages, a held data file) goes back
  // to the machine that lent it, before the machine starts afresh.
  files::ResetLzw();
  files::ResetDataFile();
  platform::memoryInit();
  platform::emsInit();
  platform::dosFilesInit();
  platform::videoInit();
  platform::keyboardReset(true);
  platform::gKeyboard.exhaustedHandler = keysRanOut;
  platform::hostSetExitHook(programEnded);
  gOnWait = nullptr;
  platform::gSpeaker.soundCount = 0;
  // A new process's start-up facts, then a fresh run-time.
  shell::gStartup = shell::StartupState{};
  core::ResetRunState();
  std::snprintf(shell::gStartup.runtimeBaseName, sizeof shell::gStartup.runtimeBaseName, "RUN");
  shell::gStartup.programNameSwitch = 1;
  store::SetVirtualMemoryDirectory("");
  shell::ResetRunTime();
  platform::dosSetCriticalErrorHandler(shell::CriticalErrorHandler);
  typeKeys(keys);
}

void onWait(std::function<void()> hook) { gOnWait = std::move(hook); }

void typeKeys(std::string_view keys) {
  std::vector<core::KeyCode> codes;
  std::string error;
  if (!macro::parseKeyScript(keys, &codes, &error)) {
    std::fprintf(stderr, "test error: bad keys: %s\n", error.c_str());
    std::abort();
  }
  std::vector<std::uint16_t> words;
  for (core::KeyCode k : codes) words.push_back(shell::keyWordForKeyCode(k));
  platform::keyboardAddScript(words);
}

bool keysLeft() { return platform::keyboardScriptPending() || platform::gKeyboard.count > 0; }

void runAsMacro(std::string_view text) {
  constexpr int kColumn = 256, kRow = 8000;
  store::FindCell(kColumn, kRow);
  if (!store::CellFound()) store::CreateCells(kColumn, kRow, kColumn, kRow, store::kKindLabel);
  store::FindCell(kColumn, kRow);
  store::WriteFlags(static_cast<std::uint16_t>((store::gCurrentCell.flags & ~store::kValueStateMask) | store::kStateValue));
  store::StoreText(text.data(), static_cast<int>(text.size()), 0);
  ASSERT_TRUE(macro::startMacro("IV8000"));
  // The main loop's key is 0 when the last macro ends: the turn ends there.
  do {
    shell::MainLoopTurn();
  } while (macro::gMacro.level > 0 || keysLeft());
}

int beepCount() { return static_cast<int>(platform::gSpeaker.soundCount); }

std::string screenRow(int r) {
  std::string row;
  for (int c = 1; c <= platform::kVideoColumns; ++c) row.push_back(static_cast<char>(platform::videoCharAt(r, c)));
  std::size_t end = row.find_last_not_of(std::string_view(" \0", 2));
  row.resize(end == std::string::npos ? 0 : end + 1);
  return platform::cp437ToUtf8(row, true);
}

std::uint8_t screenAttribute(int r, int column) { return platform::videoAttributeAt(r, column); }

}  // namespace harness
