// The range prompt in POINT mode and the Range Name commands, driven by
// scripted keys on a sheet built in the store: anchoring, ".", Esc,
// Backspace, F3 and the name list, typed ranges, the highlighted range on the
// screen, and the names the commands leave behind.
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/name_chooser.h"
#include "display/pointer_movement.h"
#include "display/range_name_commands.h"
#include "display/range_prompt.h"
#include "display/screen_output.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/recalculation.h"
#include "harness/headless_fixture.h"
#include "harness/headless_platform.h"
#include "shell/startup.h"
#include "store/ranges.h"
#include "store/store_fixture.h"

namespace {

using namespace store;
using harness::screenAttribute;
using harness::screenRow;

// A range as the expectations compare and print it.
struct Range {
  // Corners are held column first, then row, one-based, so the brace lists in the tests read as
  // addresses: {2, 2, 4, 3} is B2..D3.
  int firstColumn, firstRow, lastColumn, lastRow;
  bool operator==(const Range&) const = default;
};

// Found by GoogleTest through the type's namespace when an expectation fails, so that the report
// shows corners instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Range& r) {
  return out << r.firstColumn << "," << r.firstRow << ".." << r.lastColumn << "," << r.lastRow;
}

// Copies the store's corners into the comparable type. The corners are not reordered here, so a
// test that expects first before last really checks that the prompt sorted them.
Range asRange(const RangeAddress& r) { return {r.firstColumn, r.firstRow, r.lastColumn, r.lastRow}; }
// Reads the global range at the moment of the call. Commands and lookups write the same global, so
// call this before anything else changes it.
Range current() { return asRange(gCurrentRange); }

// Fixture for scripted prompts. A test queues keys first and then calls the command, which runs
// until it is answered; an onWait hook looks at the screen once the queue is empty and types the
// keys that let the command finish.
class RangePromptTest : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();  // the whole run-time, fresh (harness::Headless)
    // A different attribute for every slot, so that comparing a screen attribute with a slot's
    // colour really tells the slots apart. This has to come before the redraw in pointerAt, which
    // paints with these colours.
    for (int s = 0; s < display::kColourSlots; ++s) {
      display::gScreen.colours[s] = static_cast<std::uint8_t>(0x10 + s);
    }
    // B2 rather than A1 leaves a row above and a column to the left, so the tests can point in all
    // four directions.
    pointerAt(2, 2);
  }

  // Sets the position directly, without going through the movement keys, and therefore has to
  // redraw the screen itself.
  static void pointerAt(int column, int row) {
    display::gWorksheet.pointerColumn = static_cast<std::int16_t>(column);
    display::gWorksheet.pointerRow = static_cast<std::int16_t>(row);
    display::redrawAll();
  }

  // CreateRangeName takes the name from the string stack and the corners from gCurrentRange, so
  // both are set before the call. The current range is left changed afterwards.
  static void name(std::string_view text, RangeAddress range) {
    gCurrentRange = range;
    core::PushText(text);
    CreateRangeName();
  }

  // The range of a name, or all zeros when there is none.
  static Range rangeOf(std::string_view text) {
    // A successful lookup leaves its result in gCurrentRange. Saving and restoring it keeps this
    // helper from disturbing the range a test is about to check.
    RangeAddress saved = gCurrentRange;
    core::PushText(text);
    Range found = FindRangeName() > 0 ? current() : Range{};
    gCurrentRange = saved;
    return found;
  }

  // The prompt, answered by `keys` (and by what an onWait hook types).
  static std::int16_t prompt(std::string_view keys, std::string_view defaultText = {}) {
    // The keys must be queued before the call, because PromptRange does not return until it is
    // answered.
    harness::typeKeys(keys);
    std::int16_t status = display::PromptRange(defaultText);
    // Every outcome, cancelled and invalid ones too, must leave the string stack empty and use up
    // the script. A leftover string or key would spill into the next prompt of the same test.
    EXPECT_EQ(core::StackLevel(), 0) << keys;
    EXPECT_FALSE(harness::keysLeft()) << keys;
    return status;
  }

  static bool highlighted(int column, int row) {
    int y = 0, x = 0;
    // A cell scrolled out of the window counts as not highlighted, as it has no screen position to
    // read.
    if (!display::cellOnScreen(display::currentWindow(), column, row, &y, &x)) return false;
    std::uint8_t a = screenAttribute(y, x);
    // The highlight has one colour for input cells and another for protected ones; either counts.
    return a == display::colour(display::slot::PointerInput) || a == display::colour(display::slot::PointerProtected);
  }

  void TearDown() override {
    // A test that sends Ctrl-C may leave the break flag raised, so it is lowered before the store
    // is taken down.
    core::gRun.breakFlag = 0;
    StoreTest::TearDown();
  }
};

