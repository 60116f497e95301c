// menu_dump.cpp: the menu resource block at the end of an executable, menu
// by menu: each entry's code, status, name and description.
#include <cstdio>
#include <string>
#include <vector>

#include "dump_support.h"
#include "shell/menu_tree.h"

namespace ovrdump {

// Reads the whole block into a list of entries and a directory of menus, and prints the menus only
// once both have decoded without error. The directory holds entry numbers, so the tree is put
// together here from two flat tables. The caller must have checked that the eight header bytes lie
// inside the file.
bool DumpMenuBlock(const Bytes& file, std::size_t blockStart, std::uint32_t length) {
  const std::uint8_t* h = file.data() + blockStart;
  int entries = get16(h + 4), menus = get16(h + 6);
  std::printf("menu block: %u bytes from byte %zu, %d entries in %d menus\n", length, blockStart, entries, menus);
  if (entries > 600 || menus > 115) {
    std::fflush(stdout);
    std::fprintf(stderr, "ovrdump: more entries or menus than the run-time holds\n");
    return false;
  }
  struct Entry {
    int code, status;
    std::string text;
  };
  std::vector<Entry> list;
  // The compressed part begins after the eight header bytes: the magic and the two counts.
  StreamReader body(file, blockStart + 8, "menu");
  for (int e = 0; e < entries && body.ok(); ++e) {
    std::uint8_t cs[2];
    Entry entry{};
    if (body.pull(cs, 2) && body.pullText(&entry.text)) {
      entry.code = cs[0];
      entry.status = cs[1];
      list.push_back(entry);
    }
  }
  std::vector<int> directory;
  // The directory has a word for index 0, one for each menu and one closing word, so that the last
  // menu has an end as well.
  for (int k = 0; k < menus + 2 && body.ok(); ++k) {
    std::uint16_t w = 0;
    if (body.pull16(&w)) directory.push_back(w);
  }
  body.finish();
  if (!body.ok()) {
    std::fflush(stdout);
    std::fprintf(stderr, "ovrdump: %s\n", body.error.c_str());
    return false;
  }
  for (int m = 1; m <= menus; ++m) {
    // A menu runs up to the next one's first entry: words 5 and 9 mean entries 5 to 8.
    int first = directory[static_cast<std::size_t>(m)], end = directory[static_cast<std::size_t>(m) + 1];
    std::printf("menu %d (entries %d..%d)\n", m, first, end - 1);
    for (int e = first; e < end; ++e) {
      if (e < 1 || e > static_cast<int>(list.size())) {
        std::printf("  entry %d is outside the block\n", e);
        continue;
      }
      const Entry& entry = list[static_cast<std::size_t>(e - 1)];
      if (entry.status == shell::kEntryAbsent) {
        std::printf("  %3d  (absent)\n", e);
        continue;
      }
      // The text is the name, a zero, the description and perhaps a closing zero. With no zero at
      // all, the whole text is the name.
      std::size_t nul = entry.text.find('\0');
      std::string name = entry.text.substr(0, nul);
      std::string description = nul == std::string::npos ? "" : entry.text.substr(nul + 1);
      if (!description.empty() && description.back() == '\0') description.pop_back();
      std::printf("  %3d  [%d] %-12s %s\n", e, entry.code, quoted(name).c_str(), quoted(description).c_str());
    }
  }
  return true;
}

}  // namespace ovrdump
