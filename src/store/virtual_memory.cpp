// virtual_memory.cpp: pages in conventional memory, expanded memory and the
// swap file, fetched by number.
#include "store/virtual_memory.h"

#include <cstring>
#include <string>

#include "core/failure.h"
#include "platform/conventional_memory.h"
#include "platform/dos_files.h"
#include "platform/expanded_memory.h"
#include "platform/host.h"

namespace store {

VirtualMemoryState gVm;
VirtualMemoryFaults gVmFaults;

namespace {

constexpr std::uint16_t kFrameStep = 0x400;  // paragraphs of one frame
constexpr std::uint16_t kReadOnlyFetch = 0x0001;
constexpr std::uint16_t kReadOnlyScope = 4;
constexpr int kSwapDirectoryMax = 33;    // longer VM directories are not used for VM.TMP
constexpr int kSlashDirectoryMax = 40;   // nor for SLASHS.TMP
constexpr std::uint8_t kEmsMinimumVersion = 0x30;

// What a new slot of the swap file is written with.
constexpr std::uint8_t kEmptyPage[kPageSize] = {};

// Records a failure and reports it; every failure here ends the program.
void fail(int number) {
  gVm.failure = number;
  core::ReportMemoryError(number);
}

// Counts an operation against a fault counter; true when it is to fail (the
// counter has come down to it, or did before).
inline bool faultInjected(int* left) {
  if (*left == 0) return false;
  if (*left > 0 && --*left > 0) return false;
  *left = -1;
  return true;
}

inline void checkPage(int page) {
  bool allocated = (page >= 0 && page < gVm.nextLowPage) || (page > gVm.nextHighPage && page <= kLastPage);
  if (!allocated) core::InternalError("VIRTMEM", __LINE__);
}

std::uint8_t* pointerOf(std::uint16_t segment) {
  if (gVm.emsPresent && segment >= gVm.frameSegment && segment < gVm.frameSegment + kEmsFrames * kFrameStep) {
    return platform::emsFramePointer((segment - gVm.frameSegment) / kFrameStep);
  }
  return platform::dosSegmentPointer(segment);
}

std::uint16_t frameSegmentOf(int frame) {
  return static_cast<std::uint16_t>(gVm.frameSegment + frame * kFrameStep);
}

bool locked(int page) { return page >= 0 && (gVm.flags[page] & kPageLocked) != 0; }

void makeResident(int page, std::uint16_t segment) {
  gVm.flags[page] = kPageResident;
  gVm.location[page] = segment;
  gVm.address[page] = pointerOf(segment);
}

// A file in the VM directory when its length is 1 to `longest`, else in the
// current directory.
void pathInVmDirectory(char* out, std::size_t size, std::size_t longest, const char* name) {
  std::size_t n = std::strlen(gVm.vmDirectory);
  if (n < 1 || n > longest) n = 0;
  std::size_t m = std::strlen(name);
  if (n + m >= size) n = 0;
  std::memcpy(out, gVm.vmDirectory, n);
  std::memcpy(out + n, name, m + 1);
}

// ---- Conventional memory -------------------------------------------------------

// 1,024 paragraphs from DOS into *segment. When DOS has no more, the largest
// block it still offers is taken once as the smaller last block, and DOS
// memory counts as exhausted from then on.
bool requestDosPage(std::uint16_t* segment) {
  if (gVm.dosBlockCount == kMaxDosBlocks) {
    gVm.dosExhausted = true;
    return false;
  }
  std::uint16_t largest = 0;
  if (platform::dosAllocate(kPageParagraphs, segment, &largest) == platform::kDosOk) {
    gVm.dosBlocks[gVm.dosBlockCount++] = *segment;
    return true;
  }
  gVm.dosExhausted = true;
  std::uint16_t small = 0, rest = 0;
  if (largest > 0 && platform::dosAllocate(largest, &small, &rest) == platform::kDosOk) {
    gVm.smallBlockSegment = small;
    gVm.smallBlockParagraphs = largest;
    gVm.dosBlocks[gVm.dosBlockCount++] = small;
  }
  return false;
}

// ---- Expanded memory -----------------------------------------------------------

// Takes more pages from the manager: half of what is left when more than 8
// are, otherwise all of it.
void growExpanded() {
  int n = gVm.emsAvailable - gVm.emsAllocated;
  if (n > 8) n /= 2;
  if (n < 1) n = 8;
  int obtained = 0;
  if (gVm.emsHandleCount < kMaxEmsHandles) {
    std::uint16_t handle = 0;
    std::uint8_t status = platform::emsAllocate(static_cast<std::uint16_t>(n), &handle);
    int pages = n;
    if (status == platform::kEmsNotEnoughPagesInSystem || status == platform::kEmsNotEnoughFreePages) {
      std::uint16_t freePages = 0, totalPages = 0;
      platform::emsUnallocatedPages(&freePages, &totalPages);
      pages = freePages;
      status = freePages != 0 ? platform::emsAllocate(freePages, &handle) : status;
    }
    if (status == platform::kEmsOk) {
      gVm.emsHandles[gVm.emsHandleCount] = handle;
      gVm.emsHandlePages[gVm.emsHandleCount] = static_cast<std::uint16_t>(pages);
      ++gVm.emsHandleCount;
      obtained = pages;
    }
  }
  gVm.emsAllocated += obtained;
  if (obtained < n) gVm.emsAvailable = gVm.emsAllocated;  // the pool stops growing
}

// Maps an expanded page into a frame; returns the frame's segment.
std::uint16_t mapExpanded(int page) {
  for (int f = 0; f < kEmsFrames; ++f) {
    if (gVm.framePage[f] == page) return frameSegmentOf(f);
  }
  int global = gVm.location[page];  // 1-based over all handles
  int handleIndex = 0;
  while (handleIndex < gVm.emsHandleCount && global > gVm.emsHandlePages[handleIndex]) {
    global -= gVm.emsHandlePages[handleIndex++];
  }
  if (handleIndex == gVm.emsHandleCount) core::InternalError("VIRTMEM", __LINE__);
  int chosen = -1;
  for (int k = 0; k < kEmsFrames && chosen < 0; ++k) {
    int f = (gVm.nextFrame + k) % kEmsFrames;
    int held = gVm.framePage[f];
    if (held < 0 || (!locked(held) && frameSegmentOf(f) != gVm.currentRecordSegment)) chosen = f;
  }
  if (chosen < 0) fail(kFailAllFramesLocked);
  gVm.nextFrame = (chosen + 1) % kEmsFrames;
  if (platform::emsMapPage(static_cast<std::uint8_t>(chosen), static_cast<std::uint16_t>(global - 1),
                           gVm.emsHandles[handleIndex]) != platform::kEmsOk) {
    fail(kFailEmmError);
  }
  gVm.framePage[chosen] = page;
  gVm.frameAddress[chosen] = pointerOf(frameSegmentOf(chosen));
  return frameSegmentOf(chosen);
}

// ---- The swap file -------------------------------------------------------------

// Reads or writes one page at its slot of VM.TMP (`in` to read into, `out`
// to write from); false when the seek fails or the transfer is short or
// refused.
bool slotTransfer(int slot, std::uint8_t* in, const std::uint8_t* out) {
  std::uint32_t at = 0;
  std::uint32_t done = 0;
  if (platform::dosSeek(gVm.swapHandle, slot * kPageSize, platform::kSeekSet, &at) != platform::kDosOk) {
    return false;
  }
  int error = platform::kDosOk;
  if (in != nullptr) {
    error = platform::dosRead(gVm.swapHandle, in, kPageSize, &done);
  } else if (faultInjected(&gVmFaults.swapWritesLeft)) {
    error = platform::kDosWriteFault;  // the injected fault: the disk refuses the write
  } else {
    error = platform::dosWrite(gVm.swapHandle, out, kPageSize, &done);
  }
  return error == platform::kDosOk && done == kPageSize;
}
bool readSlot(int slot, std::uint8_t* bytes) { return slotTransfer(slot, bytes, nullptr); }
bool writeSlot(int slot, const std::uint8_t* bytes) { return slotTransfer(slot, nullptr, bytes); }

// Extends the file by one slot; a failed write makes the disk unusable.
void appendSlot() {
  if (writeSlot(gVm.swapSlots + 1, kEmptyPage)) {
    ++gVm.swapSlots;
  } else {
    gVm.diskUnusable = true;
  }
}

// Turns up to 12 resident pages into swap buffers, high pages first.
void takeSwapBuffers() {
  auto take = [](int page) {
    if (gVm.bufferCount == kMaxSwapBuffers || (gVm.flags[page] & kPageResident) == 0) return;
    int b = gVm.bufferCount++;
    gVm.bufferSegment[b] = gVm.location[page];
    gVm.bufferPage[b] = page;
    gVm.bufferStamp[b] = static_cast<std::uint16_t>(b + 1);
    gVm.flags[page] = static_cast<std::uint8_t>((gVm.flags[page] & kPageLocked) | kPageMustWrite);
    gVm.location[page] = static_cast<std::uint16_t>(b + 1);
    gVm.address[page] = nullptr;
  };
  for (int p = gVm.nextHighPage + 1; p <= kLastPage; ++p) take(p);
  for (int p = gVm.nextLowPage - 1; p >= 0; --p) take(p);
  gVm.clock = static_cast<std::uint16_t>(gVm.bufferCount);
}

// Creates VM.TMP in the VM directory, else in the current directory, and makes
// the swap buffers. False when the disk cannot be used.
bool createSwapFile() {
  pathInVmDirectory(gVm.swapPath, sizeof gVm.swapPath, kSwapDirectoryMax, "VM.TMP");
  int handle = 0;
  if (platform::dosCreate(gVm.swapPath, 0, &handle) != platform::kDosOk) {
    pathInVmDirectory(gVm.swapPath, sizeof gVm.swapPath, 0, "VM.TMP");
    if (platform::dosCreate(gVm.swapPath, 0, &handle) != platform::kDosOk) {
      gVm.diskUnusable = true;
      return false;
    }
  }
  // The full name, so that the file is found again after a change of directory.
  char full[platform::kDosPathMax];
  if (platform::dosTrueName(gVm.swapPath, full) == platform::kDosOk) {
    std::memcpy(gVm.swapPath, full, std::strlen(full) + 1);
  }
  gVm.swapHandle = handle;
  std::string host;
  if (platform::dosHostPath(gVm.swapPath, &host) == platform::kDosOk) {
    gVm.swapSignalSlot = platform::hostRemoveAtSignal(host.c_str());
  }
  takeSwapBuffers();
  if (gVm.bufferCount < kMinSwapBuffers) fail(kFailTooFewBuffers);
  // Each page turned into a buffer owns the slot of its number; the file is
  // written out to hold them.
  for (int b = 0; b < gVm.bufferCount && !gVm.diskUnusable; ++b) {
    if (!writeSlot(b + 1, pointerOf(gVm.bufferSegment[b]))) gVm.diskUnusable = true;
  }
  gVm.swapSlots = gVm.bufferCount;
  gVm.swapSlotsUsed = gVm.bufferCount;
  return true;
}

// Gives a page the next slot of the swap file.
void takeDiskSlot(int page) {
  if (gVm.swapSlotsUsed == gVm.swapSlots) {
    if (gVm.diskUnusable) fail(kFailOutOfMemory);
    if (gVm.swapHandle == 0 && !createSwapFile()) fail(kFailOutOfMemory);
    if (gVm.swapSlotsUsed == gVm.swapSlots && !gVm.diskUnusable) appendSlot();
    if (gVm.swapSlotsUsed == gVm.swapSlots) fail(kFailOutOfMemory);
  }
  gVm.flags[page] = static_cast<std::uint8_t>((gVm.flags[page] & kPageLocked) | kPageMustWrite);
  gVm.location[page] = static_cast<std::uint16_t>(++gVm.swapSlotsUsed);
}

void stampBuffer(int b) {
  if (gVm.clock == 0xFFFF) {
    std::uint16_t stamp = 0;
    for (int i = gVm.bufferCount - 1; i >= 0; --i) gVm.bufferStamp[i] = stamp++;
    gVm.clock = static_cast<std::uint16_t>(stamp - 1);
    return;
  }
  gVm.bufferStamp[b] = ++gVm.clock;
}

// Brings a disk page into a buffer; returns the buffer's segment.
std::uint16_t fetchFromDisk(int page, bool readOnly) {
  int b = 0;
  while (b < gVm.bufferCount && gVm.bufferPage[b] != page) ++b;
  if (b == gVm.bufferCount) {
    b = -1;
    for (int i = 0; i < gVm.bufferCount; ++i) {
      if (gVm.bufferSegment[i] == gVm.currentRecordSegment || locked(gVm.bufferPage[i])) continue;
      if (b < 0 || gVm.bufferStamp[i] < gVm.bufferStamp[b]) b = i;
    }
    if (b < 0) fail(kFailAllBuffersLocked);
    std::uint8_t* bytes = pointerOf(gVm.bufferSegment[b]);
    int victim = gVm.bufferPage[b];
    if (victim >= 0 && (gVm.flags[victim] & kPageMustWrite) && !(gVm.flags[victim] & kPageClean) &&
        !writeSlot(gVm.location[victim], bytes)) {
      fail(kFailSwapFile);
    }
    gVm.bufferPage[b] = -1;
    if (!readSlot(gVm.location[page], bytes)) fail(kFailSwapFile);
    gVm.bufferPage[b] = page;
    if (readOnly) gVm.flags[page] |= kPageClean;
  }
  if (!readOnly) gVm.flags[page] &= static_cast<std::uint8_t>(~kPageClean);
  stampBuffer(b);
  return gVm.bufferSegment[b];
}

// A page that must be mapped into a frame or read from the swap file; apart
// so that the fast cases of fetch stay small.
[[gnu::noinline]] std::uint8_t* fetchSlow(int page) {
  bool expanded = (gVm.flags[page] & kPageExpanded) != 0;
  std::uint16_t segment = expanded ? mapExpanded(page) : fetchFromDisk(page, gVm.readOnly != 0);
  gVm.readOnly &= static_cast<std::uint16_t>(~kReadOnlyFetch);
  gVm.lastFetchSegment = segment;
  return expanded ? gVm.frameAddress[(segment - gVm.frameSegment) / kFrameStep] : pointerOf(segment);
}

inline std::uint8_t* fetch(int page) {
  checkPage(page);
  std::uint8_t f = gVm.flags[page];
  if (f & kPageResident) {  // the common case, at once
    gVm.readOnly &= static_cast<std::uint16_t>(~kReadOnlyFetch);
    gVm.lastFetchSegment = gVm.location[page];
    return gVm.address[page];
  }
  if (f & kPageExpanded) {  // the next most common: already in a frame
    for (int frame = 0; frame < kEmsFrames; ++frame) {
      if (gVm.framePage[frame] != page) continue;
      gVm.readOnly &= static_cast<std::uint16_t>(~kReadOnlyFetch);
      gVm.lastFetchSegment = frameSegmentOf(frame);
      return gVm.frameAddress[frame];
    }
  }
  return fetchSlow(page);
}

void freeEverything() {
  if (gVm.swapHandle != 0) {
    platform::dosClose(gVm.swapHandle);
    platform::dosDelete(gVm.swapPath);
    platform::hostForgetAtSignal(gVm.swapSignalSlot);
  }
  gVm.swapHandle = 0;
  gVm.swapSignalSlot = -1;
  gVm.swapSlots = 0;
  gVm.swapSlotsUsed = 0;
  gVm.diskUnusable = false;
  while (gVm.emsHandleCount > 0) platform::emsRelease(gVm.emsHandles[--gVm.emsHandleCount]);
  while (gVm.dosBlockCount > 0) platform::dosFree(gVm.dosBlocks[--gVm.dosBlockCount]);
  gVm.dosExhausted = false;
  gVm.smallBlockSegment = 0;
  gVm.smallBlockParagraphs = 0;
}

}  // namespace

void ResetVirtualMemory() {
  freeEverything();
  std::memset(gVm.flags, 0, sizeof gVm.flags);
  std::memset(gVm.location, 0, sizeof gVm.location);
  std::memset(gVm.address, 0, sizeof gVm.address);
  gVm.nextLowPage = 0;
  gVm.nextHighPage = kLastPage;
  gVm.emsPresent = false;
  gVm.emsAvailable = gVm.emsAllocated = gVm.emsUsed = 0;
  for (int& p : gVm.framePage) p = -1;
  gVm.nextFrame = 0;
  gVm.bufferCount = 0;
  gVm.clock = 0;
  gVm.readOnly = 0;
  gVm.currentRecordSegment = 0;
  gVm.lastFetchSegment = 0;
  gVm.recycledCount = 0;
  gVm.failure = 0;
}

void SetVirtualMemoryDirectory(const char* directory) {
  std::size_t n = std::strlen(directory);
  if (n >= sizeof gVm.vmDirectory) n = 0;  // too long to be used at all
  std::memcpy(gVm.vmDirectory, directory, n);
  gVm.vmDirectory[n] = '\0';
}

std::uint8_t* GetPageForUpdate(int page) { return fetch(page); }

std::uint8_t* GetPageForReading(int page) {
  gVm.readOnly |= kReadOnlyFetch;
  return fetch(page);
}

int AllocateLowPage() {
  if (gVm.nextHighPage < gVm.nextLowPage) fail(kFailPageTableFull);
  if (faultInjected(&gVmFaults.pageAllocationsLeft)) fail(kFailOutOfMemory);
  int page = gVm.nextLowPage;
  gVm.flags[page] = 0;
  for (;;) {
    std::uint16_t segment = 0;
    if (!gVm.dosExhausted) {
      if (requestDosPage(&segment)) {
        makeResident(page, segment);
        break;
      }
      continue;
    }
    if (gVm.emsUsed < gVm.emsAvailable) {
      if (gVm.emsUsed == gVm.emsAllocated) {
        growExpanded();
        continue;
      }
      gVm.flags[page] = kPageExpanded;
      gVm.location[page] = static_cast<std::uint16_t>(++gVm.emsUsed);
      break;
    }
    takeDiskSlot(page);
    break;
  }
  gVm.nextLowPage = page + 1;
  std::memset(GetPageForUpdate(page), 0, kPageUsable);
  return page;
}

int AllocateHighPage() {
  if (gVm.recycledCount > 0) return gVm.recycled[--gVm.recycledCount];
  if (gVm.nextHighPage < gVm.nextLowPage) fail(kFailPageTableFull);
  if (faultInjected(&gVmFaults.pageAllocationsLeft)) fail(kFailOutOfMemory);
  int page = gVm.nextHighPage;
  gVm.flags[page] = 0;
  for (;;) {
    if (gVm.emsUsed < gVm.emsAvailable) {
      if (gVm.emsUsed == gVm.emsAllocated) {
        growExpanded();
        continue;
      }
      gVm.flags[page] = kPageExpanded;
      gVm.location[page] = static_cast<std::uint16_t>(++gVm.emsUsed);
      break;
    }
    std::uint16_t segment = 0;
    if (!gVm.dosExhausted) {
      if (requestDosPage(&segment)) {
        makeResident(page, segment);
        break;
      }
      continue;
    }
    takeDiskSlot(page);
    break;
  }
  gVm.nextHighPage = page - 1;
  return page;
}

void RecyclePage(int page) {
  if (gVm.recycledCount < kRecycledPagesMax) gVm.recycled[gVm.recycledCount++] = page;
}

void LockPage(int page) {
  checkPage(page);
  gVm.flags[page] |= kPageLocked;
}

void UnlockPage(int page) {
  checkPage(page);
  gVm.flags[page] &= static_cast<std::uint8_t>(~kPageLocked);
}

void EnterReadOnlyScope() { gVm.readOnly = static_cast<std::uint16_t>(gVm.readOnly + kReadOnlyScope); }
void LeaveReadOnlyScope() { gVm.readOnly = static_cast<std::uint16_t>(gVm.readOnly - kReadOnlyScope); }

void DetectExpandedMemory() {
  for (int& p : gVm.framePage) p = -1;
  gVm.emsHandleCount = 0;
  gVm.emsAvailable = gVm.emsAllocated = gVm.emsUsed = 0;
  gVm.nextFrame = 0;
  gVm.emsPresent = false;
  if (std::strcmp(platform::emsDeviceName(), "EMMXXXX0") != 0) return;
  std::uint8_t version = 0;
  std::uint16_t segment = 0, freePages = 0, totalPages = 0;
  if (platform::emsVersion(&version) != platform::kEmsOk || version < kEmsMinimumVersion) return;
  if (platform::emsStatus() != platform::kEmsOk) return;
  if (platform::emsFrameSegment(&segment) != platform::kEmsOk) return;
  if (platform::emsUnallocatedPages(&freePages, &totalPages) != platform::kEmsOk) return;
  gVm.emsPresent = true;
  gVm.frameSegment = segment;
  gVm.emsAvailable = freePages;
}

void VirtualMemoryShutdown() { freeEverything(); }

void SaveConventionalMemory() {
  pathInVmDirectory(gVm.slashPath, sizeof gVm.slashPath, kSlashDirectoryMax, "SLASHS.TMP");
  if (platform::dosCreate(gVm.slashPath, 0, &gVm.slashHandle) != platform::kDosOk) fail(kFailSaveMemory);
  for (int i = gVm.dosBlockCount - 1; i >= 0; --i) {
    std::uint16_t segment = gVm.dosBlocks[i];
    if (segment == gVm.smallBlockSegment) continue;
    std::uint32_t done = 0;
    if (platform::dosWrite(gVm.slashHandle, platform::dosSegmentPointer(segment), kPageSize, &done) !=
            platform::kDosOk ||
        done != kPageSize) {
      fail(kFailSaveMemory);
    }
    platform::dosFree(segment);
  }
}

void RestoreConventionalMemory() {
  for (int i = 0; i < gVm.dosBlockCount; ++i) {
    if (gVm.dosBlocks[i] == gVm.smallBlockSegment) continue;
    std::uint16_t segment = 0, largest = 0;
    if (platform::dosAllocate(kPageParagraphs, &segment, &largest) != platform::kDosOk ||
        segment != gVm.dosBlocks[i]) {
      fail(kFailRestoreMemory);
    }
  }
  std::uint32_t at = 0;
  platform::dosSeek(gVm.slashHandle, 0, platform::kSeekSet, &at);
  for (int i = gVm.dosBlockCount - 1; i >= 0; --i) {
    std::uint16_t segment = gVm.dosBlocks[i];
    if (segment == gVm.smallBlockSegment) continue;
    std::uint32_t done = 0;
    if (platform::dosRead(gVm.slashHandle, platform::dosSegmentPointer(segment), kPageSize, &done) !=
            platform::kDosOk ||
        done != kPageSize) {
      fail(kFailRestoreMemory);
    }
  }
  platform::dosClose(gVm.slashHandle);
  platform::dosDelete(gVm.slashPath);
  gVm.slashHandle = 0;
  // The blocks have their segments again, not necessarily their old memory.
  for (int p = 0; p <= kLastPage; ++p) {
    if (gVm.flags[p] & kPageResident) gVm.address[p] = pointerOf(gVm.location[p]);
  }
}

std::uint16_t LastFetchSegment() { return gVm.lastFetchSegment; }

std::uint8_t* SmallBlock(std::uint16_t* paragraphs) {
  *paragraphs = gVm.smallBlockParagraphs;
  return gVm.smallBlockSegment != 0 ? platform::dosSegmentPointer(gVm.smallBlockSegment) : nullptr;
}

int CheckVirtualMemory() {
  // 1. Allocated pages are in exactly one place; unallocated pages nowhere.
  bool usedSlot[kPageCount + 1] = {};
  bool usedEms[kPageCount + 1] = {};
  for (int p = 0; p <= kLastPage; ++p) {
    bool allocated = p < gVm.nextLowPage || p > gVm.nextHighPage;
    std::uint8_t f = gVm.flags[p];
    if (!allocated) continue;
    if ((f & kPageResident) && (f & kPageExpanded)) return 1;
    if (f & kPageExpanded) {
      int e = gVm.location[p];
      if (e < 1 || e > gVm.emsUsed || usedEms[e]) return 1;
      usedEms[e] = true;
    } else if (!(f & kPageResident)) {
      int s = gVm.location[p];
      if (s < 1 || s > gVm.swapSlotsUsed || usedSlot[s]) return 1;
      usedSlot[s] = true;
    }
  }
  // 2. Frames and buffers hold distinct pages of their kind.
  for (int f = 0; f < kEmsFrames; ++f) {
    int p = gVm.framePage[f];
    if (p < 0) continue;
    if (!(gVm.flags[p] & kPageExpanded)) return 2;
    for (int g = f + 1; g < kEmsFrames; ++g) {
      if (gVm.framePage[g] == p) return 2;
    }
  }
  for (int b = 0; b < gVm.bufferCount; ++b) {
    int p = gVm.bufferPage[b];
    if (p < 0) continue;
    if (gVm.flags[p] & (kPageResident | kPageExpanded)) return 2;
    for (int c = b + 1; c < gVm.bufferCount; ++c) {
      if (gVm.bufferPage[c] == p) return 2;
    }
  }
  // 4. Only disk pages can be clean.
  for (int p = 0; p <= kLastPage; ++p) {
    if ((gVm.flags[p] & kPageClean) && (gVm.flags[p] & (kPageResident | kPageExpanded))) return 4;
  }
  return 0;
}

}  // namespace store
