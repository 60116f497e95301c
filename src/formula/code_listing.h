// code_listing.h: formula code as readable text, one item a line, walked with
// the operation table:
//
//   0000 INT 5
//   0004 CELL A1
//   0009 RANGE A1..B5
//   0011 STR "a""b"
//   0019 REAL# 0.25
//   0023 @CHOOSE 2 [0 9] 14
//   0031 JUMP +5
//   003A FEND
//
// The offset is hexadecimal. Operands are shown as stored: addresses in the
// A1 form (the column byte + 1), reals as their shortest round-trip text, a
// string quoted with its quotes doubled (other bytes outside 32..126 as \xNN),
// @CHOOSE as k, the offsets and the total length, @APP with its byte
// (argument count - 1), distances signed. Unary minus and plus, whose table
// names equal the binary ones, are listed NEG and PLUS as in the fused forms;
// a code without a name as "(no-op 0x019)".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace formula {

// The text of the item at the start of `item` (without its offset); an item
// that runs past the end of the span ends with " (cut)".
std::string ListItem(std::span<const std::uint8_t> item);

// Every item of `code`, one a line ending with "\n"; a cut item ends it.
std::string ListCode(std::span<const std::uint8_t> code);

}  // namespace formula
