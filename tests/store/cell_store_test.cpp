// The cell store: lookups over pages, texts in chunks, run records, styles,
// and the bulk changes of the array.
#include <gtest/gtest.h>
#include <string>

#include "core/string_stack.h"
#include "store/cell_store.h"
#include "store/store_fixture.h"
#include "store/structural_edits.h"
#include "store/virtual_memory.h"

namespace {

using namespace store;
using namespace storetest;

using CellStore = StoreTest;

// One record exists, at 798:1, so a hit at another address would mean that a bad coordinate was
// not refused.
TEST_F(CellStore, AddressesOutsideTheStoreFindNothing) {
  CreateCells(798, 1, 798, 1, kKindSpecial);
  FindCell(798, 1);
  EXPECT_TRUE(CellFound()) << "column 798 row 1 is a valid address";
  for (auto [column, row] : {std::pair{1, 0}, {-1, 1}, {799, 1}, {1, -5}}) {
    FindCell(column, row);
    EXPECT_FALSE(CellFound()) << column << "," << row;
  }
  FindCell(5, 3);
  EXPECT_EQ(gCurrentCell.insertion, ColumnStart(5)) << "an empty column's start";
  ResetCellStore();
  FindCell(1, 1);
  EXPECT_EQ(gCurrentCell.insertion, (CellPosition{0, 0})) << "an empty store";
}

// A record takes 12 bytes, as the 100 records of column 1 put the start of column 2 at offset
// 1200. Page 0 then has room for kRecordsPerPage - 100 records of column 2, and record k of that
// column has row 3k.
TEST_F(CellStore, LookupsAcrossPageBoundaries) {
  // Column 2 holds every third row from 3 on, far more records than a page
  // holds; column 1 holds enough records that column 2 starts inside page 0.
  CreateCells(1, 1, 1, 100, kKindReal);
  for (int r = 3; r <= 3 * 3000; r += 3) CreateCells(2, r, 2, r, kKindReal);
  CreateCells(3, 1, 3, 1, kKindReal);
  EXPECT_EQ(CheckCellStore(), 0);
  EXPECT_EQ(ColumnStart(2), (CellPosition{0, 1200}));
  // Hits and misses are both checked, on to row 9002, two rows past the last record at 9000.
  for (int r = 1; r <= 9002; ++r) {
    FindCell(2, r);
    ASSERT_EQ(CellFound(), r % 3 == 0 && r <= 9000) << r;
  }
  // The record at a page's start, at a page's end, and the column's last.
  int firstOnPage1 = 3 * (kRecordsPerPage - 100 + 1);
  // The first record on page 1 follows kRecordsPerPage - 100 others of its column. If a page held
  // 1000 records, it would be record 901, with row 2703.
  EXPECT_EQ(foundRow(2, firstOnPage1), firstOnPage1);
  FindCell(2, firstOnPage1);
  EXPECT_EQ(gCurrentCell.position, (CellPosition{1, 0}));
  FindCell(2, firstOnPage1 - 3);
  EXPECT_EQ(gCurrentCell.position, (CellPosition{0, kLastRecordOffset}));
  // This row falls between two neighbours on different pages. The insertion place is the start of
  // page 1 and not the offset behind the last record of page 0.
  FindCell(2, firstOnPage1 - 1);
  EXPECT_EQ(gCurrentCell.insertion, (CellPosition{1, 0})) << "between the pages";
  FindCell(2, 9001);
  EXPECT_EQ(gCurrentCell.insertion, ColumnStart(3));
  FindCell(2, 1);
  EXPECT_EQ(gCurrentCell.insertion, ColumnStart(2)) << "before the first row";
  EXPECT_EQ(ColumnOfPosition(ColumnStart(2)), 2);
  EXPECT_EQ(ColumnOfPosition(ColumnStart(3)), 3);
  // The end of the array lies behind the last column's records, so it belongs to no column and
  // gives -1.
  EXPECT_EQ(ColumnOfPosition(ColumnStart(kEndOfArray)), -1);
}

// The counts fit one rule: up to 6 bytes stay in the record, while a longer text keeps 4 there and
// puts 10 in each chunk. So 14 bytes take one chunk, 15 take two and 240 take 24. A run count uses
// 2 bytes of the same room: 12 letters in a run count as 14 and need one chunk, 13 need two.
TEST_F(CellStore, TextsInlineAndInChunks) {
  struct Case {
    int length;
    int runCount;
    int chunks;
  } cases[] = {{0, 0, 0}, {6, 0, 0}, {7, 0, 1}, {14, 0, 1}, {15, 0, 2}, {24, 0, 2}, {25, 0, 3},
               {240, 0, 24}, {4, 3, 0}, {5, 3, 1}, {12, 3, 1}, {13, 3, 2}};
  int row = 1;
  for (const Case& c : cases) {
    std::string text;
    // Steps of 7 through 26 letters repeat only after 26 places, so a lost or exchanged chunk
    // would change the text. Adding the row gives neighbouring cells different texts.
    for (int i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + (i * 7 + row) % 26));
    // The difference counts the chunks used only while the same page stays the current chunk page.
    // All cases together take 37 chunks.
    int before = FreeChunks(gCellStore.currentChunkPage);
    putLabel(4, row, text, c.runCount);
    EXPECT_EQ(before - FreeChunks(gCellStore.currentChunkPage), c.chunks) << c.length << " run " << c.runCount;
    EXPECT_EQ(ChunksForLength(c.length + (c.runCount ? 2 : 0)), c.chunks);
    EXPECT_EQ(textAt(4, row), text);
    FindCell(4, row);
    EXPECT_EQ(TextLength(), c.length);
    if (c.runCount) {
      EXPECT_EQ(ReadRunCount(), c.runCount);
    }
    // A run occupies runCount rows, so the next case has to start below it.
    row += c.runCount ? c.runCount : 1;
  }
  EXPECT_EQ(CheckCellStore(), 0);
}

