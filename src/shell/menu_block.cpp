// menu_block.cpp: reading the menu resource block's body into the menu tables,
// and the accessors the menu engine reads them through.
#include "shell/menu_block.h"

#include <cstring>

#include "platform/cp437.h"
#include "shell/menu_tree.h"

namespace shell {

// Holds the loaded menus and gives the menu engine its answers from them. A block goes through two
// passes: checkBody proves the record sizes, texts and directory consistent without storing
// anything, then ReadMenuBlockBody copies them into gMenus, so a refused body changes nothing. The
// accessors then go from an entry or menu number to its table slot and fall back to neutral values
// for numbers out of range. The saved availability table has to be loaded after the block, because
// loadAvailability looks at entry names to decide which bytes it may take.
MenuBlockState gMenus;

void ResetMenuBlock() { gMenus = MenuBlockState{}; }

namespace {

// Builds the value low byte first, so bytes 0x34 0x12 give 0x1234 whatever the byte order or
// alignment rules of the machine.
std::uint16_t word(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A present entry's text is empty, or a name and a description each ended by
// a NUL, with no other NUL.
bool wellFormedText(const std::uint8_t* text, std::size_t length) {
  if (length == 0) return true;
  if (length < 2 || text[length - 1] != 0) return false;
  int nuls = 0;
  // The loop leaves out the last byte, already known to be NUL, so exactly one NUL must remain
  // inside. "A", NUL, "B", NUL passes with one; two NULs alone also pass, as an empty name with an
  // empty description.
  for (std::size_t i = 0; i + 1 < length; ++i) nuls += text[i] == 0;
  return nuls == 1;
}

// Walks the body without storing anything. True when it is consistent; the
// store bytes the texts need go to *textBytes.
bool checkBody(const std::uint8_t* body, std::size_t length, int entryCount, int menuCount,
               std::size_t* textBytes) {
  std::size_t at = 0;
  std::size_t texts = 0;
  for (int e = 0; e < entryCount; ++e) {
    // `at` never exceeds `length`, so the unsigned subtraction cannot wrap. Keep the tests in this
    // form and ahead of the reads they protect.
    if (length - at < 4) return false;
    bool absent = body[at + 1] == kEntryAbsent;
    std::size_t textLength = word(body + at + 2);
    at += 4;
    if (length - at < textLength) return false;
    if (absent ? textLength != 0 : !wellFormedText(body + at, textLength)) return false;
    texts += textLength;
    at += textLength;
  }
  // Besides fitting the store, this bound keeps every text offset below kNoMenuText and within the
  // 16 bits that ReadMenuBlockBody uses for them.
  if (texts > kMenuTextStoreSize) return false;
  std::size_t words = static_cast<std::size_t>(menuCount) + 2;
  // What follows the last record must be exactly the directory: with 3 menus that is 5 words, or
  // 10 bytes. Word 0 is stored but its value is not checked.
  if (length - at != 2 * words) return false;
  const std::uint8_t* directory = body + at;
  if (word(directory + 2) != 1) return false;
  // Equal neighbours are allowed and mean an empty menu. With the first word fixed at 1 and the
  // last at N + 1, rising order puts every menu's entries within 1 to N. A block with no menus
  // therefore passes only if it has no entries.
  for (std::size_t k = 1; k + 1 < words; ++k) {
    if (word(directory + 2 * k) > word(directory + 2 * (k + 1))) return false;
  }
  if (word(directory + 2 * (words - 1)) != entryCount + 1) return false;
  *textBytes = texts;
  return true;
}

bool validEntry(int entry) { return entry >= 1 && entry <= gMenus.entryCount; }

// The text of an entry: name NUL description NUL, or empty.
const char* entryText(int entry) {
  // Callers get nullptr both for a number out of range and for an entry without text, so one test
  // covers the two cases.
  if (!validEntry(entry)) return nullptr;
  std::uint16_t offset = gMenus.textOffset[entry - 1];
  if (offset == kNoMenuText) return nullptr;
  return reinterpret_cast<const char*>(gMenus.text + offset);
}

}  // namespace

bool ReadMenuBlockHeader(const std::uint8_t* header, int* entryCount, int* menuCount) {
  // The caller must supply eight readable bytes. On a wrong magic the two counts are left unset.
  std::uint32_t magic = word(header) | static_cast<std::uint32_t>(word(header + 2)) << 16;
  if (magic != kMenuBlockMagic) return false;
  *entryCount = word(header + 4);
  *menuCount = word(header + 6);
  return true;
}

bool ReadMenuBlockBody(const std::uint8_t* body, std::size_t length, int entryCount,
                       int menuCount) {
  if (body == nullptr) return false;
  if (entryCount < 0 || entryCount > kMaxMenuEntries) return false;
  // The two extra words are the unused word 0 and the closing word M + 1.
  if (menuCount < 0 || menuCount + 2 > kMaxMenuDirectoryWords) return false;
  std::size_t textBytes = 0;
  if (!checkBody(body, length, entryCount, menuCount, &textBytes)) return false;

  std::size_t at = 0;
  std::uint16_t used = 0;
  for (int e = 0; e < entryCount; ++e) {
    // This pass reads without bounds tests of its own; it relies on checkBody having walked the
    // same records with the same counts.
    bool absent = body[at + 1] == kEntryAbsent;
    std::uint16_t textLength = word(body + at + 2);
    gMenus.code[e] = body[at];
    at += 4;
    if (textLength == 0) {
      gMenus.textOffset[e] = kNoMenuText;
    } else {
      std::memcpy(gMenus.text + used, body + at, textLength);
      gMenus.textOffset[e] = used;
      used = static_cast<std::uint16_t>(used + textLength);
    }
    // Testing textLength before body[at] matters: for an entry without text, body[at] already
    // belongs to the next record or the directory. A leading NUL is an empty name. Other entries
    // keep the availability byte they had.
    if (absent || textLength == 0 || body[at] == 0) gMenus.availability[e] = kShownNever;
    at += textLength;
  }
  for (int k = 0; k < menuCount + 2; ++k) gMenus.directory[k] = word(body + at + 2 * k);
  gMenus.textUsed = used;
  gMenus.entryCount = static_cast<std::int16_t>(entryCount);
  gMenus.menuCount = static_cast<std::int16_t>(menuCount);
  return true;
}

MenuEntries menuEntries(int menu) {
  if (menu < 1 || menu > gMenus.menuCount) return {0, 0};
  // A menu ends where the next begins. With directory words 1 to 4 holding 1, 4, 4, 6, menu 1
  // gives {1, 3}, menu 2 {4, 0} and menu 3 {4, 2}.
  int first = gMenus.directory[menu];
  return {first, gMenus.directory[menu + 1] - first};
}

std::string_view menuEntryName(int entry) {
  const char* text = entryText(entry);
  return text ? std::string_view(text) : std::string_view();
}

std::string_view menuEntryDescription(int entry) {
  const char* text = entryText(entry);
  if (!text) return {};
  return std::string_view(text + std::strlen(text) + 1);
}

std::uint8_t menuEntryCode(int entry) { return validEntry(entry) ? gMenus.code[entry - 1] : 0; }

std::uint8_t menuEntryAvailability(int entry) {
  return validEntry(entry) ? gMenus.availability[entry - 1] : kShownNever;
}

std::uint8_t selectionLetter(std::string_view name) {
  for (char ch : name) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return static_cast<std::uint8_t>(ch);
  }
  return name.empty() ? 0 : platform::cp437ToUpper(static_cast<std::uint8_t>(name[0]));
}

int descriptionSubmenu(std::string_view description) {
  // At most five digits can follow the colon, so n stays within 99999 and cannot overflow an int.
  // ":20" gives 20, while ":0" and ":40000" both give 0.
  if (description.size() < 2 || description.size() > 6 || description[0] != ':') return 0;
  int n = 0;
  for (char ch : description.substr(1)) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n <= 32767 ? n : 0;
}

namespace {

// Read after the block: an entry the block has without a name (absent ones
// included) stays never shown; every other entry takes the image's byte.
bool loadAvailability(std::span<const std::uint8_t> table, core::SavedStrings) {
  for (int e = 1; e <= kMaxMenuEntries; ++e) {
    bool nameless = e <= gMenus.entryCount && menuEntryName(e).empty();
    // Entries beyond entryCount take the image's byte too, so the whole table is filled even when
    // the block is shorter.
    gMenus.availability[e - 1] = nameless ? kShownNever : table[static_cast<std::size_t>(e - 1)];
  }
  return true;
}
void saveAvailability(std::span<std::uint8_t> table, core::SavedStrings) {
  if (gMenus.entryCount > 0) std::memcpy(table.data(), gMenus.availability, kMaxMenuEntries);
}

constexpr core::SavedField kSavedFields[] = {
    core::customField<core::SavedMember::MenuAvailability>(loadAvailability, saveAvailability),
};
// Both callbacks handle kMaxMenuEntries bytes without looking at the span's size, so the saved
// member must have exactly that size.
static_assert(core::savedSize(core::SavedMember::MenuAvailability) == kMaxMenuEntries);

}  // namespace

std::span<const core::SavedField> menuSavedFields() { return kSavedFields; }

}  // namespace shell
