// Macro menus: MENUBRANCH and MENUCALL shown by the slash-menu engine in its
// styles, the pop-up box of POPUPMENU, and the menu styles of PULLDOWNMENU
// and RINGMENU.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "macro/macro_engine.h"
#include "macro/macro_fixture.h"
#include "platform/video.h"
#include "shell/main_loop.h"
#include "shell/slash_menu.h"

namespace {

class MacroMenus : public macrotest::MacroTest {
 protected:
  void SetUp() override {
    MacroTest::SetUp();
    // The menu at K1: names along row 1, descriptions in row 2, macros in row 3.
    column(11, 1, {"Down", "Move down", "{DOWN}"});
    column(12, 1, {"Right", "Move right", "{RIGHT}"});
    column(13, 1, {"quit", "Stay", "{QUIT}"});  // chosen with Q
  }
  // Runs the macro text at T1 with the menu answered by `keys`, typed once the
  // menu waits; `seen` gets the screen's 25 rows of 80 characters (code page
  // 437, so that a column is an index) as the menu shows them.
  void runMenu(const std::string& text, const std::string& keys, std::vector<std::string>* seen = nullptr) {
    column(20, 1, {text});
    if (!keys.empty()) harness::onWait([keys, seen] {
      for (int r = 1; seen != nullptr && r <= 25; ++r) {
        std::string row;
        for (int c = 1; c <= 80; ++c) row.push_back(static_cast<char>(platform::videoCharAt(r, c)));
        seen->push_back(row);
      }
      harness::typeKeys(keys);
    });
    display::gWorksheet.pointerColumn = 1;
    display::gWorksheet.pointerRow = 1;
    run(20, 1);
  }
};

TEST_F(MacroMenus, ChosenByLetterOrByEnterInEachStyle) {
  struct Case {
    const char* style;  // the command that sets the style first
    const char* keys;
    int column, row;    // where the chosen macro leaves the pointer
  } cases[] = {
      {"", "r", 2, 1},
      {"", "{RIGHT}~", 2, 1},
      {"", "{END}{LEFT}~", 2, 1},
      {"", "x{HOME}~", 1, 2},  // no item has X: a beep, and the menu goes on
      {"{POPUPMENU 0,0}", "R", 2, 1},
      {"{POPUPMENU 0,0}", "{DOWN}~", 2, 1},
      {"{POPUPMENU 0,0}", "{UP}{UP}~", 2, 1},
      {"{PULLDOWNMENU}", "R", 2, 1},
      {"{PULLDOWNMENU}", "{RIGHT}{DOWN}", 2, 1},  // Down in the bar chooses
  };
  for (const Case& c : cases) {
    runMenu(std::string(c.style) + "{MENUBRANCH K1}", c.keys);
    EXPECT_EQ(pointerColumn(), c.column) << c.style << c.keys;
    EXPECT_EQ(pointerRow(), c.row) << c.style << c.keys;
    EXPECT_EQ(macro::gMacro.level, 0);
    EXPECT_EQ(macro::gMacro.pauseBits, 0);
    runMenu("{RINGMENU}{POPUPMENU}", "");
  }
}

TEST_F(MacroMenus, TheCommandLineListsTheItemsAndDescribesTheHighlightedOne) {
  std::vector<std::string> seen;
  runMenu("{MENUBRANCH K1}{RIGHT}", "{RIGHT}{ESC}", &seen);
  EXPECT_EQ(seen[1].substr(0, 16), "Down Right quit ");
  EXPECT_EQ(seen[2].substr(0, 10), "Move down ");
  EXPECT_NE(seen[24].find("MENU"), std::string::npos) << seen[24];
  EXPECT_EQ(harness::screenRow(2), "") << "the menu lines give way when the menu ends";
  EXPECT_EQ(pointerColumn(), 2) << "and the macro goes on after the command";
}

TEST_F(MacroMenus, ThePopUpBoxStandsWherePopupMenuPutsIt) {
  struct Case {
    const char* place;
    int top, left;  // the frame's corner
  } cases[] = {
      {"{POPUPMENU 10,5}", 5, 10},
      // Centred across the screen (9 wide) and on the tenth row of the
      // worksheet area (5 high, so from row 12).
      {"{POPUPMENU 0,0}", 12, 36},
      {"{POPUPMENU 0,3}", 3, 36},
      // Past the screen's edge the box moves left and up.
      {"{POPUPMENU 79,24}", 21, 72},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    runMenu(std::string(c.place) + "{MENUBRANCH K1}", "{ESC}", &seen);
    std::size_t left = static_cast<std::size_t>(c.left - 1);
    const std::string& top = seen[static_cast<std::size_t>(c.top - 1)];
    EXPECT_EQ(top.substr(left, 9), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF") << c.place;
    EXPECT_EQ(seen[static_cast<std::size_t>(c.top)].substr(left, 9), "\xB3 Down  \xB3") << c.place;
    EXPECT_EQ(seen[static_cast<std::size_t>(c.top + 1)].substr(left, 9), "\xB3 Right \xB3") << c.place;
    EXPECT_EQ(seen[static_cast<std::size_t>(c.top + 2)].substr(left, 9), "\xB3 quit  \xB3") << c.place;
    EXPECT_EQ(seen[1].substr(0, 4), "    ") << "nothing on the command line";
    // Esc puts back what the box covered.
    EXPECT_EQ(harness::screenRow(c.top + 1).find("Down"), std::string::npos) << c.place;
  }
}

TEST_F(MacroMenus, EscGoesOnAfterTheCommandAndMenuCallReturns) {
  struct Case {
    const char* text;
    const char* keys;
    int column, row;
  } cases[] = {
      {"{MENUBRANCH K1}{DOWN 5}", "R", 2, 1},   // branched: the rest is not read
      {"{MENUCALL K1}{DOWN 5}", "R", 2, 6},     // called: the rest runs after it
      {"{MENUBRANCH K1}{DOWN 5}", "{ESC}", 1, 6},
      {"{MENUCALL K1}{DOWN 5}", "{ESC}", 1, 6},
      {"/XMK1~{DOWN 5}", "d", 1, 2},            // the classic form branches
      {"{MENUCALL K1}{DOWN 5}", "q", 1, 1},     // the item's own QUIT ends it all
  };
  for (const Case& c : cases) {
    runMenu(c.text, c.keys);
    EXPECT_EQ(pointerColumn(), c.column) << c.text << " " << c.keys;
    EXPECT_EQ(pointerRow(), c.row) << c.text << " " << c.keys;
  }
}

TEST_F(MacroMenus, ArgumentErrors) {
  storetest::putReal(11, 10, 7);
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"{MENUBRANCH K10}", "Target cell is of wrong type: T1: {MENUBRANCH K10}"},  // a number
      {"{MENUCALL K11}", "Target cell is of wrong type: T1: {MENUCALL K11}"},      // no cell
      {"{MENUCALL}", "Error in macro command: T1: {MENUCALL}"},
      {"{MENUBRANCH nowhere}", "Error in macro command: T1: {MENUBRANCH nowhere}"},
      {"{POPUPMENU 5}", "Error in macro command: T1: {POPUPMENU 5}"},
      {"{POPUPMENU 1,2,3}", "Error in macro command: T1: {POPUPMENU 1,2,3}"},
      {"{POPUPMENU 1.5,2}", "Error in macro command: T1: {POPUPMENU 1.5,2}"},
      {"{POPUPMENU \"a\",2}", "Error in macro command: T1: {POPUPMENU \"a\",2}"},
      {"{RINGMENU 1}", "Error in macro command: T1: {RINGMENU 1}"},
  };
  for (const Case& c : cases) {
    column(20, 1, {c.text, "{DOWN 9}"});
    std::string shown;
    harness::onWait([&shown] {
      shown = harness::screenRow(1);
      harness::typeKeys("~");
    });
    display::gWorksheet.pointerRow = 1;
    run(20, 1);
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_EQ(pointerRow(), 1) << "all macros stopped: " << c.text;
    EXPECT_FALSE(shell::gSlashMenu.popup) << c.text;
  }
}

