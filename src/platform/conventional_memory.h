// conventional_memory.h: the DOS memory services (INT 21h functions 48h, 49h,
// 4Ah) over a budget of conventional memory.
//
// The budget is what a 640 KB machine leaves an application once DOS and the
// run-time are loaded: RUN_CONVENTIONAL_KB kilobytes (default 384), counted in
// 16-byte paragraphs. Blocks are real host memory, named by segment numbers as
// DOS names them, so that the store's virtual memory runs its own logic over
// them and a test can shrink the budget to drive every path.
#pragma once

#include <cstdint>

namespace platform {

constexpr std::uint32_t kDefaultConventionalKb = 384;
constexpr int kMaxMemoryBlocks = 256;

// Reads the budget from the environment and frees every block.
void memoryInit();

// The budget and what is left of it, in paragraphs.
std::uint32_t memoryBudgetParagraphs();
std::uint32_t memoryFreeParagraphs();

// Function 48h: allocates a block of `paragraphs`. On failure returns
// kDosInsufficientMemory and *largest gets the largest block still possible.
int dosAllocate(std::uint16_t paragraphs, std::uint16_t* segment, std::uint16_t* largest);

// Function 49h: frees a block (kDosInvalidMemoryBlock for an unknown segment).
int dosFree(std::uint16_t segment);

// Function 4Ah: grows or shrinks a block, keeping its segment (its bytes may
// move: take dosSegmentPointer again); *largest as for dosAllocate.
int dosResize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest);

// The bytes of a block, or null for an unknown segment.
std::uint8_t* dosSegmentPointer(std::uint16_t segment);

constexpr int kDosInvalidMemoryBlock = 9;

}  // namespace platform