// {==== Pointing ======================================================================

TEST_F(RangePromptTest, PointingStretchesTheRangeFromTheAnchor) {
  // C2 lies inside the range to be pointed out, which gives the highlighting a text it could
  // overwrite.
  storetest::putLabel(3, 2, "label");
  // Proves that the hook ran. Without it the expectations inside could be skipped and the test
  // would still pass.
  bool looked = false;
  harness::onWait([&] {
    looked = true;
    EXPECT_EQ(screenRow(2), "Enter Range: B2..D3");
    EXPECT_EQ(screenRow(25).substr(75), "POINT");
    for (int c = 1; c <= 5; ++c) {
      // Checks one column and one row beyond the range on each side, so a highlight that is too
      // large fails as well: of these 20 cells just the 6 in B2..D3 may be lit.
      for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(highlighted(c, r), c >= 2 && c <= 4 && r >= 2 && r <= 3) << c << "," << r;
      }
    }
    // Sheet row 2 is drawn on screen row 6, and column C starts at offset 22 of that line.
    EXPECT_EQ(screenRow(6).substr(22, 5), "label") << "highlighting keeps what the cells show";
    // Enter has to come from inside the hook, since the script ran out before the prompt was
    // answered.
    harness::typeKeys("~");
  });
  EXPECT_EQ(prompt("{RIGHT 2}{DOWN}"), display::kRangeAccepted);
  EXPECT_TRUE(looked);
  EXPECT_EQ(current(), (Range{2, 2, 4, 3}));
  EXPECT_EQ(display::gRangePrompt.status, display::kRangeAccepted);
  // Afterwards the pointer is back, the highlighting gone, the mode READY.
  EXPECT_EQ(display::gWorksheet.pointerColumn, 2);
  EXPECT_EQ(display::gWorksheet.pointerRow, 2);
  // B2 is lit again as the plain pointer, while D3, the far corner of the range, must have its
  // normal colour back.
  EXPECT_TRUE(highlighted(2, 2));
  EXPECT_FALSE(highlighted(4, 3));
  EXPECT_EQ(screenRow(25).substr(75), "READY");
  EXPECT_EQ(screenRow(2), "");
}

TEST_F(RangePromptTest, PointingBackwardsIsNormalisedWhenAccepted) {
  // The anchor becomes D5 and the pointer ends on B2. Columns and rows are put in order
  // separately, which gives B2..D5.
  pointerAt(4, 5);
  EXPECT_EQ(prompt("{LEFT 2}{UP 3}~"), display::kRangeAccepted);
  EXPECT_EQ(current(), (Range{2, 2, 4, 5}));
}

TEST_F(RangePromptTest, EscDropsTheAnchorThenCancels) {
  // A range that no key here could produce, so that finding it afterwards shows the prompt
  // restored it.
  gCurrentRange = {5, 5, 6, 6};
  // Runs after the first Esc, which gave up the anchor and moved the pointer from C3 back to B2.
  // The Esc typed at the end of the hook is the second one, and it cancels.
  harness::onWait([] {
    EXPECT_EQ(screenRow(2), "Enter Range: B2") << "unanchored: the pointer's address";
    EXPECT_EQ(display::gWorksheet.pointerColumn, 2) << "back on the anchor cell";
    EXPECT_TRUE(highlighted(2, 2));
    EXPECT_FALSE(highlighted(3, 3));
    harness::typeKeys("{ESC}");
  });
  EXPECT_EQ(prompt("{RIGHT}{DOWN}{ESC}"), display::kRangeCancelled);
  EXPECT_EQ(current(), (Range{5, 5, 6, 6})) << "the range from before the prompt";

  // One key is enough although the range is still anchored, whereas Esc needs two.
  EXPECT_EQ(prompt("{RIGHT}{BREAK}"), display::kRangeCancelled) << "Ctrl-C cancels at once";
  EXPECT_EQ(current(), (Range{5, 5, 6, 6}));
}

