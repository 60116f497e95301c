// expanded_memory.cpp: a simulated expanded-memory manager.
//
// A physical page of the frame is a window onto the logical page mapped
// there: its address is that page's own memory, so mapping moves no bytes and
// what a program writes through the frame belongs to the page that was mapped,
// as with real expanded memory. An unmapped physical page shows a blank page.
#include "platform/expanded_memory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr std::uint16_t kNoHandle = 0xFFFF;

struct EmsHandle {
  bool inUse;                              // the handle is allocated
  std::vector<std::uint32_t> pages;        // its logical pages, as indexes into the store
};

struct EmsState {
  std::uint32_t totalPages;                // pages the manager has; 0 = not installed
  std::vector<std::vector<std::uint8_t>> store;  // page contents; empty while a page is free
  std::uint32_t freePages;                 // pages not given to a handle
  EmsHandle handles[kEmsMaxHandles];
  std::uint8_t unmapped[kEmsPageSize];     // what a physical page without a page shows
  std::int64_t mapped[kEmsFramePages];     // store page shown in each physical page, -1 none
};
EmsState gEms;

std::uint8_t* storePage(std::uint32_t index) { return gEms.store[index].data(); }

}  // namespace

void emsInit() {
  std::uint32_t pages = kDefaultExpandedPages;
  if (const char* text = std::getenv("RUN_EXPANDED_PAGES")) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && value <= 32768) pages = static_cast<std::uint32_t>(value);
  }
  gEms.totalPages = pages;
  gEms.store.clear();
  gEms.store.resize(pages);
  gEms.freePages = pages;
  for (EmsHandle& h : gEms.handles) h = EmsHandle{};
  for (std::int64_t& m : gEms.mapped) m = -1;
}

const char* emsDeviceName() { return gEms.totalPages > 0 ? "EMMXXXX0" : ""; }

std::uint8_t emsStatus() { return kEmsOk; }

std::uint8_t emsFrameSegment(std::uint16_t* segment) {
  *segment = kEmsFrameSegment;
  return kEmsOk;
}

std::uint8_t emsUnallocatedPages(std::uint16_t* freePages, std::uint16_t* totalPages) {
  *freePages = static_cast<std::uint16_t>(gEms.freePages);
  *totalPages = static_cast<std::uint16_t>(gEms.totalPages);
  return kEmsOk;
}

std::uint8_t emsAllocate(std::uint16_t pages, std::uint16_t* handle) {
  *handle = kNoHandle;
  if (pages == 0) return kEmsZeroPages;
  if (pages > gEms.totalPages) return kEmsNotEnoughPagesInSystem;
  if (pages > gEms.freePages) return kEmsNotEnoughFreePages;
  for (std::uint16_t h = 0; h < kEmsMaxHandles; ++h) {
    EmsHandle& slot = gEms.handles[h];
    if (slot.inUse) continue;
    slot.inUse = true;
    slot.pages.clear();
    for (std::uint32_t i = 0; i < gEms.totalPages && slot.pages.size() < pages; ++i) {
      if (!gEms.store[i].empty()) continue;
      gEms.store[i].assign(kEmsPageSize, 0);
      slot.pages.push_back(i);
    }
    gEms.freePages -= pages;
    *handle = h;
    return kEmsOk;
  }
  return kEmsOutOfHandles;
}

std::uint8_t emsMapPage(std::uint8_t physicalPage, std::uint16_t logicalPage, std::uint16_t handle) {
  if (handle >= kEmsMaxHandles || !gEms.handles[handle].inUse) return kEmsInvalidHandle;
  if (physicalPage >= kEmsFramePages) return kEmsPhysicalPageOutOfRange;
  const EmsHandle& h = gEms.handles[handle];
  if (logicalPage >= h.pages.size()) return kEmsLogicalPageOutOfRange;
  std::int64_t page = h.pages[logicalPage];
  // A page shows in one physical page at a time.
  for (int p = 0; p < kEmsFramePages; ++p) {
    if (gEms.mapped[p] == page) gEms.mapped[p] = -1;
  }
  gEms.mapped[physicalPage] = page;
  return kEmsOk;
}

std::uint8_t emsRelease(std::uint16_t handle) {
  if (handle >= kEmsMaxHandles || !gEms.handles[handle].inUse) return kEmsInvalidHandle;
  EmsHandle& h = gEms.handles[handle];
  for (std::uint32_t page : h.pages) {
    for (int p = 0; p < kEmsFramePages; ++p) {
      if (gEms.mapped[p] == page) gEms.mapped[p] = -1;
    }
    gEms.store[page] = std::vector<std::uint8_t>();
  }
  gEms.freePages += static_cast<std::uint32_t>(h.pages.size());
  h = EmsHandle{};
  return kEmsOk;
}

std::uint8_t emsVersion(std::uint8_t* version) {
  *version = 0x40;
  return kEmsOk;
}

std::uint8_t* emsFramePointer(int physicalPage) {
  if (physicalPage < 0 || physicalPage >= kEmsFramePages) return nullptr;
  std::int64_t page = gEms.mapped[physicalPage];
  return page < 0 ? gEms.unmapped : storePage(static_cast<std::uint32_t>(page));
}

}  // namespace platform
