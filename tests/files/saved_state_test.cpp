// The saved-state image against the run-time's state: every member the
// layout says a part holds has one field; the state gathered into the image
// loads back into the same state; each owner's change lands at its member
// and nowhere else; loading checks and corrects members as it always has.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/coding.h"
#include "core/international_settings.h"
#include "core/saved_state.h"
#include "display/cell_entry.h"
#include "display/entry_template.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/program_file.h"
#include "formula/recalculation.h"
#include "harness/headless_fixture.h"
#include "macro/macro_engine.h"
#include "shell/menu_block.h"
#include "shell/prompts.h"
#include "shell/slash_menu.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/store_fixture.h"
#include "store/virtual_memory.h"

namespace {

using core::SavedMember;

// Points into the image itself, not at a copy: the loading tests write their damage through it.
std::uint8_t* member(SavedMember m) { return files::gProgram.savedState + core::savedOffset(m); }

// The saved strings are counted, not ended by a zero byte, so the text is built from the stored
// length.
std::string zeroLabelString() {
  int n = core::savedstring::ZeroLabel;
  return std::string(files::gProgram.strings[n], files::gProgram.stringLength[n]);
}

// The tests overwrite state that belongs to many parts of the run-time, much of it global. Each
// test therefore starts from reset owners and leaves them reset.
class SavedState : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override {
    Headless::SetUp();
    resetOwners();
  }
  // setOwners leaves values with nothing behind them, such as a count of four range names where
  // none was created. They are put back before the base class takes the run-time down.
  void TearDown() override {
    resetOwners();
    Headless::TearDown();
  }

  // Every part that holds members back to its start values, the built-in
  // menus read, a new application's image.
  static void resetOwners() {
    shell::ResetRunTime();
    // Must follow the reset. The menu entries decide which availability values are valid, both in
    // setOwners and when an image is loaded.
    ASSERT_TRUE(shell::UseBuiltInMenus());
  }

