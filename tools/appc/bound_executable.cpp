// bound_executable.cpp: copying the run-time, switching its identity and
// appending the application.
#include <sys/stat.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "bound_executable.h"
#include "core/coding.h"
#include "core/messages.h"
#include "files/lzw_stream.h"
#include "shell/menu_tree.h"
#include "shell/startup.h"

#ifndef APPC_RUNTIME_PATH
#define APPC_RUNTIME_PATH "run"
#endif

namespace appc {
namespace {

using core::get32;

using Bytes = std::vector<std::uint8_t>;

bool readBytes(const std::string& path, Bytes* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}


void append32(Bytes* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t le64(const std::uint8_t* p) { return get32(p) | static_cast<std::uint64_t>(get32(p + 4)) << 32; }

// Whether a file offset lies in a part of an ELF executable that is loaded
// (not in its debugging information, which may hold a copy of the message
// table's constant). A file that is no ELF executable is taken whole.
bool loaded(const Bytes& exe, std::size_t at) {
  if (exe.size() < 64 || std::string_view(reinterpret_cast<const char*>(exe.data()), 4) != "\x7F" "ELF" || exe[4] != 2) {
    return true;
  }
  std::uint64_t table = le64(exe.data() + 0x28);
  int entrySize = exe[0x3A] | exe[0x3B] << 8, count = exe[0x3C] | exe[0x3D] << 8;
  for (int i = 0; i < count; ++i) {
    std::uint64_t h = table + static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(entrySize);
    if (entrySize < 0x28 || h + 0x28 > exe.size()) return true;
    const std::uint8_t* sh = exe.data() + h;
    std::uint32_t type = get32(sh + 4);
    std::uint64_t flags = le64(sh + 8), offset = le64(sh + 0x18), size = le64(sh + 0x20);
    constexpr std::uint32_t kNoBits = 8;
    constexpr std::uint64_t kAlloc = 2;
    if (type != kNoBits && (flags & kAlloc) && at >= offset && at - offset < size) return true;
  }
  return false;
}

// The places of identity records: the tag, a base name padded with "+" to 8
// characters, then the name switch "1" or "0"; in the loaded part only.
std::vector<std::size_t> identityRecords(const Bytes& exe) {
  std::vector<std::size_t> found;
  std::string_view tag = core::kIdentityTag;
  for (std::size_t i = 0; i + 17 <= exe.size(); ++i) {
    if (std::string_view(reinterpret_cast<const char*>(exe.data() + i), tag.size()) != tag) continue;
    bool name = true;
    for (std::size_t k = 8; k < 16 && name; ++k) {
      std::uint8_t c = exe[i + k];
      name = c == '+' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    if (name && (exe[i + 16] == '0' || exe[i + 16] == '1') && loaded(exe, i)) found.push_back(i);
  }
  return found;
}

// Whether the file ends with a menu block and its trailer.
bool endsWithMenuBlock(const Bytes& exe) {
  if (exe.size() < shell::kTrailerSize + shell::kMenuHeaderSize) return false;
  const std::uint8_t* trailer = exe.data() + exe.size() - shell::kTrailerSize;
  std::uint32_t length = get32(trailer);
  if (get32(trailer + 4) != shell::kTrailerMagic || length < shell::kMenuHeaderSize ||
      length > exe.size() - shell::kTrailerSize) {
    return false;
  }
  return get32(exe.data() + exe.size() - shell::kTrailerSize - length) == shell::kMenuBlockMagic;
}

// The built-in menu tree as a block with its trailer.
bool appendMenuBlock(Bytes* b) {
  std::size_t start = b->size();
  auto header = shell::menuBlockHeader();
  b->insert(b->end(), header.begin(), header.end());
  Bytes coded;
  if (!files::EncodeLzw(shell::menuBlockBody(), files::LzwEnding::Plain, &coded)) return false;
  b->insert(b->end(), coded.begin(), coded.end());
  append32(b, static_cast<std::uint32_t>(b->size() - start));
  append32(b, shell::kTrailerMagic);
  return true;
}

}  // namespace

std::string RuntimeBeside(const char* appcPath) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec && appcPath != nullptr) self = appcPath;
  std::filesystem::path beside = self.parent_path() / "run";
  if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
  return APPC_RUNTIME_PATH;
}

bool WriteBoundExecutable(const std::string& runtime, const std::string& program, const std::string& out,
                          std::string* message) {
  Bytes exe, app;
  if (!readBytes(runtime, &exe)) return *message = "cannot read the run-time " + runtime, false;
  if (!readBytes(program, &app)) return *message = "cannot read the program file " + program, false;
  std::vector<std::size_t> records = identityRecords(exe);
  if (records.empty()) return *message = runtime + " holds no identity record: is it the run-time?", false;
  // An unoptimised build keeps the record's source text beside the message
  // table; both are switched, so that whichever is read says bound mode.
  // The copy goes by its own name: its data file defaults to that name, and
  // its messages say it. Letters and digits, upper case, up to 8, "+" after.
  std::string name;
  for (char c : std::filesystem::path(out).stem().string()) {
    if (name.size() == 8) break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name.push_back(c);
  }
  for (std::size_t at : records) {
    exe[at + 16] = '0';
    if (name.empty()) continue;
    for (std::size_t i = 0; i < 8; ++i) exe[at + 8 + i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : '+');
  }
  if (!endsWithMenuBlock(exe) && !appendMenuBlock(&exe)) return *message = "cannot code the menu block", false;
  exe.insert(exe.end(), app.begin(), app.end());
  {
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(exe.data()), static_cast<std::streamsize>(exe.size()));
    o.close();
    if (!o) {
      std::error_code ec;
      std::filesystem::remove(out, ec);
      return *message = "cannot write " + out, false;
    }
  }
  chmod(out.c_str(), 0755);
  return true;
}

}  // namespace appc
