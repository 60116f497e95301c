// store_fixture.cpp: set-up and helpers for the store tests.
#include "store/store_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <utility>

#include "core/failure.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "platform/conventional_memory.h"
#include "platform/dos_files.h"
#include "platform/expanded_memory.h"
#include "platform/host.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace storetest {

using namespace store;

namespace {

std::vector<std::string> gShownErrors;  // shown and not yet taken by the test
bool gEndExpected;                      // a failure may end the program

// The presenter finds its text on top of the string stack and has to pop it.
void recordErrorBox() {
  gShownErrors.emplace_back(core::TopText());
  core::Pop();
}

// The text comes with a length, hence %.*s. An expected end exits with 0 and an unexpected one
// aborts, so a death test waiting for code 0 can tell them apart.
[[noreturn]] void endWithFailure(const core::Failure& failure) {
  core::PushFailureText(failure);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(core::TopLength()), core::TopText().data());
  core::Pop();
  if (!gEndExpected) {
    std::fprintf(stderr, "test error: the program ended, which the test did not expect\n");
    std::abort();
  }
  platform::hostExit(0);
}

}  // namespace

std::vector<std::string> takeShownErrors() { return std::exchange(gShownErrors, {}); }

void expectProgramEnd() { gEndExpected = true; }

void StoreTest::startRunTime() {
  platform::memoryInit();
  platform::emsInit();
  platform::dosFilesInit();
  core::ResetRunState();
  core::InstallPresenters(recordErrorBox, endWithFailure);
  // Cleared before the last two steps, so a box shown by one of them still counts against the
  // test.
  gShownErrors.clear();
  gEndExpected = false;
  SetVirtualMemoryDirectory("");
  resetFloors();
}

void StoreTest::resetFloors() { ResetStoreFloor(); }

void StoreTest::start(const Budget& budget) {
  // When start runs again within a test, the directory and its files are kept, and savedDirectory_
  // still names the place from before the first start.
  if (directory_.empty()) {
    savedDirectory_ = std::filesystem::current_path();
    char pattern[] = "/tmp/run-store-XXXXXX";
    directory_ = mkdtemp(pattern);
    std::filesystem::current_path(directory_);
  }
  // The budget travels through the environment and is set only around startRunTime, so later code
  // does not inherit it.
  setenv("RUN_CONVENTIONAL_KB", std::to_string(budget.conventionalKb).c_str(), 1);
  setenv("RUN_EXPANDED_PAGES", std::to_string(budget.expandedPages).c_str(), 1);
  startRunTime();
  unsetenv("RUN_CONVENTIONAL_KB");
  unsetenv("RUN_EXPANDED_PAGES");
}

// Boxes that the test did not take become failures. Virtual memory shuts down and the process
// leaves the directory before it is removed; a failed removal is ignored.
void StoreTest::TearDown() {
  for (const std::string& text : takeShownErrors()) ADD_FAILURE() << "an error box the test did not expect: " << text;
  VirtualMemoryShutdown();
  std::filesystem::current_path(savedDirectory_);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
  platform::dosFilesInit();
}

// A missing cell and an empty text both give an empty string. The cell stays current for the calls
// that follow.
std::string textAt(int column, int row) {
  FindCell(column, row);
  if (!CellFound()) return "";
  char text[kMaxStoredText];
  int n = CopyText(text);
  return std::string(text, static_cast<std::size_t>(n));
}

void putLabel(int column, int row, const std::string& text, int runCount) {
  FindCell(column, row);
  if (!CellFound()) {
    // The run bit is chosen here only for a new record. An existing one goes to StoreText with the
    // flags it has.
    CreateCells(column, row, column, row, static_cast<std::uint16_t>(kKindSpecial | (runCount ? kRunBit : 0)));
    FindCell(column, row);
  }
  StoreText(text.data(), static_cast<int>(text.size()), runCount);
}

void putReal(int column, int row, double value) {
  FindCell(column, row);
  if (!CellFound()) {
    CreateCells(column, row, column, row, kKindReal);
    FindCell(column, row);
  }
  // Whatever the cell held before (a label, a LONG, an error), it is a REAL now.
  std::uint16_t flags = gCurrentCell.flags;
  // The text is dropped while the flags still mark the record as text. Then only the kind and the
  // value state are replaced; the other flag bits stay.
  if (isTextKind(flags)) DropText();
  WriteFlags(static_cast<std::uint16_t>((flags & ~(kKindMask | kValueStateMask)) | kKindReal | kStateValue));
  WriteReal(value);
}

// Gives the first row of the record found, so row 4 of a run 2 .. 4 gives 2, and 0 when there is
// none. The row is stored low byte first: 0x28, 0x23 is 9000. Tests rely on the record staying
// current, as when they call ReadRunCount next.
int foundRow(int column, int row) {
  FindCell(column, row);
  if (!CellFound()) return 0;
  return static_cast<std::uint16_t>(gCurrentCell.record[2] | gCurrentCell.record[3] << 8);
}

}  // namespace storetest