  // Sets every member's owner to values of its own for `k` (1 or 2): no
  // member has the same value for both.
  static void setOwners(int k) {
    // Two-valued members follow this flag or its opposite, so they differ between k = 1 and k = 2.
    // Numbers differ by adding k or a multiple of it.
    bool odd = k % 2 == 1;
    store::gRanges.nameCount = static_cast<std::int16_t>(3 + k);
    for (int c = 0; c < store::kColumnTableSize; ++c) {
      store::gCellStore.columnPage[c] = static_cast<std::uint16_t>(k + c);
      // A multiple of the record size, as a column's start must be. These tables only serve the
      // copy through the image; no cells exist at the places they name.
      store::gCellStore.columnOffset[c] = static_cast<std::uint16_t>(store::kRecordSize * (k + c));
    }
    store::gStyles.highest = static_cast<std::int16_t>(10 + k);
    for (int i = 0; i < store::kStyleTableSize; ++i) {
      // The three style tables grow at different rates so that one cannot pass for another: for k
      // = 1, entry 3 holds 4, 7 and 10.
      store::gStyles.attributes[i] = static_cast<std::uint16_t>(i + k);
      store::gStyles.formatKind[i] = static_cast<std::uint16_t>(2 * i + k);
      store::gStyles.numberFormat[i] = static_cast<std::uint16_t>(3 * i + k);
    }
    // The sheet must stay large enough for the titles, movement areas and tables set further down,
    // because loading drops or replaces those that reach past it.
    store::gCellStore.sheetLastColumn = static_cast<std::int16_t>(200 + k);
    store::gCellStore.sheetLastRow = static_cast<std::int16_t>(1000 + k);
    shell::gPrompts.bellOff = odd;
    formula::gRecalc.automatic = odd;
    formula::gRecalc.circular = !odd;
    formula::gRecalc.iterationOn = odd;
    // Gives 11 or 12. Values outside 1 to 50 would be replaced on loading, and the round trip
    // would then fail.
    formula::gRecalc.iterationLimit = 10 + k;
    macro::gMacro.escapeLock = odd;
    macro::gMacro.slashLock = !odd;
    display::gZeroDisplay.zeroSuppression = true;
    // Suppression is on for both values of k, so the label alone makes this member differ.
    display::setZeroLabel(odd ? "nil" : "");  // mode 2, else 1
    display::gWorksheet.indicators.saveMode = static_cast<std::int16_t>(odd ? -1 : 1);
    files::SetCombineMode(static_cast<std::int16_t>(odd ? 1 : -1));
    display::gWorksheet.protectionOn = odd;
    // Both are prefixes that loading accepts; an unknown one such as x would come back as an
    // apostrophe.
    display::gCellEntry.defaultPrefix = odd ? '^' : '"';
    for (int c = 1; c <= store::kSheetColumns; ++c) {
      // The remainder keeps widths at 199 or less, inside the limit of 240 above which loading
      // puts 0.
      display::gWindows.columnWidth[c] = static_cast<std::int16_t>((c + k) % 200);
      display::setHidden(c, (c + k) % 2 == 0);
    }
    for (int w = 0; w < display::kWindowSlots; ++w) {
      display::WindowRecord& r = display::windowRecord(w);
      // At least 6 for every window slot. A stored width of 0 would be replaced by 7 on loading.
      r.defaultColumnWidth = static_cast<std::int16_t>(5 + k + w);
      r.defaultStyle = {static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(w + 2 * k),
                        static_cast<std::uint16_t>(k + w + 1)};
    }
    // One above the other, or side by side; titles and movement areas of their own.
    display::gWindows.count = 2;
    // For k = 1 the windows lie one above the other, for k = 2 side by side. The split positions
    // below leave room for both windows, since a split that cannot be shown loads as a single
    // window.
    display::gWindows.sideBySide = !odd;
    display::gWindows.synchronised = odd;
    display::windowRecord(1).bottomRow = 10;
    display::windowRecord(2).leftColumn = 30;
    for (int w = 0; w < display::kWindowSlots; ++w) {
      display::WindowRecord& r = display::windowRecord(w);
      // The counts vary with the window slot and k, the first row and column with k only. For k =
      // 1, slot 2 gets three title rows starting at row 3, well inside the sheet.
      r.titleRows = static_cast<std::int16_t>(k + w);
      r.titleFirstRow = static_cast<std::int16_t>(2 + k);
      r.titleColumns = static_cast<std::int16_t>(w + k);
      r.titleFirstColumn = static_cast<std::int16_t>(1 + k);
      // Runs from column k, row 2 to column 10 + k + w, row 100 + k. First and last stay in order
      // and inside the sheet; otherwise loading would put another area in its place.
      r.movementArea = {static_cast<std::int16_t>(k), 2, static_cast<std::int16_t>(10 + k + w), static_cast<std::int16_t>(100 + k)};
    }
    display::gTemplate.table = {static_cast<std::int16_t>(1 + k), 5, static_cast<std::int16_t>(4 + k), 9};
    macro::gMacro.drillTable = {static_cast<std::int16_t>(2 + k), 1, static_cast<std::int16_t>(3 + k), 4};
    display::gCellEntry.inCellEditing = odd;
    // Some texts are empty for one k and filled for the other, so the record of which texts exist
    // changes along with the strings.
    std::snprintf(display::gWorksheet.panelTitle, sizeof display::gWorksheet.panelTitle, "%s", odd ? "Budget" : "");
    std::snprintf(display::gWorksheet.borderText[1], sizeof display::gWorksheet.borderText[1], "months %d", k);
    std::snprintf(display::gWorksheet.bottomLine[2], sizeof display::gWorksheet.bottomLine[2], "%s", odd ? "" : "Ctrl");
    // The date and time modes are valid in both sets. Loading would turn values such as 5 and 0
    // into 1.
    core::gInternational = odd ? core::InternationalSettings{',', '.', '$', true, true, 2, 3}
                               : core::InternationalSettings{'.', ' ', 'E', false, false, 4, 2};
    for (int e = 1; e <= shell::kMaxMenuEntries; ++e) {
      // Entries without a name must be set to never shown, because loading forces that value on
      // them and any other would not survive the round trip. Entries past the count have no name
      // to ask for and take the ordinary pattern.
      bool nameless = e <= shell::gMenus.entryCount && shell::menuEntryName(e).empty();
      shell::gMenus.availability[e - 1] = nameless ? shell::kShownNever : static_cast<std::uint8_t>((e + k) % 3);
    }
  }
};

