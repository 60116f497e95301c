// fuzz_support.h: what the file-reading fuzz targets share: a run-time brought
// up headless in a temporary directory, files written there by host path and
// opened by their DOS names, and the seed files a target can write out.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "shell/batch_start.h"

namespace fuzzsupport {

// An error box waits for a key; each wait gets an Enter, so that every box the
// input brings up is dismissed and the program goes on (or ends). (Not Esc:
// an application may lock it.)
inline void typeEnter() {
  constexpr std::uint16_t kEnter[] = {0x1C0D};
  platform::keyboardAddScript(kEnter);
}

// The temporary directory of the target, removed when the process exits.
inline std::string gTemporaryDirectory;

inline void removeTemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(gTemporaryDirectory, ignored);
}

// A fresh temporary directory as the current one (in memory where the host
// has a memory file system), then the run-time without a terminal.
inline void startInTemporaryDirectory(const char* tag) {
  std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/" : "/tmp/";
  pattern += tag;
  pattern += "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  gTemporaryDirectory = pattern;
  std::atexit(removeTemporaryDirectory);
  std::filesystem::current_path(pattern);
  shell::StartWorksheetWithoutTerminal(typeEnter);
}

// Writes bytes to a host file; aborts when it cannot (nothing could be tested).
inline void writeHostFile(const std::string& path, std::span<const std::uint8_t> head,
                          std::span<const std::uint8_t> body) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  bool ok = (head.empty() || std::fwrite(head.data(), 1, head.size(), f) == head.size()) &&
            (body.empty() || std::fwrite(body.data(), 1, body.size(), f) == body.size());
  if (std::fclose(f) != 0 || !ok) std::abort();
}

// The DOS name of a host file in the current directory (created empty first:
// only an existing file has a DOS name).
inline std::string dosName(const char* file) {
  writeHostFile(file, {}, {});
  std::string host = std::filesystem::absolute(file).string();
  char name[platform::kDosPathMax];
  if (platform::dosNameForHostPath(host.c_str(), name) != platform::kDosOk) std::abort();
  return name;
}

// Set FUZZ_WRITE_SEEDS to a directory, and a target writes its seed files
// there once when it starts (fuzz/corpus/<target>/ holds the committed ones).
// The name is made absolute before main, while the current directory is still
// the one the target was started in.
inline const std::string gSeedDirectory = [] {
  const char* directory = std::getenv("FUZZ_WRITE_SEEDS");
  return directory != nullptr ? std::filesystem::absolute(directory).string() : std::string();
}();

inline void writeSeed(const char* file, std::span<const std::uint8_t> bytes) {
  if (gSeedDirectory.empty()) return;
  std::filesystem::create_directories(gSeedDirectory);
  writeHostFile(gSeedDirectory + "/" + file, bytes, {});
}

}  // namespace fuzzsupport
