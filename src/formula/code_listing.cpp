// code_listing.cpp: formula code as text, for tests and the code dump.
#include "formula/code_listing.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/coding.h"
#include "formula/formula_code.h"

namespace formula {

namespace {

// Turns formula code bytes into text. ListCode steps from item to item, and ListItem names each
// one and prints its operands according to the kind in the operation table. The two are tied by
// the "(cut)" ending: ListItem writes it when the span is shorter than the item, and ListCode
// stops on it before taking a length from incomplete bytes.
int word(const std::uint8_t* p) { return core::get16(p); }

// The bytes needed to know an item's length (its code and any length field).
std::size_t headerLength(Operands operands) {
  switch (operands) {
    case Operands::String:
    case Operands::Choose: return 4;
    // Two bytes of code, one of column, two of row and two of length word.
    case Operands::CellBegin: return 7;
    default: return 2;
  }
}

void appendAddress(std::string& out, int columnByte, int row) {
  int column = columnByte + 1;
  // Columns past Z take two letters: for 27 the first is 26 / 26 - 1 = 0, an A, and the second 26
  // % 26 = 0, so AA.
  if (column > 26) out += static_cast<char>('A' + (column - 1) / 26 - 1);
  out += static_cast<char>('A' + (column - 1) % 26);
  out += std::to_string(row);
}

void appendLocation(std::string& out, const std::uint8_t* p) {
  // The low four bits of the word are the high page bits, the rest is the offset times 4. Bytes 02
  // 31 00 give the word 0x0031, so page 258 and offset 12.
  int w = word(p + 1);
  int page = p[0] | (w & 0x0F) << 8;
  out += "page " + std::to_string(page) + " offset " + std::to_string((w & ~0x0F) / 4);
}

std::string nameOf(std::uint16_t code) {
  if (code == op::Negate) return "NEG";
  if (code == op::Plus) return "PLUS";
  std::string_view name = opInfo(code).name;
  if (!name.empty()) return std::string(name);
  char text[24];
  std::snprintf(text, sizeof text, "(no-op 0x%03X)", code);
  return text;
}

}  // namespace

std::string ListItem(std::span<const std::uint8_t> item) {
  if (item.size() < 2) return "(cut)";
  const std::uint8_t* p = item.data();
  const std::uint16_t code = codeAt(p);
  const OpInfo& info = opInfo(code);
  std::string out = nameOf(code);
  // The order of the tests matters: itemLength may need a length field inside the item, so the
  // span must first be known to hold it.
  if (item.size() < headerLength(info.operands) ||
      item.size() < static_cast<std::size_t>(itemLength(p))) {
    return out + " (cut)";
  }
  const std::uint8_t* o = p + 2;
  switch (info.operands) {
    case Operands::None:
    case Operands::Filler3: break;
    case Operands::Real: {
      double v = 0;
      // Copied bytewise because an operand can start at any address, aligned for a double or not.
      std::memcpy(&v, o, 8);
      char text[32];
      char* end = std::to_chars(text, text + sizeof text, v).ptr;
      out += ' ';
      // to_chars writes no terminating zero, so the returned end bounds the text.
      out.append(text, end);
      break;
    }
    case Operands::Int: out += ' ' + std::to_string(static_cast<std::int16_t>(word(o))); break;
    case Operands::Long: {
      std::uint32_t v = core::get32(o);
      out += ' ' + std::to_string(static_cast<std::int32_t>(v));
      break;
    }
    case Operands::String: {
      out += " \"";
      for (int i = 0; i < word(o); ++i) {
        std::uint8_t c = o[2 + i];
        if (c == '"') {
          out += "\"\"";
        } else if (c >= 32 && c < 127) {
          out += static_cast<char>(c);
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        }
      }
      out += '"';
      break;
    }
    case Operands::Cell:
      out += ' ';
      appendAddress(out, o[0], word(o + 1));
      break;
    case Operands::Location:
      out += ' ';
      appendLocation(out, o);
      break;
    case Operands::Range:
      out += ' ';
      // Range rows are read as signed words, unlike the row of a cell operand: 0xFFFF lists as -1
      // here.
      appendAddress(out, o[0], static_cast<std::int16_t>(word(o + 2)));
      out += "..";
      appendAddress(out, o[1], static_cast<std::int16_t>(word(o + 4)));
      break;
    case Operands::Page: out += ' ' + std::to_string(word(o)); break;
    case Operands::CellBegin: {
      // Bit 15 says that the first operand is folded into the header, bit 14 that this operand is
      // linked, and the low 14 bits are the length: 0x8005 lists as "len 5 first" and an address.
      int w = word(o + 3);
      out += ' ';
      appendAddress(out, o[0], word(o + 1));
      out += " len " + std::to_string(w & 0x3FFF);
      if ((w & 0x8000) != 0) {
        out += " first ";
        if ((w & 0x4000) != 0) {
          out += "linked ";
          appendLocation(out, o + 5);
        } else {
          appendAddress(out, o[5], word(o + 6));
        }
      }
      break;
    }
    case Operands::Choose: {
      int k = word(o);
      out += ' ' + std::to_string(k) + " [";
      for (int i = 0; i < k; ++i) out += (i > 0 ? " " : "") + std::to_string(word(o + 2 + 2 * i));
      // The total follows the k offsets, so with k = 2 it lies 6 bytes into the operands.
      out += "] " + std::to_string(word(o + 2 + 2 * k));
      break;
    }
    case Operands::AppCount: out += ' ' + std::to_string(o[0]); break;
    // The stored distance has no sign; the direction comes from the code alone.
    case Operands::Distance: out += (code == op::JumpBack ? " -" : " +") + std::to_string(word(o)); break;
  }
  return out;
}

std::string ListCode(std::span<const std::uint8_t> code) {
  std::string out;
  std::size_t at = 0;
  while (at < code.size()) {
    std::span<const std::uint8_t> rest = code.subspan(at);
    char offset[24];
    std::snprintf(offset, sizeof offset, "%04zX ", at);
    std::string line = ListItem(rest);
    out += offset + line + "\n";
    if (line.ends_with("(cut)")) break;
    // A line that is not cut means the whole item fits, so the position cannot pass the end.
    at += static_cast<std::size_t>(itemLength(rest.data()));
  }
  return out;
}

}  // namespace formula