// Two fields on one member would overwrite each other, and a held member without a field would be
// lost on saving. Both show here as a count other than one.
TEST_F(SavedState, EveryHeldMemberHasExactlyOneField) {
  int fields[static_cast<int>(SavedMember::Count)] = {};
  for (files::SavedFieldTable table : files::savedFieldTables()) {
    // Each table is a function that returns one owner's fields. The counts run over all owners
    // together, so a member claimed by two of them is found as well.
    for (const core::SavedField& f : table()) ++fields[static_cast<int>(f.member)];
  }
  for (const core::SavedSpan& s : core::kSavedLayout) {
    // Members the layout does not mark as held must have no field at all, hence the expected 0.
    EXPECT_EQ(fields[static_cast<int>(s.member)], s.held ? 1 : 0) << "member at offset " << s.offset;
  }
}

// Gathered from one state, loaded into another and gathered again into an
// image filled with a marker: every held member comes back byte for byte, the
// others keep the marker, and the zero label string is written again.
TEST_F(SavedState, AGatheredImageLoadsBackIntoTheSameState) {
  setOwners(1);
  files::GatherSavedState();
  // Copied because the image is overwritten further down, while these bytes remain the expected
  // result.
  std::vector<std::uint8_t> gathered(files::gProgram.savedState, files::gProgram.savedState + core::kSavedStateSize);
  ASSERT_EQ(zeroLabelString(), "nil");

  // Moves the owners away from the gathered values. Without this, a field that loading ignored
  // would still hold the right value and the comparison would pass.
  setOwners(2);
  ASSERT_TRUE(files::ApplySavedState());
  // 11 comes from the image (10 + 1). Had loading done nothing, the limit would still be 12 from
  // the second set, and the prefix and currency sign would differ too.
  EXPECT_EQ(formula::gRecalc.iterationLimit, 11);
  EXPECT_EQ(display::gCellEntry.defaultPrefix, '^');
  EXPECT_EQ(core::gInternational.currencyChar, '$');

  std::memset(files::gProgram.savedState, 0x5A, core::kSavedStateSize);
  // The old label string would otherwise still be there and hide a second gathering that failed to
  // write it.
  files::gProgram.stringLength[core::savedstring::ZeroLabel] = 0;
  files::GatherSavedState();
  for (const core::SavedSpan& s : core::kSavedLayout) {
    for (int i = s.offset; i < s.offset + s.size; ++i) {
      // A held member must equal the first image. One that is not held must still show the marker,
      // which proves that gathering did not touch its bytes.
      std::uint8_t expected = s.held ? gathered[static_cast<std::size_t>(i)] : 0x5A;
      ASSERT_EQ(files::gProgram.savedState[i], expected) << "member at offset " << s.offset << ", byte " << i - s.offset;
    }
  }
  EXPECT_EQ(zeroLabelString(), "nil");
}

