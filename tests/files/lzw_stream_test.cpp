// The `LZW stream` codec: the exact bits of small streams and of the width
// schedule, round trips of many kinds and lengths of data, streams read one
// after another from a file, malformed input, and the borrowed pages.
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files/lzw_stream.h"
#include "harness/headless_fixture.h"
#include "store/store_fixture.h"
#include "store/virtual_memory.h"

namespace {

using namespace files;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Codes packed by hand, top bit first, with the filler of the last group.
class BitPacker {
 public:
  void put(int code, int width) {
    for (int b = width - 1; b >= 0; --b) {
      if (bitCount_ % 8 == 0) bytes_.push_back(0);
      if ((code >> b) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (bitCount_ % 8));
      ++bitCount_;
    }
  }
  Bytes finish() {
    if (bytes_.size() % 8 != 0) {
      while (bytes_.size() % 8 != 7) bytes_.push_back(0x55);
      bytes_.push_back(0xFF);
    }
    return bytes_;
  }

 private:
  Bytes bytes_;
  int bitCount_ = 0;
};

// Width of the j-th code after a clear (j from 1).
int widthOf(int j) { return j <= 255 ? 9 : j <= 767 ? 10 : j <= 1791 ? 11 : 12; }

// A sequence in which no two adjacent bytes repeat a pair (a de Bruijn
// sequence of order 2): every code the encoder writes for it is a literal.
Bytes distinctPairs(std::size_t n) {
  Bytes out;
  std::vector<int> a(3, 0);
  auto walk = [&](auto&& self, int t, int p) -> void {
    if (out.size() >= n) return;
    if (t > 2) {
      if (2 % p == 0) {
        for (int j = 1; j <= p; ++j) out.push_back(static_cast<std::uint8_t>(a[j]));
      }
      return;
    }
    a[t] = a[t - p];
    self(self, t + 1, p);
    for (int j = a[t - p] + 1; j < 256; ++j) {
      a[t] = j;
      self(self, t + 1, t);
    }
  };
  walk(walk, 1, 1);
  out.resize(n);
  return out;
}

Bytes encode(const Bytes& data, LzwEnding ending) {
  Bytes out;
  EXPECT_TRUE(EncodeLzw(data, ending, &out));
  return out;
}

// Pulls `n` bytes in chunks of `chunk`, then finishes; the bytes that came.
Bytes pull(const Bytes& stream, std::size_t n, std::size_t chunk, std::size_t* used = nullptr) {
  Bytes out(n);
  EXPECT_TRUE(BeginLzwReadMemory(stream));
  std::size_t got = 0;
  while (got < n) {
    std::size_t want = std::min(chunk, n - got);
    std::size_t came = ReadLzw(out.data() + got, want);
    got += came;
    if (came < want) break;
  }
  out.resize(got);
  EXPECT_TRUE(FinishLzwRead());
  if (used != nullptr) *used = LzwInputUsed();
  return out;
}

bool anyPageLocked() {
  for (std::uint8_t f : store::gVm.flags) {
    if (f & store::kPageLocked) return true;
  }
  return false;
}

class LzwStream : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetLzw();
  }
  void TearDown() override {
    ResetLzw();
    closeAllStreams();
    StoreTest::TearDown();
  }
};

// ---- Exact bytes ---------------------------------------------------------------

