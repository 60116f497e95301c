// The slash menus driven by scripted keys through the real key source, read
// back from video memory: the menu line and its colours, moving and choosing,
// submenus and Esc, availability, the pull-down and vertical styles, and the
// worksheet commands the menus run on a small sheet from the store.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

#include "core/international_settings.h"
#include "core/string_stack.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/recalculation.h"
#include "harness/command_output.h"
#include "harness/headless_fixture.h"
#include "harness/headless_platform.h"
#include "harness/run_session.h"
#include "macro/macro_engine.h"
#include "platform/cp437.h"
#include "platform/speaker.h"
#include "platform/video.h"
#include "shell/main_loop.h"
#include "shell/menu_block.h"
#include "shell/prompts.h"
#include "shell/slash_menu.h"
#include "store/cell_store.h"
#include "store/store_fixture.h"

namespace {

using namespace core;
using namespace shell;
using display::colour;
using harness::beepCount;
using harness::screenRow;
namespace slot = display::slot;

const char* const kMainMenu = "Worksheet Range Copy Move File Print Graph Data System Video Quit";
const char* const kWorksheetMenu = "Global Insert Delete Column Erase Titles Windows Status";
const char* const kRangeMenu = "Format Label Erase Name Just Prot Unprot Input Val Trans Srch DeOvr taB Mod";
const char* const kGlobalMenu = "Format Label ColWidth Recalc Protect Default Zero";
const char* const kFormatMenu = "Fixed Scientific Currency , General +/- Percent Date Hide Other Reset";

// {==== Scripts: keys typed while the program waits =============================

struct Step {
  std::string keys;            // typed when the previous step's screen was checked
  std::function<void()> check; // runs when the program waits after these keys
};
std::vector<Step> gSteps;
std::size_t gNextStep;
std::string gFinally;

void runNextStep() {
  gSteps[gNextStep++].check();
  if (gNextStep < gSteps.size()) {
    harness::onWait(runNextStep);
    harness::typeKeys(gSteps[gNextStep].keys);
  } else {
    harness::typeKeys(gFinally);
  }
}

// Types the first step's keys; each time the program then waits for more,
// that step's check looks at the screen and the next step's keys are typed.
// After the last check come the `finally` keys, which must end the command.
void script(std::vector<Step> steps, std::string finally) {
  gSteps = std::move(steps);
  gNextStep = 0;
  gFinally = std::move(finally);
  harness::typeKeys(gSteps[0].keys);
  harness::onWait(runNextStep);
}

// }====

// Screen cells as UTF-8 (box characters included), raw: trailing blanks kept.
std::string cells(int row, int first, int count) {
  std::string raw;
  for (int c = first; c < first + count; ++c) raw.push_back(static_cast<char>(platform::videoCharAt(row, c)));
  return platform::cp437ToUtf8(raw, true);
}

// The characters of a row drawn in the highlight colour.
std::string highlighted(int row) {
  std::string s;
  for (int c = 1; c <= platform::kVideoColumns; ++c) {
    if (harness::screenAttribute(row, c) == colour(slot::MenuHighlight)) {
      s.push_back(static_cast<char>(platform::videoCharAt(row, c)));
    }
  }
  return s;
}

// A single-line frame's top and bottom edges around `inner` columns.
std::string repeated(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
std::string frameTop(int inner) { return "┌" + repeated("─", inner) + "┐"; }
std::string frameBottom(int inner) { return "└" + repeated("─", inner) + "┘"; }

// A1's nine screen cells (the sheet's first cell, with the row border of 4).
std::string cellA(int sheetRow) { return cells(4 + sheetRow, 5, 9); }

class SlashMenuScreen : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();  // the whole run-time, fresh (harness::Headless)
    ASSERT_TRUE(UseBuiltInMenus());
    gSteps.clear();
    gNextStep = 0;
    // Distinct colours, so that a test can tell the slots apart.
    for (int s = 0; s < display::kColourSlots; ++s) display::gScreen.colours[s] = static_cast<std::uint8_t>(0x20 + s);
    display::redrawAll();
  }

  void TearDown() override {
    EXPECT_EQ(gNextStep, gSteps.size()) << "a scripted screen was never checked";
    StoreTest::TearDown();
  }

  // A number cell that follows the window's default format.
  static void putDefaultNumber(int column, int row, double value) {
    storetest::putReal(column, row, value);
    store::FindCell(column, row);
    store::gStyles.working = {0, display::fk::NewCell, 0};
    store::SetCellStyle();
  }

  // Keys typed in READY, run through the main loop until they are used up.
  static void slash(std::string_view keys) {
    harness::typeKeys(keys);
    while (harness::keysLeft()) MainLoopTurn();
  }

