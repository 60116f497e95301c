// The range commands over a store-built sheet: Prot and Unprot with the
// preparation of the range, Mod, Just, Label, taB, Input and DeOvr, and the
// range mode of the Format command.
#include <gtest/gtest.h>
#include <string>

#include "display/cell_entry.h"
#include "display/entry_fixture.h"
#include "display/pointer_movement.h"
#include "display/range_commands.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/recalculation.h"
#include "harness/headless_platform.h"
#include "harness/run_session.h"
#include "macro/macro_engine.h"
#include "store/cell_store.h"

namespace {

using namespace display;
using harness::screenRow;

class RangeCommand : public entrytest::EntryTest {
 protected:
  static bool isProtected(int column, int row) { return (flagsAt(column, row) & store::kProtectedBit) != 0; }
  // The fill sits among the cell's style attributes and protection in its flag word, so a test of
  // an input cell has to look at both. The mask leaves only the fill bits, which is why the result
  // can be compared with a Fill constant directly.
  static std::uint16_t fillAt(int column, int row) { return attributesAt(column, row) & attr::FillMask; }
};

// Covers the kinds of address Unprot can meet: a styled label, no cell at all (A2), a number
// without a fill, and a program label run that reaches past the end of the range.
TEST_F(RangeCommand, UnprotGivesEveryAddressAnInputCellAndProtTakesItBack) {
  styledLabel(1, 1, "^top");                                          // A1
  numberCell(1, 3, 5, 0, fk::NewCell, 0, true);                       // A3: protected, no fill
  numberCell(1, 4, 6, attr::FillUnderscore, fk::NewCell, 0, true);    // A4: protected, underscores
  storetest::putLabel(2, 1, "run", 4);                                // B1..B4: a program label run
  // A1..B3 stops one row short of both A4 and the end of the run in B, so the run has to be cut
  // between B3 and B4.
  rangeIs(1, 1, 2, 3);
  ProtectRange(false);
  for (int column = 1; column <= 2; ++column) {
    for (int row = 1; row <= 3; ++row) {
      EXPECT_FALSE(isProtected(column, row)) << column << "," << row;
      EXPECT_EQ(fillAt(column, row), attr::FillBlank) << column << "," << row;
    }
  }
  EXPECT_EQ(cell(1, 1), "^top");
  // The text "empty" stands for a cell that exists without a value, and "none" for an address
  // without a cell. A2 had no cell, so Unprot has made one.
  EXPECT_EQ(cell(1, 2), "empty");
  EXPECT_EQ(cell(1, 3), "REAL 5");
  EXPECT_EQ(cell(2, 2), "'run") << "the run's rows became styled labels holding its text";
  EXPECT_EQ(flagsAt(2, 2) & store::kKindMask, store::kKindLabel);
  EXPECT_TRUE(store::isSpecialKind(flagsAt(2, 4))) << "the row below the range keeps its program label";
  EXPECT_EQ(cell(2, 4), "'run");
  // Sheet row 2 is on screen row 6. Column A starts at offset 4 and is nine wide, so "run" in B2
  // starts at offset 13 with only blanks from A2 before it.
  EXPECT_EQ(screenRow(6), "2            run") << "an empty input cell with the blank fill shows blanks";

  rangeIs(1, 4, 1, 4);
  ProtectRange(false);
  EXPECT_EQ(fillAt(1, 4), attr::FillUnderscore) << "a cell with a fill keeps it";

  // The user can now type into the range under protection.
  gWorksheet.protectionOn = true;
  typeAt(1, 2, "7~");
  EXPECT_EQ(cell(1, 2), "LONG 7");

  rangeIs(1, 1, 2, 3);
  ProtectRange(true);
  for (int column = 1; column <= 2; ++column) {
    for (int row = 1; row <= 3; ++row) EXPECT_TRUE(isProtected(column, row)) << column << "," << row;
  }
}

TEST_F(RangeCommand, UnprotLeavesCellsThatAreNoInputCellsWhenTheByteRefuses) {
  numberCell(1, 1, 5, 0, fk::NewCell, 0, true);  // no fill, not calculated: no input cell
  // A1 has neither a fill nor a formula, so with this byte Unprot passes over it and it stays
  // protected. A2 has no cell yet; the one made for it gets the blank fill and therefore counts as
  // an input cell.
  gCellEntry.protectionByte = perm::NotInput;
  rangeIs(1, 1, 1, 2);
  ProtectRange(false);
  EXPECT_TRUE(isProtected(1, 1));
  EXPECT_FALSE(isProtected(1, 2)) << "the new empty cell has the blank fill: an input cell";
}

TEST_F(RangeCommand, ModSetsTheFillOfTheRangesCells) {
  styledLabel(1, 1, "'a");
  formulaCell(1, 2, "1+1");
  storetest::putLabel(1, 3, "fixed");
  rangeIs(1, 1, 1, 3);
  struct Case {
    int choice;
    std::uint16_t fill;
  } cases[] = {{fill::Underline, attr::FillUnderscore}, {fill::Periods, attr::FillPeriod},
               {fill::Fixed, 0}, {fill::Blank, attr::FillBlank}};
  // The choices run one after another on the same cells, so each has to replace the fill the one
  // before it left. Fixed brings the fill to 0, and Blank then starts from no fill.
  for (const Case& c : cases) {
    std::uint16_t formulaStyle = attributesAt(1, 2);
    SetInputFill(c.choice);
    EXPECT_EQ(fillAt(1, 1), c.fill) << c.choice;
    EXPECT_EQ(attributesAt(1, 2), formulaStyle) << "calculated cells are left alone";
    EXPECT_TRUE(store::isSpecialKind(flagsAt(1, 3))) << "program labels are left alone";
  }

  // An empty input cell shows its fill.
  rangeIs(3, 1, 3, 1);
  ProtectRange(false);
  SetInputFill(fill::Underline);
  // Column C starts at offset 22: 4 for the row numbers and two columns of nine. The fill shows as
  // one blank and seven underscores.
  EXPECT_EQ(screenRow(5).substr(22), " _______") << "C1";
}

// The labels are joined into one text, broken into lines, and written back from the top row. "the
// quick" is nine characters, exactly the width of one column, and is still broken, so a line has
// to stay shorter than the width. The last row takes all that remains, however long.
TEST_F(RangeCommand, JustBreaksAColumnOfLabelsIntoTheWidth) {
  styledLabel(1, 1, "'the quick");
  styledLabel(1, 2, "^brown fox");
  styledLabel(1, 3, "'jumps");
  rangeIs(1, 1, 1, 3);
  JustifyLabels();
  EXPECT_EQ(cell(1, 1), "'the");
  EXPECT_EQ(cell(1, 2), "'quick") << "left aligned";
  EXPECT_EQ(cell(1, 3), "'brown fox jumps");
  EXPECT_EQ(harness::beepCount(), 1) << "the last line is longer than the width";

  // Over two columns the width is 18.
  styledLabel(1, 1, "'the quick");
  styledLabel(1, 2, "'brown fox");
  styledLabel(1, 3, "'jumps");
  rangeIs(1, 1, 2, 3);
  JustifyLabels();
  // Adding "fox" to these 15 characters would make 19, over the 18 of two columns, so the second
  // line starts there.
  EXPECT_EQ(cell(1, 1), "'the quick brown");
  EXPECT_EQ(cell(1, 2), "'fox jumps");
  EXPECT_EQ(cell(1, 3), "'") << "a row that receives no line keeps an empty text";
}

// A one-row range is extended down to the row above the first number, here A1..A4. The joined text
// is "one two three  four", with two blanks where A3 was passed over. "one two three" is 13
// characters and "three  four" 11, so both break at a width of nine, and A4 is left without a
// line.
TEST_F(RangeCommand, JustOnOneRowGrowsDownOverTheLabels) {
  styledLabel(1, 1, "'one two");
  styledLabel(1, 2, "'three");
  styledLabel(1, 4, "'four");   // A3 has no cell: passed over
  storetest::putReal(1, 5, 9);  // the number ends the block
  styledLabel(1, 6, "'six");
  rangeIs(1, 1, 1, 1);
  JustifyLabels();
  EXPECT_EQ(cell(1, 1), "'one two");
  EXPECT_EQ(cell(1, 2), "'three ") << "the empty A3 joined as one more blank";
  EXPECT_EQ(cell(1, 3), "'four") << "the block was A1..A4";
  EXPECT_EQ(cell(1, 4), "'");
  EXPECT_EQ(cell(1, 5), "REAL 9");
  EXPECT_EQ(cell(1, 6), "'six");

  // With nothing but labels below, only the row itself.
  fresh();
  styledLabel(1, 1, "'a b c d e f g h i j");
  styledLabel(1, 2, "'below");
  rangeIs(1, 1, 1, 1);
  JustifyLabels();
  // The only row is also the last one, so it takes the whole text of 19 characters although the
  // column is nine wide.
  EXPECT_EQ(cell(1, 1), "'a b c d e f g h i j");
  EXPECT_EQ(cell(1, 2), "'below");
}

TEST_F(RangeCommand, JustUnderProtectionNeedsAStyledLabelFirst) {
  storetest::putReal(1, 1, 3);
  gWorksheet.protectionOn = true;
  rangeIs(1, 1, 1, 2);
  JustifyLabels();
  EXPECT_EQ(harness::beepCount(), 1);
  // The refusal comes before the range is prepared; otherwise A2 would now hold an empty cell.
  EXPECT_EQ(cell(1, 2), "none") << "nothing prepared";
}

TEST_F(RangeCommand, LabelAlignsLabelsAndLeavesNumbers) {
  styledLabel(1, 1, "'left");
  storetest::putLabel(1, 2, "fixed");
  numberCell(1, 3, 4, 0, fk::NewCell, 0);
  rangeIs(1, 1, 1, 4);
  std::uint16_t numberStyle = attributesAt(1, 3);
  SetLabelAlignment(align::Centre, false);
  EXPECT_EQ(cell(1, 1), "^left");
  EXPECT_EQ(cell(1, 2), "^fixed");
  EXPECT_EQ(attributesAt(1, 3), numberStyle);
  EXPECT_EQ(cell(1, 4), "none");
  // "left" is centred in nine columns: five are spare, two of them go in front, so the text starts
  // at offset 4 + 2 = 6.
  EXPECT_EQ(screenRow(5), "1     left");

  SetLabelAlignment(align::Right, true);
  EXPECT_EQ(cell(1, 1), "^left") << "global mode changes no cell";
  typeAt(2, 2, "new~");
  EXPECT_EQ(cell(2, 2), "\"new") << "the default prefix is the quotation mark";
}

TEST_F(RangeCommand, TabMarksExistingCells) {
  styledLabel(1, 1, "'a");
  storetest::putLabel(1, 2, "fixed");
  rangeIs(1, 1, 1, 3);
  // While this is set, Tab pages through the columns instead of searching. It has to be cleared
  // whatever the menu returns, or stops marked later would not be found.
  gPointer.noTabStops = true;
  SetTabStops(0);  // a cancelled menu
  EXPECT_FALSE(gPointer.noTabStops) << "Tab searches again even after a cancel";
  EXPECT_FALSE(attributesAt(1, 1) & attr::TabStop);

  // The mark is kept in two places: in the style attributes of a styled cell, and in the flag word
  // of a fixed label.
  SetTabStops(tabstop::Yes);
  EXPECT_TRUE(attributesAt(1, 1) & attr::TabStop);
  EXPECT_TRUE(flagsAt(1, 2) & store::kTabStopBit);
  EXPECT_EQ(cell(1, 3), "none") << "addresses without a cell are not marked";
  SetTabStops(tabstop::No);
  EXPECT_FALSE(attributesAt(1, 1) & attr::TabStop);
  EXPECT_FALSE(flagsAt(1, 2) & store::kTabStopBit);
}

TEST_F(RangeCommand, InputStartsTheInputRangeAtItsFirstCell) {
  styledLabel(3, 3, "'fixed");                       // C3: protected
  numberCell(4, 3, 0, attr::FillBlank, fk::NewCell, 0);  // D3: an input cell
  rangeIs(3, 3, 5, 5);
  StartInputRange();
  EXPECT_TRUE(gPointer.inputRangeMode);
  EXPECT_EQ(gPointer.inputRange.lastRow, 5);
  EXPECT_EQ(gWorksheet.pointerColumn, 3);
  EXPECT_EQ(gWorksheet.pointerRow, 3);
  EXPECT_EQ(screenRow(1).substr(0, 3), "C3:");
  // C3 is no input cell, so the start leaves a Right waiting in the macro key source. Reading it
  // here also uses it up before the next start.
  EXPECT_EQ(macro::nextKey(), core::key::Right) << "the first key steps on to an input cell";

  ResetPointerMovement();
  rangeIs(4, 3, 5, 5);
  StartInputRange();
  EXPECT_EQ(macro::gMacro.repeatCount, 0) << "the first cell is an input cell";

  ResetPointerMovement();
  // The current range is still D3..E5, so its last row 5 now lies past the sheet's last row 4.
  store::gCellStore.sheetLastRow = 4;
  StartInputRange();
  EXPECT_FALSE(gPointer.inputRangeMode) << "a corner beyond the sheet";
  EXPECT_EQ(harness::beepCount(), 1);
}

TEST_F(RangeCommand, DeOvrPutsTheFormulasBack) {
  storetest::putReal(1, 1, 3);
  formulaCell(2, 1, "A1*2");
  formulaCell(2, 2, "A1+1");
  // Typing a number over a formula overrides its value but keeps the formula, which is what DeOvr
  // goes back to. With A1 = 3 the formulas give 6 and 4.
  typeAt(2, 1, "100~");
  typeAt(2, 2, "200~");
  rangeIs(2, 1, 2, 1);
  RestoreFormulas();
  EXPECT_FALSE(flagsAt(2, 1) & store::kOverrideBit);
  EXPECT_EQ(cell(2, 1), "REAL 6") << "recalculated from its formula";
  EXPECT_EQ(cell(2, 2), "LONG 200") << "outside the range";

  formula::gRecalc.automatic = false;
  rangeIs(2, 2, 2, 2);
  RestoreFormulas();
  EXPECT_EQ(cell(2, 2), "empty");
  EXPECT_EQ(screenRow(6), "2") << "blank until the next recalculation";
  formula::Recalculate();
  EXPECT_EQ(cell(2, 2), "REAL 4");
}

TEST_F(RangeCommand, FormatRangeGivesEveryCellTheFormat) {
  storetest::putReal(1, 1, 3);
  storetest::putLabel(1, 3, "run", 2);  // A3..A4
  gWorksheet.protectionOn = true;
  rangeIs(1, 1, 1, 3);
  EXPECT_TRUE(formatRange(15, 2));  // fixed, 2 decimals
  EXPECT_TRUE(gWorksheet.protectionOn);
  redrawAll();
  EXPECT_EQ(screenRow(5), "1       3.00");
  EXPECT_EQ(cell(1, 2), "empty") << "an empty cell was made, with the format";
  store::FindCell(1, 2);
  store::LoadCellStyle();
  EXPECT_EQ(store::gStyles.working.numberFormat, 2 | nf::Point);
  EXPECT_EQ(store::gStyles.working.formatKind & fk::FollowDefault, 0);
  // The range ends inside the run A3..A4: A3 becomes a styled label so that it can carry the
  // format, while A4 remains a program label.
  EXPECT_EQ(flagsAt(1, 3) & store::kKindMask, store::kKindLabel);
  EXPECT_TRUE(store::isSpecialKind(flagsAt(1, 4)));
  gWorksheet.protectionOn = false;
  typeAt(1, 2, "1.5~");
  EXPECT_EQ(screenRow(6), "2       1.50") << "a value typed later shows in the format";
}

// {==== The real program =================================================================

// An application whose cells use all 256 styles: A1..P16 less one are number
// cells, each of its own format (fixed, comma, currency, percent, scientific
// with 0 to 15 decimals, plain, highlighted, tab stops, both); P16 is an
// input cell. A1 is fixed 0 and B1 fixed 1.
std::string fullStyleTable() {
  std::string source = "[cells]\n";
  const char* kinds[] = {"fixed", "comma", "currency", "percent", "scientific"};
  const char* marks[] = {"", " highlight", " tab", " highlight tab"};
  int n = 0;
  for (const char* mark : marks) {
    for (const char* kind : kinds) {
      // Each mark gives 5 kinds times 16 decimals, 80 styles. Three marks fill n = 0 to 239, and
      // the fourth is cut off after 15 more, so the last number cell is n = 254: column O, row 16.
      for (int decimals = 0; decimals <= 15 && n < 255; ++decimals, ++n) {
        source += std::string(1, static_cast<char>('A' + n % 16)) + std::to_string(n / 16 + 1) + " number " + kind +
                  ":" + std::to_string(decimals) + mark + " = 1.5\n";
      }
    }
  }
  return source + "P16 input fixed:3 = 7\n";
}

TEST(RangeCommandsInTheProgram, AFullStyleTableTakesOnlyAStyleThatIsReallyNew) {
  harness::RunSession session;
  harness::CommandOutput out = session.compileApplication("APP", fullStyleTable());
  ASSERT_EQ(out.exitCode, 0) << out.text;
  struct Case {
    const char* keys;
    bool goesOn;        // the program goes on to the last key
    const char* panel;  // then panel line 1 begins so
  } cases[] = {
      // Format A1 as B1 is: no cell is made, no style is new.
      {"/RFF1~~{RIGHT}", true, "B1: PR F (V) 1.5"},
      // Unprot on an input cell that has its fill: its style stays.
      {"{GOTO}P16~/RU~{LEFT}", true, "O16: PR F (V) 1.5"},
      // A cell to make needs the new cells' style, and no slot is free.
      {"{GOTO}A17~/RFF1~~{RIGHT}", false, ""},
  };
  for (const Case& c : cases) {
    harness::RunResult r = session.run({"APP"}, c.keys);
    bool overflow = r.text().find("Attribute Table overflow") != std::string::npos;
    // The message has to appear exactly when the keys cannot go on, so a case fails both on a
    // missing overflow and on an unexpected one.
    EXPECT_EQ(overflow, !c.goesOn) << c.keys << "\n" << r.text();
    if (c.goesOn) {
      EXPECT_EQ(r.row(1).substr(0, std::string(c.panel).size()), c.panel) << r.text();
    }
  }
  harness::RunResult formatted = session.run({"APP"}, "/RFF1~~");
  // The two values end nine columns apart, at offsets 11 and 20. A1 was fixed with 0 decimals
  // before, so a visible 1.5 there shows that the new format was taken.
  EXPECT_EQ(formatted.row(5).substr(0, 21), "1        1.5      1.5") << "A1 shows as B1 does";
}

// }====

}  // namespace