// A change in one owner's state shows in the gathered image at its member
// only: a field bound to the wrong member, or to the wrong owner, shows here
// even when loading and gathering agree with each other.
TEST_F(SavedState, AnOwnersChangeLandsAtItsMemberOnly) {
  struct Case {
    SavedMember member;
    // Offsets follow the image's layout. Column pages take two bytes each, so column 9 begins at
    // 18; the windows member has 6 bytes in front and then 16 for each window slot.
    int at;                           // the first changed byte, within the member
    // Words are stored low byte first: 0x104 becomes 4, 1. A flag that is on fills its whole word
    // with 0xFF.
    std::vector<std::uint8_t> bytes;  // what it becomes
    std::function<void()> change;
    // Runs before the first gathering, so its effects belong to the baseline and are not counted
    // as changes.
    std::function<void()> before = nullptr;  // a state to start from
  } cases[] = {
      {SavedMember::RangeNameCount, 0, {7, 0}, [] { store::gRanges.nameCount = 7; }},
      {SavedMember::ColumnPages, 2 * 9, {4, 1}, [] { store::gCellStore.columnPage[9] = 0x104; }},
      {SavedMember::ColumnOffsets, 2 * 9, {24, 0}, [] { store::gCellStore.columnOffset[9] = 24; }},
      {SavedMember::HighestStyle, 0, {5, 0}, [] { store::gStyles.highest = 5; }},
      {SavedMember::StyleAttributes, 2 * 3, {0x34, 0x12}, [] { store::gStyles.attributes[3] = 0x1234; }},
      {SavedMember::StyleFormatKinds, 2 * 3, {0x35, 0x12}, [] { store::gStyles.formatKind[3] = 0x1235; }},
      {SavedMember::StyleNumberFormats, 2 * 3, {0x36, 0x12}, [] { store::gStyles.numberFormat[3] = 0x1236; }},
      // Columns beyond the sheet are saved as hidden: here they are hidden already.
      {SavedMember::SheetLastColumn, 0, {8, 0}, [] { store::gCellStore.sheetLastColumn = 8; },
       [] { for (int c = 9; c <= store::kSheetColumns; ++c) display::setHidden(c, true); }},
      {SavedMember::SheetLastRow, 0, {100, 0}, [] { store::gCellStore.sheetLastRow = 100; }},
      {SavedMember::ColumnWidths, 2, {14}, [] { display::gWindows.columnWidth[3] = 14; }},
      {SavedMember::HiddenColumns, 1, {0x04}, [] { display::setHidden(11, true); }},
      {SavedMember::WindowDefaults, 8 + 4, {0x22, 0x01}, [] { display::windowRecord(1).defaultStyle.formatKind = 0x122; }},
      {SavedMember::International, 5, {3}, [] { core::gInternational.dateMode = 3; }},
      {SavedMember::BellOff, 0, {0xFF, 0xFF}, [] { shell::gPrompts.bellOff = true; }},
      {SavedMember::RecalcAutomatic, 0, {0, 0}, [] { formula::gRecalc.automatic = false; }},
      {SavedMember::EscapeLock, 0, {0xFF, 0xFF}, [] { macro::gMacro.escapeLock = true; }},
      {SavedMember::ZeroDisplay, 0, {1, 0}, [] { display::gZeroDisplay.zeroSuppression = true; }},
      {SavedMember::FileSaveMode, 0, {0xFF, 0xFF}, [] { display::gWorksheet.indicators.saveMode = -1; }},
      {SavedMember::GlobalProtection, 0, {0xFF, 0xFF}, [] { display::gWorksheet.protectionOn = true; }},
      {SavedMember::DefaultLabelPrefix, 0, {'^', 0}, [] { display::gCellEntry.defaultPrefix = '^'; }},
      {SavedMember::CircularFound, 0, {0xFF, 0xFF}, [] { formula::gRecalc.circular = true; }},
      {SavedMember::SlashLock, 0, {0xFF, 0xFF}, [] { macro::gMacro.slashLock = true; }},
      {SavedMember::CombineMode, 0, {1, 0}, [] { files::SetCombineMode(1); }},
      {SavedMember::Windows, 4, {0xFF, 0xFF}, [] { display::gWindows.synchronised = true; }},
      {SavedMember::Windows, 6 + 16 * 2 + 4, {3, 0, 7, 0}, [] {
         // Title columns start 4 bytes into a window's 16, after the two words for title rows. For
         // window 2 that is 6 + 32 + 4 = 42, and the count comes before the first column.
         display::windowRecord(2).titleColumns = 3;
         display::windowRecord(2).titleFirstColumn = 7;
       }},
      {SavedMember::Windows, 6 + 16 + 8, {2, 0, 3, 0, 4, 0, 5, 0},
       [] { display::windowRecord(1).movementArea = {2, 3, 4, 5}; }},
      {SavedMember::TemplateTable, 0, {2, 0, 5, 0, 6, 0, 9, 0}, [] { display::gTemplate.table = {2, 5, 6, 9}; }},
      {SavedMember::DrillTable, 0, {2, 0, 5, 0, 3, 0, 9, 0}, [] { macro::gMacro.drillTable = {2, 5, 3, 9}; }},
      {SavedMember::InCellEditing, 0, {0xFF, 0xFF}, [] { display::gCellEntry.inCellEditing = true; }},
      {SavedMember::ScreenTexts, 0, {0x08, 0}, [] { std::strcpy(display::gWorksheet.bottomLine[0], "Ready"); }},
      {SavedMember::MenuAvailability, 4, {shell::kShownInMacro}, [] { shell::gMenus.availability[4] = shell::kShownInMacro; }},
      {SavedMember::IterationOn, 0, {0xFF, 0xFF}, [] { formula::gRecalc.iterationOn = true; }},
      {SavedMember::IterationLimit, 0, {20, 0}, [] { formula::gRecalc.iterationLimit = 20; }},
  };
  for (const Case& c : cases) {
    // Names the failing case by its offset, as the byte number in the assertion counts from the
    // start of the whole image.
    SCOPED_TRACE("member at offset " + std::to_string(core::savedOffset(c.member)));
    // Each case starts from fresh owners, so a change made by one cannot hide or imitate the
    // change of the next.
    resetOwners();
    if (c.before) c.before();
    // The baseline is gathered after the preparation and before the change. The second gathering
    // can then differ from it only through the change under test.
    files::GatherSavedState();
    std::vector<std::uint8_t> before(files::gProgram.savedState, files::gProgram.savedState + core::kSavedStateSize);
    c.change();
    files::GatherSavedState();
    int first = core::savedOffset(c.member) + c.at;
    for (int i = 0; i < core::kSavedStateSize; ++i) {
      // For the column pages case, bytes 18 and 19 of the member must become 4 and 1. Every other
      // byte of the image, including the rest of that member, must equal the baseline.
      bool changed = i >= first && i < first + static_cast<int>(c.bytes.size());
      std::uint8_t expected = changed ? c.bytes[static_cast<std::size_t>(i - first)] : before[static_cast<std::size_t>(i)];
      ASSERT_EQ(files::gProgram.savedState[i], expected) << "byte " << i;
    }
  }
}