// "ABABABA" is 256, 'A' (65), 'B' (66), 258 "AB", 260 "ABA", all 9 bits:
//   100000000 001000001 001000010 100000010 100000100
//   10000000 00010000 01001000 01010000 00101000 00100|000
//   = 80 10 48 50 28 20, then 0x55 up to the seventh byte and 0xFF.
// With the end code 257 (100000001) after 260:
//   ... 00101000 00100100 00000100 = ... 28 24 04, and 0xFF as the eighth.
TEST_F(LzwStream, HandWorkedStreamsPinTheBitOrderAndTheFiller) {
  struct Case {
    std::string data;
    LzwEnding ending;
    Bytes expected;
  } cases[] = {
      {"ABABABA", LzwEnding::Plain, {0x80, 0x10, 0x48, 0x50, 0x28, 0x20, 0x55, 0xFF}},
      {"ABABABA", LzwEnding::EndCode, {0x80, 0x10, 0x48, 0x50, 0x28, 0x24, 0x04, 0xFF}},
      {"", LzwEnding::Plain, {0x80, 0x00, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF}},
      {"", LzwEnding::EndCode, {0x80, 0x40, 0x40, 0x55, 0x55, 0x55, 0x55, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.data + "\" " + (c.ending == LzwEnding::Plain ? "plain" : "with end code"));
    Bytes stream = encode(bytesOf(c.data), c.ending);
    EXPECT_EQ(stream, c.expected);
    if (c.ending == LzwEnding::Plain) {
      EXPECT_EQ(pull(c.expected, c.data.size(), 3), bytesOf(c.data));
    } else {
      Bytes back;
      std::size_t used = 0;
      EXPECT_TRUE(DecodeLzw(c.expected, &back, &used));
      EXPECT_EQ(back, bytesOf(c.data));
      EXPECT_EQ(used, 8u);
    }
  }
}

// Literal-only data shows every width change and restart in the bits: 9 bits
// for the first 255 codes after a clear, then 10, 11 and 12; after the 3,019th
// code a clear (12 bits), and the count starts over. The end code has the
// width a next code would have.
TEST_F(LzwStream, WidthScheduleAndRestartsAreExactlyAsWritten) {
  const std::size_t lengths[] = {254, 255, 256, 766, 767, 768, 1790, 1791, 1792, 3018, 3019, 3020, 6038, 6039, 7000};
  for (std::size_t n : lengths) {
    Bytes data = distinctPairs(n);
    for (LzwEnding ending : {LzwEnding::Plain, LzwEnding::EndCode}) {
      SCOPED_TRACE(std::to_string(n) + (ending == LzwEnding::Plain ? " plain" : " with end code"));
      BitPacker packer;
      packer.put(kLzwClear, 9);
      int j = 0;
      for (std::uint8_t b : data) {
        if (j == 3019) {
          packer.put(kLzwClear, 12);
          j = 0;
        }
        packer.put(b, widthOf(++j));
      }
      if (ending == LzwEnding::EndCode) packer.put(kLzwEnd, widthOf(j + 1));
      Bytes expected = packer.finish();
      ASSERT_EQ(encode(data, ending), expected);

      Bytes back;
      if (ending == LzwEnding::Plain) {
        back = pull(expected, n, 4096);
      } else {
        EXPECT_TRUE(DecodeLzw(expected, &back, nullptr));
      }
      EXPECT_EQ(back, data);
    }
  }
}

// ---- Round trips ---------------------------------------------------------------

TEST_F(LzwStream, DataOfEveryKindAndManyLengthsRoundTrips) {
  std::mt19937 rng(1234);
  const std::string text = "Total sales: +B3*1.15 @SUM(A1..A20) ";
  struct Kind {
    const char* name;
    std::function<std::uint8_t(std::size_t)> byte;
  } kinds[] = {
      {"random", [&](std::size_t) { return static_cast<std::uint8_t>(rng()); }},
      {"two letters", [&](std::size_t) { return static_cast<std::uint8_t>('a' + (rng() & 1)); }},
      {"repeated text", [&](std::size_t i) { return static_cast<std::uint8_t>(text[i % text.size()]); }},
      {"all the same", [](std::size_t) { return std::uint8_t{0x20}; }},
      {"all 256 values", [](std::size_t i) { return static_cast<std::uint8_t>(i); }},
      {"growing runs", [](std::size_t i) {
         std::size_t run = 1;
         while (i >= run) i -= run++;
         return static_cast<std::uint8_t>(run);
       }},
  };
  const std::size_t lengths[] = {0, 1, 2, 7, 8, 9, 63, 64, 65, 300, 4000, 65536, 300000};
  for (const Kind& kind : kinds) {
    for (std::size_t n : lengths) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(n) + " bytes");
      Bytes data(n);
      for (std::size_t i = 0; i < n; ++i) data[i] = kind.byte(i);

      Bytes plain = encode(data, LzwEnding::Plain);
      EXPECT_EQ(plain.size() % 8, 0u);
      std::size_t used = 0;
      // Odd chunk sizes split strings of the output stack across pulls.
      for (std::size_t chunk : {std::size_t{1}, std::size_t{13}, n + 1}) {
        if (n > 4000 && chunk == 1) continue;
        ASSERT_EQ(pull(plain, n, chunk, &used), data) << "chunks of " << chunk;
        EXPECT_EQ(used, plain.size()) << "the reader stops at the last group";
      }

      Bytes withEnd = encode(data, LzwEnding::EndCode);
      Bytes back;
      ASSERT_TRUE(DecodeLzw(withEnd, &back, &used));
      EXPECT_EQ(back, data);
      EXPECT_EQ(used, withEnd.size());
    }
  }
}