  // The next case of a table: no sounds counted, no macro, the screen redrawn.
  static void again() {
    platform::gSpeaker.soundCount = 0;
    macro::ResetMacroState();
    display::redrawAll();
  }

  static void expectReady() {
    EXPECT_EQ(screenRow(2), "");
    EXPECT_EQ(screenRow(3), "");
    EXPECT_EQ(cells(25, 76, 5), "READY");
    EXPECT_EQ(core::StackLevel(), 0);
    EXPECT_FALSE(harness::keysLeft());
  }
};

TEST_F(SlashMenuScreen, SlashOrLessOpensTheMainMenu) {
  for (const char* key : {"/", "<"}) {
    again();
    script({{key,
             [] {
               EXPECT_EQ(screenRow(2), kMainMenu);
               EXPECT_EQ(screenRow(3), kWorksheetMenu) << "Worksheet opens menu 34: its names";
               EXPECT_EQ(highlighted(2), "Worksheet");
               EXPECT_EQ(harness::screenAttribute(2, 11), colour(slot::MenuLetter)) << "R of Range";
               EXPECT_EQ(harness::screenAttribute(2, 12), colour(slot::MenuItem));
               EXPECT_EQ(harness::screenAttribute(2, 80), colour(slot::MenuItem));
               EXPECT_EQ(harness::screenAttribute(3, 1), colour(slot::Description));
               EXPECT_EQ(cells(25, 77, 4), "MENU");
             }}},
           "{ESC}");
    MainLoopTurn();
    expectReady();
  }
}

TEST_F(SlashMenuScreen, SlashOffFindModeAndCtrlBreak) {
  struct Case {
    bool slashLock;
    std::int16_t macroLevel;
    std::int16_t mode;
    const char* keys;
    int beeps;
  } cases[] = {
      {true, 0, display::kModeReady, "/", 1},       // {SLASHOFF}: a beep, no menu
      {true, 1, display::kModeReady, "/Q{ESC}", 0}, // ... unless a macro runs
      {false, 0, display::kModeFind, "/", 1},       // FIND mode: a beep
      {false, 0, display::kModeReady, "/WG{BREAK}", 0},  // Ctrl-Break leaves every level
  };
  for (const Case& c : cases) {
    again();
    macro::gMacro.slashLock = c.slashLock;
    display::gWorksheet.mode = c.mode;
    if (c.macroLevel > 0) {
      harness::runAsMacro(c.keys);
    } else {
      slash(c.keys);
    }
    EXPECT_EQ(beepCount(), c.beeps) << c.keys;
    EXPECT_EQ(screenRow(2), "") << c.keys;
    EXPECT_EQ(display::gWorksheet.mode, c.mode) << c.keys;
  }
}

TEST_F(SlashMenuScreen, MovingTheHighlightAndChoosing) {
  struct Case {
    const char* keys;       // before the check
    const char* item;       // highlighted then
    const char* line3;
    const char* choose;     // after the check
    int result;
  } cases[] = {
      {"{RIGHT}", "Range", kRangeMenu, "~", 2},
      {" ", "Range", kRangeMenu, "~", 2},
      {"{RIGHT 2}", "Copy", "Copy a cell [range]", "~", 10},
      {"{LEFT}", "Quit", "Quit - exit to DOS (Have you saved your work?)", "~", 6},
      {"{END}", "Quit", "Quit - exit to DOS (Have you saved your work?)", "{RIGHT}~", 1},
      {"{END}{HOME}", "Worksheet", kWorksheetMenu, "{ESC}", 0},
      {"{RIGHT 4}", "File", "Get Retr Save Comb Xtract Erase List Import Dir Admin # Mode", "{BREAK}", -1},
  };
  for (const Case& c : cases) {
    again();
    script({{c.keys,
             [&c] {
               EXPECT_EQ(highlighted(2), c.item) << c.keys;
               EXPECT_EQ(screenRow(3), c.line3) << c.keys;
             }}},
           c.choose);
    EXPECT_EQ(SelectFromMenu(1), c.result) << c.keys << " then " << c.choose;
    EXPECT_FALSE(harness::keysLeft());
  }
}

