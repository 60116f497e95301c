// Fuzz target: any bytes as the text of a macro, one label cell a line down
// column K from K1, run through the main loop, end in keys, commands and
// messages, never in a crash or a broken cell store, and leave the string
// stack empty. Every wait for a key gets Enter, then Esc, so that boxes and
// prompts end. Macros may loop for ever by design (only Ctrl-Break stops
// them, and not under BREAKOFF or a trap that sets itself again), so the
// words that jump back or wait out the clock are taken out of the text first:
// what is fuzzed is the reading of the stream, braces and arguments, and the
// commands that run straight through. A macro may also end the program (the
// Quit command): the exit hook jumps back here, as the program-file targets'
// does (program_load.h says why that is safe on these paths).
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/string_stack.h"
#include "display/worksheet_display.h"
#include "macro/macro_engine.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "shell/batch_start.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "store/cell_store.h"

namespace {

constexpr int kMacroColumn = 11;  // K
constexpr int kMaxCells = 24;
constexpr int kMaxTurns = 400;    // main-loop turns of one input

void check(bool condition) {
  if (!condition) std::abort();
}

std::jmp_buf gEnded;  // where the program's end comes back to

[[noreturn]] void onProgramEnd(int) {
  // The end actions ran and are gone; the next reset registers its own again.
  store::gCellStore.shutdownRegistered = false;
  std::longjmp(gEnded, 1);
}

// Each wait for a key gets Enter and Esc in turn.
void answerWait() {
  static bool enter = false;
  enter = !enter;
  const std::uint16_t key[] = {static_cast<std::uint16_t>(enter ? 0x1C0D : 0x011B)};
  platform::keyboardAddScript(key);
}

bool setUp() {
  char pattern[] = "/tmp/run-fuzz-macro-XXXXXX";
  const char* directory = mkdtemp(pattern);
  std::filesystem::current_path(directory);
  // The macro's file commands write where it says: drive C: is the
  // temporary directory, so that nothing outside it can be touched.
  setenv("RUN_DRIVE_C", directory, 1);
  shell::StartWorksheetWithoutTerminal(answerWait);
  platform::hostSetExitHook(onProgramEnd);
  return true;
}

// The words that could keep one input running for ever, made harmless (the
// same length, so positions in the text stay as they were).
void disarmLoops(std::string& text) {
  static constexpr std::string_view kWords[] = {"BRANCH", "RESTART", "DISPATCH", "MENUBRANCH", "FOR", "WAIT",
                                                "BREAKOFF", "ONERROR", "MACSUB", "PAUSE"};
  std::string upper = text;
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  for (std::string_view word : kWords) {
    for (std::size_t at = upper.find(word); at != std::string::npos; at = upper.find(word, at + 1)) {
      for (std::size_t i = 0; i < word.size(); ++i) text[at + i] = upper[at + i] = 'Q';
    }
  }
  // The classic jumps: /XG, /XC, /XM.
  for (std::size_t at = upper.find("/X"); at != std::string::npos; at = upper.find("/X", at + 1)) {
    if (at + 2 < upper.size() && std::strchr("GCM", upper[at + 2]) != nullptr) text[at + 2] = upper[at + 2] = 'Q';
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = setUp();
  (void)ready;
  shell::ResetRunTime();
  std::string text(reinterpret_cast<const char*>(data), size);
  disarmLoops(text);

  // One cell a line, down from K1.
  int row = 1;
  std::size_t start = 0;
  while (start <= text.size() && row <= kMaxCells) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.size() > 240) line.resize(240);
    store::CreateCells(kMacroColumn, row, kMacroColumn, row, store::kKindLabel);
    store::FindCell(kMacroColumn, row);
    store::WriteFlags(static_cast<std::uint16_t>((store::gCurrentCell.flags & ~store::kValueStateMask) |
                                                 store::kStateValue));
    store::StoreText(line.data(), static_cast<int>(line.size()), 0);
    ++row;
    start = end + 1;
  }

  if (!macro::startMacro("K1")) return 0;
  if (setjmp(gEnded) != 0) return 0;  // the macro ended the program
  for (int turn = 0; turn < kMaxTurns && macro::gMacro.level > 0; ++turn) shell::MainLoopTurn();
  macro::stopAllMacros();
  check(store::CheckCellStore() == 0);
  check(core::StackLevel() == 0);
  return 0;
}
