// Cell entry typed through the main loop on a store-built sheet: numbers,
// labels and their prefixes, formulas stored as values, compile errors,
// protection, overrides, yes/no cells and type changes; and the store
// operations that macros and commands call.
#include <gtest/gtest.h>
#include <string>

#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/entry_fixture.h"
#include "display/line_editor.h"
#include "display/value_format.h"
#include "display/worksheet_display.h"
#include "formula/recalculation.h"
#include "harness/headless_platform.h"
#include "store/cell_store.h"

namespace {

using namespace display;
using harness::screenRow;

// Drives cell entry from outside: typeAt puts the pointer on a cell and runs main loop turns until
// the keys are used up, then the tests read back the stored cell, its flags, the beeps and the
// screen. Where an entry stops for a message or an error, onWait is armed before typeAt, because
// its callback looks at the screen and supplies the keys that let the entry finish. gCellEntry
// carries the settings in and the status, message and end key out. The last test skips the
// keyboard and hands values to the store operations on the stack.
class CellEntry : public entrytest::EntryTest {};

TEST_F(CellEntry, TypedValuesAreStoredAsValues) {
  storetest::putReal(1, 1, 7);  // A1
  storetest::putReal(1, 2, 5);  // A2
  struct Case {
    const char* keys;
    const char* stored;
  } cases[] = {
      {"1500~", "LONG 1500"},
      {"-5~", "LONG -5"},
      {"1.25~", "REAL 1.25"},
      {"+A1~", "REAL 7"},             // the cell's value, not a formula
      {"@SUM(A1..A2)*2~", "REAL 24"},
      {"(12)~", "LONG -12"},
      {"@NA~", "NA"},
      {"+\"ab\"&\"c\"~", "'abc"},    // a string result is a label
      {"A1~", "'A1"},                // an address typed alone is a label
  };
  // The cases share C3 without a fresh sheet, so from the second on each also replaces what the
  // one before left, a number by a label included. The sum case gives (7 + 5) * 2 = 24.
  for (const Case& c : cases) {
    typeAt(3, 3, c.keys);
    EXPECT_EQ(cell(3, 3), c.stored) << c.keys;
    EXPECT_EQ(gCellEntry.status, 0) << c.keys;
  }
  EXPECT_EQ(harness::beepCount(), 0);
}

TEST_F(CellEntry, LabelsTakeTheirPrefixOrTheDefault) {
  struct Case {
    const char* keys;
    char defaultPrefix;
    const char* stored;
  } cases[] = {
      {"'123~", '\'', "'123"},      // the number text stays a label, left aligned
      {"^word~", '\'', "^word"},
      {"\"right~", '\'', "\"right"},
      {"\\-=~", '\'', "\\-="},
      {"|note~", '\'', "|note"},
      {"plain~", '\'', "'plain"},
      {"plain~", '"', "\"plain"},
      {"plain~", '^', "^plain"},
  };
  for (const Case& c : cases) {
    gCellEntry.defaultPrefix = c.defaultPrefix;
    typeAt(2, 2, c.keys);
    EXPECT_EQ(cell(2, 2), c.stored) << c.keys << " default " << c.defaultPrefix;
  }
  // The last case left the default prefix at '^', but this text brings its own. In the slice, nine
  // blanks are column A and three more centre the three letters in the nine places of B.
  typeAt(2, 3, "^abc~");
  EXPECT_EQ(screenRow(7).substr(4, 18), "            abc") << "B3 shows the label centred";
}

TEST_F(CellEntry, ANewCellIsProtectedWithABlankFill) {
  typeAt(4, 4, "12~");
  std::uint16_t flags = flagsAt(4, 4);
  EXPECT_TRUE(flags & store::kProtectedBit);
  // Loads the style of the current cell, which is still D4 because flagsAt has just found it.
  // Another lookup in between would load a different cell's style.
  store::LoadCellStyle();
  EXPECT_EQ(store::gStyles.working, (store::CellStyle{attr::FillBlank, fk::NewCell, 0}));
  typeAt(4, 5, "\"x~");
  EXPECT_EQ(attributesAt(4, 5), attr::FillBlank | store::kAlignRight);
}

TEST_F(CellEntry, AFormulaThatDoesNotCompilePutsTheCursorAtTheError) {
  int cursor = 0;
  std::string line;
  // The cursor counts from 1, so 5 is the place before the "(". Three backspaces therefore remove
  // FOO and leave "@(1)+2", and typing SUM there makes "@SUM(1)+2", which is 3.
  harness::onWait([&] {
    cursor = gLineEditor.cursor;
    line = screenRow(2);
    harness::typeKeys("{BS}{BS}{BS}SUM~");
  });
  typeAt(1, 5, "@FOO(1)+2~");
  EXPECT_EQ(line, "@FOO(1)+2");
  EXPECT_EQ(cursor, 5) << "after the four characters read when the name failed";
  EXPECT_EQ(harness::beepCount(), 1);
  EXPECT_EQ(cell(1, 5), "LONG 3") << "the corrected formula's value";
}

TEST_F(CellEntry, AfterAnErrorTheArrowsMoveInTheLine) {
  // Left steps back onto the ")" and Del removes it, leaving "1+2+3", which is 6.
  harness::onWait([&] { harness::typeKeys("{LEFT}{DEL}~"); });
  typeAt(1, 1, "1+2)+3~");  // the cursor stands after the ")"
  EXPECT_EQ(cell(1, 1), "LONG 6") << "Left moved in the line instead of ending the entry again";
}

TEST_F(CellEntry, ProtectionRefusesWithItsMessage) {
  struct Case {
    bool globalProtection;
    std::uint8_t protectionByte;
    int column, row;  // the cell typed into
    const char* message;
  } cases[] = {
      {true, 0, 9, 9, "Protected cell"},            // no cell at the address
      {true, 0, 1, 1, "Protected cell"},            // a protected input cell
      {false, perm::NoCell, 9, 9, "Secured cell"},
      {false, perm::NotInput << perm::SecuredShift, 2, 1, "Secured cell"},  // a fixed label
  };
  for (const Case& c : cases) {
    // Each case needs its own sheet, and the protection settings come after this call because it
    // runs the whole set-up again.
    fresh();
    numberCell(1, 1, 4, attr::FillBlank, fk::NewCell, 0, true);  // A1: protected input cell
    storetest::putLabel(2, 1, "fixed");                           // B1: a program label
    gWorksheet.protectionOn = c.globalProtection;
    gCellEntry.protectionByte = c.protectionByte;
    std::string shown;
    // The program waits while the message is up, so the text is taken here and Enter then lets it
    // go on.
    harness::onWait([&] {
      shown = screenRow(1);
      harness::typeKeys("~");
    });
    std::string before = cell(c.column, c.row);
    // The digit is typed without Enter: the refusal has to come before the entry is finished.
    typeAt(c.column, c.row, "5");
    EXPECT_EQ(shown, c.message);
    EXPECT_EQ(cell(c.column, c.row), before) << c.message << ": nothing stored";
    EXPECT_EQ(gCellEntry.status, -1);
  }
}

TEST_F(CellEntry, AnUnprotectedInputCellTakesEntriesUnderProtection) {
  // The last argument clears the protected bit, the one difference from the input cell A1 that is
  // refused in the test above.
  numberCell(1, 1, 4, attr::FillBlank, fk::NewCell, 0, false);
  gWorksheet.protectionOn = true;
  typeAt(1, 1, "8~");
  EXPECT_EQ(cell(1, 1), "LONG 8");
}

TEST_F(CellEntry, AValueTypedOverAFormulaOverridesIt) {
  storetest::putReal(1, 1, 3);
  formulaCell(2, 1, "A1*2");
  formulaCell(2, 2, "A1+1");
  // formulaCell recalculates at once, so 3 * 2 already stands in B1 before anything is typed over
  // it.
  ASSERT_EQ(cell(2, 1), "REAL 6");
  typeAt(2, 1, "100~");
  EXPECT_TRUE(flagsAt(2, 1) & store::kOverrideBit);
  typeAt(2, 2, "typed~");
  EXPECT_TRUE(flagsAt(2, 2) & store::kOverrideBit) << "a label over a formula overrides it too";

  typeAt(1, 1, "50~");  // the recalculation after the change leaves the typed values
  EXPECT_EQ(cell(2, 1), "LONG 100");
  // Had its formula still run, B2 would now show 50 + 1 instead of the label.
  EXPECT_EQ(cell(2, 2), "'typed");
}

TEST_F(CellEntry, YesNoCellsTakeYAndN) {
  numberCell(1, 1, 0, attr::FillBlank, fk::YesNo, 0);
  typeAt(1, 1, "yes~");  // the picture is one letter: "e" and "s" beep
  EXPECT_EQ(cell(1, 1), "LONG 1");
  EXPECT_EQ(harness::beepCount(), 2);
  typeAt(1, 1, "n~");
  EXPECT_EQ(cell(1, 1), "LONG 0");
  // The letter t counts as yes, just as y does, and is stored as the number 1.
  typeAt(1, 1, "t~");
  EXPECT_EQ(cell(1, 1), "LONG 1");
  EXPECT_EQ(screenRow(5), "1          Y");
}

TEST_F(CellEntry, TypeChangesRefusedBeepAndEditingResumes) {
  numberCell(1, 1, 4, attr::FillBlank, fk::NewCell, 0);
  styledLabel(1, 2, "'text");
  // With this bit set a cell keeps its kind: text is refused in the number cell A1, while digits
  // typed into the label cell A2 are taken as text.
  gCellEntry.protectionByte = perm::TypeChange;
  harness::onWait([&] { harness::typeKeys("{ESC}{ESC}"); });  // empties the line, then cancels
  typeAt(1, 1, "abc~");
  EXPECT_EQ(cell(1, 1), "REAL 4");
  EXPECT_EQ(harness::beepCount(), 1);

  typeAt(1, 2, "123~");
  EXPECT_EQ(cell(1, 2), "'123") << "a number typed into a label cell stays a label";
  typeAt(1, 1, "9~");
  EXPECT_EQ(cell(1, 1), "LONG 9");
}

TEST_F(CellEntry, F2EditsTheCellsText) {
  styledLabel(1, 1, "^abc");
  numberCell(1, 2, 12.5, attr::FillBlank, fk::NewCell, 0);
  storetest::putLabel(1, 3, "run", 3);  // A3..A5: a program label run
  typeAt(1, 1, "{F2}{BS}x~");
  EXPECT_EQ(cell(1, 1), "^abx");
  typeAt(1, 2, "{F2}{HOME}1~");
  EXPECT_EQ(cell(1, 2), "REAL 112.5");
  // A4 is the middle row of the run, so storing there must split one three-row label into three
  // cells, with A3 and A5 keeping the old text.
  typeAt(1, 4, "{F2}s~");
  EXPECT_EQ(cell(1, 4), "'runs");
  EXPECT_EQ(cell(1, 3), "'run");
  EXPECT_EQ(cell(1, 5), "'run");
  EXPECT_TRUE(flagsAt(1, 3) & store::kKindSpecial) << "the rows around keep their program label";
}

TEST_F(CellEntry, EditingAnErrorOrNaCellStartsFromItsName) {
  storetest::putReal(1, 1, 0);
  // WriteFlags changes the current cell, so A1 has to be found first.
  store::FindCell(1, 1);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kStateErr));
  std::string line;
  harness::onWait([&] {
    line = screenRow(2);
    harness::typeKeys("{ESC}{ESC}");
  });
  typeAt(1, 1, "{F2}");
  EXPECT_EQ(line, "@ERR");
}

