// dump_support.cpp: reading helpers and texts of the dumps.
#include "dump_support.h"

#include <cstdio>

#include "display/value_format.h"
#include "files/lzw_stream.h"
#include "platform/cp437.h"

namespace ovrdump {

// Gives the dumps a checked view of the LZW decoder, and turns styles, addresses and raw bytes
// into text. The decoder calls take no handle, so its state is shared and one stream must be
// finished before the next begins. The first error sticks: every later pull fails at once, so
// callers can pull in a row and look at ok() at the end.
StreamReader::StreamReader(const Bytes& file, std::size_t start, const char* name) : start_(start), name_(name) {
  if (start >= file.size()) {
    error = "stream " + name_ + " would start past the end of the file";
    return;
  }
  if (!files::BeginLzwReadMemory(std::span<const std::uint8_t>(file.data() + start, file.size() - start))) {
    error = "stream " + name_ + " does not begin as a stream";
    return;
  }
  open_ = true;
}

StreamReader::~StreamReader() {
  // Covers a caller that returns without finish(); the shared decoder must not stay open.
  if (open_) files::FinishLzwRead();
}

bool StreamReader::pull(void* dest, std::size_t n) {
  if (!ok()) return false;
  std::size_t got = files::ReadLzw(dest, n);
  // A short read counts too, so the message gives the exact length that did decode.
  pulled_ += got;
  if (got != n) {
    error = "stream " + name_ + " ends or breaks after " + std::to_string(pulled_) + " bytes";
    return false;
  }
  return true;
}

bool StreamReader::pull16(std::uint16_t* v) {
  std::uint8_t b[2];
  if (!pull(b, 2)) return false;
  *v = get16(b);
  return true;
}

bool StreamReader::pullText(std::string* text) {
  std::uint16_t n = 0;
  if (!pull16(&n)) return false;
  text->assign(n, '\0');
  return n == 0 || pull(text->data(), n);
}

std::size_t StreamReader::finish() {
  if (!open_) return 0;
  // Cleared first so that the destructor does not finish the decoder a second time.
  open_ = false;
  bool clean = files::FinishLzwRead();
  // An error from an earlier pull is kept, as it says more than this one.
  if (!clean && ok()) error = "stream " + name_ + " is broken";
  return ok() ? start_ + files::LzwInputUsed() : 0;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto b = static_cast<std::uint8_t>(c);
    if (b == '"') {
      out += "\"\"";
    } else if (b >= 32 && b != 127) {
      out += platform::cp437ToUtf8(std::string_view(&c, 1));
    } else {
      char e[8];
      std::snprintf(e, sizeof e, "\\x%02X", b);
      out += e;
    }
  }
  return out + "\"";
}

std::string address(int column, int row) {
  std::string out;
  // Column 28 gives 27 / 26 - 1 = 0, "A", and 27 % 26 = 1, "B", so AB. Two letters reach column
  // 702, well past the sheet's 256.
  if (column > 26) out += static_cast<char>('A' + (column - 1) / 26 - 1);
  out += static_cast<char>('A' + (column - 1) % 26);
  return out + std::to_string(row);
}

std::string hex(unsigned value, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%0*X", digits, value);
  return b;
}

std::string describeStyle(std::uint16_t a, std::uint16_t k, std::uint16_t n) {
  using namespace display;
  std::string out;
  auto add = [&out](const std::string& w) { out += (out.empty() ? "" : " ") + w; };
  int d = n & nf::Decimals;
  std::string places = ":" + std::to_string(d);
  // The first match wins, so the order matters: a style that follows the default shows none of its
  // own number format.
  if (k & fk::FollowDefault) {
    add("default");
  } else if (n & nf::DateTime) {
    // Dates and times share the decimals field: 2 is date:2, 7 is time:2.
    add(d <= 5 ? "date:" + std::to_string(d) : "time:" + std::to_string(d - 5));
  } else if (k & fk::Bar) {
    add("bar");
  } else if (k & fk::YesNo) {
    add("yesno");
  } else if (k & fk::General) {
    add("general");
  } else if (n & nf::Percent) {
    add("percent" + places);
  } else if (n & nf::Currency) {
    add("currency" + places);
  } else if (n & nf::Scientific) {
    add("scientific" + places);
  } else if (n & nf::Thousands) {
    add("comma" + places);
  } else if (n == nf::Integer) {
    add("integer");
  } else {
    add("fixed" + places);
  }
  if (k & fk::PlusSign) add("plus-sign");
  if (k & fk::Marked) add("text");
  // Parentheses are not listed for currency and comma formats.
  if ((n & nf::Parentheses) && !(n & nf::Currency) && !(n & nf::Thousands)) add("parentheses");
  if (n & nf::CreditDebit) add("credit-debit");
  if (n & nf::BlankZero) add("blank-zero");
  if (a & attr::Hidden) add("hidden");
  if (a & attr::Secured) add("secured");
  if (a & attr::TabStop) add("tab");
  if (a & attr::Highlight) add("highlight");
  constexpr const char* kFills[4] = {"", "fill=blank", "fill=underscore", "fill=period"};
  // The shift makes the two-bit field an index: 0x4000 gives 2, underscore.
  if (a & attr::FillMask) add(kFills[(a & attr::FillMask) >> 13]);
  constexpr const char* kAlign[8] = {"", "right", "centre", "repeat", "nonprinting", "align?5", "align?6", "align?7"};
  if (a & attr::AlignMask) add(kAlign[(a & attr::AlignMask) >> 4]);
  return out;
}

}  // namespace ovrdump
