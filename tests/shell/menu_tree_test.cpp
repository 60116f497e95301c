// The built-in menu tree and the menu resource block: the block's bytes read
// back into the menu tables give the tree's texts and codes, broken bodies are
// refused without reading past their end.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/coding.h"
#include "core/key_codes.h"
#include "shell/menu_block.h"
#include "shell/menu_tree.h"

namespace {

using namespace core;
using namespace shell;
using namespace std::string_literals;

// The list has to match the tree exactly, because OnlyAbsentMenusAndTheOthers checks it both ways:
// a listed menu must have no present entry, and an unlisted one must have at least one. Giving one
// of these menus a real item means taking its number out here.
const int kOnlyAbsent[] = {11,  76,  77,  78,  79,  80,  81,  82,  83,  84,  86,
                           87,  94,  107, 108, 109, 110, 111, 112, 113, 114, 115};

bool onlyAbsent(int menu) {
  for (int k : kOnlyAbsent) {
    if (k == menu) return true;
  }
  return false;
}

// A body written record by record, for the small fixtures.
struct Body {
  std::vector<std::uint8_t> bytes;
  // The low byte goes first, so 560 (0x0230) is written as 0x30, 0x02. Bits above the sixteenth
  // are dropped without notice.
  void put16(unsigned v) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // One record is a four-byte head (code, status, 16-bit text length) followed by the text. The
  // length comes from the string's size, so NULs inside the text are counted, which is why callers
  // pass "..."s literals. Nothing is checked, so that broken records can be written too.
  Body& entry(std::uint8_t code, std::uint8_t status, const std::string& text) {
    bytes.push_back(code);
    bytes.push_back(status);
    put16(static_cast<unsigned>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  // A directory for M menus has M + 2 words: word 0, the first entry of each menu, and a closing
  // word of entry count + 1. For three entries in two menus, {1, 1, 3, 4} gives menu 1 entries 1
  // and 2, and menu 2 entry 3.
  Body& directory(std::initializer_list<unsigned> words) {
    for (unsigned w : words) put16(w);
    return *this;
  }
};

// Reads from a heap copy of exactly `length` bytes, so that the sanitizer
// sees any read past the end.
bool readExact(const std::vector<std::uint8_t>& bytes, std::size_t length, int entries,
               int menus) {
  // `length` must not exceed bytes.size(). At length 0 the copy's data() may be null, so the
  // reader has to look at the size before it touches a byte.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<long>(length));
  return ReadMenuBlockBody(copy.data(), copy.size(), entries, menus);
}

bool readTree() {
  std::span<const std::uint8_t> body = menuBlockBody();
  return ReadMenuBlockBody(body.data(), body.size(), kMenuTreeEntries, kMenuTreeMenus);
}

// gMenus is one global shared by all the tests, and reading takes the availability bytes already
// in it as input. Clearing it on both sides keeps one test's bytes from changing what the next one
// loads.
class MenuBlock : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(&gMenus, 0, sizeof gMenus); }
  void TearDown() override { std::memset(&gMenus, 0, sizeof gMenus); }
};

TEST_F(MenuBlock, HeaderAndCounts) {
  auto header = menuBlockHeader();
  const std::uint8_t expected[8] = {0x94, 0x3A, 0x8F, 0x49, 0x30, 0x02, 0x73, 0x00};
  EXPECT_EQ(0, std::memcmp(header.data(), expected, 8));
  int entries = 0, menus = 0;
  ASSERT_TRUE(ReadMenuBlockHeader(header.data(), &entries, &menus));
  EXPECT_EQ(entries, 560);
  EXPECT_EQ(menus, 115);
  // A single changed byte ahead of the counts is enough to have the header refused, although both
  // counts are still intact.
  header[3] = 0x48;
  EXPECT_FALSE(ReadMenuBlockHeader(header.data(), &entries, &menus));

  ASSERT_TRUE(readTree());
  EXPECT_EQ(gMenus.entryCount, 560);
  EXPECT_EQ(gMenus.menuCount, 115);
  EXPECT_EQ(gMenus.directory[1], 1);
  // Word 116 is one past entry 560. It closes menu 115 the way word k + 1 closes menu k.
  EXPECT_EQ(gMenus.directory[116], 561);
  int total = 0;
  for (int k = 1; k <= 115; ++k) {
    MenuEntries m = menuEntries(k);
    EXPECT_GE(m.count, 1) << "menu " << k;
    // The running total shows that the menus follow each other without gaps or overlaps: menu 1
    // has 12 entries, so menu 2 must start at entry 13.
    EXPECT_EQ(m.first, 1 + total) << "menu " << k;
    total += m.count;
    for (int e = m.first; e < m.first + m.count; ++e) {
      // Entries are numbered from 1 while the tree array starts at 0, hence the e - 1 here and in
      // the later tests.
      EXPECT_EQ(menuTree()[e - 1].menu, k) << "entry " << e;
    }
  }
  EXPECT_EQ(total, 560);
  // Menu numbers just outside 1 to 115 give an empty range, so a loop over their entries does not
  // run.
  EXPECT_EQ(menuEntries(0).count, 0);
  EXPECT_EQ(menuEntries(116).count, 0);
}

TEST_F(MenuBlock, MainMenuInOrder) {
  ASSERT_TRUE(readTree());
  // The rows stand in menu order, which is not code order: Copy comes third but has code 10.
  // Position and code cannot stand in for each other.
  struct Item {
    const char* name;
    int code;
    const char* description;
  } items[] = {
      {"Worksheet", 1, ":34"},
      {"Range", 2, ":28"},
      {"Copy", 10, "Copy a cell [range]"},
      {"Move", 11, "Move a cell [range]"},
      {"File", 3, ":5"},
      {"Print", 4, ":6"},
      {"Graph", 12, ":55"},
      {"Data", 5, ":25"},
      {"System", 8, "Invoke the DOS Command Interpreter"},
      {"Video", 9, ":7"},
      {"Quit", 6, "Quit - exit to DOS (Have you saved your work?)"},
  };
  MenuEntries menu = menuEntries(1);
  ASSERT_EQ(menu.count, 12) << "eleven items and the absent entry with code 7";
  for (int i = 0; i < 11; ++i) {
    int e = menu.first + i;
    EXPECT_EQ(menuEntryName(e), items[i].name);
    EXPECT_EQ(menuEntryCode(e), items[i].code) << items[i].name;
    EXPECT_EQ(menuEntryDescription(e), items[i].description) << items[i].name;
    EXPECT_NE(menuEntryAvailability(e), kShownNever) << items[i].name;
  }
  // The absent entry still takes a place in the menu's range and keeps its code, so walking a
  // range by count reaches entries that are not shown.
  int absent = menu.first + 11;
  EXPECT_EQ(menuEntryCode(absent), 7);
  EXPECT_EQ(menuEntryName(absent), "");
  EXPECT_EQ(menuEntryAvailability(absent), kShownNever);
}

// Items across the tree, found by menu and position as the menu shows them;
// texts must be exact to the byte (blanks, brackets, "&", "/").
TEST_F(MenuBlock, ItemsAcrossTheTree) {
  ASSERT_TRUE(readTree());
  struct Case {
    int menu;
    int position;  // 0-based within the menu
    std::string name;
    int code;
    std::string description;
  } cases[] = {
      {4, 0, "Format", 1, ":20"},
      {4, 1, "Label", 7, ":19"},
      {4, 2, "ColWidth", 2, "Set global column width"},
      {4, 6, "Zero", 6, ":43"},
      {5, 10, "#", 5, ":12"},
      {5, 11, "Mode", 8, ":21"},
      {7, 1, "LCD/B&W", 2, ":8"},
      {7, 2, "Mono/Herc", 3, ":8"},
      {20, 0, "Fixed", 15, "Fixed number of decimal places"},
      {20, 3, ",", 9, "Use commas in numbers, parenthesize negatives"},
      {20, 5, "+/-", 18, "Graphical format (+++ or ---)"},
      {20, 7, "Date", 19, ":22"},
      {20, 10, "Reset", 20, "Reset to global format"},
      {23, 5, "Reset", 6, "Delete the Kelda Format Table"},
      {28, 11, "DeOvr", 11, "Use formulas, not overrides, in this cell [range]"},
      {28, 12, "taB", 12, ":18"},
      {28, 13, "Mod", 14, ":16"},
      {41, 0, "Cancel", 1, "Don't delete the records"},
      {48, 4, "E", 5, "., "},
      {48, 7, "H", 8, ",; "},
      {50, 3, "D", 4, "HHhMMmSSs"},
      {57, 8, "Ranges", 10, "Cancel A-F, X, and Group Ranges"},
      {59, 6, "B&W", 7, "Display graph in black and white"},
      {70, 5, "Titles", 6, "Title line {SETTITLE} text"},
      {70, 6, "PleaseWait", 7, "Startup message -- Loading Please Wait"},
      {71, 1, "BottomLine", 2, "Bottom line flags or {SETBOTLINE} text"},
      {75, 2, "Backup", 3, "Backup existing file (.BAK) before saving"},
      {88, 0, "1 LPT1:", 1, "Parallel 1"},
      {88, 3, "4 COM2:", 4, ":89"},
      {88, 7, "8 LPT4", 8, "DOS Device LPT4"},
      {92, 2, "Half", 3, "1.5 Stop Bits"},
      {93, 2, "(", 7, "Parenthesize negative numbers"},
      {93, 4, ".", 10, "Always display decimal point"},
      {93, 7, "Blank", 31, "Display blank for zero value"},
      {98, 0, "WK?", 1, "Erase a .WK? file"},
      {100, 1, "Rowwise", 2, "Use rows as data ranges"},
      {104, 3, "Quit", 4, "Don't replace this occurrence -- return to READY mode"},
      {105, 1, "Reset-Width", 2, "Reset a range of columns to global column width"},
      {106, 1, "Sign", 2, "Display minus sign in front of negative numbers"},
  };
  for (const Case& c : cases) {
    MenuEntries m = menuEntries(c.menu);
    // This stops the test before a position past the end would silently read an entry of the
    // following menu.
    ASSERT_LT(c.position, m.count) << "menu " << c.menu;
    int e = m.first + c.position;
    EXPECT_EQ(menuEntryName(e), c.name) << "menu " << c.menu << " item " << c.position;
    EXPECT_EQ(menuEntryCode(e), c.code) << c.name;
    EXPECT_EQ(menuEntryDescription(e), c.description) << c.name;
  }
  // Menus with the number of items a user sees in them.
  struct Size {
    int menu;
    int items;
  } sizes[] = {{2, 4},  {5, 12},  {9, 1},  {20, 11}, {28, 14}, {37, 10}, {55, 15},
               {57, 11}, {69, 7}, {89, 12}, {93, 8},  {101, 1}, {106, 2}};
  for (const Size& s : sizes) {
    MenuEntries m = menuEntries(s.menu);
    int shown = 0;
    // Only named entries are counted, so the result can be lower than m.count: the main menu has
    // 12 entries but 11 named ones.
    for (int e = m.first; e < m.first + m.count; ++e) shown += !menuEntryName(e).empty();
    EXPECT_EQ(shown, s.items) << "menu " << s.menu;
  }
}

// An item that opens a menu says so twice: its status byte and its ":N"
// description. Both must name a menu the user can see.
TEST_F(MenuBlock, SubmenuItemsOpenShownMenus) {
  ASSERT_TRUE(readTree());
  std::span<const std::uint8_t> body = menuBlockBody();
  // The status is taken from the raw body, with `at` as the byte offset of the current record,
  // kept in step with the entry number e.
  std::size_t at = 0;
  std::set<int> opened;
  for (int e = 1; e <= kMenuTreeEntries; ++e) {
    int status = body[at + 1];
    // The step to the next record must come before both `continue`s, or one skipped entry would
    // put all later ones out of step. A record with 11 bytes of text moves `at` by 15.
    at += 4 + core::get16(&body[at + 2]);
    if (status == kEntryAbsent) continue;
    // This covers both kinds of item: ":34" must go with status 34, and a plain description, which
    // yields 0, must go with status 0.
    EXPECT_EQ(descriptionSubmenu(menuEntryDescription(e)), status) << menuEntryName(e);
    if (status == 0) continue;
    opened.insert(status);
    // The range is asserted before the status is used as a menu number.
    ASSERT_GE(status, 1);
    ASSERT_LE(status, 115);
    MenuEntries m = menuEntries(status);
    bool anyShown = false;
    for (int s = m.first; s < m.first + m.count; ++s) {
      anyShown |= menuEntryAvailability(s) != kShownNever;
    }
    EXPECT_TRUE(anyShown) << menuEntryName(e) << " opens menu " << status;
  }
  EXPECT_EQ(opened.count(1), 0u) << "nothing opens the main menu";
  EXPECT_EQ(opened.count(20), 1u);
  EXPECT_EQ(opened.count(89), 1u);
}

TEST_F(MenuBlock, OnlyAbsentMenusAndTheOthers) {
  ASSERT_TRUE(readTree());
  for (int k = 1; k <= 115; ++k) {
    MenuEntries m = menuEntries(k);
    int present = 0;
    for (int e = m.first; e < m.first + m.count; ++e) {
      // Absence is asked of the source tree, while the name and availability come from the loaded
      // tables, so the two are checked against each other.
      if (menuTree()[e - 1].absent()) {
        EXPECT_EQ(menuEntryName(e), "") << "entry " << e;
        EXPECT_EQ(menuEntryAvailability(e), kShownNever) << "entry " << e;
      } else {
        ++present;
      }
    }
    if (onlyAbsent(k)) {
      EXPECT_EQ(present, 0) << "menu " << k;
    } else {
      EXPECT_GT(present, 0) << "menu " << k;
    }
  }
}

TEST(MenuSelection, LetterRule) {
  // The cases fit one rule: the first character that is not a lower-case letter is the letter, and
  // if there is none, the first character in upper case. So "taB" gives B, "a1" gives 1 and "abc"
  // gives A. The byte 0x87 becomes 0x80, so case folding goes beyond ASCII. An empty name gives 0.
  struct Case {
    const char* name;
    std::uint8_t letter;
  } cases[] = {
      {"ColWidth", 'C'}, {"taB", 'B'},    {"DeOvr", 'D'},   {"Worksheet", 'W'},
      {"#", '#'},        {"+/-", '+'},    {"(", '('},       {",", ','},
      {"1 LPT1:", '1'},  {"25-rows", '2'}, {"xY", 'Y'},      {"abc", 'A'},
      {"a1", '1'},       {"e", 'E'},      {"", 0},          {"\x87x", 0x80},
  };
  for (const Case& c : cases) EXPECT_EQ(selectionLetter(c.name), c.letter) << c.name;
}

// Within each built-in menu no two shown items share a letter, so every item
// can be chosen with its letter.
TEST_F(MenuBlock, LettersAreDistinctWithinEachMenu) {
  ASSERT_TRUE(readTree());
  for (int k = 1; k <= 115; ++k) {
    MenuEntries m = menuEntries(k);
    // The set is new for each menu, since the same letter may be used again in another one.
    std::set<std::uint8_t> seen;
    for (int e = m.first; e < m.first + m.count; ++e) {
      // Nameless entries would all give letter 0 and be reported as clashing with each other.
      if (menuEntryName(e).empty()) continue;
      EXPECT_TRUE(seen.insert(selectionLetter(menuEntryName(e))).second)
          << "menu " << k << ": " << menuEntryName(e);
    }
  }
}

TEST(MenuSelection, SubmenuDescriptions) {
  // A submenu description is a colon followed by digits alone, with a value from 1 to 32767. The
  // upper limit is that of a signed 16-bit number, not the number of menus, so ":32767" is
  // accepted here. Anything else gives 0, which means no submenu.
  struct Case {
    const char* description;
    int menu;
  } cases[] = {
      {":20", 20},  {":5", 5},     {":115", 115},  {":32767", 32767}, {":32768", 0},
      {":999999", 0}, {":", 0},     {":0", 0},      {"::5", 0},        {":5a", 0},
      {": 5", 0},   {"5", 0},      {"Copy a cell [range]", 0},        {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(descriptionSubmenu(c.description), c.menu) << c.description;
    EXPECT_EQ(isSubmenuDescription(c.description), c.menu != 0) << c.description;
  }
}

TEST_F(MenuBlock, RoundTripGivesTheTree) {
  ASSERT_TRUE(readTree());
  std::size_t textBytes = 0;
  for (int e = 1; e <= kMenuTreeEntries; ++e) {
    const MenuTreeEntry& row = menuTree()[e - 1];
    EXPECT_EQ(menuEntryCode(e), row.code) << "entry " << e;
    EXPECT_EQ(menuEntryName(e), row.name) << "entry " << e;
    EXPECT_EQ(menuEntryDescription(e), row.description) << "entry " << e;
    // The 2 stands for the NULs after the name and the description: "Worksheet" with ":34" takes 9
    // + 3 + 2 = 14 bytes. Absent entries store no text.
    if (!row.absent()) textBytes += row.name.size() + row.description.size() + 2;
  }
  EXPECT_EQ(gMenus.textUsed, textBytes);
  for (int k = 0; k < kMenuDirectoryWords; ++k) {
    EXPECT_EQ(gMenus.directory[k], menuTreeDirectory()[k]) << k;
  }
}

// Reading sets "never shown" for absent and nameless entries and keeps the
// saved state's bytes for the others.
TEST_F(MenuBlock, AvailabilityKeepsSavedBytes) {
  Body b;
  b.entry(1, 0, "Go\0Perform\0"s)
      .entry(2, 0, "Quit\0Return\0"s)
      .entry(3, kEntryAbsent, "")
      .entry(4, 0, "\0Nameless\0"s)
      .entry(5, 0, "")
      .directory({1, 1, 6});
  const std::uint8_t saved[5] = {kShownInMacro, kShownAlways, kShownAlways, kShownAlways,
                                 kShownInMacro};
  // The saved bytes must be in place before the read, which merges them with what the body says.
  // Entry e has its byte at index e - 1.
  std::memcpy(gMenus.availability, saved, 5);
  ASSERT_TRUE(readExact(b.bytes, b.bytes.size(), 5, 1));
  // Entries 3, 4 and 5 lose their saved bytes for different reasons: absent, a description without
  // a name, and no text at all despite status 0.
  const std::uint8_t expected[5] = {kShownInMacro, kShownAlways, kShownNever, kShownNever,
                                    kShownNever};
  for (int e = 1; e <= 5; ++e) EXPECT_EQ(menuEntryAvailability(e), expected[e - 1]) << e;
  EXPECT_EQ(menuEntryName(1), "Go");
  EXPECT_EQ(menuEntryDescription(2), "Return");
  EXPECT_EQ(menuEntryDescription(4), "Nameless");
  EXPECT_EQ(menuEntryName(5), "");
  // The sizes are those of the three stored texts, NULs included; entries 3 and 5 add nothing.
  EXPECT_EQ(gMenus.textUsed, 11 + 12 + 10);
}

TEST_F(MenuBlock, TruncatedOrOverlongBodiesRefused) {
  Body b;
  b.entry(1, 0, "Go\0Perform\0"s).entry(2, kEntryAbsent, "").entry(1, 0, "Yes\0Set\0"s);
  b.directory({1, 1, 3, 4});
  // The whole body must be read first, so that the refusals below can only come from its length.
  ASSERT_TRUE(readExact(b.bytes, b.bytes.size(), 3, 2));
  for (std::size_t n = 0; n < b.bytes.size(); ++n) {
    EXPECT_FALSE(readExact(b.bytes, n, 3, 2)) << "cut to " << n << " bytes";
  }
  // The directory has to end exactly where the body does.
  b.bytes.push_back(0);
  EXPECT_FALSE(readExact(b.bytes, b.bytes.size(), 3, 2)) << "a byte left over";

  std::span<const std::uint8_t> tree = menuBlockBody();
  std::vector<std::uint8_t> whole(tree.begin(), tree.end());
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, whole.size() / 2, whole.size() - 1}) {
    EXPECT_FALSE(readExact(whole, n, kMenuTreeEntries, kMenuTreeMenus)) << n;
  }
  // The counts must be those the body was written for.
  EXPECT_FALSE(readExact(whole, whole.size(), kMenuTreeEntries - 1, kMenuTreeMenus));
  // With one menu fewer the directory is one word shorter, which leaves two bytes over.
  EXPECT_FALSE(readExact(whole, whole.size(), kMenuTreeEntries, kMenuTreeMenus - 1));
}