TEST_F(SlashMenuScreen, LettersChooseAtOnce) {
  struct Case {
    int menu;
    const char* keys;
    int result;  // the item's code
    int beeps;
  } cases[] = {
      {1, "q", 6, 0},         // lower case counts
      {28, "B", 12, 0},       // "taB": the first capital
      {28, "d", 11, 0},       // "DeOvr"
      {4, "c", 2, 0},         // "ColWidth"
      {20, ",", 9, 0},        // a name without letters: its first character
      {34, "x{ESC}", 0, 1},   // no item: a beep, and the menu waits on
      {1, "{F2}{ESC}", 0, 1}, // nor does a key that is no character
  };
  for (const Case& c : cases) {
    again();
    harness::typeKeys(c.keys);
    EXPECT_EQ(SelectFromMenu(c.menu), c.result) << c.menu << " " << c.keys;
    EXPECT_EQ(beepCount(), c.beeps) << c.keys;
    EXPECT_FALSE(harness::keysLeft()) << c.keys;
  }
}

TEST_F(SlashMenuScreen, SubmenusAndEscWalkingBack) {
  script({{"/D", [] { EXPECT_EQ(screenRow(2), "Fill Table Sort Query Matrix Distribution Regression Parse"); }},
          {"{ESC}", [] { EXPECT_EQ(highlighted(2), "Worksheet") << "the parent comes back on its first item"; }},
          {"WC", [] { EXPECT_EQ(screenRow(2), "Set-Width Reset-Width Hide Display Column-Range"); }},
          {"{ESC}",
           [] {
             EXPECT_EQ(screenRow(2), kWorksheetMenu);
             EXPECT_EQ(highlighted(2), "Global");
             EXPECT_EQ(screenRow(3), kGlobalMenu);
           }},
          {"G",
           [] {
             EXPECT_EQ(screenRow(2), kGlobalMenu);
             EXPECT_EQ(screenRow(3), kFormatMenu);
           }},
          {"{RIGHT 2}", [] { EXPECT_EQ(screenRow(3), "Set global column width"); }},
          {"{ESC}{ESC}", [] { EXPECT_EQ(screenRow(2), kMainMenu); }}},
         "{ESC}");
  MainLoopTurn();
  expectReady();
}

TEST_F(SlashMenuScreen, CommandsThatComeBackShowTheItemChosen) {
  // Default Other's Beep question, and back in menu 44 on "Other".
  script({{"/WGDOB", [] { EXPECT_EQ(screenRow(2), "Sound bell when an error occurs (Y/N)? Y"); }},
          {"N",
           [] {
             EXPECT_EQ(screenRow(2), "Printer Directory Other Quit");
             EXPECT_EQ(highlighted(2), "Other");
           }},
          {"x", [] { EXPECT_EQ(beepCount(), 0) << "the bell is off now"; }}},
         "Q");
  MainLoopTurn();
  expectReady();

  // Esc in a Column command brings the Worksheet menu back, on "Column". The
  // first Esc empties the offered width, the second leaves the prompt.
  script({{"/WCS", [] { EXPECT_EQ(screenRow(2), "Enter column width (0-240): 9"); }},
          {"{ESC}{ESC}",
           [] {
             EXPECT_EQ(screenRow(2), kWorksheetMenu);
             EXPECT_EQ(highlighted(2), "Column");
           }}},
         "{ESC}{ESC}");
  MainLoopTurn();
  expectReady();
}

TEST_F(SlashMenuScreen, Availability) {
  // Entry 3 is "Copy" in menu 1; entry 2 of menu 34 ("Insert") shows in the
  // Worksheet item's line of names.
  int copy = menuEntries(1).first + 2;
  int insert = menuEntries(34).first + 1;
  ASSERT_EQ(menuEntryName(copy), "Copy");
  ASSERT_EQ(menuEntryName(insert), "Insert");
  struct Case {
    std::uint8_t availability;
    std::int16_t macroLevel;
    std::uint16_t pauseBits;
    bool shown;
  } cases[] = {
      {kShownAlways, 0, 0, true},
      {kShownInMacro, 0, 0, false},
      // A macro that runs the menu waits for its choice (pause bit 2).
      {kShownInMacro, 1, macro::kPauseGetKey, true},
      {kShownInMacro, 1, macro::kPauseHalt, false},  // a paused macro counts as none
      {kShownNever, 1, macro::kPauseGetKey, false},
  };
  for (const Case& c : cases) {
    again();
    gMenus.availability[copy - 1] = c.availability;
    gMenus.availability[insert - 1] = c.availability;
    macro::gMacro.level = c.macroLevel;
    macro::gMacro.pauseBits = c.pauseBits;
    int what = static_cast<int>(c.availability);
    // The menu line stays on the panel when the selection ends.
    harness::typeKeys("{ESC}");
    EXPECT_EQ(SelectFromMenu(1), 0);
    if (c.shown) {
      EXPECT_EQ(screenRow(2), kMainMenu) << what;
      EXPECT_EQ(screenRow(3), kWorksheetMenu) << what;
      harness::typeKeys("c");
      EXPECT_EQ(SelectFromMenu(1), 10) << "C chooses Copy; availability " << what;
      EXPECT_EQ(beepCount(), 0);
    } else {
      EXPECT_EQ(screenRow(2), "Worksheet Range Move File Print Graph Data System Video Quit") << what;
      EXPECT_EQ(screenRow(3), "Global Delete Column Erase Titles Windows Status") << what;
      harness::typeKeys("c{ESC}");
      EXPECT_EQ(SelectFromMenu(1), 0) << what;
      EXPECT_EQ(beepCount(), 1) << "C matches no item; availability " << what;
    }
  }
}