TEST_F(RangePromptTest, PeriodAnchorsOrTurnsTheAnchorToTheNextCorner) {
  // The last case in steps: anchor B2 with the pointer on D2, "." swaps them, Right takes the
  // pointer from B2 to C2, and the range C2..D2 is {3, 2, 4, 2}.
  struct Case {
    bool unanchored;
    const char* keys;
    Range range;
  } cases[] = {
      {true, "{RIGHT}.{DOWN 2}~", {3, 2, 3, 4}},       // "." anchors where the pointer is
      {false, "{RIGHT}{DOWN}.{LEFT}~", {1, 2, 3, 3}},  // anchor B2 -> C2, pointer to B3, then A3
      {false, "{RIGHT}{DOWN}..{UP}~", {2, 1, 3, 3}},   // two turns: anchor C3, pointer B2, then B1
      {false, "{RIGHT 2}.{RIGHT}~", {3, 2, 4, 2}},     // one row: the ends swap
  };
  for (const Case& c : cases) {
    pointerAt(2, 2);
    // Applies to the next prompt alone, so it is set again for every case.
    display::gRangePrompt.unanchoredStart = c.unanchored;
    EXPECT_EQ(prompt(c.keys), display::kRangeAccepted) << c.keys;
    EXPECT_EQ(current(), c.range) << c.keys;
    EXPECT_FALSE(display::gRangePrompt.unanchoredStart) << "each prompt sets the anchored start again";
  }
}

TEST_F(RangePromptTest, BackspaceStartsOverFromTheFirstCell) {
  // B22 is below the first screenful, so the window has scrolled by the time Backspace is pressed.
  // Backspace returns to B2 still anchored, and Down then gives B2..B3.
  EXPECT_EQ(prompt("{RIGHT 2}{DOWN 20}{BS}{DOWN}~"), display::kRangeAccepted);
  EXPECT_EQ(current(), (Range{2, 2, 2, 3}));
  // The window must scroll back together with the pointer.
  EXPECT_EQ(display::windowRecord(0).firstRow, 1);
}

TEST_F(RangePromptTest, ADefaultTextIsShownAnchored) {
  harness::onWait([] {
    EXPECT_EQ(screenRow(2), "Enter Range: A1..C3");
    EXPECT_EQ(display::gWorksheet.pointerColumn, 3) << "the pointer on the last cell";
    EXPECT_EQ(display::gWorksheet.pointerRow, 3);
    // A1 is the anchor and C3 the free corner, so Down extends the range to C4.
    harness::typeKeys("{DOWN}~");
  });
  EXPECT_EQ(prompt("", "A1..C3"), display::kRangeAccepted);
  EXPECT_EQ(current(), (Range{1, 1, 3, 4}));

  EXPECT_EQ(prompt("~", "no such range"), display::kRangeAccepted);
  // The pointer was put back on B2 after the first prompt, and this result depends on it.
  EXPECT_EQ(current(), (Range{2, 2, 2, 2})) << "an unusable default: the pointer's cell";
}

TEST_F(RangePromptTest, OtherKeysBeep) {
  // Neither key ends the prompt or moves the pointer; Enter still accepts afterwards.
  EXPECT_EQ(prompt("{F4}{F2}~"), display::kRangeAccepted);
  EXPECT_EQ(harness::beepCount(), 2);
}

// }====

// {==== Typed ranges and names ========================================================

TEST_F(RangePromptTest, ATypedRangeEndsThePrompt) {
  // "c5..a1" shows that typed text may be in lower case and in reverse order. IW is column 257,
  // one past IV, the 256th.
  struct Case {
    const char* keys;
    std::int16_t status;
    Range range;
  } cases[] = {
      {"c5..a1~", display::kRangeAccepted, {1, 1, 3, 5}},
      {"IW2~", display::kRangeAccepted, {257, 2, 257, 2}},   // the extent override is on
      {"x{ESC}{ESC}~", display::kRangeAccepted, {2, 2, 2, 2}},  // editing cancelled: start over
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prompt(c.keys), c.status) << c.keys;
    EXPECT_EQ(current(), c.range) << c.keys;
  }
  // The override that let IW2 through must not outlast the prompt.
  EXPECT_FALSE(gRanges.extentOverride);

  std::string shown;
  // The message is gone once it is answered, so its text is copied while it waits, and the key
  // then dismisses it.
  harness::onWait([&] {
    shown = screenRow(1);
    harness::typeKeys("~");
  });
  EXPECT_EQ(prompt("zz9~"), display::kRangeInvalid);
  EXPECT_EQ(shown, "zz9 -- Invalid Coordinate");
}