TEST_F(LzwStream, WritingInPiecesGivesTheSameStream) {
  Bytes data = distinctPairs(5000);
  for (std::size_t i = 0; i < data.size(); i += 3) data[i] = 'x';  // some strings longer than a byte
  Bytes whole = encode(data, LzwEnding::Plain);
  Bytes pieces;
  ASSERT_TRUE(BeginLzwWriteMemory(&pieces));
  for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 17 + 1) {
    ASSERT_TRUE(WriteLzw(data.data() + at, std::min(step, data.size() - at)));
  }
  ASSERT_TRUE(FinishLzwWrite(LzwEnding::Plain));
  EXPECT_EQ(pieces, whole);
}

// ---- Streams one after another -------------------------------------------------

// A clear and 63 literals of 9 bits fill exactly nine groups: no filler, and
// the next stream starts in the very next byte. Streams are written and read
// through file streams one after the other, without repositioning.
TEST_F(LzwStream, StreamsFollowEachOtherInAFile) {
  Bytes exact = distinctPairs(63);
  ASSERT_EQ(encode(exact, LzwEnding::Plain).size(), 72u) << "the fixture must end on a group boundary";
  Bytes title = bytesOf("ABABABA");
  Bytes state(6854);
  for (std::size_t i = 0; i < state.size(); ++i) state[i] = static_cast<std::uint8_t>(i % 251 < 20 ? i : 0);
  Bytes records = bytesOf("record one\nrecord two\nrecord one\n");

  Stream* out = createBinary("LZW.BIN");
  ASSERT_NE(out, nullptr);
  std::vector<std::uint32_t> ends;
  auto write = [&](const Bytes& data, LzwEnding ending) {
    ASSERT_TRUE(BeginLzwWrite(out));
    ASSERT_TRUE(WriteLzw(data.data(), data.size()));
    ASSERT_TRUE(FinishLzwWrite(ending));
    ends.push_back(streamTell(out));
  };
  write(exact, LzwEnding::Plain);
  write(title, LzwEnding::Plain);
  write(state, LzwEnding::Plain);
  write(records, LzwEnding::EndCode);
  ASSERT_TRUE(streamClose(out));
  EXPECT_EQ(ends[0], 72u);
  EXPECT_EQ(ends[1], 80u);

  Stream* in = readingOpen("LZW.BIN");
  ASSERT_NE(in, nullptr);
  auto read = [&](const Bytes& data, std::uint32_t end) {
    Bytes back(data.size());
    ASSERT_TRUE(BeginLzwRead(in));
    EXPECT_EQ(ReadLzw(back.data(), back.size()), data.size());
    EXPECT_TRUE(FinishLzwRead());
    EXPECT_EQ(back, data);
    EXPECT_EQ(streamTell(in), end);
  };
  read(exact, ends[0]);
  read(title, ends[1]);
  read(state, ends[2]);

  // The data-file stream is pulled until the end code.
  ASSERT_TRUE(BeginLzwRead(in));
  Bytes back(100);
  back.resize(ReadLzw(back.data(), back.size()));
  EXPECT_TRUE(gLzw.decoder.ended);
  EXPECT_EQ(back, records);
  EXPECT_EQ(ReadLzw(back.data(), 1), 0u) << "nothing after the end code";
  EXPECT_TRUE(FinishLzwRead());
  EXPECT_EQ(streamTell(in), ends[3]);
  EXPECT_EQ(streamGetc(in), -1);
  streamClose(in);
}

// ---- Malformed input -----------------------------------------------------------