TEST_F(MacroMenus, PullDownAndRingMenusLayTheScreenOut) {
  storetest::putLabel(1, 1, "cell");
  display::gWorksheet.bordersOff = true;
  runMenu("{PULLDOWNMENU}", "");
  EXPECT_EQ(display::gWorksheet.mode, display::kModeReady);
  EXPECT_FALSE(display::gWorksheet.bordersOff) << "the borders come on";
  // Two rows above the windows, no row numbers: A1 is at the left of row 3.
  EXPECT_EQ(harness::screenRow(3).substr(0, 4), "cell");
  std::vector<std::string> seen;
  runMenu("{MENUBRANCH K1}", "{ESC}", &seen);
  EXPECT_EQ(seen[0].substr(0, 16), "Down Right quit ") << "the bar on the first line";
  EXPECT_NE(seen[2].find("Move down"), std::string::npos) << "the description in a box below";
  // The slash menus take the style too.
  seen.clear();
  ASSERT_TRUE(shell::UseBuiltInMenus());
  harness::onWait([&seen] {
    seen.push_back(harness::screenRow(1));
    harness::typeKeys("{ESC}");
  });
  harness::typeKeys("/");
  while (harness::keysLeft()) shell::MainLoopTurn();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].substr(0, 15), "Worksheet Range");

  runMenu("{RINGMENU}", "");
  EXPECT_EQ(harness::screenRow(3), "");
  EXPECT_EQ(harness::screenRow(5).substr(0, 8), "1   cell") << "row numbers again, four rows above";
}

}  // namespace
