// virtual_memory.h: the virtual memory behind the cell store: 16 KB pages
// numbered 0 to 2,560 that live in conventional memory, in expanded memory, or
// in the swap file VM.TMP, and are fetched by number.
//
// Page states and what moves a page between them:
//
//   resident   a conventional block of its own (flag 0x01, location = segment);
//              made by AllocateLowPage/AllocateHighPage while DOS has memory;
//              turned into a swap buffer (and so into a disk page) when the
//              swap file is created
//   expanded   an EMS page (flag 0x02, location = global EMS page, 1-based);
//              reachable only while mapped into one of the four frames, which
//              fetches take in rotation
//   on disk    a slot of VM.TMP (no 0x01 or 0x02, location = slot); reachable
//              only through one of 4 to 12 swap buffers, reused least recently
//              stamped first
//
// Flags on top: 0x04 must write (a disk page whose buffer is written to its
// slot when the buffer is reused), 0x10 locked (its buffer or frame is never
// reused), 0x20 clean (its buffer equals the slot: not written back).
//
// Invariants:
//   1. Every page number from 0 below nextLowPage and above nextHighPage up to
//      2,560 is allocated; nothing else is.
//   2. A frame holds at most one page and a page sits in at most one frame;
//      likewise for swap buffers.
//   3. The buffer or frame whose segment is the current record's segment, and
//      those holding locked pages, are never chosen for reuse; so a pointer
//      into such a page stays valid across fetches of other pages.
//   4. A page fetched for update (outside a read-only scope) is never clean.
//
// Failures are numbered; each stores its number and goes to the memory-error
// report, and all of them end the program.
//
// Fault injection: two counters let a test make page allocations or writes of
// the swap file fail from the n-th on, so that every failure point of a run
// can be walked (see VirtualMemoryFaults below).
#pragma once

#include <cstdint>

namespace store {

constexpr int kPageSize = 16384;
constexpr int kPageUsable = 16380;  // users keep their data in the first 16,380 bytes
constexpr int kLastPage = 2560;
constexpr int kPageCount = kLastPage + 1;
constexpr int kPageParagraphs = 1024;
constexpr int kMaxDosBlocks = 40;
constexpr int kMinSwapBuffers = 4;
constexpr int kMaxSwapBuffers = 12;
constexpr int kEmsFrames = 4;
constexpr int kMaxEmsHandles = 51;
constexpr int kRecycledPagesMax = 10;

// Page flags.
constexpr std::uint8_t kPageResident = 0x01;
constexpr std::uint8_t kPageExpanded = 0x02;
constexpr std::uint8_t kPageMustWrite = 0x04;
constexpr std::uint8_t kPageLocked = 0x10;
constexpr std::uint8_t kPageClean = 0x20;

// Failure numbers (system messages).
constexpr int kFailAllBuffersLocked = 1;
constexpr int kFailAllFramesLocked = 2;
constexpr int kFailEmmError = 4;
constexpr int kFailOutOfMemory = 5;
constexpr int kFailPageTableFull = 6;
constexpr int kFailSwapFile = 11;  // a read or write of VM.TMP failed
constexpr int kFailTooFewBuffers = 21;
constexpr int kFailSaveMemory = 30;
constexpr int kFailRestoreMemory = 31;

struct VirtualMemoryState {
  // The page table.
  std::uint8_t flags[kPageCount];       // resident, expanded, must write, locked, clean
  std::uint16_t location[kPageCount];   // segment, global EMS page, or swap slot
  std::uint8_t* address[kPageCount];    // a resident page's bytes (its segment's memory)
  int nextLowPage;                      // handed out upward from 0
  int nextHighPage;                     // handed out downward from 2,560

  // Conventional memory.
  std::uint16_t dosBlocks[kMaxDosBlocks];  // every block obtained, in order
  int dosBlockCount;
  bool dosExhausted;                    // DOS has no 1,024 paragraphs left
  std::uint16_t smallBlockSegment;      // the smaller last block, 0 when none
  std::uint16_t smallBlockParagraphs;

  // Expanded memory.
  bool emsPresent;                      // a manager answered
  std::uint16_t frameSegment;           // segment of frame 0; frame i at + 0x400 i
  int framePage[kEmsFrames];            // page mapped in each frame, -1 none
  std::uint8_t* frameAddress[kEmsFrames];  // and the bytes it shows there
  int nextFrame;                        // the frame to consider next, 0 to 3
  std::uint16_t emsHandles[kMaxEmsHandles];      // handles in allocation order
  std::uint16_t emsHandlePages[kMaxEmsHandles];  // pages of each handle
  int emsHandleCount;
  int emsAvailable;                     // pages the manager may still give
  int emsAllocated;                     // pages obtained from the manager
  int emsUsed;                          // pages given to the page table