TEST_F(SlashMenuScreen, PullDownStyleDrawsABoxUnderTheBar) {
  gSlashMenu.style = MenuStyle::PullDown;
  script({{"/",
           [] {
             EXPECT_EQ(screenRow(1), kMainMenu) << "the bar is on the first line";
             EXPECT_EQ(highlighted(1), "Worksheet");
             EXPECT_EQ(cells(2, 1, 9), frameTop(7));
             EXPECT_EQ(cells(3, 1, 9), "│Global │") << "one name a line";
             EXPECT_EQ(cells(10, 1, 9), "│Status │");
             EXPECT_EQ(cells(11, 1, 9), frameBottom(7));
             EXPECT_EQ(harness::screenAttribute(3, 2), colour(slot::Description));
           }},
          {"{RIGHT 2}",
           [] {
             EXPECT_EQ(screenRow(2), std::string(16, ' ') + frameTop(19));
             EXPECT_EQ(screenRow(3), std::string(16, ' ') + "│Copy a cell [range]│");
             EXPECT_EQ(screenRow(6), "2") << "what the first box covered is back";
           }},
          {"{HOME}{DOWN}GF{RIGHT 3}",
           [] {
             EXPECT_EQ(screenRow(1), kFormatMenu) << "Down opens the item under the bar";
             EXPECT_EQ(cells(3, 27, 24), "│Use commas in numbers │");
             EXPECT_EQ(cells(4, 27, 24), "│parenthesize negatives│") << "a line per part";
           }}},
         "{ESC}{ESC}{ESC}{ESC}");
  MainLoopTurn();
  EXPECT_EQ(screenRow(1), "A1:") << "the bar gives the first line back";
  EXPECT_EQ(screenRow(5), "1");
  expectReady();
}

TEST_F(SlashMenuScreen, MacroMenusInTheVerticalStyle) {
  const char* names[] = {"Alpha", "Another", "Beta"};
  gSlashMenu.macroMenu.count = 3;
  for (int i = 0; i < 3; ++i) std::snprintf(gSlashMenu.macroMenu.item[i].name, kMacroItemName + 1, "%s", names[i]);
  gSlashMenu.popup = true;
  gSlashMenu.popupColumn = 10;
  gSlashMenu.popupRow = 6;
  script({{"",
           [] {
             EXPECT_EQ(cells(6, 10, 11), frameTop(9));
             EXPECT_EQ(cells(7, 10, 11), "│ Alpha   │");
             EXPECT_EQ(cells(9, 10, 11), "│ Beta    │");
             EXPECT_EQ(cells(10, 10, 11), frameBottom(9));
             EXPECT_EQ(highlighted(7), " Alpha   ");
           }},
          {"{DOWN}", [] { EXPECT_EQ(highlighted(8), " Another "); }},
          {"{UP}{UP}", [] { EXPECT_EQ(highlighted(9), " Beta    ") << "Up wraps to the last"; }}},
         "~");
  EXPECT_EQ(SelectFromMenu(kFirstMacroMenu), 3) << "a macro menu answers the position";
  EXPECT_EQ(screenRow(7), "3") << "the box is gone";

  harness::typeKeys("a");
  EXPECT_EQ(SelectFromMenu(kFirstMacroMenu), 1) << "of two items with one letter, the first wins";
  gSlashMenu.popup = false;
  harness::typeKeys("{ESC}");
  EXPECT_EQ(SelectFromMenu(kFirstMacroMenu), 0);
  EXPECT_EQ(screenRow(2), "Alpha Another Beta") << "without popup: the menu line";
}

