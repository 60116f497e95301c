// The screen and panel commands: macros run through the main loop, and what
// the screen shows afterwards or while the macro waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/screen_output.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "macro/macro_fixture.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace {

using harness::screenAttribute;
using harness::screenRow;

constexpr int kStatusRow = 25;

class ScreenCommands : public macrotest::MacroTest {
 protected:
  // Runs a macro laid out down column K from K1, the keys queued first.
  static void runMacro(const std::vector<std::string>& cells, std::string_view keys = "") {
    store::DeleteCells(11, 1, 11, 20);
    column(11, 1, cells);
    run(11, 1, keys);
  }
  // The error box's text while the program waits after a macro's command.
  static std::string errorShownBy(const std::string& text) {
    std::string shown;
    harness::onWait([&shown] {
      shown = screenRow(1);
      harness::typeKeys("~");
    });
    runMacro({text});
    return shown;
  }
};

// Columns first .. last (1-based) of a screen row.
std::string cut(const std::string& row, int first, int last) {
  std::string padded = row + std::string(80, ' ');
  return padded.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

TEST_F(ScreenCommands, WrongArgumentsStopTheMacroWithTheCommandText) {
  const char* texts[] = {
      "{WINDOWSOFF 1}",        "{PANELOFF NOW}",       "{INDICATE a,b}",     "{SETBOTLINE}",
      "{SETTITLE \"Budget\",4}", "{SETTITLE \"Budget\"}", "{SETBORDER \"x\",3}", "{DISPLAY}",
      "{DISPLAY \"x\",left}",   "{AUTOTITLE 1}",        "{AUTOTITLE -1,0}",
  };
  for (const char* text : texts) {
    EXPECT_EQ(errorShownBy(text), std::string("Error in macro command: K1: ") + text);
    EXPECT_EQ(macro::gMacro.level, 0);
  }
}

TEST_F(ScreenCommands, FrozenWindowsAreDrawnAgainByWindowsOnOrWhenTheKeyboardIsRead) {
  runMacro({"{WINDOWSOFF}abc~"});
  EXPECT_EQ(cellText(1, 1), "abc");
  EXPECT_EQ(screenRow(5), "1") << "the grid still shows the cell as it was";
  runMacro({"{WINDOWSON}"});
  EXPECT_EQ(screenRow(5), "1   abc");

  // A freeze the macro leaves on ends when the keyboard is read.
  runMacro({"{WINDOWSOFF}{DOWN}xyz~"});
  EXPECT_EQ(screenRow(6), "2");
  run(12, 1, "{UP}");  // no macro there: the key comes from the keyboard
  EXPECT_EQ(screenRow(6), "2   xyz");
}

TEST_F(ScreenCommands, APanelFreezeHoldsThePanelAndTheStatusLine) {
  runMacro({"{SETTITLE \"a prompt\",2}{PANELOFF}{DOWN}{INDICATE Held}"});
  EXPECT_EQ(screenRow(1), "A1:") << "line 1 still shows the cell before the move";
  EXPECT_EQ(screenRow(2), "a prompt");
  EXPECT_EQ(cut(screenRow(kStatusRow), 76, 80), "READY");

  runMacro({"{PANELOFF CLEAR}"});
  EXPECT_EQ(screenRow(1), "");
  EXPECT_EQ(screenRow(2), "") << "CLEAR empties the panel lines";

  runMacro({"{PANELON}"});
  EXPECT_EQ(screenRow(1), "A2:");
  EXPECT_EQ(screenRow(2), "a prompt");
  EXPECT_EQ(cut(screenRow(kStatusRow), 77, 80), "Held");

  // A command error ends the freeze: the panel follows the pointer again.
  errorShownBy("{PANELOFF}{DOWN}{BRANCH}");
  EXPECT_EQ(screenRow(1), "A3:");
}

TEST_F(ScreenCommands, IndicateSetsEmptiesOrRestoresTheModeIndicator) {
  std::string longText(90, 'x');
  longText[10] = 'y';  // the text is cut to its first 80 characters
  struct Case {
    std::string macro;
    std::string statusLine;  // columns 61 to 80 of the status line
  } cases[] = {
      {"{INDICATE Busy}", "                Busy"},
      {"{INDICATE \"Two words\"}", "           Two words"},
      {"{INDICATE \"\"}", "                    "},
      {"{INDICATE}", "               READY"},
      {"{INDICATE \"" + longText + "\"}", std::string(20, 'x')},
  };
  for (const Case& c : cases) {
    runMacro({c.macro});
    EXPECT_EQ(cut(screenRow(kStatusRow), 61, 80), c.statusLine) << c.macro;
  }
  EXPECT_EQ(cut(screenRow(kStatusRow), 1, 11), "xxxxxxxxxxy");
}

TEST_F(ScreenCommands, BordersAndTheBottomLineAreHiddenAndShown) {
  runMacro({"{BORDERSOFF}"});
  EXPECT_EQ(screenRow(4), "") << "no column letters";
  EXPECT_EQ(screenRow(6), "") << "no row numbers";
  runMacro({"{FRAMEON}"});
  EXPECT_EQ(cut(screenRow(4), 1, 9), "        A");
  EXPECT_EQ(screenRow(6), "2");

  runMacro({"{BOTLINEOFF}"});
  EXPECT_EQ(screenRow(kStatusRow), "");
  runMacro({"{BOTLINEON}"});
  EXPECT_EQ(cut(screenRow(kStatusRow), 76, 80), "READY");
}

TEST_F(ScreenCommands, CustomBottomLinesAreLaidOutAndShownWhileTheirKeyIsHeld) {
  display::gScreen.colours[display::slot::Indicator] = 0x1E;
  storetest::putLabel(12, 1, "from L1");
  runMacro({"{SETBOTLINE \"F1 Help|page #|\"}", "{SETBOTLINEALT \"alt keys\"}", "{SETBOTLINECTRL \"ctrl keys\"}",
            "{SETBOTLINESHIFT \\L1}"});
  std::string line = screenRow(kStatusRow);
  EXPECT_EQ(cut(line, 1, 7), "F1 Help");
  EXPECT_EQ(cut(line, 38, 43), "page 1");
  EXPECT_EQ(cut(line, 76, 80), "READY") << "the mode indicator is drawn over the line's right end";
  EXPECT_EQ(screenAttribute(kStatusRow, 1), 0x1E) << "in the indicators' colour";

  struct Held {
    std::uint8_t flags;
    const char* shown;
  } held[] = {
      {platform::kFlagAlt, "alt keys"},
      {platform::kFlagCtrl, "ctrl keys"},
      {platform::kFlagLeftShift, "from L1"},
      {platform::kFlagRightShift, "from L1"},
      {platform::kFlagAlt | platform::kFlagCtrl, "alt keys"},  // Alt before Ctrl
  };
  for (const Held& h : held) {
    platform::gKeyboard.flags = h.flags;
    display::drawStatusLine();
    EXPECT_EQ(cut(screenRow(kStatusRow), 1, 20), cut(h.shown, 1, 20)) << int{h.flags};
  }

  // An empty text gives the line back: the normal one, then the indicators.
  platform::gKeyboard.flags = platform::kFlagAlt;
  runMacro({"{SETBOTLINEALT \"\"}"});
  EXPECT_EQ(cut(screenRow(kStatusRow), 1, 7), "F1 Help");
  runMacro({"{SETBOTLINE \"\"}"});
  EXPECT_EQ(cut(screenRow(kStatusRow), 76, 80), "READY");
}

TEST_F(ScreenCommands, SetTitleReplacesAPanelLine) {
  display::gScreen.colours[display::slot::Panel] = 0x4F;
  struct Case {
    const char* macro;
    int row;
    std::string shown;
  } cases[] = {
      {"{SETTITLE \"Budget 1992\",1}", 1, "Budget 1992"},
      {"{SETTITLE \"Enter the amounts\",2}", 2, "Enter the amounts"},
      {"{SETTITLE \"|centred|\",3}", 3, std::string(36, ' ') + "centred"},
  };
  for (const Case& c : cases) {
    runMacro({c.macro});
    EXPECT_EQ(screenRow(c.row), c.shown) << c.macro;
    EXPECT_EQ(screenAttribute(c.row, 80), 0x4F) << c.macro;
  }
  runMacro({"{DOWN}"});
  EXPECT_EQ(screenRow(1), "Budget 1992") << "the title stays while the pointer moves";
  runMacro({"{SETTITLE \"\",1}"});
  EXPECT_EQ(screenRow(1), "A2:") << "an empty title gives back the cell's line";
}

TEST_F(ScreenCommands, SetBorderReplacesTheColumnLettersOfAWindow) {
  runMacro({"{SETBORDER \"|Months|\"}"});
  EXPECT_EQ(screenRow(4), std::string(4 + 35, ' ') + "Months");

  // Two windows, one above the other: each has its own border text.
  display::gWorksheet.pointerRow = 10;
  display::windowCommand(1);
  runMacro({"{SETBORDER \"upper\",1}{SETBORDER \"lower\",2}"});
  EXPECT_EQ(screenRow(4), "    upper");
  EXPECT_EQ(screenRow(14), "    lower");
  runMacro({"{SETBORDER \"\",0}"});  // the current window is window 1
  EXPECT_EQ(cut(screenRow(4), 1, 9), "        A");
  EXPECT_EQ(screenRow(14), "    lower");
}

TEST_F(ScreenCommands, TheCellPointerCanBeHidden) {
  display::gScreen.colours[display::slot::PointerProtected] = 0x70;
  display::redrawAll();
  ASSERT_EQ(screenAttribute(5, 5), 0x70);
  runMacro({"{CELLPOINTEROFF}{DOWN}"});
  EXPECT_EQ(screenAttribute(5, 5), 0x07);
  EXPECT_EQ(screenAttribute(6, 5), 0x07) << "it stays hidden as it moves";
  runMacro({"{CELLPOINTERON}"});
  EXPECT_EQ(screenAttribute(6, 5), 0x70);
}

// ---- DISPLAY ------------------------------------------------------------------

// Screen row r from column `left`, `width` characters, as UTF-8.
std::string boxRow(int r, int left, int width) {
  std::string bytes;
  for (int c = left; c < left + width && c <= platform::kVideoColumns; ++c) {
    bytes.push_back(static_cast<char>(platform::videoCharAt(r, c)));
  }
  return platform::cp437ToUtf8(bytes, true);
}

// The characters of a UTF-8 text.
int characters(const std::string& text) {
  int n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

class DisplayBoxes : public ScreenCommands {
 protected:
  void SetUp() override {
    ScreenCommands::SetUp();
    display::gScreen.colours[display::slot::PointerProtected] = 0x70;  // what clears a box
    display::gScreen.colours[19] = 0x1F;
    display::gScreen.colours[20] = 0x2F;
    display::redrawAll();
  }
  // Runs a macro under {WINDOWSOFF}: the end of the macro leaves the boxes.
  static void runFrozen(const std::string& text) {
    runMacro({"{WINDOWSOFF}" + text});
  }
  static void thaw() {
    display::gWorksheet.screenFrozen = false;
    display::redrawAll();
  }
};

TEST_F(DisplayBoxes, ABoxFitsItsTextWithinItsFrameInItsColour) {
  struct Case {
    const char* macro;
    int left, top;
    std::vector<std::string> rows;  // the box, row by row from its top-left corner
    std::uint8_t attribute;         // of its top-left character
  } cases[] = {
      {"{DISPLAY \"Hello\"}", 3, 5, {"╔═════╗", "║Hello║", "╚═════╝"}, 0x1F},
      {"{DISPLAY \"Hello\",10,8,,,20,1}", 10, 8, {"┌─────┐", "│Hello│", "└─────┘"}, 0x2F},
      {"{DISPLAY \"Hello\",10,8,,,99,0}", 10, 8, {"Hello"}, 0x1F},  // a colour outside 0-21: 19
      {"{DISPLAY \"one two three\",3,5,9}", 3, 5, {"╔═════╗", "║one  ║", "║two  ║", "║three║", "╚═════╝"}, 0x1F},
      {"{DISPLAY \"cut off\",3,5,8,7,19,2}", 3, 5, {"╔════╗", "║cut ║", "╚════╝"}, 0x1F},
      {"{DISPLAY \"Hello\",10,8,,,-99999,99999}", 10, 8, {"╔═════╗", "║Hello║", "╚═════╝"}, 0x1F},  // slot 19, a double line
  };
  for (const Case& c : cases) {
    runFrozen(c.macro);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(boxRow(c.top + static_cast<int>(i), c.left, characters(c.rows[i])), c.rows[i]) << c.macro;
    }
    EXPECT_EQ(screenAttribute(c.top, c.left), c.attribute) << c.macro;
    thaw();
  }
  // The part of a box its text leaves free is cleared in the box-clearing colour.
  runFrozen("{DISPLAY \"Hi\",3,5,12,5,19,0}");
  EXPECT_EQ(screenAttribute(5, 4), 0x1F);
  EXPECT_EQ(screenAttribute(5, 12), 0x70);
}

TEST_F(DisplayBoxes, ARangeShowsItsCellsAsTheGridDoes) {
  storetest::putLabel(1, 1, "Name");
  storetest::putReal(2, 1, 12.5);
  storetest::putLabel(1, 2, "a label longer than its column");
  storetest::putReal(3, 2, 7);
  display::redrawAll();
  std::string gridRow1 = boxRow(5, 5, 27), gridRow2 = boxRow(6, 5, 27);
  runFrozen("{DISPLAY A1..C2,30,10,,,19,0}");
  EXPECT_EQ(boxRow(10, 30, 27), gridRow1);
  EXPECT_EQ(boxRow(11, 30, 27), gridRow2);
  EXPECT_EQ(boxRow(12, 30, 27), std::string(27, ' ')) << "two rows, no more";
}

TEST_F(DisplayBoxes, ABoxOffTheScreenIsRefusedWithABeep) {
  std::string before = screenRow(6);
  for (const char* macro : {"{DISPLAY \"Hi\",70,5,90}", "{DISPLAY \"Hi\",3,24,,26}", "{DISPLAY \"Hi\",0,5}",
                            "{DISPLAY \"Hi\",85,5}", "{DISPLAY \"Hi\",3,5,4,9,19,1}"}) {
    int beeps = harness::beepCount();
    runFrozen(macro);
    EXPECT_EQ(harness::beepCount(), beeps + 1) << macro;
    EXPECT_EQ(screenRow(6), before) << macro;
    thaw();
  }
}

// Corners the wrong way round, off the screen or beyond any screen: the box
// is refused with a beep and the macro goes on.
TEST_F(DisplayBoxes, ReversedOrAbsurdCornersAreRefusedWithABeep) {
  std::string before = screenRow(6);
  for (const char* box : {"{DISPLAY \"Hi\",40,10,20,5}", "{DISPLAY \"Hi\",40,10,20}", "{DISPLAY \"Hi\",3,10,,5}",
                          "{DISPLAY \"Hi\",-5,-5}", "{DISPLAY \"Hi\",3,5,99999}", "{DISPLAY \"Hi\",3,5,,99999}",
                          "{DISPLAY \"Hi\",-99999,-99999,99999,99999}", "{DISPLAY A1..IV32000,1,1,80,26}"}) {
    int beeps = harness::beepCount();
    display::gWorksheet.pointerRow = 1;
    runFrozen(std::string(box) + "{DOWN}");
    EXPECT_EQ(harness::beepCount(), beeps + 1) << box;
    EXPECT_EQ(pointerRow(), 2) << "the macro went on: " << box;
    EXPECT_EQ(screenRow(6), before) << box;
    thaw();
  }
  // A range larger than the screen, with no corners given, is cut to it.
  int beeps = harness::beepCount();
  runFrozen("{DISPLAY A1..IV32000,,,,,,1}");
  EXPECT_EQ(harness::beepCount(), beeps);
  EXPECT_EQ(boxRow(5, 3, 1), "┌");
  EXPECT_EQ(boxRow(5, 80, 1), "┐");
  EXPECT_EQ(boxRow(25, 3, 1), "└");
  thaw();
}

TEST_F(DisplayBoxes, TheNextBoxGivesBackTheScreenTheLastOneKept) {
  storetest::putLabel(1, 2, "under the box");
  display::redrawAll();
  std::string before = screenRow(6);
  runFrozen("{DISPLAY \"First\"}{DISPLAY \"Second\",40,12}");
  EXPECT_EQ(screenRow(6), before) << "frame 10 kept the screen: the second box gave it back";
  EXPECT_EQ(boxRow(13, 40, 8), "║Second║");
  thaw();

  runFrozen("{DISPLAY \"First\",,,,,,2}{DISPLAY \"Second\",40,12}");
  EXPECT_EQ(boxRow(6, 3, 7), "║First║") << "frame 2 kept nothing: the box stays";
  thaw();

  runFrozen("{DISPLAY \"First\"}{DISPLAY \"\"}");
  EXPECT_EQ(screenRow(6), before) << "an empty text only closes the box";
  thaw();
}

TEST_F(DisplayBoxes, TheEndOfTheMacroDrawsTheWorksheetOverTheBox) {
  runMacro({"{DISPLAY \"Hello\"}"});
  EXPECT_EQ(screenRow(6), "2");
  // What the box kept is stale now: a later box does not bring it back.
  storetest::putLabel(1, 2, "new");
  display::redrawAll();
  runFrozen("{DISPLAY \"\"}");
  EXPECT_EQ(screenRow(6), "2   new");
}

TEST_F(DisplayBoxes, AWaitTakesOneKeyFromTheKeyboard) {
  std::string shown;
  harness::onWait([&shown] {
    shown = boxRow(6, 3, 13);
    harness::typeKeys("x");
  });
  runMacro({"{DISPLAY \"Press a key\",,,,,,,1}{DOWN}"});
  EXPECT_EQ(shown, "║Press a key║");
  EXPECT_EQ(cellText(1, 1), "") << "the key was the box's";
  EXPECT_EQ(pointerRow(), 2) << "and the macro went on";
}

// ---- AUTOTITLE ----------------------------------------------------------------

TEST_F(ScreenCommands, AutoTitleTakesRowsAndColumnsBeforeThePointer) {
  display::gWorksheet.pointerColumn = 3;
  display::gWorksheet.pointerRow = 4;
  runMacro({"{AUTOTITLE 2,1}{DOWN 30}{RIGHT 12}"});
  EXPECT_EQ(cut(screenRow(5), 1, 2), "2 ") << "title rows 2 and 3 stay at the top";
  EXPECT_EQ(cut(screenRow(6), 1, 2), "3 ");
  EXPECT_EQ(cut(screenRow(4), 1, 9), "        B") << "title column B stays at the left";

  runMacro({"{AUTOTITLE}"});
  EXPECT_NE(cut(screenRow(5), 1, 2), "2 ");
  EXPECT_NE(cut(screenRow(4), 1, 9), "        B");

  // Not that many rows above the pointer: a beep. A hidden title column: message 254.
  display::gWorksheet.pointerColumn = 3;
  display::gWorksheet.pointerRow = 4;
  display::redrawAll();
  int beeps = harness::beepCount();
  runMacro({"{AUTOTITLE 4,0}"});
  EXPECT_EQ(harness::beepCount(), beeps + 1);
  display::hideColumns(2, 2, true);
  EXPECT_EQ(errorShownBy("{AUTOTITLE 0,1}"), "Hidden columns not allowed in title region");
}

}  // namespace
