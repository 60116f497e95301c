// expanded_memory.h: the expanded-memory manager (INT 67h), simulated.
//
// The manager holds RUN_EXPANDED_PAGES logical pages of 16 KB (default 1,024,
// that is 16 MB; 0 means no manager is installed) and a page frame of four
// physical pages. Mapping behaves as on the hardware: reading and writing a
// physical page reads and writes the logical page mapped there. Only the calls
// the virtual memory makes are answered; each returns the manager's status
// byte (0 = success).
#pragma once

#include <cstdint>

namespace platform {

constexpr int kEmsPageSize = 16384;
constexpr int kEmsFramePages = 4;
constexpr int kEmsMaxHandles = 64;
constexpr std::uint32_t kDefaultExpandedPages = 1024;

// Status bytes.
constexpr std::uint8_t kEmsOk = 0x00;
constexpr std::uint8_t kEmsInvalidHandle = 0x83;
constexpr std::uint8_t kEmsOutOfHandles = 0x85;
constexpr std::uint8_t kEmsNotEnoughPagesInSystem = 0x87;  // more than the manager has
constexpr std::uint8_t kEmsNotEnoughFreePages = 0x88;      // more than are free now
constexpr std::uint8_t kEmsZeroPages = 0x89;
constexpr std::uint8_t kEmsLogicalPageOutOfRange = 0x8A;
constexpr std::uint8_t kEmsPhysicalPageOutOfRange = 0x8B;

// The segment of the page frame: physical page i is at kEmsFrameSegment + 0x400 i.
constexpr std::uint16_t kEmsFrameSegment = 0xD000;

// Reads RUN_EXPANDED_PAGES and empties the manager (no handles, frame unmapped).
void emsInit();

// The device name the manager's interrupt handler carries ("EMMXXXX0" when a
// manager is installed, empty otherwise).
const char* emsDeviceName();

std::uint8_t emsStatus();                                   // function 40h
std::uint8_t emsFrameSegment(std::uint16_t* segment);       // function 41h
std::uint8_t emsUnallocatedPages(std::uint16_t* freePages,  // function 42h
                                 std::uint16_t* totalPages);
std::uint8_t emsAllocate(std::uint16_t pages, std::uint16_t* handle);  // function 43h
std::uint8_t emsMapPage(std::uint8_t physicalPage, std::uint16_t logicalPage,
                        std::uint16_t handle);                          // function 44h
std::uint8_t emsRelease(std::uint16_t handle);              // function 45h
std::uint8_t emsVersion(std::uint8_t* version);             // function 46h: 0x40 is 4.0

// The bytes of the page frame's physical page i, as a program addresses them:
// the logical page mapped there. Take the address again after a mapping.
std::uint8_t* emsFramePointer(int physicalPage);

}  // namespace platform
