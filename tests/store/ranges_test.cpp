// Addresses and range names: parsing with its limits, address texts, and the
// sorted name table in column 798.
#include <gtest/gtest.h>
#include <string>

#include "core/string_stack.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/store_fixture.h"

namespace {

using namespace store;
using namespace storetest;

using Ranges = StoreTest;

// Quiet parsing keeps a refused address from showing a box, which TearDown would report as a
// failure. ParseCellAddress leaves the text on the stack, so it is popped here. The default -1
// skips the comparison of the coordinates.
bool parses(const std::string& text, int column = -1, int row = -1) {
  core::PushText(text);
  gRanges.quietLevel = 1;
  ParseCellAddress();
  gRanges.quietLevel = 0;
  core::Pop();
  bool valid = gRanges.parseStatus == kParseValid;
  if (valid && column >= 0) {
    EXPECT_EQ(gRanges.parsedColumn, column) << text;
    EXPECT_EQ(gRanges.parsedRow, row) << text;
  }
  return valid;
}

std::string rangeText() {
  PushRangeText();
  std::string text(core::TopText());
  core::Pop();
  return text;
}

// Unlike in parses, nothing is popped here: the text is left to ParseRangeQuiet. After a success
// rangeText gives the range that was read.
bool range(const std::string& text) {
  core::PushText(text);
  return ParseRangeQuiet();
}

TEST_F(Ranges, CellAddresses) {
  for (const char* text : {"a1", "A1", "$A$1", "$A1", "A$1"}) EXPECT_TRUE(parses(text, 1, 1)) << text;
  // JA is 10 * 26 + 1 = 261, past the last ordinary column IV, 9 * 26 + 22 = 256.
  for (const char* text : {"A1$", "A1B", "1A", "A", "", "A-1", "JA1"}) EXPECT_FALSE(parses(text)) << text;
  EXPECT_TRUE(parses("IV1", 256, 1));
  EXPECT_TRUE(parses("A0", 1, 0)) << "no lower bound on the row";

  gCellStore.sheetLastRow = 8000;
  EXPECT_TRUE(parses("IV8000", 256, 8000));
  EXPECT_FALSE(parses("IV8001"));
  EXPECT_FALSE(parses("IW1"));
  // The override lets column 257 pass, and the row limit becomes 32009 whatever sheetLastRow says.
  gRanges.extentOverride = true;
  EXPECT_TRUE(parses("IW1", 257, 1));
  EXPECT_FALSE(parses("JA1")) << "column 261 is never an address";
  EXPECT_TRUE(parses("A32009", 1, 32009));
  EXPECT_FALSE(parses("A32010"));
  // In 16 signed bits 100000 would become -31072, which is below the upper limit, so the row must
  // be refused before any such narrowing.
  EXPECT_FALSE(parses("A100000"));
  gRanges.extentOverride = false;
}

TEST_F(Ranges, AnInvalidAddressIsShownUnlessQuiet) {
  core::PushText("ZZ9");
  ParseCellAddress();
  core::Pop();
  // Taking the texts also empties the list. A box left in it would fail the test in TearDown.
  EXPECT_EQ(takeShownErrors(), std::vector<std::string>{"ZZ9 -- Invalid Coordinate"});
}

TEST_F(Ranges, AddressTexts) {
  struct Case {
    int column;
    const char* letters;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"}};
  // The letters count in 26s without a zero digit: 52 is 1 * 26 + 26, AZ, and 53 is 2 * 26 + 1,
  // BA.
  for (const Case& c : cases) {
    PushCellAddressText(c.column, 12);
    EXPECT_EQ(core::TopText(), std::string(c.letters) + "12");
    core::Pop();
  }
  gCurrentRange = {1, 1, 2, 5};
  EXPECT_EQ(rangeText(), "A1..B5");
  gCurrentRange = {0, 1, 2, 5};
  EXPECT_EQ(rangeText(), "");
}

TEST_F(Ranges, RangesAreNormalised) {
  // One period separates two addresses as well as two periods do, and the lower corner comes out
  // first.
  EXPECT_TRUE(range("B5.A1"));
  EXPECT_EQ(rangeText(), "A1..B5");
  EXPECT_TRUE(range("B5..A1"));
  EXPECT_EQ(rangeText(), "A1..B5");
  EXPECT_EQ(gRanges.parsedColumn, 1);
  EXPECT_TRUE(range("$C3"));
  EXPECT_EQ(rangeText(), "C3..C3");
  EXPECT_FALSE(range("A1.")) << "a single period is no range, and no name";
}

TEST_F(Ranges, NamesAreOneTableSortedByName) {
  gCurrentRange = {1, 1, 1, 1};
  core::PushText("total");
  CreateRangeName();
  gCurrentRange = {2, 2, 3, 4};
  core::PushText("TOTAL");
  CreateRangeName();
  gCurrentRange = {5, 6, 7, 8};
  core::PushText("Total");
  CreateRangeName();
  EXPECT_EQ(gRanges.nameCount, 1) << "one name whatever the case";
  EXPECT_TRUE(range("total"));
  EXPECT_EQ(rangeText(), "E6..G8") << "the range of the last creation";

  for (const char* name : {"M", "B", "Z", "AA", "A", "TOTALS"}) {
    // The row is the character code of the name's first letter, so a range shows where it came
    // from: Z is 90 and gives A90..A90.
    gCurrentRange = {1, static_cast<std::int16_t>(name[0]), 1, static_cast<std::int16_t>(name[0])};
    core::PushText(name);
    CreateRangeName();
  }
  EXPECT_EQ(gRanges.nameCount, 7);
  std::string order;
  for (int row = 1; row <= gRanges.nameCount; ++row) {
    // Each table row holds one name with kNameTrailingBytes bytes behind it, which are cut off
    // before the order is compared.
    std::string entry = textAt(kRangeNameColumn, row);
    order += entry.substr(0, entry.size() - kNameTrailingBytes) + " ";
  }
  EXPECT_EQ(order, "A AA B M TOTAL TOTALS Z ");
  EXPECT_EQ(CheckCellStore(), 0);

  core::PushText("m");
  // A result of 0 reports a deletion, a negative one a name that does not exist. Lower case finds
  // M too.
  EXPECT_EQ(DeleteRangeName(), 0);
  core::PushText("m");
  EXPECT_LT(DeleteRangeName(), 0);
  EXPECT_EQ(gRanges.nameCount, 6);
  EXPECT_TRUE(range("Z"));
  EXPECT_EQ(rangeText(), "A90..A90");
  EXPECT_FALSE(range("M"));
}

TEST_F(Ranges, ALastRowOfFFFFFollowsTheSheet) {
  gCurrentRange = {1, 1, 2, -1};
  core::PushText("COLUMN");
  CreateRangeName();
  // Set after the name was created, so the row -1 must be resolved at lookup and not at creation.
  gCellStore.sheetLastRow = 120;
  EXPECT_TRUE(range("column"));
  EXPECT_EQ(rangeText(), "A1..B120");
}

TEST_F(Ranges, DeletingTheOnlyNameEmptiesTheTable) {
  gCurrentRange = {1, 1, 1, 1};
  core::PushText("ONLY");
  CreateRangeName();
  core::PushText("only");
  EXPECT_EQ(DeleteRangeName(), 0);
  EXPECT_EQ(gRanges.nameCount, 0);
  FindCell(kRangeNameColumn, 1);
  EXPECT_FALSE(CellFound());
  core::PushText("ONLY");
  // Table rows count from 1, so a result below 1 cannot be mistaken for a row.
  EXPECT_LT(FindRangeName(), 1);
}

}  // namespace