// A text of 100 bytes takes 10 chunks and one of 30 bytes takes 3. When one of the two 30-byte
// labels is deleted, only the other's 3 chunks remain in use.
TEST_F(CellStore, ReplacingALongTextGivesItsChunksBack) {
  int start = FreeChunks(gCellStore.currentChunkPage);
  putLabel(1, 1, std::string(100, 'x'));
  EXPECT_EQ(FreeChunks(gCellStore.currentChunkPage), start - 10);
  putLabel(1, 1, "short");
  EXPECT_EQ(FreeChunks(gCellStore.currentChunkPage), start);
  EXPECT_EQ(textAt(1, 1), "short");
  putLabel(1, 1, std::string(30, 'y'));
  putLabel(1, 2, std::string(30, 'z'));
  DeleteCells(1, 1, 1, 1);
  EXPECT_EQ(FreeChunks(gCellStore.currentChunkPage), start - 3) << "a deleted text's chunks come back";
  EXPECT_EQ(textAt(1, 2), std::string(30, 'z'));
  EXPECT_EQ(CheckCellStore(), 0);
}

// One record stands for the whole run, so foundRow gives its first row, 2, for rows 2 to 4. Row 5
// would be inserted at offset 12, directly behind that single record.
TEST_F(CellStore, RunRecordsCoverTheirRows) {
  putLabel(1, 2, "run", 3);  // rows 2 .. 4
  putLabel(1, 9, "next");
  for (int row : {2, 3, 4}) EXPECT_EQ(foundRow(1, row), 2) << row;
  FindCell(1, 5);
  EXPECT_FALSE(CellFound());
  EXPECT_EQ(gCurrentCell.insertion, (CellPosition{0, 12})) << "after the run";
  FindCell(1, 1);
  EXPECT_FALSE(CellFound());
  EXPECT_EQ(textAt(1, 3), "run");
}