TEST_F(MenuBlock, InconsistentBodiesRefused) {
  // Each body breaks the rule it is named for and keeps to the others where it can. In "directory
  // out of order", {1, 1, 3, 2, 3} starts at 1 and ends at N + 1 = 3 as it should, and only the
  // step from 3 down to 2 is wrong. For the negative counts, {1, 1} is what zero entries and zero
  // menus would need.
  struct Case {
    const char* what;
    Body body;
    int entries;
    int menus;
  } cases[] = {
      {"absent entry with text",
       Body().entry(1, kEntryAbsent, "A\0B\0"s).directory({1, 1, 2}), 1, 1},
      {"text without its last NUL", Body().entry(1, 0, "Go\0Perform"s).directory({1, 1, 2}), 1, 1},
      {"text without a separator", Body().entry(1, 0, "Go\0"s).directory({1, 1, 2}), 1, 1},
      {"text with a third part", Body().entry(1, 0, "A\0B\0C\0"s).directory({1, 1, 2}), 1, 1},
      {"directory out of order",
       Body().entry(1, 0, "A\0a\0"s).entry(2, 0, "B\0b\0"s).directory({1, 1, 3, 2, 3}), 2, 3},
      {"last word beyond N + 1", Body().entry(1, 0, "A\0a\0"s).directory({1, 1, 3}), 1, 1},
      {"last word short of N + 1",
       Body().entry(1, 0, "A\0a\0"s).entry(2, 0, "B\0b\0"s).directory({1, 1, 2}), 2, 1},
      {"menu 1 not at entry 1",
       Body().entry(1, 0, "A\0a\0"s).entry(2, 0, "B\0b\0"s).directory({1, 2, 3}), 2, 1},
      {"negative entry count", Body().directory({1, 1}), -1, 0},
      {"negative menu count", Body().directory({1, 1}), 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(readExact(c.body.bytes, c.body.bytes.size(), c.entries, c.menus)) << c.what;
  }
}

// The tables hold 600 entries, 115 menus and 18,000 bytes of text: a body
// that fits exactly is read, one more is refused.
TEST_F(MenuBlock, TableLimits) {
  // Entries without text fill the entry table while using none of the text store, so only the
  // entry limit is tested.
  auto absentEntries = [](int n) {
    Body b;
    for (int i = 0; i < n; ++i) b.entry(1, kEntryAbsent, "");
    // The cast is needed because an int variable may not narrow to unsigned inside a braced list.
    b.directory({1, 1, static_cast<unsigned>(n + 1)});
    return b;
  };
  Body full = absentEntries(600);
  EXPECT_TRUE(readExact(full.bytes, full.bytes.size(), 600, 1));
  Body over = absentEntries(601);
  EXPECT_FALSE(readExact(over.bytes, over.bytes.size(), 601, 1));

  Body manyMenus;
  manyMenus.entry(1, 0, "A\0a\0"s);
  manyMenus.put16(1);
  // Menu 1 holds the only entry and the other menus all start at 2, so they are empty. Equal
  // neighbouring words are allowed; only a falling one is refused.
  for (int k = 1; k <= 117; ++k) manyMenus.put16(k == 1 ? 1 : 2);  // words 1 to M + 1
  EXPECT_FALSE(readExact(manyMenus.bytes, manyMenus.bytes.size(), 1, 116)) << "116 menus";
  // Dropping the last word leaves a correct directory for 115 menus, because the new last word is
  // also 2, the entry count plus 1.
  manyMenus.bytes.resize(manyMenus.bytes.size() - 2);
  EXPECT_TRUE(readExact(manyMenus.bytes, manyMenus.bytes.size(), 1, 115)) << "115 menus";

  // Texts of 1,000 bytes each; the last one sized to end the store exactly.
  auto texts = [](int lastLength) {
    Body b;
    for (int i = 0; i < 17; ++i) b.entry(1, 0, std::string(997, 'x') + "\0d\0"s);
    // The three bytes taken off are the "d" and the two NULs, so lastLength must be at least 3.
    // The 17 texts before it take 17,000 bytes; 1,000 more reach 18,000 exactly, and 1,001 go one
    // byte over.
    b.entry(1, 0, std::string(static_cast<std::size_t>(lastLength - 3), 'y') + "\0d\0"s);
    b.directory({1, 1, 19});
    return b;
  };
  Body fits = texts(1000);
  ASSERT_TRUE(readExact(fits.bytes, fits.bytes.size(), 18, 1));
  EXPECT_EQ(gMenus.textUsed, 18000);
  EXPECT_EQ(menuEntryName(18), std::string(997, 'y'));
  Body tooMuch = texts(1001);
  EXPECT_FALSE(readExact(tooMuch.bytes, tooMuch.bytes.size(), 18, 1));
}

// A refused body leaves the menus that were loaded before.
TEST_F(MenuBlock, RefusedBodyKeepsLoadedMenus) {
  ASSERT_TRUE(readTree());
  Body broken;
  // The record itself is correct and only the closing word is wrong, 3 where one entry needs 2. A
  // reader that stored entries while still checking would already have put "Zap" over "Worksheet".
  broken.entry(9, 0, "Zap\0Zap\0"s).directory({1, 1, 3});
  gMenus.availability[0] = kShownAlways;
  EXPECT_FALSE(readExact(broken.bytes, broken.bytes.size(), 1, 1));
  EXPECT_EQ(gMenus.entryCount, 560);
  EXPECT_EQ(menuEntryName(1), "Worksheet");
  EXPECT_EQ(menuEntryCode(1), 1);
  // Menu 106 is looked up to show that the directory survived as well as the entries.
  EXPECT_EQ(menuEntries(106).count, 2);
}

}  // namespace
