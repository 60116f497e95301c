// The keyboard and environment commands: the locks, function-key bindings,
// the key table, the template table and in-cell editing, the movement area,
// drill-down, the data-file compression switch and CALL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/pointer_movement.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/program_file.h"
#include "formula/recalculation.h"
#include "macro/macro_engine.h"
#include "macro/macro_fixture.h"
#include "shell/main_loop.h"
#include "shell/slash_menu.h"

namespace {

class EnvironmentCommands : public macrotest::MacroTest {
 protected:
  // Runs one macro cell at T1 from A1, then the typed keys in READY.
  void runAt(const std::string& text, const std::string& keys = "") {
    column(20, 1, {text});
    display::gWorksheet.pointerColumn = 1;
    display::gWorksheet.pointerRow = 1;
    run(20, 1, keys);
  }
  // What the error box shows while the macro text runs (empty: nothing).
  std::string shownBy(const std::string& text) {
    std::string shown;
    harness::onWait([&shown] {
      shown = harness::screenRow(1);
      harness::typeKeys("~");
    });
    runAt(text);
    harness::onWait(nullptr);
    return shown;
  }
};

TEST_F(EnvironmentCommands, ArgumentErrorsStopTheMacro) {
  const char* texts[] = {
      "{FDO 13,DOWNS}", "{FOFF 0}", "{FON}", "{CFON 2.5}", "{FDO 3}", "{AFDO 3,nowhere}", "{SFOFF 1,2}",
      "{SETKEY nowhere}", "{SETKEY N1,N2}", "{TEMPLATETABLE nowhere}", "{RESTRICT nowhere}",
      "{ESCAPEOFF 1}", "{DRILLRESTRICTON x}", "{CALL}", "{CALL AAADUMMY,(}",
  };
  for (const char* text : texts) {
    column(20, 2, {"{DOWN 9}"});
    EXPECT_EQ(shownBy(text), std::string("Error in macro command: T1: ") + text);
    EXPECT_EQ(pointerRow(), 1) << "all macros stopped: " << text;
  }
}

TEST_F(EnvironmentCommands, EscapeAndSlashLocks) {
  // Esc under the lock beeps and does not start the Esc macro "\1".
  column(11, 1, {"{RIGHT}"});
  name("\\1", 11, 1);
  int beeps = harness::beepCount();
  runAt("{ESCAPEOFF}", "{ESC}{LEFT}");  // the refused Esc gives no key: Left ends the turn
  EXPECT_EQ(harness::beepCount(), beeps + 1);
  EXPECT_EQ(pointerColumn(), 1);
  runAt("{ESCAPEON}", "{ESC}");
  EXPECT_EQ(pointerColumn(), 2);

  // "/" typed in READY under the slash lock beeps instead of opening a menu.
  ASSERT_TRUE(shell::UseBuiltInMenus());
  beeps = harness::beepCount();
  runAt("{SLASHOFF}", "/");
  EXPECT_EQ(harness::beepCount(), beeps + 1);
  runAt("{SLASHON}", "/{ESC}");
  EXPECT_EQ(harness::beepCount(), beeps + 1);
}

TEST_F(EnvironmentCommands, FunctionKeysBoundDisabledAndNormal) {
  column(11, 1, {"{DOWN 2}"});
  name("DOWNS", 11, 1);
  struct Case {
    const char* text;
    const char* keys;
    int row;    // where the pointer ends
    int beeps;  // sounds made
  } cases[] = {
      {"{FDO 10,DOWNS}", "{GRAPH}", 3, 0},
      {"{FDO 10,\"K\"&\"1\"}", "{GRAPH}", 3, 0},   // a computed location
      {"{FOFF 10}", "{GRAPH}", 1, 1},
      {"{FDO 10,DOWNS}{FOFF 10}{FON 10}", "{GRAPH}", 1, 0},
      {"{SFDO 1,DOWNS}", "{SHIFT-F1}", 3, 0},
      {"{CFDO 2,DOWNS}", "{CTRL-F2}", 3, 0},
      {"{AFDO 12,DOWNS}", "{CHARCODE 540}", 3, 0},  // Alt-F12
      {"{FDO 11,DOWNS}", "{CHARCODE 533}", 3, 0},   // F11
      {"{SFDO 10,DOWNS}", "{GRAPH}", 1, 0},         // the other groups keep their own
      {"{CFOFF 10}", "{CTRL-F10}", 1, 1},           // instead of switching the retrace wait
  };
  for (const Case& c : cases) {
    int beeps = harness::beepCount();
    runAt(c.text, std::string(c.keys) + "{LEFT}");  // a key that only beeps gives none: Left ends the turn
    EXPECT_EQ(pointerRow(), c.row) << c.text;
    EXPECT_EQ(harness::beepCount() - beeps, c.beeps) << c.text;
    macro::ResetMacroState();
  }
}

TEST_F(EnvironmentCommands, TheKeyTableStartsTheMacroBesideANamedKey) {
  // Every other row: each macro ends at the number below it.
  column(14, 1, {"{CALC}", "", "{L}", "", "~"});
  column(15, 1, {"{DOWN 2}", "", "{DOWN 4}", "", "{RIGHT}"});
  storetest::putReal(15, 2, 0);
  storetest::putReal(15, 4, 0);
  formula::gRecalc.automatic = false;
  formula::gRecalc.pending = -1;
  runAt("{SETKEY N1..N5}", "{CALC}");
  EXPECT_EQ(pointerRow(), 3) << "F9 started the macro beside {CALC}";
  EXPECT_NE(formula::gRecalc.pending, 0) << "and did not recalculate";
  runAt("", "l{DOWN}~");
  EXPECT_EQ(cellText(1, 1), "l") << "a plain letter is typed, never looked up";
  EXPECT_EQ(pointerColumn(), 2) << "Enter is in the table";
  EXPECT_EQ(pointerRow(), 2);
  runAt("{SETKEY}", "{CALC}");
  EXPECT_EQ(pointerRow(), 1);
  EXPECT_EQ(formula::gRecalc.pending, 0) << "without a table F9 recalculates";
}

TEST_F(EnvironmentCommands, TheTemplateTableShapesEntriesAndInCellEditingShowsThemInTheCell) {
  // One template: cells A1..A5 take three characters, upper-cased.
  storetest::putReal(14, 2, 0);
  column(15, 2, {"A1..A5"});
  column(16, 2, {"!!!"});
  runAt("{TEMPLATETABLE N2..Q2}", "abc~");
  EXPECT_EQ(cellText(1, 1), "ABC");
  runAt("{TEMPLATETABLE}", "abc~");
  EXPECT_EQ(cellText(1, 1), "abc");

  std::string cell, panel;
  harness::onWait([&cell, &panel] {
    cell = harness::screenRow(5);
    panel = harness::screenRow(2);
    harness::typeKeys("~");
  });
  runAt("{INCELLON}", "xyz");
  EXPECT_EQ(cell.substr(0, 7), "1   xyz") << cell;
  EXPECT_EQ(panel.find("xyz"), std::string::npos) << panel;
  harness::onWait([&panel] {
    panel = harness::screenRow(2);
    harness::typeKeys("~");
  });
  runAt("{INCELLOFF}", "xyz");
  EXPECT_NE(panel.find("xyz"), std::string::npos) << panel;
}

TEST_F(EnvironmentCommands, RestrictKeepsThePointerInsideTheArea) {
  display::gWorksheet.pointerColumn = 1;
  runAt("{RESTRICT E10..C3}{LEFT}{UP}{RIGHT 9}{DOWN 9}");
  EXPECT_EQ(pointerColumn(), 5);
  EXPECT_EQ(pointerRow(), 10);
  EXPECT_EQ(harness::screenRow(4).substr(0, 10), "        C ") << "the window starts at the area's corner";
  EXPECT_EQ(harness::screenRow(5).substr(0, 1), "3");
  runAt("{RESTRICT C3..E10}{RESTRICT}{HOME}{RIGHT 7}");
  EXPECT_EQ(pointerColumn(), 8) << "the whole sheet again";
}

class DrillDown : public EnvironmentCommands {
 protected:
  void SetUp() override {
    EnvironmentCommands::SetUp();
    // Cells B2..C3, with the drill-down table at N1..O3: the area B2..C3 and,
    // smaller, the cell B2 (a number ends the first area's macro).
    for (int c = 2; c <= 3; ++c) {
      for (int r = 2; r <= 3; ++r) storetest::putReal(c, r, 1);
    }
    column(14, 1, {"B2..C3", "", "B2"});
    column(15, 1, {"{DOWN 5}", "", "{RIGHT 5}"});
    storetest::putReal(15, 2, 0);
  }
  static bool marked(int column, int row) {
    store::FindCell(column, row);
    return store::CellFound() && (store::gCurrentCell.flags & store::kDrillBit) != 0;
  }
};

TEST_F(DrillDown, EnterOnAMarkedCellRunsTheSmallestAreasMacro) {
  struct Case {
    const char* text;  // run from A1
    const char* keys;  // typed afterwards
    int column, row;
  } cases[] = {
      {"{DRILLDOWN N1..O3}", "{RIGHT}{DOWN}~", 7, 2},  // B2: the cell's own macro
      {"{DRILLDOWN N1..O3}", "{RIGHT 2}{DOWN 2}~", 3, 8},  // C3: only the area holds it
      {"{DRILLDOWN N1..O3}", "~", 1, 1},               // A1 carries no mark
      {"{DRILLDOWN N1..O3}{RIGHT}{DOWN}~", "", 2, 2},  // Enter from a macro does not drill
      {"{DRILLDOWN N1..O3}{RIGHT}{DOWN}{DRILL}{UP}", "", 7, 1},  // DRILL calls, and the macro goes on
      {"{DRILLDOWN N1..O3}{DRILLDOWN}", "{RIGHT}{DOWN}~", 2, 2},  // the marks are gone
      // PgDn drills while halted; the drill-down clears the halt.
      {"{DRILLDOWN N1..O3}{PAUSEPG}{DOWN 9}", "{RIGHT}{DOWN}{PGDN}", 7, 11},
  };
  for (const Case& c : cases) {
    runAt(c.text, c.keys);
    EXPECT_EQ(pointerColumn(), c.column) << c.text << " " << c.keys;
    EXPECT_EQ(pointerRow(), c.row) << c.text << " " << c.keys;
    runAt("{DRILLDOWN}");
  }
}

TEST_F(DrillDown, TheMarksFollowTheTable) {
  runAt("{DRILLDOWN N1..O1}");
  EXPECT_TRUE(marked(2, 2));
  EXPECT_TRUE(marked(3, 3));
  runAt("{DRILLDOWN N3..O3}");
  EXPECT_TRUE(marked(2, 2));
  EXPECT_FALSE(marked(3, 3)) << "the old table's marks went first";
  // A table that does not parse: the marks go, message 278, drill mode ends.
  display::gPointer.drillMode = display::kDrillActive;
  EXPECT_EQ(shownBy("{DRILLDOWN nowhere}"), "Error in macro command: T1: {DRILLDOWN nowhere}");
  EXPECT_FALSE(marked(2, 2));
  EXPECT_EQ(display::gPointer.drillMode, display::kDrillOff);
}

TEST_F(DrillDown, DrillModeVisitsOnlyMarkedCells) {
  struct Case {
    const char* text;
    int column, row;
    std::int16_t mode;  // drill mode afterwards
  } cases[] = {
      {"{DRILLRESTRICTON}", 2, 2, display::kDrillActive},  // on to the first marked cell
      {"{DRILLRESTRICTON}{RIGHT}{RIGHT}", 2, 3, display::kDrillActive},  // C2, then on to the next row
      {"{DRILLRESTRICTRI}{DOWN}", 2, 3, display::kDrillKept},
      {"{DRILLRESTRICTON}{DRILLRESTRICTOFF}{RIGHT}", 3, 2, display::kDrillOff},
  };
  for (const Case& c : cases) {
    runAt(std::string("{DRILLDOWN N1..O3}") + c.text);
    EXPECT_EQ(pointerColumn(), c.column) << c.text;
    EXPECT_EQ(pointerRow(), c.row) << c.text;
    EXPECT_EQ(display::gPointer.drillMode, c.mode) << c.text;
    display::gPointer.drillMode = display::kDrillOff;
  }
  runAt("{DRILLDOWN}");
  EXPECT_EQ(shownBy("{DRILLRESTRICTON}"), "No drill down cells in area");
  EXPECT_EQ(display::gPointer.drillMode, display::kDrillOff);
}

TEST_F(EnvironmentCommands, TheCompressionSwitchOfDataFiles) {
  runAt("{WKBCOMPATIBLEOFF}");
  EXPECT_EQ(files::settingsWord(files::settings::CompressedData), -1);
  runAt("{WKBCOMPATIBLEON}");
  EXPECT_EQ(files::settingsWord(files::settings::CompressedData), 0);
}

TEST_F(EnvironmentCommands, CallReportsThePlaceholderProcedures) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"{CALL \"CCCDUMMY\"}", "Invalid PDF: CCCDUMMY"},
      {"{CALL JJJDUMMY,1+1,A1..B2}", "Invalid PDF: JJJDUMMY"},
      {"{CALL \"cccdummy\"}", "Invalid PDF: cccdummy"},
      {"{CALL OTHER}", "Invalid PDF: OTHER"},
      {"{CALL 3}{RIGHT}", ""},  // a procedure by number does nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shownBy(c.text), c.shown) << c.text;
  }
  EXPECT_EQ(pointerColumn(), 2);
  // The report goes through the error box, so the error trap takes it.
  column(11, 1, {"{DOWN}"});
  runAt("{ONERROR K1,K5}{CALL \"AAADUMMY\"}");
  EXPECT_EQ(pointerRow(), 2);
  EXPECT_EQ(cellText(11, 5), "Invalid PDF: AAADUMMY");
}

}  // namespace