TEST_F(RangePromptTest, F3TakesTheRangeOfANameFromTheList) {
  name("alpha", {1, 1, 2, 2});
  name("beta", {3, 3, 4, 4});
  harness::onWait([] {
    EXPECT_EQ(screenRow(2), "Enter Range:");
    EXPECT_EQ(screenRow(3), "ALPHA           BETA");
    // Names are laid out 16 positions apart, so BETA starts in screen column 17. Right moved the
    // highlight there from ALPHA in column 1.
    EXPECT_EQ(screenAttribute(3, 17), display::colour(display::slot::MenuHighlight));
    EXPECT_EQ(screenAttribute(3, 1), display::colour(display::slot::Panel));
    harness::typeKeys("~");
  });
  EXPECT_EQ(prompt("{NAME}{RIGHT}"), display::kRangeAccepted);
  EXPECT_EQ(current(), (Range{3, 3, 4, 4}));

  // Pointing resumes at B2 with its anchor, so Right and Enter give B2..C2.
  EXPECT_EQ(prompt("{NAME}{ESC}{RIGHT}~"), display::kRangeAccepted) << "Esc leaves the list, the prompt goes on";
  EXPECT_EQ(current(), (Range{2, 2, 3, 2}));
}

TEST_F(RangePromptTest, F3WithoutNamesBeeps) {
  // The beep replaces the list; the prompt goes on and Enter accepts the pointer's cell.
  EXPECT_EQ(prompt("{NAME}~"), display::kRangeAccepted);
  EXPECT_EQ(harness::beepCount(), 1);
}

TEST_F(RangePromptTest, TheNameListMovesAndWraps) {
  // Six names fill one line of four, A to D, and a second with E and F, which gives the list a
  // short last line. Their ranges do not matter here.
  for (const char* n : {"a", "b", "c", "d", "e", "f"}) name(n, {1, 1, 1, 1});
  // The Space case in steps: End goes to F, Up to B, Home to A and Space to B. The typed "gee"
  // comes back as typed, not in capitals and not matched against the list.
  struct Case {
    const char* keys;
    const char* chosen;
    int beeps;
  } cases[] = {
      {"~", "A", 0},
      {"{LEFT}~", "F", 0},        // from the first to the last
      {"{END}{RIGHT}~", "A", 0},  // and back
      {"{DOWN}~", "E", 0},        // a line of four further
      {"{DOWN}{DOWN}~", "E", 1},  // no further line
      {"{END}{UP}{HOME} ~", "B", 0},  // Space steps like Right
      {"gee~", "gee", 0},         // a character starts a typed name
  };
  for (const Case& c : cases) {
    // The beep counter runs on through the test, so each case is measured from its own start.
    int beeps = harness::beepCount();
    harness::typeKeys(c.keys);
    // A result of 1 means that the chosen name was pushed on the string stack, and the caller has
    // to pop it.
    ASSERT_EQ(display::ChooseName(static_cast<core::MessageId>(core::Msg::EnterRangeName), kRangeNameColumn), 1) << c.keys;
    EXPECT_EQ(core::TopText(), c.chosen) << c.keys;
    core::Pop();
    EXPECT_EQ(harness::beepCount(), beeps + c.beeps) << c.keys;
  }
  harness::typeKeys("{ESC}");
  // Esc returns 0 and pushes nothing, so there is nothing to pop.
  EXPECT_EQ(display::ChooseName(static_cast<core::MessageId>(core::Msg::EnterRangeName), kRangeNameColumn), 0);
  EXPECT_EQ(core::StackLevel(), 0);
}

// }====

// {==== Range Name commands ===========================================================

TEST_F(RangePromptTest, CreateOffersTheRangeANameAlreadyHas) {
  // One script answers two prompts: the name up to the first Enter, then the range B2..C2.
  harness::typeKeys("total~{RIGHT}~");
  display::RangeNameCreate();
  EXPECT_EQ(rangeOf("TOTAL"), (Range{2, 2, 3, 2}));

  // Typed over the list: "Total" is TOTAL, whose range is offered anchored.
  harness::onWait([] {
    EXPECT_EQ(screenRow(2), "Enter Range: B2..C2");
    harness::typeKeys("{DOWN}~");
  });
  // The script stops after the name, so the hook runs at the range prompt. Down from C2 extends
  // the offered range to B2..C3.
  harness::typeKeys("Total~");
  display::RangeNameCreate();
  // The existing name got a new range; no second entry was made.
  EXPECT_EQ(gRanges.nameCount, 1);
  EXPECT_EQ(rangeOf("total"), (Range{2, 2, 3, 3}));

  // Esc at the range prompt goes back to the name prompt.
  harness::typeKeys("new~{ESC}{ESC}{ESC}");
  display::RangeNameCreate();
  EXPECT_FALSE(harness::keysLeft());
  EXPECT_EQ(gRanges.nameCount, 1);

  // The second Enter accepts the pointer's cell, B2, as the range.
  harness::typeKeys("averyveryverylongname~~");
  display::RangeNameCreate();
  EXPECT_EQ(rangeOf("AVERYVERYVERYLO"), (Range{2, 2, 2, 2})) << "cut to 15 characters";
  EXPECT_EQ(core::StackLevel(), 0);
}