TEST_F(CellEntry, BackspaceOrEscOnANewEntryCancels) {
  // The first Backspace removes the x, and the second, on an empty line, cancels. Esc cancels a
  // new entry at once even with text in the line, unlike an edit, where the first Esc only empties
  // it.
  typeAt(1, 1, "x{BS}{BS}");
  EXPECT_EQ(cell(1, 1), "none");
  typeAt(1, 1, "abc{ESC}");
  EXPECT_EQ(cell(1, 1), "none");
  EXPECT_EQ(gCellEntry.status, -1);
}

TEST_F(CellEntry, AMovementKeyAcceptsANewEntry) {
  typeAt(1, 1, "42{DOWN}");
  EXPECT_EQ(cell(1, 1), "LONG 42");
  EXPECT_EQ(gCellEntry.endKey, core::key::Down) << "the caller carries the movement out";
}

TEST_F(CellEntry, ManualRecalculationShowsCalc) {
  storetest::putReal(1, 1, 3);
  formulaCell(2, 1, "A1*2");
  formula::gRecalc.automatic = false;
  // B1 would become 10, but with automatic recalculation off it keeps 6 and the work is only
  // marked as pending.
  typeAt(1, 1, "5~");
  EXPECT_EQ(cell(2, 1), "REAL 6") << "not recalculated yet";
  EXPECT_NE(formula::gRecalc.pending, 0);
  formula::gRecalc.automatic = true;
  // This change recalculates by itself again: 6 * 2 = 12.
  typeAt(1, 1, "6~");
  EXPECT_EQ(cell(2, 1), "LONG 12");
}

