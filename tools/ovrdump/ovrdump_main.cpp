// ovrdump_main.cpp: shows what a program file, a data file or the menu block
// at the end of an executable holds. The kind of file is told by its bytes:
// a trailer at the end before a menu block (an executable) or before an
// application (a program file, or a bound executable, which has both), else
// the beginning-of-file record of a data file.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "dump_support.h"
#include "shell/batch_start.h"
#include "shell/menu_tree.h"
#include "shell/startup.h"

namespace {

constexpr const char* kUsage = "usage: ovrdump FILE\n";

void stoppedByError() {
  std::fputs("ovrdump: the run-time stopped with an error\n", stderr);
  std::exit(1);
}

using ovrdump::Bytes;
using ovrdump::get16;
using ovrdump::get32;

// The trailer that ends at `end`: its L, or 0 when there is none.
std::uint32_t trailerBefore(const Bytes& f, std::size_t end) {
  if (end < shell::kTrailerSize || end > f.size()) return 0;
  const std::uint8_t* t = f.data() + end - shell::kTrailerSize;
  return get32(t + 4) == shell::kTrailerMagic ? get32(t) : 0;
}

bool isMenuBlockAt(const Bytes& f, std::size_t end, std::uint32_t length) {
  return length >= 8 && length <= end - shell::kTrailerSize &&
         get32(f.data() + end - shell::kTrailerSize - length) == shell::kMenuBlockMagic;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(kUsage, argc == 2 && std::string_view(argv[1]) == "--help" ? stdout : stderr);
    return argc == 2 && std::string_view(argv[1]) == "--help" ? 0 : 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ovrdump: cannot read %s\n", argv[1]);
    return 1;
  }
  Bytes f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  shell::StartWorksheetWithoutTerminal(stoppedByError);  // the decoder borrows a page

  std::uint32_t length = trailerBefore(f, f.size());
  if (length != 0 && isMenuBlockAt(f, f.size(), length)) {
    return ovrdump::DumpMenuBlock(f, f.size() - shell::kTrailerSize - length, length) ? 0 : 1;
  }
  if (length != 0 && length <= f.size() - 7) {
    std::size_t start = f.size() - length - 7;
    bool ok = true;
    std::uint32_t menu = trailerBefore(f, start);
    if (menu != 0 && isMenuBlockAt(f, start, menu)) {
      std::printf("bound executable: %zu bytes of run-time and menu block, then the application\n", start);
      ok = ovrdump::DumpMenuBlock(f, start - shell::kTrailerSize - menu, menu);
    }
    return ok && ovrdump::DumpProgramFile(f, start, length) ? 0 : 1;
  }
  if ((f.size() >= 6 && get16(f.data()) == 0 && get16(f.data() + 2) == 2 && get16(f.data() + 4) == 0x0404) ||
      (!f.empty() && f[0] == 0x80)) {
    return ovrdump::DumpDataFile(f) ? 0 : 1;
  }
  std::fprintf(stderr, "ovrdump: %s is no program file, data file or executable with a menu block\n", argv[1]);
  return 1;
}