// What loading refuses, and what it corrects or keeps, member by member: an
// image gathered from the start values and patched is loaded over the
// values of setOwners(2).
TEST_F(SavedState, LoadingRefusesDamagedMembersAndCorrectsOthers) {
  // Both helpers return a function instead of writing at once: the table is built before any image
  // is gathered, and gathering would overwrite an early patch.
  auto word = [](SavedMember m, int value) { return [m, value] { core::put16(member(m), static_cast<unsigned>(value)); }; };
  auto byte = [](SavedMember m, int at, std::uint8_t value) { return [m, at, value] { member(m)[at] = value; }; };
  struct Case {
    const char* what;
    std::function<void()> patch;  // the image before loading
    // False means the whole load is refused. The out-of-range values in the other cases are
    // corrected one by one and the load still succeeds.
    bool loads;
    // Left null for a refused image, where only the result of the load is checked.
    std::function<bool()> holds;  // what the run-time then has
  } cases[] = {
      {"highest style 256", word(SavedMember::HighestStyle, 256), false, nullptr},
      {"highest style -2", word(SavedMember::HighestStyle, -2), false, nullptr},
      {"highest style 255", word(SavedMember::HighestStyle, 255), true, [] { return store::gStyles.highest == 255; }},
      {"iteration limit 51", word(SavedMember::IterationLimit, 51), true, [] { return formula::gRecalc.iterationLimit == 1; }},
      {"iteration limit 0", word(SavedMember::IterationLimit, 0), true, [] { return formula::gRecalc.iterationLimit == 1; }},
      {"iteration limit 50", word(SavedMember::IterationLimit, 50), true, [] { return formula::gRecalc.iterationLimit == 50; }},
      {"last column 0", word(SavedMember::SheetLastColumn, 0), true,
       [] { return store::gCellStore.sheetLastColumn == store::kSheetColumns; }},
      {"last row 32001", word(SavedMember::SheetLastRow, 32001), true,
       [] { return store::gCellStore.sheetLastRow == store::kMaxSheetRows; }},
      {"width 241", byte(SavedMember::ColumnWidths, 2, 241), true, [] { return display::gWindows.columnWidth[3] == 0; }},
      {"width 240", byte(SavedMember::ColumnWidths, 2, 240), true, [] { return display::gWindows.columnWidth[3] == 240; }},
      {"window default width 0", word(SavedMember::WindowDefaults, 0), true,
       [] { return display::windowRecord(0).defaultColumnWidth == 7; }},
      {"bell word 1", word(SavedMember::BellOff, 1), true, [] { return shell::gPrompts.bellOff; }},
      {"label prefix x", word(SavedMember::DefaultLabelPrefix, 'x'), true,
       [] { return display::gCellEntry.defaultPrefix == '\''; }},
      {"no international settings",
       [] { std::memcpy(member(SavedMember::International), "\0;#\1\1\3\3", 7); }, true,
       [] { return core::gInternational.thousandsSeparatorChar == ' ' && core::gInternational.dateMode == 4; }},
      {"date and time modes 5 and 0",
       [] { std::memcpy(member(SavedMember::International), ",.\0\0\0\5\0", 7); }, true,
       [] {
         // The comma can only come from the image, since the second set uses a point. So the
         // settings were taken over and just the two modes out of range became 1.
         const core::InternationalSettings& i = core::gInternational;
         return i.decimalPointChar == ',' && i.dateMode == 1 && i.timeMode == 1;
       }},
      {"zero label", [] {
         // Mode 2 means zeros are shown as the label string, so both the mode and the string are
         // needed. The second set has no label, so a length of 2 shows that the string was loaded.
         core::put16(member(SavedMember::ZeroDisplay), 2);
         std::memcpy(files::gProgram.strings[core::savedstring::ZeroLabel], "zz", 2);
         files::gProgram.stringLength[core::savedstring::ZeroLabel] = 2;
       }, true, [] { return display::gZeroDisplay.zeroSuppression && display::gZeroDisplay.zeroLabelLength == 2; }},
      {"zeros as blanks beside a label string", [] {
         // Mode 1 means blanks, and the stored string is then ignored although its length says 2.
         core::put16(member(SavedMember::ZeroDisplay), 1);
         files::gProgram.stringLength[core::savedstring::ZeroLabel] = 2;
       }, true, [] { return display::gZeroDisplay.zeroSuppression && display::gZeroDisplay.zeroLabelLength == 0; }},
      {"a split the screen cannot show", [] {
         core::put16(member(SavedMember::Windows), 1);
         // The second word is the split position. The second set has two windows, so a count of 1
         // shows that the unusable split was turned down.
         core::put16(member(SavedMember::Windows) + 2, 4);  // window 1 would have no row
       }, true, [] { return display::gWindows.count == 1; }},
      {"a split one above the other", [] {
         core::put16(member(SavedMember::Windows), 1);
         // With the split at 12, window 2 begins one row further down, at 13.
         core::put16(member(SavedMember::Windows) + 2, 12);
       }, true, [] { return display::gWindows.count == 2 && display::windowRecord(2).topRow == 13; }},
      {"titles past the sheet", [] {
         // Five title rows from row 31999 would end at 32003, past the last row. They are dropped
         // whole, not shortened.
         core::put16(member(SavedMember::Windows) + 6, 5);
         core::put16(member(SavedMember::Windows) + 8, 31999);
       }, true, [] { return display::windowRecord(0).titleRows == 0; }},
      {"title rows 1 to 3", [] {
         // Titles fill rows 1 to 3, so the window's own rows must begin at 4 for no row to appear
         // twice.
         core::put16(member(SavedMember::Windows) + 6, 3);
         core::put16(member(SavedMember::Windows) + 8, 1);
       }, true, [] { return display::windowRecord(0).titleRows == 3 && display::windowRecord(0).firstRow == 4; }},
      {"no movement area", [] { std::memset(member(SavedMember::Windows) + 6 + 8, 0, 8); }, true,
       [] { return display::windowRecord(0).movementArea.lastRow == store::gCellStore.sheetLastRow; }},
      {"a movement area turned round", [] {
         // First column and row 5 with last column and row 2. The expected first row 1 is neither
         // the stored 5 nor the 2 of the second set, so the area was replaced.
         store::putSavedRange({5, 5, 2, 2}, member(SavedMember::Windows) + 6 + 8);
       }, true, [] { return display::windowRecord(0).movementArea.firstRow == 1; }},
      {"a template table past the sheet", [] { store::putSavedRange({1, 1, 300, 5}, member(SavedMember::TemplateTable)); },
       true, [] { return display::gTemplate.table.firstColumn == 0; }},
      {"a border text longer than a line", [] {
         // Bit 1 says that string 1 holds a border text. Without its bit a string is ignored, as
         // the next case shows with string 3.
         core::put16(member(SavedMember::ScreenTexts), 0x02);
         std::memset(files::gProgram.strings[1], 'x', 200);
         files::gProgram.stringLength[1] = 200;
       }, true, [] { return std::strlen(display::gWorksheet.borderText[0]) == display::kPanelLineMax; }},
      {"a string that holds no text of the screen", [] { files::gProgram.stringLength[3] = 4; }, true,
       [] { return display::gWorksheet.bottomLine[0][0] == '\0'; }},
      // Entry 12 is absent from menu 1 in the built-in block, entry 1 is not.
      {"an absent entry shown always", byte(SavedMember::MenuAvailability, 11, shell::kShownAlways), true,
       [] { return shell::menuEntryAvailability(12) == shell::kShownNever; }},
      {"a present entry shown never", byte(SavedMember::MenuAvailability, 0, shell::kShownNever), true,
       [] { return shell::menuEntryAvailability(1) == shell::kShownNever; }},
  };
  for (const Case& c : cases) {
    resetOwners();
    // The order matters: the image comes from the start values, the owners then move to other
    // values, and the patch goes in last so that no gathering can undo it.
    files::GatherSavedState();
    setOwners(2);
    c.patch();
    // An expectation, not an assertion, so one failing case does not keep the rest from running.
    EXPECT_EQ(files::ApplySavedState(), c.loads) << c.what;
    if (c.holds) {
      EXPECT_TRUE(c.holds()) << c.what;
    }
  }
}