namespace {

// The rows of the name list box on the screen: its top and bottom frame.
struct BoxRows {
  int top = 0, bottom = 0;
};
BoxRows nameBoxRows() {
  BoxRows rows;
  for (int r = 1; r <= 25; ++r) {
    std::string row = harness::screenRow(r);
    if (row.find("┌") != std::string::npos) rows.top = r;
    if (row.find("└") != std::string::npos) rows.bottom = r;
  }
  return rows;
}

}  // namespace

// NAMEBOX places the box the name chooser lists in, kept within the grid
// rows (5 to 24 on this screen); F3 switches the chooser between the panel
// line and the box.
TEST_F(EnvironmentCommands, NameBoxPlacesTheNameChoosersBox) {
  for (const char* n : {"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON"}) name(n, 30, 1);
  struct Case {
    const char* text;
    int top, bottom;  // the frame's rows
  } cases[] = {
      {"{NAMEBOX 5,4}", 5, 10},
      {"{NAMEBOX 0,0}", 3, 22},     // the defaults: row 3, 18 rows
      {"{NAMEBOX 10,1}", 10, 14},   // at least 3 rows
      {"{NAMEBOX 20,10}", 13, 24},  // moved up to end on the last grid row
      {"{NAMEBOX -5,99}", 1, 24},   // as high as the grid allows, from row 1
      {"{NAMEBOX 30,5}", 18, 24},
  };
  for (const Case& c : cases) {
    BoxRows shown;
    std::string names;
    harness::onWait([&] {
      shown = nameBoxRows();
      names = harness::screenRow(shown.top + 1);
      harness::typeKeys("{ESC}{ESC}");  // the chooser, then the range prompt
    });
    runAt(c.text, "{ALT-F3}{F3}");
    EXPECT_EQ(shown.top, c.top) << c.text;
    EXPECT_EQ(shown.bottom, c.bottom) << c.text;
    EXPECT_NE(names.find("ALPHA"), std::string::npos) << c.text << ": " << names;
    EXPECT_EQ(nameBoxRows().top, 0) << "the box is gone: " << c.text;
  }
  // F3 again: the names on the panel line, the box gone.
  BoxRows shown;
  std::string panel;
  harness::onWait([&] {
    shown = nameBoxRows();
    panel = harness::screenRow(3);
    harness::typeKeys("{ESC}{ESC}");
  });
  runAt("{NAMEBOX 5,4}", "{ALT-F3}{F3}{F3}");
  EXPECT_EQ(shown.top, 0);
  EXPECT_NE(panel.find("ALPHA"), std::string::npos) << panel;

  // With pull-down menus the chooser always lists in the box; F3 beeps.
  harness::onWait([&] {
    shown = nameBoxRows();
    harness::typeKeys("{ESC}{ESC}");
  });
  int beeps = harness::beepCount();
  runAt("{NAMEBOX 5,4}{PULLDOWNMENU}", "{ALT-F3}{F3}");
  EXPECT_EQ(shown.top, 5);
  EXPECT_EQ(harness::beepCount(), beeps + 1);
  runAt("{RINGMENU}");

  EXPECT_EQ(shownBy("{NAMEBOX 5}"), "Error in macro command: T1: {NAMEBOX 5}");
  EXPECT_EQ(shownBy("{NAMEBOX 5,2.5}"), "Error in macro command: T1: {NAMEBOX 5,2.5}");
}