TEST_F(SlashMenuScreen, GlobalFormatChangesTheWholeSheet) {
  putDefaultNumber(1, 1, 1234.5);
  storetest::putReal(1, 2, 0.5);
  store::FindCell(1, 2);
  store::gStyles.working = {0, 0, 1 | display::nf::Point};
  store::SetCellStyle();
  const store::CellStyle general = display::windowRecord(0).defaultStyle;
  struct Case {
    const char* keys;
    const char* a1;  // a number following the default
  } cases[] = {
      {"/WGFF~", " 1234.50 "},   // Fixed, the offered 2 decimals
      {"/WGFF0~", "    1235 "},
      {"/WGFP1~", "123450.0%"},
      {"/WGFS1~", " 1.2E+03 "},
      {"/WGF,0~", "   1,235 "},
      {"/WGFDT4", "   12:00 "},  // Date, Time, short international
      {"/WGFH", "         "},    // Hide
  };
  for (const Case& c : cases) {
    display::windowRecord(0).defaultStyle = general;
    display::redrawAll();
    ASSERT_EQ(cellA(1), "  1234.5 ");
    slash(c.keys);
    EXPECT_EQ(cellA(1), c.a1) << c.keys;
    EXPECT_EQ(cellA(2), "     0.5 ") << c.keys << ": a cell with a format of its own keeps it";
    expectReady();
  }
}

TEST_F(SlashMenuScreen, TheDecimalsPromptAndItsEsc) {
  putDefaultNumber(1, 1, 1234.5);
  display::redrawAll();
  script({{"/WGFF", [] { EXPECT_EQ(screenRow(2), "Number of decimal places (0-15): 2"); }},
          {"16~", [] { EXPECT_EQ(screenRow(2), "Number of decimal places (0-15): 15") << "above the range"; }},
          {"{ESC}{ESC}",
           [] {
             EXPECT_EQ(screenRow(2), kGlobalMenu) << "a cancelled format brings the Global menu back";
             EXPECT_EQ(highlighted(2), "Format");
           }}},
         "{ESC}{ESC}{ESC}");
  MainLoopTurn();
  EXPECT_EQ(cellA(1), "  1234.5 ");
  EXPECT_EQ(beepCount(), 1);
  expectReady();
}

TEST_F(SlashMenuScreen, UnbuiltCommandsShowMessage109) {
  // A main-menu command: the message, then READY.
  script({{"/C", [] { EXPECT_EQ(screenRow(1), "Not currently implemented."); }}}, "~");
  MainLoopTurn();
  EXPECT_EQ(screenRow(1), "A1:");
  expectReady();

  // Range Format: the same format menu, then the range; a cancelled range
  // brings the Range menu back.
  putDefaultNumber(1, 1, 1234.5);
  script({{"/RFF~", [] { EXPECT_EQ(screenRow(2), "Enter Range: A1..A1"); }},
          {"{ESC}{ESC}",
           [] {
             EXPECT_EQ(screenRow(2), kRangeMenu) << "Esc drops the anchor, then cancels";
             EXPECT_EQ(highlighted(2), "Format");
           }}},
         "FF~~");
  MainLoopTurn();
  EXPECT_EQ(cellA(1), " 1234.50 ") << "Range Format Fixed 2 over A1";
  expectReady();
}

TEST_F(SlashMenuScreen, RangeNamesAndRangeCommandsFromTheMenus) {
  storetest::putReal(3, 5, 7);
  // A name made with /RNC is one that GOTO accepts.
  slash("{DOWN 4}{RIGHT 2}/RNCTOTAL~~{HOME}{GOTO}TOTAL~");
  EXPECT_EQ(screenRow(1).substr(0, 4), "C5: ") << screenRow(1);
  expectReady();
  // Unprot makes C5 an input cell; Prot a fixed one again.
  slash("/RU~");
  EXPECT_EQ(screenRow(1).substr(0, 6), "C5: U ");
  store::FindCell(3, 5);
  EXPECT_EQ(store::gCurrentCell.flags & store::kProtectedBit, 0);
  slash("/RP~");
  store::FindCell(3, 5);
  EXPECT_NE(store::gCurrentCell.flags & store::kProtectedBit, 0);
  expectReady();
}