// The ColumnTable that came with a program file is checked before the cell
// array is filled from it.
TEST_F(SavedState, ADamagedColumnTableIsRefused) {
  // The undamaged table must pass first; otherwise the refusals below would prove nothing about
  // the damage.
  ASSERT_TRUE(store::CheckLoadedColumnTable()) << "the table of an empty store";
  // The whole state is copied, so each case can damage any part of it and be undone by one
  // assignment.
  store::CellStoreState good = store::gCellStore;
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"a start off a record boundary", [] { store::gCellStore.columnOffset[5] = 13; }},
      {"an offset past the page", [] { store::gCellStore.columnOffset[800] = store::kLastRecordOffset + 24; }},
      {"a start before its predecessor's", [] {
         // Only column 4 moves to page 1. Column 5 keeps its earlier start and now lies before it.
         store::gCellStore.columnPage[4] = 1;
       }},
      {"the end beyond the pages there are",
       [] {
         // All entries move together, up to and including the end marker. Their order stays
         // intact, so it is the page number that has to be refused.
         for (int c = 0; c <= store::kEndOfArray; ++c) {
           store::gCellStore.columnPage[c] = static_cast<std::uint16_t>(store::gVm.nextHighPage);
         }
       }},
  };
  for (const Case& c : cases) {
    // Restored before each case, so every refusal comes from a single kind of damage.
    store::gCellStore = good;
    c.damage();
    EXPECT_FALSE(store::CheckLoadedColumnTable()) << c.what;
  }
  // Undoes the last case as well, so that the teardown meets a sound column table.
  store::gCellStore = good;
}

}  // namespace

namespace {

// The members from 5736 on are this run-time's own: an image that another
// program wrote, without their mark, may hold anything there, and they load
// as the owners' defaults; with the mark they load.
TEST_F(SavedState, TheRunTimesOwnMembersLoadOnlyFromAnImageWithTheirMark) {
  display::gCellEntry.inCellEditing = true;
  files::GatherSavedState();
  const int mark = core::savedOffset(SavedMember::OwnMembersMark);
  // The marked pass has to come first: the second one clears the mark in the same image, which is
  // not gathered again.
  for (bool marked : {true, false}) {
    // Only the two mark bytes are cleared. The member's own bytes still say true, so the
    // difference between the passes comes from the mark alone.
    if (!marked) files::gProgram.savedState[mark] = files::gProgram.savedState[mark + 1] = 0;
    // Set to false before each load, so a true afterwards can only have come from the image.
    display::gCellEntry.inCellEditing = false;
    // A missing mark is no error: the load succeeds in both passes, and just the member's value
    // differs.
    ASSERT_TRUE(files::ApplySavedState());
    EXPECT_EQ(display::gCellEntry.inCellEditing, marked);
  }
}

}  // namespace