TEST_F(LzwStream, MalformedStreamsAreReportedNotDecoded) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> codes;  // {code, width}
    LzwError error;
    std::string before;  // what was delivered before the error
  } cases[] = {
      {"the first code is not a clear", {{'A', 9}, {'B', 9}}, LzwError::NoClear, ""},
      {"a code above 255 right after the clear", {{256, 9}, {258, 9}}, LzwError::NoLiteral, ""},
      {"two clears in a row", {{256, 9}, {256, 9}, {'A', 9}}, LzwError::NoLiteral, ""},
      {"a code beyond the next free code", {{256, 9}, {'A', 9}, {'B', 9}, {260, 9}}, LzwError::BadCode, "AB"},
      {"a non-literal after a later clear", {{256, 9}, {'A', 9}, {256, 9}, {300, 9}}, LzwError::NoLiteral, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitPacker packer;
    for (auto [code, width] : c.codes) packer.put(code, width);
    Bytes stream = packer.finish();
    std::string got;
    if (BeginLzwReadMemory(stream)) {
      char buffer[64];
      got.assign(buffer, ReadLzw(buffer, sizeof buffer));
    }
    EXPECT_EQ(gLzw.decoder.error, c.error);
    EXPECT_EQ(got, c.before);
    EXPECT_FALSE(FinishLzwRead());
    EXPECT_FALSE(anyPageLocked());
  }
}

TEST_F(LzwStream, InputThatEndsEarlyIsAnError) {
  Bytes full = encode(distinctPairs(2000), LzwEnding::EndCode);
  for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{8}, full.size() / 2, full.size() - 8}) {
    SCOPED_TRACE(keep);
    Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
    Bytes back;
    EXPECT_FALSE(DecodeLzw(cut, &back, nullptr));
    EXPECT_EQ(gLzw.decoder.error, LzwError::ShortInput);
    EXPECT_LT(back.size(), 2000u);
  }

  // A plain stream has no end code: pulled to its end, the filler does not
  // pass for one, and the input runs out.
  Bytes back;
  EXPECT_FALSE(DecodeLzw(encode(bytesOf("ABABABA"), LzwEnding::Plain), &back, nullptr));
  EXPECT_EQ(gLzw.decoder.error, LzwError::ShortInput);
}

// ---- Working memory ------------------------------------------------------------

TEST_F(LzwStream, PagesAreBorrowedAndHandedBack) {
  Bytes data = distinctPairs(3000);
  Bytes stream = encode(data, LzwEnding::Plain);
  int highPage = store::gVm.nextHighPage;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(pull(stream, data.size(), 500), data);
    ASSERT_EQ(encode(data, LzwEnding::Plain), stream);
  }
  EXPECT_EQ(store::gVm.nextHighPage, highPage) << "the same recycled page serves every stream";
  EXPECT_FALSE(anyPageLocked());
  EXPECT_EQ(store::CheckVirtualMemory(), 0);
}

// With no expanded memory and little conventional memory the working pages sit
// in swap buffers; other pages used between pulls must not take their place.
TEST_F(LzwStream, WorkingPagesStayPutWhileTheCallerUsesOtherPages) {
  start(storetest::Budget{.conventionalKb = 96, .expandedPages = 0});
  ResetLzw();
  std::vector<int> pages;
  for (int i = 0; i < 16; ++i) pages.push_back(store::AllocateLowPage());
  auto churn = [&](int round) {
    for (int p : pages) store::GetPageForUpdate(p)[0] = static_cast<std::uint8_t>(round);
  };

  std::mt19937 rng(99);
  Bytes data(20000);
  for (auto& b : data) b = static_cast<std::uint8_t>('a' + rng() % 6);
  Bytes stream = encode(data, LzwEnding::Plain);

  Bytes back(data.size());
  ASSERT_TRUE(BeginLzwReadMemory(stream));
  for (std::size_t at = 0; at < data.size(); at += 1000) {
    ASSERT_EQ(ReadLzw(back.data() + at, 1000), 1000u);
    churn(static_cast<int>(at));
  }
  EXPECT_TRUE(FinishLzwRead());
  ASSERT_EQ(back, data);

  Bytes written;
  ASSERT_TRUE(BeginLzwWriteMemory(&written));
  for (std::size_t at = 0; at < data.size(); at += 1000) {
    ASSERT_TRUE(WriteLzw(data.data() + at, 1000));
    churn(static_cast<int>(at));
  }
  ASSERT_TRUE(FinishLzwWrite(LzwEnding::Plain));
  EXPECT_EQ(written, stream);
  EXPECT_EQ(store::CheckVirtualMemory(), 0);
}

}  // namespace