TEST_F(SlashMenuScreen, AnItemWithoutACommandShowsMessage109) {
  // A menu block in which menu 1's code 7 is a present item, "Zeta".
  std::vector<std::uint8_t> body;
  auto put16 = [&body](std::size_t v) {
    body.push_back(static_cast<std::uint8_t>(v & 0xFF));
    body.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  for (const MenuTreeEntry& e : menuTree()) {
    std::string text;
    if (e.menu == 1 && e.code == 7) {
      text = std::string("Zeta\0Code seven\0", 16);
    } else if (!e.absent()) {
      text = std::string(e.name) + '\0' + std::string(e.description) + '\0';
    }
    body.push_back(e.code);
    body.push_back(e.menu == 1 && e.code == 7 ? 0 : e.status);
    put16(text.size());
    body.insert(body.end(), text.begin(), text.end());
  }
  for (std::uint16_t word : menuTreeDirectory()) put16(word);
  ASSERT_TRUE(ReadMenuBlockBody(body.data(), body.size(), kMenuTreeEntries, kMenuTreeMenus));
  gMenus.availability[menuEntries(1).first + 11 - 1] = kShownAlways;

  script({{"/", [] { EXPECT_EQ(screenRow(2), std::string(kMainMenu) + " Zeta"); }},
          {"Z", [] { EXPECT_EQ(screenRow(1), "Not currently implemented."); }}},
         "~");
  MainLoopTurn();
  expectReady();
}

TEST_F(SlashMenuScreen, ZeroDisplay) {
  putDefaultNumber(1, 1, 0);
  display::redrawAll();
  struct Case {
    const char* keys;
    const char* a1;
  } cases[] = {
      {"/WGZY", "         "},
      {"/WGZLnil~", "nil      "},
      {"/WGZL^-~", "    -    "},   // a prefix aligns the label
      {"/WGZN", "       0 "},
  };
  for (const Case& c : cases) {
    slash(c.keys);
    EXPECT_EQ(cellA(1), c.a1) << c.keys;
    expectReady();
  }
  // Esc at the (empty) label leaves the prompt, back to the Global menu.
  script({{"/WGZL", [] { EXPECT_EQ(screenRow(2), "Enter label:"); }},
          {"{ESC}", [] { EXPECT_EQ(screenRow(2), kGlobalMenu); }}},
         "{ESC}{ESC}{ESC}");
  MainLoopTurn();
  EXPECT_EQ(cellA(1), "       0 ") << "Esc at the label changes nothing";
  expectReady();
}

TEST_F(SlashMenuScreen, TitlesAndWindows) {
  // Frozen rows: the window shows rows 3 on, the pointer on row 5.
  display::windowRecord(0).firstRow = 3;
  display::gWorksheet.pointerRow = 5;
  display::redrawAll();
  slash("/WTH");
  display::gWorksheet.pointerRow = 40;
  display::redrawAll();
  EXPECT_EQ(screenRow(5), "3") << "the title rows stay at the top";
  EXPECT_EQ(screenRow(6), "4");
  EXPECT_EQ(screenRow(24), "40");
  slash("/WTC");
  display::redrawAll();
  EXPECT_EQ(screenRow(5), "21");

  // On the first row shown there is nothing to freeze: a beep.
  display::gWorksheet.pointerRow = display::windowRecord(0).firstRow;
  slash("/WTH");
  EXPECT_EQ(beepCount(), 1);
  expectReady();

  // A hidden column in the title area: message 254.
  display::hideColumns(1, 1, true);
  display::gWorksheet.pointerColumn = 3;
  display::gWorksheet.pointerRow = 25;
  display::redrawAll();
  script({{"/WTV", [] { EXPECT_EQ(screenRow(1), "Hidden columns not allowed in title region"); }}}, "~");
  MainLoopTurn();
  expectReady();
  display::hideColumns(1, 1, false);

  // A horizontal split at the pointer's screen row, then cleared.
  display::windowRecord(0).firstRow = 1;
  display::gWorksheet.pointerColumn = 1;
  display::gWorksheet.pointerRow = 10;
  display::redrawAll();
  std::string border = screenRow(4);
  slash("/WWH");
  EXPECT_EQ(screenRow(14), border) << "window 2 starts with its own border";
  slash("/WWC");
  EXPECT_EQ(screenRow(14), "10");
  expectReady();
}

TEST_F(SlashMenuScreen, HidingShowingAndWideningColumns) {
  const std::string plain = "        A        B        C        D        E        F        G        H";
  ASSERT_EQ(screenRow(4), plain);
  slash("/WCHB1..C1~");
  EXPECT_EQ(screenRow(4), "        A        D        E        F        G        H        I        J");
  script({{"/WCD",
           [] {
             EXPECT_EQ(screenRow(2), "Select columns to display: A1");
             EXPECT_EQ(cells(4, 14, 18), "   B*       C*    ") << "hidden columns are marked while choosing";
           }}},
         "C1~");
  MainLoopTurn();
  EXPECT_EQ(screenRow(4), "        A        C        D        E        F        G        H        I");
  expectReady();

  // The pointer's own column hidden: the pointer moves right.
  slash("/WCHA1~");
  EXPECT_EQ(screenRow(1), "C1:");
  // Refused, which brings the Worksheet menu back.
  script({{"/WCHA1..IV1~", [] { EXPECT_EQ(screenRow(1), "Cannot hide all columns"); }},
          {"~", [] { EXPECT_EQ(screenRow(2), kWorksheetMenu); }}},
         "{ESC}{ESC}");
  MainLoopTurn();
  EXPECT_EQ(screenRow(4).substr(0, 17), "        C        ");
  expectReady();
  slash("/WCDA1..IV1~");
  EXPECT_EQ(screenRow(4), plain);

  // Widths of the pointer's column: Right widens at once; Esc puts the width
  // back; 0 beeps.
  display::gWorksheet.pointerColumn = 1;
  script({{"/WCS{RIGHT}{RIGHT}",
           [] {
             EXPECT_EQ(screenRow(2), "Enter column width (0-240): 11");
             EXPECT_EQ(screenRow(4).substr(0, 15), "         A     ") << "drawn 11 wide already";
           }}},
         "{ESC}{ESC}{ESC}{ESC}");
  MainLoopTurn();
  EXPECT_EQ(screenRow(4), plain);
  int beeps = beepCount();
  slash("/WCS0~3~");
  EXPECT_EQ(beepCount(), beeps + 1) << "0 beeps and offers 1";
  EXPECT_EQ(screenRow(4).substr(0, 16), "     A     B    ") << "A is 3 wide";
  slash("/WCR");
  EXPECT_EQ(screenRow(4), plain);
  slash("/WGC5~");
  EXPECT_EQ(screenRow(4).substr(0, 14), "      A    B  ");
  slash("/WCCSB1..C1~12~");
  EXPECT_EQ(screenRow(4).substr(0, 31), "      A       B           C    ") << "B and C 12 wide";
  slash("/WCCRB1..B1~");
  EXPECT_EQ(screenRow(4).substr(0, 24), "      A    B       C    ") << "B back to the default of 5";
  expectReady();
}

TEST_F(SlashMenuScreen, RecalcProtectionAndInternationalSettings) {
  putDefaultNumber(1, 1, 1234.5);
  store::FindCell(1, 1);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kProtectedBit));
  display::redrawAll();
  slash("/WGRM");
  EXPECT_FALSE(formula::gRecalc.automatic);
  script({{"/WGRI", [] { EXPECT_EQ(screenRow(2), "Iteration limit (1-50): 1"); }}}, "5~");
  while (harness::keysLeft()) MainLoopTurn();
  EXPECT_EQ(formula::gRecalc.iterationLimit, 5);
  EXPECT_TRUE(formula::gRecalc.iterationOn);
  slash("/WGRA");
  EXPECT_TRUE(formula::gRecalc.automatic);

  slash("/WGPE");
  EXPECT_EQ(screenRow(1), "A1: PR (V) 1234.5");
  slash("/WGPD");
  EXPECT_EQ(screenRow(1), "A1:  (V) 1234.5");

  // Default Other comes back to the Default menu; Q leaves it.
  slash("/WGF,2~/WGDOIPBQ");
  EXPECT_EQ(cellA(1), "1.234,50 ");
  script({{"/WGDOIC", [] { EXPECT_EQ(screenRow(2), "Edit Currency Indicator:"); }},
          {"$~", [] { EXPECT_EQ(screenRow(2), "Prefix Suffix"); }}},
         "PQ");
  while (harness::keysLeft()) MainLoopTurn();
  slash("/WGFC0~");
  EXPECT_EQ(cellA(1), "  $1.235 ");
  slash("/WGDOIC~SQ");
  EXPECT_EQ(cellA(1), "  1.235$ ") << "the offered indicator kept, now after the number";
  expectReady();
}