  // The swap file.
  char swapPath[160];                   // DOS name of VM.TMP
  int swapHandle;                       // DOS handle, 0 when not created
  int swapSlots;                        // slots the file holds (slot 0 unused)
  int swapSlotsUsed;                    // slots handed out
  bool diskUnusable;                    // creating or extending the file failed
  int swapSignalSlot;                   // the host's removal-at-signal entry, -1 none

  // Conventional memory saved while another program runs.
  char slashPath[160];                  // DOS name of SLASHS.TMP
  int slashHandle;                      // its DOS handle, 0 when none

  // Swap buffers.
  std::uint16_t bufferSegment[kMaxSwapBuffers];  // conventional blocks
  int bufferPage[kMaxSwapBuffers];               // page each holds, -1 none
  std::uint16_t bufferStamp[kMaxSwapBuffers];    // time of last use
  int bufferCount;
  std::uint16_t clock;                           // last stamp handed out

  std::uint16_t readOnly;               // read-only scope: +4 per scope, bit 0 one fetch
  std::uint16_t currentRecordSegment;   // never reused: it holds the current record
  std::uint16_t lastFetchSegment;       // segment of the last fetched page

  int recycled[kRecycledPagesMax];      // pages handed back, taken by AllocateHighPage
  int recycledCount;

  char vmDirectory[160];                // VMPATH with a trailing backslash, or empty
  int failure;                          // number of the last failure
};
extern VirtualMemoryState gVm;

// The fault-injection seam. A counter armed with n > 0 counts the operations
// of its kind down; the n-th fails, and so does every later one, as a full
// memory stays full and a failing disk keeps failing: the counter then stays
// at -1. Off (0), each operation costs one test of a zero word. The counters
// sit where the operations are decided, here in the virtual memory:
//   - a page allocation is AllocateLowPage or AllocateHighPage taking a new
//     page number (a page from the recycled stack needs no memory and is not
//     counted); it fails as if conventional memory, expanded memory and the
//     disk were all full: failure 5, out of memory;
//   - a swap write is any write of a page to VM.TMP (writing the file out when
//     it is created, extending it by a slot, writing a buffer back); it is
//     refused as DOS refuses a write to a failing disk (write fault), and the
//     virtual memory takes it as any failed write: when the file is written
//     out or extended, the disk becomes unusable and the page that wanted a
//     slot has none (failure 5, out of memory); a buffer that cannot be
//     written back is failure 11.
// `run` never arms them; tests do, in-process or through a test build of
// `run` that arms them before it starts. ResetVirtualMemory leaves them alone,
// so that a fault armed before the start survives the store's reset.
struct VirtualMemoryFaults {
  int pageAllocationsLeft;  // allocations up to the first that fails; -1 failing; 0 off
  int swapWritesLeft;       // swap writes up to the first that fails; -1 failing; 0 off
};
extern VirtualMemoryFaults gVmFaults;

// Empties the page table and every count (memory already obtained is given
// back first); expanded memory is not detected here.
void ResetVirtualMemory();

// The directory for VM.TMP and SLASHS.TMP (a DOS path with a trailing
// backslash, or empty for the current directory).
void SetVirtualMemoryDirectory(const char* directory);

// The page's 16 KB, for reading and changing; a page brought in from disk is
// not clean. The address stays valid until the next call of this layer, or
// while the page is locked or holds the current record.
std::uint8_t* GetPageForUpdate(int page);

// The same for reading only: a page brought in from disk is marked clean.
std::uint8_t* GetPageForReading(int page);

// The next low page: conventional memory, else expanded, else disk; its first
// 16,380 bytes are zero.
int AllocateLowPage();

// A recycled page, else the next high page: expanded memory, else
// conventional, else disk; contents undefined.
int AllocateHighPage();

// Hands a borrowed high page back for reuse (kept while the stack has room).
void RecyclePage(int page);

void LockPage(int page);
void UnlockPage(int page);

// Read-only scope: pages fetched inside it from disk are marked clean.
void EnterReadOnlyScope();
void LeaveReadOnlyScope();

// Whether a manager is installed, and the pages it offers.
void DetectExpandedMemory();

// Closes and deletes the swap file, releases expanded memory, frees every
// conventional block.
void VirtualMemoryShutdown();

// Writes every conventional page to SLASHS.TMP and frees its memory, while
// another program runs; and takes it back afterwards.
void SaveConventionalMemory();
void RestoreConventionalMemory();

// The segment of the page last fetched (to mark the current record).
std::uint16_t LastFetchSegment();

// The smaller last DOS block, for a chunk page: its bytes and paragraphs
// (null when there is none).
std::uint8_t* SmallBlock(std::uint16_t* paragraphs);

// Checks the invariants of the page table, frames and buffers; the number of
// the first broken one, or 0.
int CheckVirtualMemory();

}  // namespace store
