// formula_code.cpp: walking formula code without running it: the @function
// of a name, the lengths of items, and the check of a loaded cell block. The
// operation table these read is in evaluator.cpp, beside its handlers.
#include "formula/formula_code.h"

#include <cstring>

#include "core/coding.h"

namespace formula {

// Walks compiled formula code as plain data, using the operation table for item layouts and
// running nothing. A name is matched to its @function code by a scan of the table, and an item's
// length comes from its layout plus, for some layouts, its first operand bytes. The block check
// builds on those lengths in two passes: the first marks where items start in the shared
// gCodeCheck, the second tests operands and jump targets against those marks. The second pass may
// read operands freely because the first has shown that they lie inside the block.
CodeCheckState gCodeCheck;

namespace {

using O = Operands;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int functionCode(std::string_view name) {
  for (int code = op::FirstFunction; code <= op::LastFunction; ++code) {
    std::string_view candidate = opInfo(static_cast<std::uint16_t>(code)).name;
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = upper(name[i]) == candidate[i];
    if (same) return code;
  }
  return -1;
}

int operandLength(const std::uint8_t* item) {
  const std::uint8_t* operands = item + 2;
  switch (opInfo(codeAt(item)).operands) {
    case O::None: return 0;
    case O::Real: return 8;
    case O::Int: return 2;
    case O::Long: return 4;
    case O::String: return 2 + core::get16(operands);
    case O::Cell: return 3;
    case O::Location: return 3;
    case O::Range: return 6;
    case O::Page: return 2;
    // Byte 4 is the high byte of W, so 0x80 there is W's bit 15.
    case O::CellBegin: return (operands[4] & 0x80) != 0 ? 8 : 5;
    // k offsets and the total length make k + 1 words: k = 2 gives 2 + 6 = 8 bytes.
    case O::Choose: return 2 + 2 * (core::get16(operands) + 1);
    case O::AppCount: return 1;
    case O::Distance: return 2;
    case O::Filler3: return 3;
  }
  return 0;
}

namespace {

// Bytes the operand length can be read from, for the layouts whose length
// depends on their first bytes.
int lengthBytesNeeded(Operands o) {
  switch (o) {
    case Operands::String:
    case Operands::Choose: return 2;
    case Operands::CellBegin: return 5;
    default: return 0;
  }
}

bool forbiddenInLoadedCode(std::uint16_t code) {
  return code == op::ChainEnd || code == op::CellBeginLinked || code == op::CellBeginIntLinked ||
         code == op::JumpBack || code == op::Eof;
}

}  // namespace

bool CheckFormulaBlock(const std::uint8_t* block, int length, int column, int row) {
  constexpr int kMaxItems = 8192;
  std::uint8_t* itemStart = gCodeCheck.itemStart;
  if (length < 7 || length > kMaxCheckedBlock) return false;
  std::uint16_t first = codeAt(block);
  if ((first != op::CellBegin && first != op::CellBeginInt) || block[2] + 1 != column ||
      core::get16(block + 3) != row) {
    return false;
  }
  // One mark more than the block has bytes, for the end position set after the first pass.
  std::memset(itemStart, 0, static_cast<std::size_t>(length) + 1);
  // 1. The items tile the block.
  int items = 0;
  for (int at = 0; at < length; ++items) {
    if (items > kMaxItems || length - at < 2) return false;
    std::uint16_t code = codeAt(block + at);
    const OpInfo& info = opInfo(code);
    // opInfo masks the code to nine bits, so 0x209 would read the row of 0x009; the range test
    // rejects it.
    if (code >= kOpCount || info.name.empty() || forbiddenInLoadedCode(code)) return false;
    if (at > 0 && (info.operands == Operands::CellBegin || info.operands == Operands::Page ||
                   info.operands == Operands::Location)) {
      return false;
    }
    // Must come before itemLength, which reads these bytes to work out the length.
    if (length - at - 2 < lengthBytesNeeded(info.operands)) return false;
    int n = itemLength(block + at);
    if (n < 2 || n > length - at) return false;
    itemStart[at] = 1;
    at += n;
  }
  // Lets a jump land just past the last item.
  itemStart[length] = 1;
  // 2. Operands in range, and every jump onto an item.
  for (int at = 0; at < length; at += itemLength(block + at)) {
    const std::uint8_t* o = block + at + 2;
    int next = at + itemLength(block + at);
    switch (opInfo(codeAt(block + at)).operands) {
      case Operands::Cell:
        // No upper limit here, because rows above 32000 mark deleted references.
        if (core::get16(o + 1) < 1) return false;
        break;
      case Operands::Range:
        if (o[0] > o[1] || core::get16(o + 2) < 1 || core::get16(o + 2) > core::get16(o + 4)) return false;
        break;
      case Operands::Distance: {
        // Distances count from the following item: a 4-byte jump at 20 with distance 6 lands on
        // 30.
        int target = next + core::get16(o);
        if (target > length || !itemStart[target]) return false;
        break;
      }
      case Operands::Choose: {
        int k = core::get16(o);
        int base = at + 4 + 2 * (k + 1);  // where the choices begin
        // Runs to k inclusive, so the total length, which gives the end of the choices, must also
        // land on an item.
        for (int i = 0; i <= k; ++i) {
          int target = base + core::get16(o + 2 + 2 * i);
          if (target > length || !itemStart[target]) return false;
        }
        break;
      }
      default: break;
    }
  }
  return true;
}

}  // namespace formula