TEST(SlashMenuTable, EveryItemTheEngineOpensHasARowThatMatchesTheTree) {
  ASSERT_TRUE(UseBuiltInMenus());
  std::vector<int> opened = {1};
  for (const MenuDispatch& row : menuDispatchTable()) {
    if (row.submenu != 0) opened.push_back(row.submenu);
    // The item exists in its menu, and opens what the tree says it opens.
    const MenuTreeEntry* entry = nullptr;
    for (const MenuTreeEntry& e : menuTree()) {
      if (e.menu == row.menu && e.code == row.code) entry = &e;
    }
    ASSERT_NE(entry, nullptr) << row.name;
    if (row.submenu != 0) {
      EXPECT_EQ(entry->status, row.submenu) << row.name;
    }
    if (row.command == nullptr) {
      EXPECT_NE(row.submenu, 0) << row.name << " does nothing";
    }
    EXPECT_EQ(findMenuDispatch(row.menu, row.code), &row) << row.name << ": one row per item";
  }
  for (int menu : opened) {
    MenuEntries entries = menuEntries(menu);
    for (int e = entries.first; e < entries.first + entries.count; ++e) {
      if (menuEntryName(e).empty()) continue;
      EXPECT_NE(findMenuDispatch(menu, menuEntryCode(e)), nullptr)
          << "menu " << menu << " item " << menuEntryName(e) << " has no row";
    }
  }
}

