// menu_tree.h: the built-in menu tree as data, and the menu resource block
// built from it.
//
// The tree is 560 entries in 115 menus, listed menu by menu in entry order:
// entry e (1-based) is row e - 1 of the table, and menu k owns a contiguous run
// of rows. Each row is an item (a name and a description) or an absent entry
// (no texts, never shown). An item that opens another menu N has the
// description ":N" and the status N; any other item has status 0.
//
// The menu resource block, as stored before compression:
//
//   offset  size      field
//   0       4         magic 0x498F3A94
//   4       2         entry count N (560)
//   6       2         menu count M (115)
//   8       ...       the body: for each entry 1..N
//                       code      1   the item's command code within its menu
//                       status    1   255 absent, else the submenu opened or 0
//                       length L  2   0 for absent entries
//                       text      L   name, NUL, description, NUL
//                     then the menu directory, (M + 2) 16-bit words: word k is
//                     the first entry of menu k, so menu k owns entries
//                     directory[k] to directory[k + 1] - 1; word 0 belongs to
//                     no menu (it holds 1, the first entry)
//
// All multi-byte fields are little-endian. The body (everything after the
// first eight bytes) is what the LZW stream compresses.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace shell {

constexpr std::uint32_t kMenuBlockMagic = 0x498F3A94;
constexpr int kMenuTreeEntries = 560;           // N
constexpr int kMenuTreeMenus = 115;             // M: the built-in menus 1 to 115
constexpr int kMenuHeaderSize = 8;              // magic, N, M; not compressed
constexpr int kMenuDirectoryWords = kMenuTreeMenus + 2;
constexpr std::uint8_t kEntryAbsent = 255;      // status of an absent entry

struct MenuTreeEntry {
  std::uint8_t menu;              // the menu that owns the entry, 1 to 115
  std::uint8_t code;              // the command code the engine dispatches on
  std::uint8_t status;            // kEntryAbsent, the submenu the item opens, or 0
  std::string_view name;          // the item name shown in the menu; empty if absent
  std::string_view description;   // the highlighted item's help line, or ":N"
  constexpr bool absent() const { return status == kEntryAbsent; }
};

// The whole tree in entry order (entry e is element e - 1).
std::span<const MenuTreeEntry> menuTree();

// The menu directory of the tree: word k is the first entry of menu k, word
// M + 1 is N + 1.
std::span<const std::uint16_t, kMenuDirectoryWords> menuTreeDirectory();

// The eight header bytes of the block: magic, entry count, menu count.
std::array<std::uint8_t, kMenuHeaderSize> menuBlockHeader();

// The body of the block before compression: the entry records and the menu
// directory, exactly as the reader of the block expects them after
// decompression.
std::span<const std::uint8_t> menuBlockBody();

}  // namespace shell
