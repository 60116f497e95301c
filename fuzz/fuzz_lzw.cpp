// Fuzz target: any bytes read as an `LZW stream`, pulled in chunks whose sizes
// come from the bytes themselves and decoded up to an end code, end in data or
// in an error, never in a crash or a hang, and leave the input at a group
// boundary; and any bytes written as a stream of either ending read back the
// same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <vector>

#include "files/lzw_stream.h"
#include "fuzz_support.h"
#include "shell/batch_start.h"

namespace {

constexpr std::size_t kMaxPulled = std::size_t{1} << 20;  // enough to cross many codes

// With FUZZ_WRITE_SEEDS set: a short stream of each ending, and one long
// enough for the codes to grow to 12 bits and the dictionary to start over.
void writeSeeds() {
  std::vector<std::uint8_t> text;
  for (int i = 0; text.size() < 12000; ++i) {
    char line[48];
    int n = std::snprintf(line, sizeof line, "row %d: %d.%02d %s\n", i, i * 37 % 1000, i % 100, i % 3 ? "Loan" : "Rate");
    text.insert(text.end(), line, line + n);
  }
  static constexpr std::uint8_t kShort[] = {'A', 'B', 'A', 'B', 'A', 'B', 'A', 'A', 'A', 'A', 0, 0xFF};
  std::vector<std::uint8_t> plain, ended, longer;
  if (!files::EncodeLzw(kShort, files::LzwEnding::Plain, &plain) ||
      !files::EncodeLzw(kShort, files::LzwEnding::EndCode, &ended) ||
      !files::EncodeLzw(text, files::LzwEnding::EndCode, &longer)) {
    std::abort();
  }
  fuzzsupport::writeSeed("short-plain.lzw", plain);
  fuzzsupport::writeSeed("short-end.lzw", ended);
  fuzzsupport::writeSeed("long-end.lzw", longer);
}

bool setUp() {
  char pattern[] = "/tmp/run-fuzz-lzw-XXXXXX";
  std::filesystem::current_path(mkdtemp(pattern));
  // Nothing here shows an error box; if something did, no key would come.
  shell::StartWorksheetWithoutTerminal([] { std::abort(); });
  writeSeeds();
  return true;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// The input is at a group boundary, or at the end of a short last group.
void checkUsed(std::size_t used, std::size_t size) { check(used <= size && (used % 8 == 0 || used == size)); }

void pullInChunks(std::span<const std::uint8_t> in) {
  if (files::BeginLzwReadMemory(in)) {
    static std::uint8_t buffer[4096];
    std::size_t total = 0;
    for (std::size_t k = 0; total < kMaxPulled; ++k) {
      std::size_t chunk = 1 + in[k % in.size()] * 37u % sizeof buffer;
      std::size_t got = files::ReadLzw(buffer, chunk);
      total += got;
      if (got < chunk) {
        check(files::gLzw.decoder.ended || files::gLzw.decoder.error != files::LzwError::None);
        break;
      }
    }
  }
  files::FinishLzwRead();
  checkUsed(files::LzwInputUsed(), in.size());
}

void decodeToEnd(std::span<const std::uint8_t> in) {
  std::vector<std::uint8_t> out;
  std::size_t used = 0;
  bool ok = files::DecodeLzw(in, &out, &used);
  check(ok == (files::gLzw.decoder.error == files::LzwError::None));
  checkUsed(used, in.size());
}

void roundTrip(std::span<const std::uint8_t> in) {
  std::vector<std::uint8_t> plain;
  check(files::EncodeLzw(in, files::LzwEnding::Plain, &plain));
  check(plain.size() % 8 == 0);
  std::vector<std::uint8_t> back(in.size());
  check(files::BeginLzwReadMemory(plain));
  check(files::ReadLzw(back.data(), back.size()) == in.size());
  check(files::FinishLzwRead());
  check(files::LzwInputUsed() == plain.size());
  check(std::equal(back.begin(), back.end(), in.begin(), in.end()));

  std::vector<std::uint8_t> withEnd;
  check(files::EncodeLzw(in, files::LzwEnding::EndCode, &withEnd));
  back.clear();
  std::size_t used = 0;
  check(files::DecodeLzw(withEnd, &back, &used));
  check(used == withEnd.size());
  check(std::equal(back.begin(), back.end(), in.begin(), in.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = setUp();
  (void)ready;
  std::span<const std::uint8_t> in(data, size);
  if (size > 0) pullInChunks(in);
  decodeToEnd(in);
  roundTrip(in);
  return 0;
}