// APP.OVR and APP.WK1 compiled from an application source in the session.
void compileApplication(const harness::RunSession& session, const std::string& source) {
  session.writeFile("app.app", source);
  const std::string dir = session.directory();
  harness::CommandOutput built =
      harness::runCommand(std::string(APPC_BINARY) + " " + dir + "/app.app -o " + dir + "/APP.OVR --data " + dir + "/APP.WK1");
  ASSERT_EQ(built.exitCode, 0) << built.text;
}

// The status line's last word: the mode indicator.
std::string modeShown(const harness::RunResult& r) {
  std::string line = r.row(25);
  std::size_t blank = line.rfind(' ');
  return blank == std::string::npos ? line : line.substr(blank + 1);
}

// Hide, Display and Column-Range point out their columns in POINT mode: the
// arrows move the pointer instead of beeping on a line prompt. Hide and
// Display start unanchored at the pointer; Esc there brings the Worksheet
// menu back.
TEST(SlashMenuProgram, TheColumnCommandsPointOutTheirColumns) {
  harness::RunSession session;
  compileApplication(session, "[cells]\nA1 number = 1\n");
  const std::string plain = "        A        B        C        D        E        F        G        H";
  struct Case {
    const char* keys;
    const char* row2;
    const char* border;
    const char* mode;
  } cases[] = {
      {"/WCH{RIGHT}", "Select columns to hide: B1", nullptr, "POINT"},
      {"/WCH{RIGHT}.{RIGHT}~", "", "        A        D        E        F        G        H        I        J", "READY"},
      {"/WCH{ESC}", kWorksheetMenu, nullptr, "MENU"},
      // Pointing from A across the hidden B and C shows them again.
      {"/WCHB1..C1~/WCD.{RIGHT}", "Select columns to display: A1..D1",
       "        A       B*       C*        D        E        F        G        H", "POINT"},
      {"/WCHB1..C1~/WCD.{RIGHT}~", "", nullptr, "READY"},
      {"/WCCS{RIGHT}", "Enter range for column-width change: A1..B1", nullptr, "POINT"},
      {"/WCCS{RIGHT}~12~", "", "         A           B          C        D        E        F        G", "READY"},
      {"/WCCS{ESC}{ESC}", kWorksheetMenu, nullptr, "MENU"},
  };
  for (const Case& c : cases) {
    harness::RunResult r = session.run({"APP"}, c.keys);
    EXPECT_EQ(r.row(2), c.row2) << c.keys << "\n" << r.text();
    EXPECT_EQ(r.row(4), c.border != nullptr ? c.border : plain) << c.keys << "\n" << r.text();
    EXPECT_EQ(modeShown(r), c.mode) << c.keys;
    EXPECT_EQ(r.beeps(), 0) << c.keys;
  }
}

// A Range Name command left with Esc brings the Range menu back; one that
// has run ends in READY.
TEST(SlashMenuProgram, ACancelledRangeNameCommandBringsTheRangeMenuBack) {
  harness::RunSession session;
  compileApplication(session, "[names]\nTOTAL = A1\n[cells]\nA1 number = 1\n");
  struct Case {
    const char* keys;
    const char* row2;
  } cases[] = {
      {"/RNC{ESC}", kRangeMenu},
      {"/RNCNEW~{ESC}{ESC}{ESC}", kRangeMenu},  // the range prompt goes back to the name prompt
      {"/RND{ESC}", kRangeMenu},
      {"/RNLR{ESC}{ESC}", kRangeMenu},
      {"/RNCNEW~~", ""},
      {"/RNDTOTAL~", ""},
      {"/RNLR~", ""},
  };
  for (const Case& c : cases) {
    harness::RunResult r = session.run({"APP"}, c.keys);
    EXPECT_EQ(r.row(2), c.row2) << c.keys << "\n" << r.text();
    EXPECT_EQ(modeShown(r), *c.row2 != '\0' ? "MENU" : "READY") << c.keys;
  }
}

TEST(SlashMenuProgram, TheRealProgramOpensTheMenuAndQuits) {
  harness::RunSession session;
  session.writeProgramFile("APP.OVR");
  harness::RunResult waiting = session.run({"APP"}, "<");
  EXPECT_EQ(waiting.exitCode, 0);
  EXPECT_EQ(waiting.row(2), kMainMenu) << waiting.text();
  harness::RunResult quit = session.run({"APP"}, "/Q");
  EXPECT_EQ(quit.row(2), "Quit (Y/N)? N") << quit.text();
  harness::RunResult ended = session.run({"APP"}, "<QY");
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(ended.beeps(), 0);
}

}  // namespace