TEST_F(CellStore, DeleteAndCloseRowGapOnRuns) {
  // A run over rows 6 .. 10 and rows 5 .. 7 deleted: rows 8 .. 10 remain,
  // then renumbered to 5 .. 7.
  putLabel(1, 6, "six", 5);
  DeleteCells(1, 5, 1, 7);
  EXPECT_EQ(foundRow(1, 8), 8);
  // foundRow left the run current, so this reads its count: 5 rows less the deleted rows 6 and 7.
  EXPECT_EQ(ReadRunCount(), 3);
  // The comma runs FindCell first, so CellFound reports on row 7.
  EXPECT_FALSE((FindCell(1, 7), CellFound()));
  // DeleteCells leaves the remaining rows with their numbers. CloseRowGap then moves what lies
  // below row 7 up by 3.
  CloseRowGap(1, 5, 7);
  EXPECT_EQ(foundRow(1, 5), 5);
  EXPECT_EQ(foundRow(1, 7), 5);
  EXPECT_EQ(foundRow(1, 8), 0);

  // A run over rows 3 .. 6: the delete leaves it, the close cuts it to 3 .. 4.
  putLabel(2, 3, "three", 4);
  // This run begins above the deleted rows, and the delete keeps it whole: row 6 is still covered
  // until CloseRowGap takes out the part inside 5 .. 7.
  DeleteCells(2, 5, 2, 7);
  EXPECT_EQ(foundRow(2, 6), 3);
  CloseRowGap(2, 5, 7);
  EXPECT_EQ(foundRow(2, 4), 3);
  EXPECT_EQ(foundRow(2, 5), 0);
  EXPECT_EQ(textAt(2, 4), "three");

  // A run cut down to one row by a delete becomes a plain label.
  putLabel(3, 1, "a long text for one row", 3);
  // Only row 3 is left. The 23 letters need 25 bytes with a run count and 23 without it, so the
  // room for the text changes and every letter must still come back.
  DeleteCells(3, 1, 3, 2);
  FindCell(3, 3);
  ASSERT_TRUE(CellFound());
  EXPECT_FALSE(isRunRecord(gCurrentCell.flags));
  EXPECT_EQ(textAt(3, 3), "a long text for one row");
  EXPECT_EQ(CheckCellStore(), 0);
}

TEST_F(CellStore, OpenRowGapExtendsARunThatReachesIt) {
  putLabel(1, 2, "two", 3);  // 2 .. 4
  putLabel(2, 2, "two", 2);  // 2 .. 3
  putLabel(2, 9, "nine");
  // Two rows open at row 5. The run in column 1 ends at row 4, directly above the gap, and grows
  // by both. The run in column 2 ends at row 3, so row 4 separates it from the gap.
  OpenRowGap(1, 5, 6);
  EXPECT_EQ(foundRow(1, 6), 2) << "2 .. 4 became 2 .. 6";
  OpenRowGap(2, 5, 6);
  EXPECT_EQ(foundRow(2, 4), 0) << "2 .. 3 stays";
  EXPECT_EQ(foundRow(2, 11), 11) << "later rows move down";
}

TEST_F(CellStore, CreateCellsFillsOnlyMissingAddresses) {
  putReal(2, 2, 1.5);
  putLabel(2, 5, "run", 2);  // 5 .. 6
  putReal(3, 1, 7);
  // The rectangle has gaps before, between and after the existing records. The flags given here
  // may reach only the new cells; the old ones keep kind and value.
  CreateCells(2, 1, 3, 7, kKindLabel | kStateEmpty);
  EXPECT_EQ(CheckCellStore(), 0);
  for (int row = 1; row <= 7; ++row) {
    EXPECT_NE(foundRow(2, row), 0) << row;
    EXPECT_NE(foundRow(3, row), 0) << row;
  }
  EXPECT_EQ(foundRow(2, 6), 5) << "the run still covers its second row";
  FindCell(2, 2);
  EXPECT_EQ(ReadReal(), 1.5);
  FindCell(3, 1);
  EXPECT_EQ(ReadReal(), 7);
  // Everything exists: nothing moves and the chain is not unlinked.
  int unlinked = 0;
  // The hook's lambda captures nothing, so it reaches the local count through a static pointer.
  static int* counter;
  counter = &unlinked;
  gCellStore.beforeSheetRecordsMove = [] { ++*counter; };
  CellPosition before = ColumnStart(kEndOfArray);
  CreateCells(2, 1, 3, 7, kKindReal);
  EXPECT_EQ(unlinked, 0);
  EXPECT_EQ(ColumnStart(kEndOfArray), before);
  // Row 8 of column 2 has no record yet. The new one goes in ahead of the records of column 3, so
  // records move and the hook runs once.
  CreateCells(2, 8, 2, 8, kKindReal);
  EXPECT_EQ(unlinked, 1);
  // The hook writes through a pointer to a local of this test, so it must be gone before the test
  // returns.
  gCellStore.beforeSheetRecordsMove = nullptr;
}

TEST_F(CellStore, SplitRunAtTheMiddleRow) {
  putLabel(1, 1, "shared text", 5);  // 1 .. 5
  // Splitting 1 .. 5 at row 3 gives three records: a run 1 .. 2, a plain label at 3 and a run 4 ..
  // 5, each with the full text. The protected bit and the style are checked on the middle one.
  SplitRunAt(1, 3);
  EXPECT_EQ(CheckCellStore(), 0);
  EXPECT_EQ(foundRow(1, 2), 1);
  EXPECT_EQ(ReadRunCount(), 2);
  FindCell(1, 3);
  ASSERT_TRUE(CellFound());
  EXPECT_EQ(gCurrentCell.flags & kKindMask, kKindLabel);
  EXPECT_EQ(gCurrentCell.flags & kProtectedBit, kProtectedBit);
  LoadCellStyle();
  EXPECT_EQ(gStyles.working, (CellStyle{0x2000, 0x4200, 0}));
  EXPECT_EQ(foundRow(1, 5), 4);
  EXPECT_EQ(ReadRunCount(), 2);
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(textAt(1, row), "shared text") << row;
}

