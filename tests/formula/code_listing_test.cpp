// The listing of formula code: every operand layout of the operation table,
// and code that ends inside an item.
#include "formula/code_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "formula/formula_code.h"

namespace {

using namespace formula;

struct CodeBuilder {
  std::vector<std::uint8_t> bytes;
  CodeBuilder& w(int value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    return *this;
  }
  CodeBuilder& b(int value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  CodeBuilder& real(double value) {
    std::uint8_t raw[8];
    std::memcpy(raw, &value, 8);
    bytes.insert(bytes.end(), raw, raw + 8);
    return *this;
  }
};

TEST(Listing, EveryOperandLayout) {
  CodeBuilder c;
  c.w(op::CellBegin).b(27).w(12).w(0x8000 | 40).b(0).w(7);   // AB12, folded A7
  c.w(op::CellBeginLinked).b(1).w(2).w(0xC000 | 3).b(5).w(24 * 4 + 1);
  c.w(op::Real).real(0.1);
  c.w(op::Int).w(-5);
  c.w(op::Long).w(0xFFFE).w(0xFFFF);                           // -2
  c.w(op::Str).w(4).b('a').b('"').b(7).b(0x9C);
  c.w(op::Range).b(0).b(255).w(1).w(8192);
  c.w(op::CellLinked).b(2).w(36 * 4);
  c.w(op::Eof).w(3);
  c.w(op::Negate).w(op::Plus).w(op::Subtract);
  c.w(op::App).b(2);
  c.w(op::JumpBack).w(30);
  c.w(op::SkipIfFalse).w(8);
  c.w(0x19);
  c.w(op::CellErr).b(0).w(5);
  c.w(op::Fend);
  EXPECT_EQ(ListCode(c.bytes),
            "0000 CELLBEGIN AB12 len 40 first A7\n"
            "000A LCELLBEGIN B2 len 3 first linked page 261 offset 24\n"
            "0014 REAL# 0.1\n"
            "001E INT -5\n"
            "0022 LONG -2\n"
            "0028 STR \"a\"\"\\x07\\x9C\"\n"
            "0030 RANGE A1..IV8192\n"
            "0038 LCELL page 2 offset 36\n"
            "003D EOF 3\n"
            "0041 NEG\n"
            "0043 PLUS\n"
            "0045 -\n"
            "0047 @APP 2\n"
            "004A JUMPBACK -30\n"
            "004E SKIPIFFALSE +8\n"
            "0052 (no-op 0x019)\n"
            "0054 CELLERR\n"
            "0059 FEND\n");
}

// A fused code is listed as its push and its operator, with the push's operand.
TEST(Listing, FusedCodesNameTheirPushAndOperator) {
  CodeBuilder c;
  c.w(0x114).real(1.5);            // a constant, then "*"
  c.w(0x16f).w(10);                // INT, then ">"
  c.w(0x13e).w(3);                 // INT, then the mirrored "^"
  c.w(0x11c).b(0).w(1);            // a cell, then "+"
  c.w(0x1b1).b(1).w(2);            // a record-relative cell, then the negation
  c.w(0x1f7).b(2).w(36 * 4);       // a linked cell, then "&"
  c.w(0x117).w(1).b('x');          // a text, then "&"
  EXPECT_EQ(ListCode(c.bytes),
            "0000 REAL# * 1.5\n"
            "000A INT > 10\n"
            "000E INT RPOW 3\n"
            "0012 CELL + A1\n"
            "0017 CELLREL NEG B2\n"
            "001C LCELL & page 2 offset 36\n"
            "0021 STR & \"x\"\n");
}

TEST(Listing, CodeEndingInsideAnItemStopsThere) {
  CodeBuilder c;
  c.w(op::Int).w(1).w(op::Str).w(10).b('x');
  EXPECT_EQ(ListCode(c.bytes), "0000 INT 1\n0004 STR (cut)\n");
  EXPECT_EQ(ListItem(std::span<const std::uint8_t>(c.bytes).subspan(4, 3)), "STR (cut)") << "the length word itself is cut";
  EXPECT_EQ(ListItem(std::span<const std::uint8_t>(c.bytes).first(1)), "(cut)");
  CodeBuilder choose;
  choose.w(op::Choose).w(2).w(0).w(8);
  EXPECT_EQ(ListCode(choose.bytes), "0000 @CHOOSE (cut)\n") << "k offsets and the total are operands";
}

}  // namespace
