// Fuzz target: any bytes as a file that ends with a menu resource block go
// through ReadMenuBlockAt. It either fills the menus with a block whose every
// entry and menu can be read back within the tables, or says no and leaves
// the menus exactly as they were; and it gives its LZW working page back.
//
// Each input is read twice: as the whole file, its last eight bytes the
// trailer; and with the trailer replaced by one that fits (the length of the
// rest), so that mutations reach the header and the stream behind a trailer
// they broke. The seeds are the built-in block as WriteMenuBlock writes it and
// a small one of three entries in one menu.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/coding.h"
#include "files/file_stream.h"
#include "files/lzw_stream.h"
#include "files/program_file.h"
#include "fuzz_support.h"
#include "shell/menu_block.h"
#include "shell/menu_tree.h"
#include "shell/startup.h"
#include "store/virtual_memory.h"

namespace {

struct TargetState {
  std::string dosName;             // BLOCK.EXE, the file each input is written to
  shell::MenuBlockState builtIn;   // the menus of the built-in block, set before each read
};
TargetState gTarget;

void check(bool condition) {
  if (!condition) std::abort();
}


std::vector<std::uint8_t> trailerFor(std::size_t length) {
  std::vector<std::uint8_t> t;
  core::append32(t, static_cast<std::uint32_t>(length));
  core::append32(t, shell::kTrailerMagic);
  return t;
}

// Three entries of menu 1: an item, an absent entry, an item that opens menu 1.
std::vector<std::uint8_t> smallBlock() {
  std::vector<std::uint8_t> body;
  auto entry = [&body](std::uint8_t code, std::uint8_t status, std::string_view text) {
    body.push_back(code);
    body.push_back(status);
    core::append16(body, static_cast<unsigned>(text.size()));
    body.insert(body.end(), text.begin(), text.end());
  };
  using namespace std::string_view_literals;
  entry(1, 0, "Copy\0Copy a range\0"sv);
  entry(2, shell::kEntryAbsent, ""sv);
  entry(3, 1, "Again\0:1\0"sv);
  core::append16(body, 0);  // the directory: word 0, menu 1 from entry 1, N + 1
  core::append16(body, 1);
  core::append16(body, 4);
  std::vector<std::uint8_t> block;
  core::append32(block, shell::kMenuBlockMagic);
  core::append16(block, 3);
  core::append16(block, 1);
  check(files::EncodeLzw(body, files::LzwEnding::Plain, &block));
  std::vector<std::uint8_t> t = trailerFor(block.size());
  block.insert(block.end(), t.begin(), t.end());
  return block;
}

std::vector<std::uint8_t> builtInBlock() {
  files::Stream* out = files::createBinary(gTarget.dosName.c_str());
  check(out != nullptr && files::WriteMenuBlock(out));
  check(files::streamClose(out));
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen("BLOCK.EXE", "rb");
  check(f != nullptr);
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return bytes;
}

bool setUp() {
  fuzzsupport::startInTemporaryDirectory("run-fuzz-menus");
  gTarget.dosName = fuzzsupport::dosName("BLOCK.EXE");
  std::vector<std::uint8_t> builtIn = builtInBlock();
  std::vector<std::uint8_t> small = smallBlock();
  fuzzsupport::writeSeed("builtin.blk", builtIn);
  fuzzsupport::writeSeed("small.blk", small);
  std::span<const std::uint8_t> body = shell::menuBlockBody();
  check(shell::ReadMenuBlockBody(body.data(), body.size(), shell::kMenuTreeEntries, shell::kMenuTreeMenus));
  gTarget.builtIn = shell::gMenus;
  return true;
}

// Every entry and menu of the menus read back inside the tables.
void checkLoadedMenus(int entries, int menus) {
  const shell::MenuBlockState& m = shell::gMenus;
  check(m.entryCount == entries && m.menuCount == menus && m.textUsed <= shell::kMenuTextStoreSize);
  const char* store = reinterpret_cast<const char*>(m.text);
  for (int e = 1; e <= entries; ++e) {
    std::string_view name = shell::menuEntryName(e);
    std::string_view description = shell::menuEntryDescription(e);
    if (m.textOffset[e - 1] != shell::kNoMenuText) {
      check(name.data() >= store && description.data() + description.size() < store + m.textUsed);
    }
    (void)shell::selectionLetter(name);
    int submenu = shell::descriptionSubmenu(description);
    check(submenu >= 0 && submenu <= 32767);
    check(shell::menuEntryAvailability(e) <= shell::kShownNever);
  }
  for (int k = 1; k <= menus; ++k) {
    shell::MenuEntries owned = shell::menuEntries(k);
    check(owned.first >= 1 && owned.count >= 0 && owned.first + owned.count <= entries + 1);
  }
}

void readBlock(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
  fuzzsupport::writeHostFile("BLOCK.EXE", head, tail);
  shell::gMenus = gTarget.builtIn;
  files::Stream* in = files::readingOpen(gTarget.dosName.c_str());
  check(in != nullptr);
  bool read = files::ReadMenuBlockAt(in, static_cast<std::uint32_t>(head.size() + tail.size()));
  files::streamClose(in);
  check(!files::gLzw.decoder.active);
  for (int p = 0; p <= store::kLastPage; ++p) check((store::gVm.flags[p] & store::kPageLocked) == 0);
  if (!read) {
    check(std::memcmp(&shell::gMenus, &gTarget.builtIn, sizeof shell::gMenus) == 0);
    return;
  }
  // A block that was read has its header's counts.
  std::size_t end = head.size() + tail.size();
  std::vector<std::uint8_t> whole(head.begin(), head.end());
  whole.insert(whole.end(), tail.begin(), tail.end());
  std::uint32_t length = core::get32(whole.data() + end - 8);
  int entries = 0, menus = 0;
  check(shell::ReadMenuBlockHeader(whole.data() + (end - 8 - length), &entries, &menus));
  checkLoadedMenus(entries, menus);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = setUp();
  (void)ready;
  std::span<const std::uint8_t> in(data, size);
  readBlock(in, {});
  std::size_t rest = size >= shell::kTrailerSize ? size - shell::kTrailerSize : size;
  std::vector<std::uint8_t> trailer = trailerFor(rest);
  readBlock(in.first(rest), trailer);
  return 0;
}