TEST_F(CellStore, StylesAreInternedAndCollected) {
  // 256 styles, each used by one cell.
  for (int i = 0; i < kStyleTableSize; ++i) {
    CreateCells(1, i + 1, 1, i + 1, kKindReal);
    FindCell(1, i + 1);
    gStyles.working = {static_cast<std::uint16_t>(i), 0, 0};
    SetCellStyle();
  }
  EXPECT_EQ(gStyles.highest, 255);
  gStyles.working = {7, 0, 0};
  EXPECT_EQ(InternStyle(), 7) << "an existing style is found";
  // Free one: cell 11 takes style 3 instead of its own (10).
  FindCell(1, 11);
  gStyles.working = {3, 0, 0};
  SetCellStyle();
  // The table is full, but no cell uses style 10 any more. The new style has to take over a place
  // already in the table, so highest stays 255.
  FindCell(1, 200);
  gStyles.working = {1000, 0, 0};
  SetCellStyle();
  EXPECT_EQ(gStyles.highest, 255);
  // Cells are compared by the attributes they load and not by a style index, so places in the
  // table may change while the look of each cell may not. Index 10 is cell 11 and index 199 is
  // cell 200.
  for (int i = 0; i < kStyleTableSize; ++i) {
    FindCell(1, i + 1);
    LoadCellStyle();
    std::uint16_t expected = i == 10 ? 3 : i == 199 ? 1000 : static_cast<std::uint16_t>(i);
    EXPECT_EQ(gStyles.working.attributes, expected) << "cell " << i + 1 << " keeps its appearance";
  }
}

TEST_F(CellStore, ScansWalkAColumnWithoutSearching) {
  putReal(5, 2, 1);
  putLabel(5, 4, "run", 3);  // 4 .. 6
  putReal(5, 9, 2);
  std::string seen;
  // The scan is placed once. After that the caller sets gCurrentCell.row before each ScanToRow,
  // here in rising order.
  StartColumnScan(5, 1);
  for (int row = 1; row <= 10; ++row) {
    gCurrentCell.row = static_cast<std::int16_t>(row);
    seen += ScanToRow() ? '#' : '.';
  }
  EXPECT_EQ(seen, ".#.###..#.");
  // NextInColumn goes from record to record and not from row to row, so the run appears once,
  // under row 4.
  PositionColumnScan(5, 1);
  std::string rows;
  while (NextInColumn()) rows += std::to_string(gCurrentCell.row) + " ";
  EXPECT_EQ(rows, "2 4 9 ");
}

TEST_F(CellStore, RangeWalksAndScans) {
  putReal(2, 2, 1);
  putReal(3, 3, 2);
  putLabel(2, 3, "run", 4);  // 3 .. 6
  putReal(4, 1, 3);
  // The walk visits addresses whether or not they have a record. It starts at the first corner,
  // goes along the row towards the second and then takes the next row, here upwards.
  gCurrentRange = {3, 3, 2, 2};  // from C3 towards B2
  BeginRangeWalk();
  std::string walk;
  while (NextRangeAddress()) {
    walk += std::to_string(gCurrentCell.walkColumn) + ":" + std::to_string(gCurrentCell.walkRow) +
            (CellFound() ? "+ " : " ");
  }
  EXPECT_EQ(walk, "3:3+ 2:3+ 3:2 2:2+ ");

  // The scan visits records only, so an empty address such as 2:1 does not appear. The corners may
  // be mixed: B4 and D1 stand for columns 2 .. 4 and rows 1 .. 4.
  gCurrentRange = {2, 4, 4, 1};  // B4 to D1, scanned column by column
  BeginRangeScan();
  std::string scan;
  while (NextRangeCell()) scan += std::to_string(gCurrentCell.column) + ":" + std::to_string(gCurrentCell.row) + " ";
  EXPECT_EQ(scan, "2:2 2:3 3:3 4:1 ") << "the run starting in the range is found once";
}

}  // namespace
