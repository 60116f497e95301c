// Conventional memory: a budget of paragraphs that allocation, freeing and
// resizing keep exact, with the largest block reported on refusal.
#include "platform/conventional_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos_files.h"

namespace {

using namespace platform;

// memoryInit reads the variable when called, so each change to it needs another call. A kilobyte
// is 64 paragraphs of 16 bytes, so 64 KB gives 4,096.
TEST(ConventionalMemory, BudgetFromTheEnvironment) {
  setenv("RUN_CONVENTIONAL_KB", "64", 1);
  memoryInit();
  EXPECT_EQ(memoryBudgetParagraphs(), 64u * 64);
  unsetenv("RUN_CONVENTIONAL_KB");
  memoryInit();
  EXPECT_EQ(memoryBudgetParagraphs(), kDefaultConventionalKb * 64);
}

TEST(ConventionalMemory, AllocateFreeResize) {
  setenv("RUN_CONVENTIONAL_KB", "48", 1);  // 3,072 paragraphs: three 16 KB pages
  memoryInit();
  // The budget is already set, so unsetting the variable here leaves it at 3,072 even if an
  // assertion ends the test early.
  unsetenv("RUN_CONVENTIONAL_KB");
  std::uint16_t a = 0, b = 0, c = 0, largest = 0;
  ASSERT_EQ(dosAllocate(1024, &a, &largest), kDosOk);
  ASSERT_EQ(dosAllocate(1024, &b, &largest), kDosOk);
  EXPECT_EQ(largest, 1024);
  // 1,024 paragraphs are 16,384 bytes, so 16383 is the last index.
  dosSegmentPointer(a)[16383] = 0x5A;  // the whole block is usable
  EXPECT_EQ(dosAllocate(1025, &c, &largest), kDosInsufficientMemory);
  EXPECT_EQ(largest, 1024);
  ASSERT_EQ(dosAllocate(1024, &c, &largest), kDosOk);
  EXPECT_EQ(memoryFreeParagraphs(), 0u);

  EXPECT_EQ(dosFree(b), kDosOk);
  EXPECT_EQ(dosFree(b), kDosInvalidMemoryBlock) << "a block is freed once";
  EXPECT_EQ(dosSegmentPointer(b), nullptr);
  // a holds 1,024 and b gave back 1,024, so 2,049 is one too many.
  EXPECT_EQ(dosResize(a, 2049, &largest), kDosInsufficientMemory);
  EXPECT_EQ(largest, 2048) << "the block itself and what is free";
  ASSERT_EQ(dosResize(a, 2048, &largest), kDosOk);
  EXPECT_EQ(dosSegmentPointer(a)[16383], 0x5A) << "resizing keeps the contents";
  // Byte 20000 lies past the old end at 16,384 and within the new 32,768.
  EXPECT_EQ(dosSegmentPointer(a)[20000], 0) << "the new part starts cleared";
  ASSERT_EQ(dosResize(a, 16, &largest), kDosOk);
  // c still holds 1,024 and a now 16, leaving 2,032.
  EXPECT_EQ(memoryFreeParagraphs(), 3072u - 1024 - 16);
  EXPECT_EQ(dosFree(0x1234), kDosInvalidMemoryBlock);
  // With the variable unset, this restores the default budget for later tests.
  memoryInit();
}

}  // namespace
