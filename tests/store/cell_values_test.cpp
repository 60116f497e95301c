// Reading cells as callers see them, long data in the chain's pages, drill-down
// marks, and the failures of the style and name tables.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/string_stack.h"
#include "platform/host.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/store_fixture.h"
#include "store/structural_edits.h"

namespace {

using namespace store;
using namespace storetest;

using CellValues = StoreTest;

// What a push left on the string stack, as text: "STRING text", "INT n" ...
std::string popped() {
  // The text is copied before the Pop, and exactly one entry goes, so each push in a test is
  // matched by one call of this function.
  std::string out;
  switch (core::TopKind()) {
    case core::kKindString: out = "STRING " + std::string(core::TopText()); break;
    case core::kKindInteger: out = "INT " + std::to_string(core::TopInteger()); break;
    case core::kKindLong: out = "LONG " + std::to_string(core::TopLong()); break;
    case core::kKindReal: out = "REAL " + std::to_string(core::TopReal()); break;
    case core::kKindErr: out = "ERR"; break;
    case core::kKindNa: out = "NA"; break;
    default: out = "?"; break;
  }
  core::Pop();
  return out;
}

// Leaves the new cell current, since the write, store and style calls that follow name no address
// and act on the current cell.
void makeCell(int column, int row, std::uint16_t flags) {
  CreateCells(column, row, column, row, flags);
  FindCell(column, row);
}

TEST_F(CellValues, HowEachKindReads) {
  makeCell(1, 1, kKindReal);
  WriteReal(2.5);
  makeCell(1, 2, kKindLong);
  WriteLong(-7);
  // The leading ^ is not part of the shown text. It stands for centred alignment and comes back
  // only in the edit text.
  makeCell(1, 3, kKindSpecial);
  StoreLabel("^centred", 8, 0);
  makeCell(1, 4, kKindSpecial | kStateEmpty);
  makeCell(1, 5, kKindSpecial | kStateErr);
  makeCell(1, 6, kKindReal | kStateNa);
  makeCell(1, 7, kKindLabel);
  // Here the alignment comes from the style and not from a prefix in the text. The edit text has
  // to supply the prefix itself, a double quote for right alignment.
  gStyles.working = {kAlignRight, 0, 0};
  SetCellStyle();
  StoreText("styled", 6, 0);

  struct Case {
    int row;
    const char* text;      // PushCellText
    const char* edit;      // PushCellEditText
    const char* value;     // PushValueAt
  } cases[] = {
      {1, "ERR", "ERR", "REAL 2.500000"},
      {2, "ERR", "ERR", "LONG -7"},
      {3, "STRING centred", "STRING ^centred", "INT 0"},
      {4, "STRING ", "STRING '", "INT 0"},
      {5, "ERR", "ERR", "ERR"},
      {6, "NA", "NA", "NA"},
      {7, "STRING styled", "STRING \"styled", "INT 0"},
      {8, "STRING ", "STRING '", "INT 0"},  // no record
  };
  // The three readings share one FindCell, so a push must leave the current cell as it is. A
  // number has no text and reads as ERR, while a label has the value 0.
  for (const Case& c : cases) {
    FindCell(1, c.row);
    PushCellText();
    EXPECT_EQ(popped(), c.text) << c.row;
    PushCellEditText();
    EXPECT_EQ(popped(), c.edit) << c.row;
    PushValueAt();
    EXPECT_EQ(popped(), c.value) << c.row;
  }
  FindCell(1, 2);
  EXPECT_EQ(ReadReal(), -7.0) << "a long reads as a real";
  FindCell(1, 3);
  EXPECT_EQ(ReadReal(), 0.0) << "a label reads as 0";
  // The current cell is still row 3. SameText compares both text and alignment, and leaves the
  // pushed text for the test to pop.
  core::PushText("centred");
  EXPECT_TRUE(SameText(kAlignCentre));
  EXPECT_FALSE(SameText(kAlignLeft));
  core::Pop();
}

TEST_F(CellValues, LongDataGoesToTheChainsPages) {
  // With kLongDataBit the text goes to the chain's write page. This is the first block there, so
  // the write offset ends at 300.
  makeCell(537, 1, kKindSpecial | kLongDataBit);
  std::string block(300, 'f');
  StoreText(block.data(), static_cast<int>(block.size()), 0);
  int page = gCellStore.chainWritePage;
  EXPECT_EQ(gCellStore.chainWriteOffset, 300);
  EXPECT_EQ(textAt(537, 1), block);
  // A shorter block is written in place; a longer one is appended.
  FindCell(537, 1);
  // The 5 bytes go into the old block, so nothing is appended and the offset does not move. The
  // length stays 300, that of the block and not of the text written last.
  StoreText("short", 5, 0);
  EXPECT_EQ(gCellStore.chainWriteOffset, 300);
  FindCell(537, 1);
  EXPECT_EQ(TextLength(), 300) << "the recorded length stays";
  // Blocks that do not fit the rest of a page start a new page.
  for (int row = 2; row <= 60; ++row) {
    makeCell(537, row, kKindSpecial | kLongDataBit);
    StoreText(block.data(), static_cast<int>(block.size()), 0);
  }
  EXPECT_NE(gCellStore.chainWritePage, page);
  EXPECT_EQ(textAt(537, 60), block);
  EXPECT_EQ(textAt(537, 2), block);
}

TEST_F(CellValues, DrillDownMarksTheCellsOfTheListedAreas) {
  makeCell(10, 1, kKindSpecial);
  StoreText("B2..C3", 6, 0);
  makeCell(10, 2, kKindSpecial);
  StoreText("not a range", 11, 0);
  CreateCells(2, 2, 2, 2, kKindReal);
  putLabel(3, 1, "run", 4);  // C1 .. C4: C2 and C3 lie in the area
  // The areas are read from the texts in column 10, rows 1 to 2; row 2 holds no range and adds
  // none. B2..C3 cuts through the run C1 .. C4, so C2 and C3 must be split from it to carry the
  // mark while C1 and C4 stay unmarked.
  MarkDrillAreas(10, 1, 2, true);
  for (auto [column, row, marked] : {std::tuple{2, 2, true}, {3, 2, true}, {3, 3, true}, {3, 1, false}, {3, 4, false}}) {
    FindCell(column, row);
    ASSERT_TRUE(CellFound()) << column << ":" << row;
    EXPECT_EQ((gCurrentCell.flags & kDrillBit) != 0, marked) << column << ":" << row;
  }
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(textAt(3, row), "run") << "the run was split, the text kept";
  FindCell(2, 3);
  EXPECT_FALSE(CellFound()) << "addresses without records get none";
  MarkDrillAreas(10, 1, 2, false);
  FindCell(3, 2);
  EXPECT_EQ(gCurrentCell.flags & kDrillBit, 0);
  EXPECT_EQ(CheckCellStore(), 0);
}

// At the first row there is no front piece: 1 .. 3 becomes a plain label at 1 and a run 2 .. 3.
TEST_F(CellValues, SplittingTheFirstRowAndAOneRowRun) {
  putLabel(1, 1, "first", 3);  // 1 .. 3
  SplitRunAt(1, 1);
  FindCell(1, 1);
  EXPECT_EQ(gCurrentCell.flags & kKindMask, kKindLabel);
  EXPECT_EQ(foundRow(1, 3), 2);
  FindCell(1, 2);
  EXPECT_EQ(ReadRunCount(), 2);
  // A count of 1 is not zero, so putLabel creates a run record, though it covers a single row. Its
  // split leaves neither a front nor a rear piece.
  putLabel(2, 5, "alone", 1);
  SplitRunAt(2, 5);
  FindCell(2, 5);
  EXPECT_EQ(gCurrentCell.flags & kKindMask, kKindLabel);
  EXPECT_EQ(textAt(2, 5), "alone");
  FindCell(2, 6);
  EXPECT_FALSE(CellFound()) << "a one-row run leaves no record behind";
  EXPECT_EQ(CheckCellStore(), 0);
}


using CellValuesDeathTest = StoreTest;

// 256 styles in use, then one more.
void overfillStyles() {
  for (int i = 0; i < kStyleTableSize; ++i) {
    CreateCells(1, i + 1, 1, i + 1, kKindReal);
    FindCell(1, i + 1);
    gStyles.working = {static_cast<std::uint16_t>(i), 0, 0};
    SetCellStyle();
  }
  // Announced only after the loop. If one of the first 256 styles already overflowed the table,
  // endWithFailure would abort and the exit code would not match.
  expectProgramEnd();
  gStyles.working = {9999, 0, 0};
  InternStyle();
}

TEST_F(CellValuesDeathTest, AFullStyleTableEndsTheProgram) {
  // The statement runs in a child process, so the end of the program does not end the test run.
  // The message is matched against what endWithFailure prints to stderr.
  EXPECT_EXIT(overfillStyles(), ::testing::ExitedWithCode(0), "Attribute Table overflow");
}

TEST_F(CellValuesDeathTest, AMissingNameRowIsACorruptTable) {
  // The count promises rows that a lookup cannot find. That is a damaged table, which ends the
  // program, and not merely an absent name, which FindRangeName reports by its result.
  EXPECT_EXIT(
      {
        gRanges.nameCount = 3;  // rows that column 798 does not have
        expectProgramEnd();
        core::PushText("X");
        FindRangeName();
      },
      ::testing::ExitedWithCode(0), "Name Table corrupt");
}

}  // namespace
