// menublock_main.cpp: appends the menu resource block, with its trailer, to
// the run-time's executable, where program mode looks for it. The build runs
// it on every new link of `run`; a file that already ends with the block is
// left alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/coding.h"
#include "files/file_stream.h"
#include "files/program_file.h"
#include "platform/dos_files.h"
#include "shell/batch_start.h"
#include "shell/startup.h"

namespace {

// Whether the file ends with a trailer whose block begins with the menu magic.
bool endsWithMenuBlock(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::uint8_t trailer[8], magic[4];
  bool found = false;
  if (std::fseek(f, -8, SEEK_END) == 0 && std::fread(trailer, 1, 8, f) == 8) {
    std::uint32_t length = core::get32(trailer);
    std::uint32_t tag = core::get32(trailer + 4);
    found = tag == shell::kTrailerMagic && std::fseek(f, -8 - static_cast<long>(length), SEEK_END) == 0 &&
            std::fread(magic, 1, 4, f) == 4 &&
            core::get32(magic) == 0x498F3A94u;
  }
  std::fclose(f);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: menublock EXECUTABLE\n", stderr);
    return 2;
  }
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(argv[1], error);
  if (endsWithMenuBlock(path.c_str())) return 0;
  // The run-time's files go through DOS names; its swap file goes to a
  // directory of our own.
  std::filesystem::path work = std::filesystem::temp_directory_path() / ("menublock-" + std::to_string(getpid()));
  std::filesystem::create_directories(work, error);
  std::filesystem::current_path(work, error);
  shell::StartWorksheetWithoutTerminal([] { std::abort(); });
  char name[platform::kDosPathMax];
  bool ok = platform::dosNameForHostPath(path.c_str(), name) == platform::kDosOk;
  files::Stream* out = ok ? files::updateOpen(name) : nullptr;
  ok = out != nullptr && files::streamSeek(out, 0, platform::kSeekEnd) && files::WriteMenuBlock(out);
  if (out != nullptr) files::streamClose(out);
  std::filesystem::current_path("/", error);
  std::filesystem::remove_all(work, error);
  if (!ok) {
    std::fprintf(stderr, "menublock: could not append the menu block to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
