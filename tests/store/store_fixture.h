// store_fixture.h: a fresh cell store over budgets a test chooses, and helpers
// that read cells back the way callers see them.
//
// The store has no screen: the fixture installs presenters that record what
// the error box would show. A test takes the texts it expects; one it did not
// take fails the test at its end, as an error box nobody answered would. A
// failure that ends the program writes its text to standard error and ends the
// process with code 0 inside a death test that expects it (expectProgramEnd),
// and aborts anywhere else.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace storetest {

struct Budget {
  std::uint32_t conventionalKb = 384;  // RUN_CONVENTIONAL_KB
  std::uint32_t expandedPages = 1024;  // RUN_EXPANDED_PAGES
};

// The platform (memory over the budgets, expanded memory, files), the run-time
// reset up to the store, and an empty cell store, in a temporary current
// directory (where VM.TMP goes).
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { start(Budget{}); }
  void TearDown() override;
  void start(const Budget& budget);
  // Brings up the platform, a new process's start-up facts, the recording
  // presenters and the floors (resetFloors). The whole run-time's fixture
  // brings up the shell's instead (harness/headless_fixture.h).
  virtual void startRunTime();
  // The floors the tests stand on: the store's (store::ResetStoreFloor); the
  // formula fixture resets the formula engine's.
  virtual void resetFloors();

  std::string directory_;
  std::string savedDirectory_;
};

// The texts shown in the error box since they were last taken, oldest first;
// they count as expected from now on.
std::vector<std::string> takeShownErrors();

// The program may end now (in a death test): a failure ends the process with
// code 0 instead of aborting.
void expectProgramEnd();

// A label cell's text ("" when the address has no record or no text).
std::string textAt(int column, int row);

// Stores a text into a new or existing special-kind label cell.
void putLabel(int column, int row, const std::string& text, int runCount = 0);

// Stores a real into a new or existing cell.
void putReal(int column, int row, double value);

// The row of the record found for an address, or 0.
int foundRow(int column, int row);

}  // namespace storetest
