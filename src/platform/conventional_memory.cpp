// conventional_memory.cpp: conventional memory as a budget of paragraphs.
#include "platform/conventional_memory.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos_files.h"

namespace platform {
namespace {

// Blocks get segment numbers from here up, one number per block, so that a
// stale or invented segment is recognised.
constexpr std::uint16_t kFirstSegment = 0x1000;

struct MemoryBlock {
  std::uint8_t* bytes;      // host memory of the block, null when the slot is free
  std::uint32_t paragraphs; // size of the block
};

struct MemoryState {
  std::uint32_t budget;                    // paragraphs the machine has
  std::uint32_t used;                      // paragraphs handed out
  MemoryBlock blocks[kMaxMemoryBlocks];    // slot i is segment kFirstSegment + i
};
MemoryState gMemory;

MemoryBlock* blockFor(std::uint16_t segment) {
  if (segment < kFirstSegment || segment >= kFirstSegment + kMaxMemoryBlocks) return nullptr;
  MemoryBlock* block = &gMemory.blocks[segment - kFirstSegment];
  return block->bytes != nullptr ? block : nullptr;
}

std::uint16_t largestPossible() {
  std::uint32_t left = gMemory.budget - gMemory.used;
  return static_cast<std::uint16_t>(left > 0xFFFF ? 0xFFFF : left);
}

}  // namespace

void memoryInit() {
  for (MemoryBlock& block : gMemory.blocks) {
    std::free(block.bytes);
    block = MemoryBlock{};
  }
  std::uint32_t kb = kDefaultConventionalKb;
  if (const char* text = std::getenv("RUN_CONVENTIONAL_KB")) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && value <= 1024) kb = static_cast<std::uint32_t>(value);
  }
  gMemory.budget = kb * 64;  // 64 paragraphs to the kilobyte
  gMemory.used = 0;
}

std::uint32_t memoryBudgetParagraphs() { return gMemory.budget; }
std::uint32_t memoryFreeParagraphs() { return gMemory.budget - gMemory.used; }

int dosAllocate(std::uint16_t paragraphs, std::uint16_t* segment, std::uint16_t* largest) {
  *largest = largestPossible();
  if (paragraphs > gMemory.budget - gMemory.used) return kDosInsufficientMemory;
  for (int i = 0; i < kMaxMemoryBlocks; ++i) {
    MemoryBlock& block = gMemory.blocks[i];
    if (block.bytes != nullptr) continue;
    // A block of 0 paragraphs is legal in DOS; give it a byte so it has an address.
    std::size_t size = paragraphs == 0 ? 1 : std::size_t{paragraphs} * 16;
    block.bytes = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (block.bytes == nullptr) return kDosInsufficientMemory;
    block.paragraphs = paragraphs;
    gMemory.used += paragraphs;
    *segment = static_cast<std::uint16_t>(kFirstSegment + i);
    *largest = largestPossible();
    return kDosOk;
  }
  return kDosInsufficientMemory;
}

int dosFree(std::uint16_t segment) {
  MemoryBlock* block = blockFor(segment);
  if (block == nullptr) return kDosInvalidMemoryBlock;
  gMemory.used -= block->paragraphs;
  std::free(block->bytes);
  *block = MemoryBlock{};
  return kDosOk;
}

int dosResize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest) {
  MemoryBlock* block = blockFor(segment);
  if (block == nullptr) return kDosInvalidMemoryBlock;
  std::uint32_t others = gMemory.used - block->paragraphs;
  if (paragraphs > gMemory.budget - others) {
    std::uint32_t most = gMemory.budget - others;
    *largest = static_cast<std::uint16_t>(most > 0xFFFF ? 0xFFFF : most);
    return kDosInsufficientMemory;
  }
  std::size_t size = paragraphs == 0 ? 1 : std::size_t{paragraphs} * 16;
  auto* bytes = static_cast<std::uint8_t*>(std::realloc(block->bytes, size));
  if (bytes == nullptr) return kDosInsufficientMemory;
  if (paragraphs > block->paragraphs) {
    std::memset(bytes + std::size_t{block->paragraphs} * 16, 0,
                (paragraphs - block->paragraphs) * std::size_t{16});
  }
  block->bytes = bytes;
  gMemory.used = others + paragraphs;
  block->paragraphs = paragraphs;
  *largest = largestPossible();
  return kDosOk;
}

std::uint8_t* dosSegmentPointer(std::uint16_t segment) {
  MemoryBlock* block = blockFor(segment);
  return block != nullptr ? block->bytes : nullptr;
}

}  // namespace platform
