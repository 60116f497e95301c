// The virtual memory: where pages live as the budgets run out, eviction and
// write-back through the swap buffers, the expanded-memory frames in rotation,
// and the failures that end the program.
#include "store/virtual_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/conventional_memory.h"
#include "platform/host.h"
#include "store/cell_store.h"
#include "store/store_fixture.h"

namespace {

using namespace store;
using namespace storetest;

using VirtualMemory = StoreTest;

bool resident(int page) { return (gVm.flags[page] & kPageResident) != 0; }
bool expanded(int page) { return (gVm.flags[page] & kPageExpanded) != 0; }
bool onDisk(int page) { return !resident(page) && !expanded(page); }

void fill(int page, std::uint8_t value) { std::memset(GetPageForUpdate(page), value, kPageUsable); }
bool holds(int page, std::uint8_t value) {
  const std::uint8_t* p = GetPageForReading(page);
  for (int i = 0; i < kPageUsable; ++i) {
    if (p[i] != value) return false;
  }
  return true;
}

// The failure's text reaches standard error as the program ends.
void expectFatal() { expectProgramEnd(); }

TEST_F(VirtualMemory, WithoutExpandedMemoryPagesGoFromDosToTheSwapFile) {
  start({.conventionalKb = 160, .expandedPages = 0});  // ten 16 KB blocks
  // ResetCellStore took page 0, a chunk page and the chain's page.
  EXPECT_EQ(gVm.dosBlockCount, 3);
  std::vector<int> pages;
  for (int i = 0; i < 7; ++i) pages.push_back(AllocateLowPage());
  for (int p : pages) EXPECT_TRUE(resident(p)) << p;
  EXPECT_FALSE(std::filesystem::exists("VM.TMP"));
  int high = AllocateHighPage();
  EXPECT_TRUE(onDisk(high)) << "DOS memory is used up";
  EXPECT_TRUE(std::filesystem::exists("VM.TMP"));
  EXPECT_EQ(gVm.bufferCount, 10) << "every resident page became a swap buffer";
  for (int p : pages) EXPECT_TRUE(onDisk(p)) << p;
  EXPECT_EQ(CheckVirtualMemory(), 0);

  // More pages than buffers: every page keeps what was written to it.
  for (int i = 0; i < 20; ++i) pages.push_back(AllocateLowPage());
  for (std::size_t i = 0; i < pages.size(); ++i) fill(pages[i], static_cast<std::uint8_t>(i + 1));
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(holds(pages[i], static_cast<std::uint8_t>(i + 1))) << i;
  EXPECT_EQ(CheckVirtualMemory(), 0);
  VirtualMemoryShutdown();
  EXPECT_FALSE(std::filesystem::exists("VM.TMP")) << "shutdown deletes the swap file";
}

TEST_F(VirtualMemory, ReadOnlyPagesAreNotWrittenBack) {
  start({.conventionalKb = 64, .expandedPages = 0});  // four blocks: four buffers
  int a = AllocateLowPage();
  int b = AllocateLowPage();
  ASSERT_TRUE(onDisk(a));
  fill(a, 0x11);
  fill(b, 0x22);
  for (int i = 0; i < 6; ++i) AllocateLowPage();  // a and b leave the buffers
  // Changed through a read-only fetch: the change is not kept.
  std::uint8_t* p = GetPageForReading(a);
  EXPECT_TRUE(gVm.flags[a] & kPageClean);
  p[0] = 0x99;
  // Changed through an update fetch: kept.
  GetPageForUpdate(b)[0] = 0x77;
  EXPECT_FALSE(gVm.flags[b] & kPageClean);
  for (int i = 0; i < 6; ++i) AllocateLowPage();
  EXPECT_EQ(GetPageForReading(a)[0], 0x11);
  EXPECT_EQ(GetPageForReading(b)[0], 0x77);
  // Inside a read-only scope an update fetch reads only.
  for (int i = 0; i < 6; ++i) AllocateLowPage();
  EnterReadOnlyScope();
  GetPageForUpdate(b);
  EXPECT_TRUE(gVm.flags[b] & kPageClean);
  LeaveReadOnlyScope();
}

TEST_F(VirtualMemory, TheClockWrapsByRenumbering) {
  start({.conventionalKb = 64, .expandedPages = 0});
  std::vector<int> pages;
  for (int i = 0; i < 8; ++i) pages.push_back(AllocateLowPage());
  for (std::size_t i = 0; i < pages.size(); ++i) fill(pages[i], static_cast<std::uint8_t>(i + 1));
  for (int i = 0; i < 70000; ++i) GetPageForReading(pages[static_cast<std::size_t>(i) % pages.size()]);
  EXPECT_LT(gVm.clock, 65535);
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(holds(pages[i], static_cast<std::uint8_t>(i + 1)));
}

TEST_F(VirtualMemory, ExpandedFramesRotateAndLockedPagesStay) {
  start({.conventionalKb = 0, .expandedPages = 64});
  // No conventional memory: high pages and low pages come from EMS.
  std::vector<int> pages;
  for (int i = 0; i < 5; ++i) pages.push_back(AllocateHighPage());
  for (int p : pages) EXPECT_TRUE(expanded(p));
  for (std::size_t i = 0; i < pages.size(); ++i) fill(pages[i], static_cast<std::uint8_t>(0x40 + i));
  // Five pages through four frames: the fifth reuses the frame of the first.
  for (int i = 0; i < 4; ++i) GetPageForReading(pages[static_cast<std::size_t>(i)]);
  std::uint16_t firstFrame = LastFetchSegment();
  GetPageForReading(pages[0]);
  firstFrame = LastFetchSegment();
  GetPageForReading(pages[1]);
  GetPageForReading(pages[2]);
  GetPageForReading(pages[3]);
  LockPage(pages[0]);
  GetPageForReading(pages[4]);
  EXPECT_NE(LastFetchSegment(), firstFrame) << "the locked page keeps its frame";
  GetPageForReading(pages[0]);
  EXPECT_EQ(LastFetchSegment(), firstFrame);
  UnlockPage(pages[0]);
  // The frame of the current record is kept the same way.
  gVm.currentRecordSegment = firstFrame;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 1; i < pages.size(); ++i) {
      GetPageForReading(pages[i]);
      EXPECT_NE(LastFetchSegment(), firstFrame) << "page " << i;
    }
  }
  gVm.currentRecordSegment = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(holds(pages[i], static_cast<std::uint8_t>(0x40 + i)));
  EXPECT_EQ(CheckVirtualMemory(), 0);
}

