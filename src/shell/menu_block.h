// menu_block.h: the menus as the run-time holds them once the menu resource
// block is loaded, and the reader that fills them from the block's body.
//
// The texts of present entries lie in one 18,000-byte store, each as
// "name NUL description NUL"; entry e's text starts at textOffset[e - 1]
// (kNoMenuText for an entry without text). Code bytes sit in a parallel table,
// the menu directory in up to 117 words (word k is the first entry of menu k,
// word M + 1 is N + 1). The status bytes of the block are not kept.
//
// The availability table, one byte per entry, belongs to the application's
// saved state. Reading a block sets "never shown" for absent entries and for
// entries with an empty name; the saved state, loaded after the block, brings
// every other byte and leaves those as the block made them.
//
// The block layout is described in menu_tree.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/saved_state.h"

namespace shell {

constexpr int kMenuTextStoreSize = 18000;
constexpr int kMaxMenuEntries = 600;
constexpr int kMaxMenuDirectoryWords = 117;     // so at most 115 menus
constexpr std::uint16_t kNoMenuText = 0xFFFF;   // textOffset of an entry without text

// Availability of an entry (the availability table's bytes).
constexpr std::uint8_t kShownInMacro = 0;  // only while a macro runs and is not paused
constexpr std::uint8_t kShownAlways = 1;
constexpr std::uint8_t kShownNever = 2;

struct MenuBlockState {
  std::int16_t entryCount;                           // N; 0 until a block is read
  std::int16_t menuCount;                            // M
  std::uint16_t textUsed;                            // bytes of the store in use
  std::uint8_t text[kMenuTextStoreSize];             // the text store
  std::uint16_t textOffset[kMaxMenuEntries];         // per entry, or kNoMenuText
  std::uint8_t code[kMaxMenuEntries];                // per entry: its command code
  std::uint16_t directory[kMaxMenuDirectoryWords];   // the menu directory
  std::uint8_t availability[kMaxMenuEntries];        // per entry: kShown...
};
extern MenuBlockState gMenus;

// No block read: no entries, no menus.
void ResetMenuBlock();

// Reads the eight header bytes of a block. False when the magic is wrong.
bool ReadMenuBlockHeader(const std::uint8_t* header, int* entryCount, int* menuCount);

// Fills gMenus from a decompressed body (the entry records and the directory)
// of exactly `length` bytes, for the entry and menu counts of the header.
// Returns false, leaving gMenus as it was, when the counts exceed the tables,
// a record or the directory runs past the end, bytes are left over, an absent
// entry has text, a text is not "name NUL description NUL", the texts do not
// fit the store, or the directory is not in order within entries 1 to N + 1
// (menu 1 starting at entry 1, the last word N + 1).
bool ReadMenuBlockBody(const std::uint8_t* body, std::size_t length, int entryCount,
                       int menuCount);

// The menus' member of the saved state (core/saved_state.h): the availability
// table. A tool that read no block keeps the image's table when it saves.
std::span<const core::SavedField> menuSavedFields();

// ---- Reading the loaded menus ------------------------------------------------
// Entries are numbered from 1; a number outside 1..N gives an empty text,
// code 0 and "never shown".

struct MenuEntries {
  int first;  // the menu's first entry
  int count;  // how many entries it owns; 0 for a number outside 1..M
};
MenuEntries menuEntries(int menu);

std::string_view menuEntryName(int entry);
std::string_view menuEntryDescription(int entry);
std::uint8_t menuEntryCode(int entry);
std::uint8_t menuEntryAvailability(int entry);

// The key that chooses an item: the first capital letter (A-Z) or digit of its
// name; if there is none, the first character upper-cased; 0 for an empty
// name. "ColWidth" is chosen with C, "taB" with B, "DeOvr" with D.
std::uint8_t selectionLetter(std::string_view name);

// N when the description is ":" followed by the decimal number N of a menu
// (1 to 32767), which marks an item that opens menu N; otherwise 0.
int descriptionSubmenu(std::string_view description);
inline bool isSubmenuDescription(std::string_view description) {
  return descriptionSubmenu(description) != 0;
}

}  // namespace shell
