// Fuzz target: the contents of an application's streams, compressed and laid
// out here as a well-formed program file, go through the loader. Mutations of
// a compressed file mostly break the LZW code of the stream they hit; here
// they land in what the loader reads (the ColumnTable and the styles of the
// saved state, the cell skeleton, text positions and lengths, formula code),
// so its checks of the contents are what is tested. The checks after the load
// are those of fuzz_program_file (program_load.h).
//
// Input: six parts, each a 32-bit little-endian length and its bytes: the
// settings block (cut or padded to 512 bytes; its stream positions are
// overwritten with the true ones), then the decoded streams E, A, B, T and F.
// Missing parts are empty; bytes after the sixth part are ignored.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/coding.h"
#include "files/lzw_stream.h"
#include "files/program_file.h"
#include "fuzz_support.h"
#include "program_load.h"
#include "shell/startup.h"
#include "store/cell_store.h"

namespace {

using core::get32;
using core::put32;

using programload::check;

constexpr int kParts = 6;  // settings, E, A, B, T, F

void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  put32(b, v);
  out.insert(out.end(), b, b + 4);
}

// {==== Input to file ====================================================================

// The program file (from S on) for the parts of an input.
std::vector<std::uint8_t> fileFromParts(std::span<const std::uint8_t> in) {
  std::span<const std::uint8_t> part[kParts];
  std::size_t at = 0;
  for (auto& p : part) {
    if (in.size() - at < 4) break;
    std::size_t n = get32(in.data() + at);
    at += 4;
    n = n < in.size() - at ? n : in.size() - at;
    p = in.subspan(at, n);
    at += n;
  }
  std::vector<std::uint8_t> file(files::kSettingsSize, 0);
  std::copy_n(part[0].begin(), std::min<std::size_t>(part[0].size(), files::kSettingsSize), file.begin());
  auto here = [&file] { return static_cast<std::uint32_t>(file.size() + 1); };  // 1-based from S
  auto stream = [&file](std::span<const std::uint8_t> bytes) {
    check(files::EncodeLzw(bytes, files::LzwEnding::Plain, &file));
  };
  put32(file.data() + files::settings::StreamE, here());
  stream(part[1]);
  put32(file.data() + files::settings::StreamA, here());
  stream(part[2]);
  stream(part[3]);
  put32(file.data() + files::settings::StreamT, here());
  stream(part[4]);
  put32(file.data() + files::settings::StreamF, here());
  stream(part[5]);
  std::uint32_t length = here();
  put32(file.data() + files::settings::Trailer, length);
  append32(file, length);
  append32(file, shell::kTrailerMagic);
  return file;
}

// }====

// {==== File to input (the seeds) =============================================================

// Decodes a program file's streams back into parts, reading each as far as
// the loader would.
struct StreamReader {
  std::span<const std::uint8_t> file;
  std::size_t next;                 // where the next stream starts
  std::vector<std::uint8_t>* out;   // the part being read

  void begin(std::size_t at, std::vector<std::uint8_t>* part) {
    out = part;
    check(files::BeginLzwReadMemory(file.subspan(at)));
    next = at;
  }
  std::uint32_t pull(std::size_t n) {
    std::size_t from = out->size();
    out->resize(from + n);
    check(files::ReadLzw(out->data() + from, n) == n);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n && i < 4; ++i) v |= static_cast<std::uint32_t>((*out)[from + i]) << (8 * i);
    return v;
  }
  void pullTexts(int count) {
    for (int i = 0; i < count; ++i) pull(pull(2));
  }
  void finish() {
    check(files::FinishLzwRead());
    next += files::LzwInputUsed();
  }
};

std::vector<std::uint8_t> partsFromFile(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> part[kParts];
  part[0].assign(file.begin(), file.begin() + files::kSettingsSize);
  StreamReader r{file, 0, nullptr};
  r.begin(get32(file.data() + files::settings::StreamE) - 1, &part[1]);
  r.pullTexts(25);
  r.finish();
  r.begin(r.next, &part[2]);
  r.pull(core::kSavedStateSize);
  r.pullTexts(core::kSavedStrings);
  r.finish();
  const std::uint8_t* image = part[2].data();
  const int pages = core::savedOffset(core::SavedMember::ColumnPages);
  const int offsets = core::savedOffset(core::SavedMember::ColumnOffsets);
  long records = static_cast<long>(image[pages + 2 * store::kEndOfArray] |
                                   image[pages + 2 * store::kEndOfArray + 1] << 8) *
                     store::kRecordsPerPage +
                 (image[offsets + 2 * store::kEndOfArray] | image[offsets + 2 * store::kEndOfArray + 1] << 8) /
                     store::kRecordSize;
  r.begin(r.next, &part[3]);
  for (long i = 0; i < records; ++i) r.pull(4);
  r.finish();
  r.begin(r.next, &part[4]);
  while (r.pull(4) != 0xFFFFFFFFu) {
    std::size_t position = part[4].size() - 4;
    std::uint32_t page = part[4][position] | part[4][position + 1] << 8;
    std::uint32_t offset = part[4][position + 2] | part[4][position + 3] << 8;
    long index = static_cast<long>(page) * store::kRecordsPerPage + offset / store::kRecordSize;
    const std::uint8_t* record = part[3].data() + 4 * index;
    std::uint16_t flags = core::get16(record);
    if (store::isRunRecord(flags)) r.pull(2);  // a run record's count comes before its text
    r.pullTexts(1);
  }
  r.finish();
  r.begin(get32(file.data() + files::settings::StreamF) - 1, &part[5]);
  for (;;) {
    r.pull(2);
    std::uint32_t row = r.pull(2);
    if ((row & 0x8000) != 0) break;
    r.pull(r.pull(2));
  }
  r.finish();
  std::vector<std::uint8_t> in;
  for (const auto& p : part) {
    append32(in, static_cast<std::uint32_t>(p.size()));
    in.insert(in.end(), p.begin(), p.end());
  }
  return in;
}

// }====

bool setUp() {
  programload::Seeds seeds = programload::setUp();
  std::vector<std::uint8_t> loan = partsFromFile(seeds.loan);
  std::vector<std::uint8_t> empty = partsFromFile(seeds.empty);
  // Laid out again, the parts load as the file they came from did.
  check(programload::loadFile(fileFromParts(loan)));
  check(programload::loadFile(fileFromParts(empty)));
  fuzzsupport::writeSeed("loan.parts", loan);
  fuzzsupport::writeSeed("empty.parts", empty);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = setUp();
  (void)ready;
  programload::loadFile(fileFromParts({data, size}));
  return 0;
}