TEST_F(VirtualMemory, ExpandedMemoryIsTakenInBatches) {
  start({.conventionalKb = 0, .expandedPages = 100});
  EXPECT_EQ(gVm.emsAvailable, 100);
  // ResetCellStore took three pages: the first batch was half of 100.
  EXPECT_EQ(gVm.emsAllocated, 50);
  EXPECT_EQ(gVm.emsHandleCount, 1);
  while (gVm.emsUsed < 50) AllocateHighPage();
  AllocateHighPage();
  EXPECT_EQ(gVm.emsAllocated, 75) << "then half of what is left";
}

TEST_F(VirtualMemory, TheCurrentRecordsPageIsNeverEvicted) {
  start({.conventionalKb = 64, .expandedPages = 0});
  CreateCells(1, 1, 1, 1, kKindReal);
  FindCell(1, 1);
  WriteReal(2.5);
  std::uint8_t* record = gCurrentCell.record;
  for (int i = 0; i < 12; ++i) fill(AllocateHighPage(), 0x33);
  EXPECT_EQ(gCurrentCell.record, record);
  EXPECT_EQ(ReadReal(), 2.5);
}

TEST_F(VirtualMemory, SavingAndRestoringConventionalMemory) {
  start({.conventionalKb = 128, .expandedPages = 0});
  int a = AllocateLowPage();
  fill(a, 0x5A);
  std::uint32_t before = platform::memoryFreeParagraphs();
  SaveConventionalMemory();
  EXPECT_TRUE(std::filesystem::exists("SLASHS.TMP"));
  EXPECT_EQ(platform::memoryFreeParagraphs(), before + 4u * kPageParagraphs);
  RestoreConventionalMemory();
  EXPECT_FALSE(std::filesystem::exists("SLASHS.TMP"));
  EXPECT_TRUE(holds(a, 0x5A));
  EXPECT_EQ(platform::memoryFreeParagraphs(), before);
}

using VirtualMemoryDeathTest = StoreTest;

TEST_F(VirtualMemoryDeathTest, ThreeResidentPagesAreTooFewBuffers) {
  const Budget threePages{.conventionalKb = 48, .expandedPages = 0};  // page 0, chunk page, chain page
  EXPECT_EXIT(
      {
        start(threePages);
        expectFatal();
        AllocateLowPage();
      },
      ::testing::ExitedWithCode(0), "Not enough buffers for virtual memory");
}

TEST_F(VirtualMemoryDeathTest, NoDiskForTheSwapFileIsOutOfMemory) {
  const Budget fourPages{.conventionalKb = 64, .expandedPages = 0};
  EXPECT_EXIT(
      {
        start(fourPages);
        SetVirtualMemoryDirectory("C:\\NO\\SUCH\\DIRECTORY\\");
        // The current directory goes away too: VM.TMP cannot be made anywhere.
        std::filesystem::remove_all(directory_);
        expectFatal();
        for (int i = 0; i < 2; ++i) AllocateLowPage();  // the second needs the disk
      },
      ::testing::ExitedWithCode(0), "Out of memory. Press \\[Enter\\] and save your data");
}

TEST_F(VirtualMemoryDeathTest, AMovedBlockAfterAnotherProgramEndsTheProgram) {
  const Budget eightPages{.conventionalKb = 128, .expandedPages = 0};
  EXPECT_EXIT(
      {
        start(eightPages);
        SaveConventionalMemory();
        std::uint16_t taken = 0;
        std::uint16_t largest = 0;
        platform::dosAllocate(16, &taken, &largest);  // the other program kept some memory
        expectFatal();
        RestoreConventionalMemory();
      },
      ::testing::ExitedWithCode(0), "Disk is write-protected");
}

TEST_F(VirtualMemory, VmPathThatDoesNotExistFallsBackToTheCurrentDirectory) {
  start({.conventionalKb = 64, .expandedPages = 0});
  SetVirtualMemoryDirectory("C:\\NO\\SUCH\\DIRECTORY\\");
  for (int i = 0; i < 3; ++i) AllocateLowPage();
  EXPECT_TRUE(std::filesystem::exists("VM.TMP"));
}

}  // namespace