TEST_F(CellEntry, StoreOperationsForMacrosAndCommands) {
  storetest::putLabel(1, 1, "run", 3);  // A1..A3
  // The operation takes its value from the stack and reads the leading "^" as a prefix. Row 2 is
  // inside the run A1..A3, which must split around it.
  core::PushText("^mid");
  StoreEnteredValue(1, 2);
  EXPECT_EQ(cell(1, 2), "^mid");
  EXPECT_EQ(cell(1, 1), "'run");
  EXPECT_EQ(cell(1, 3), "'run");

  core::PushText("^kept");
  StoreLabelChecked(2, 1);
  EXPECT_EQ(cell(2, 1), "'^kept") << "the label form keeps a leading prefix character as text";

  gWorksheet.protectionOn = true;
  core::PushLong(5);
  // A refusal still has to consume the pushed value, or the stack would grow with each refused
  // store.
  StoreValueChecked(3, 1);
  EXPECT_EQ(cell(3, 1), "none");
  EXPECT_EQ(gCellEntry.message, core::Msg::ProtectedCell);
  EXPECT_EQ(core::StackLevel(), 0) << "a refused value is popped";

  gWorksheet.protectionOn = false;
  // Protection is off here, so the refusal comes from the type change bit alone.
  gCellEntry.protectionByte = perm::TypeChange;
  core::PushLong(5);
  StoreEnteredValue(1, 1);  // a program label cannot become a number
  EXPECT_EQ(gCellEntry.status, -1);
  EXPECT_EQ(gCellEntry.message, core::Msg::SecuredCell);
  EXPECT_EQ(cell(1, 1), "'run");
  EXPECT_EQ(core::StackLevel(), 0);
}

}  // namespace