TEST_F(RangePromptTest, DeleteRemovesANameOrSaysThereIsNone) {
  name("alpha", {1, 1, 2, 2});
  name("beta", {3, 3, 4, 4});
  harness::typeKeys("~");  // the first name of the list
  display::RangeNameDelete();
  EXPECT_EQ(gRanges.nameCount, 1);
  // An all-zero range is how rangeOf reports that a name is gone.
  EXPECT_EQ(rangeOf("ALPHA"), (Range{}));

  std::string shown;
  harness::onWait([&] {
    shown = screenRow(1);
    harness::typeKeys("~");
  });
  // Typing starts a name of its own although the list is showing, which is how a name that does
  // not exist can be entered.
  harness::typeKeys("nope~");
  display::RangeNameDelete();
  EXPECT_EQ(shown, "Range Name does not exist: nope");
  EXPECT_EQ(gRanges.nameCount, 1);
}

TEST_F(RangePromptTest, LabelsNameTheirNeighbours) {
  storetest::putLabel(2, 2, "here");
  storetest::putLabel(3, 2, "there");
  storetest::putReal(4, 2, 7);  // a number names nothing
  // HERE stands in B2 and THERE in C2. The range expected for a name is the neighbouring cell in
  // the command's direction: to the right of HERE that is C2, or {3, 2, 3, 2}.
  struct Case {
    bool (*command)();
    const char* name;
    Range range;
  } cases[] = {
      {display::RangeNameLabelsRight, "HERE", {3, 2, 3, 2}},
      {display::RangeNameLabelsRight, "THERE", {4, 2, 4, 2}},
      {display::RangeNameLabelsDown, "HERE", {2, 3, 2, 3}},
      {display::RangeNameLabelsLeft, "THERE", {2, 2, 2, 2}},
      {display::RangeNameLabelsUp, "THERE", {3, 1, 3, 1}},
  };
  for (const Case& c : cases) {
    // Without the reset, names from the previous direction would still be counted and could hide a
    // missing one.
    display::RangeNameReset();
    pointerAt(2, 2);
    harness::typeKeys("{RIGHT 2}~");  // B2..D2
    c.command();
    // Two labels make two names; the number in D2 adds none.
    EXPECT_EQ(gRanges.nameCount, 2);
    EXPECT_EQ(rangeOf(c.name), c.range) << c.name;
  }

  storetest::putLabel(1, 5, "edge");
  display::RangeNameReset();
  pointerAt(1, 5);
  harness::typeKeys("~");
  display::RangeNameLabelsLeft();
  // The left neighbour of A5 would be in column 0, so the label is skipped with a beep.
  EXPECT_EQ(gRanges.nameCount, 0) << "no column left of A";
  EXPECT_EQ(harness::beepCount(), 1);
}

TEST_F(RangePromptTest, ShowListsNamesTwoALineAndResetClearsThem) {
  name("alpha", {1, 1, 2, 2});
  name("beta", {3, 3, 3, 3});
  name("gamma", {4, 1, 4, 1});
  // The list covers this line, so it is kept for comparison after Esc.
  std::string border = screenRow(4);
  harness::onWait([] {
    EXPECT_EQ(screenRow(2), "Use PgDn, Arrows, or Escape");
    EXPECT_EQ(screenRow(4), "ALPHA           A1..B2          BETA            C3..C3");
    EXPECT_EQ(screenRow(5), "GAMMA           D1..D1");
    EXPECT_EQ(screenRow(6), "");
    // Both lines of names already fit, so PgDn beeps and stays; Esc then closes the list.
    harness::typeKeys("{PGDN}{ESC}");
  });
  display::RangeNameShow();
  EXPECT_EQ(harness::beepCount(), 1) << "one line: no page further down";
  EXPECT_EQ(screenRow(4), border) << "the screen is put back";

  display::RangeNameReset();
  EXPECT_EQ(gRanges.nameCount, 0);
  EXPECT_EQ(rangeOf("BETA"), (Range{}));
  std::string shown;
  harness::onWait([&] {
    shown = screenRow(1);
    harness::typeKeys("~");
  });
  // With no names there is no list to leave, just a message waiting for a key.
  display::RangeNameShow();
  EXPECT_EQ(shown, "No Range Names are defined");
}

// }====

}  // namespace
