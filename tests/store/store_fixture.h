// store_fixture.h: a fresh cell store over budgets a test chooses, and helpers
// that read cells back the way callers see them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace storetest {

struct Budget {
  std::uint32_t conventionalKb = 384;  // RUN_CONVENTIONAL_KB
  std::uint32_t expandedPages = 1024;  // RUN_EXPANDED_PAGES
};

// A headless platform, the budgets, and ResetCellStore, in a temporary
// current directory (where VM.TMP goes).
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { start(Budget{}); }
  void TearDown() override;
  void start(const Budget& budget);

  std::string directory_;
  std::string savedDirectory_;
};

// A label cell's text ("" when the address has no record or no text).
std::string textAt(int column, int row);

// Stores a text into a new or existing special-kind label cell.
void putLabel(int column, int row, const std::string& text, int runCount = 0);

// Stores a real into a new or existing cell.
void putReal(int column, int row, double value);

// The row of the record found for an address, or 0.
int foundRow(int column, int row);

}  // namespace storetest
