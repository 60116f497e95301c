// The savings planner example run by the real program, as a user drives it:
// the start macro and the pop-up menu it leaves open, the items' questions,
// typing under the Edit item with its error trap, the report that a FOR loop
// writes into PLAN.TXT and that is read back into a box, and the function
// keys the start binds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness/run_session.h"

namespace {

using harness::RunResult;
using harness::RunSession;

class SavingsExample : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"SAVINGS.OVR", "SAVINGS.WK1"}) {
      std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/" + name, session_.directory() + "/" + name);
    }
  }
  RunResult run(const std::string& keys) const { return session_.run({"SAVINGS"}, keys); }

  // What the report file holds; empty when there is none.
  std::string planFile() const {
    std::ifstream in(session_.directory() + "/PLAN.TXT", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  RunSession session_;
};

// Screen row of sheet row r (the grid starts on screen row 5).
int rowOf(int sheetRow) { return 4 + sheetRow; }

// The first screen row that shows the text, or 0.
int rowWith(const RunResult& r, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (r.row(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

bool shows(const RunResult& r, int row, const std::string& text) { return r.row(row).find(text) != std::string::npos; }

// The items of the menu, one a line in its box, in order.
constexpr const char* kItems[] = {"Name", "Deposit", "Interest", "Years", "Edit", "Report", "Summary"};

bool menuShown(const RunResult& r) {
  int first = rowWith(r, kItems[0]);
  if (first == 0) return false;
  for (int i = 1; i < static_cast<int>(std::size(kItems)); ++i) {
    if (!shows(r, first + i, kItems[i])) return false;
  }
  return true;
}

// The report of 200 a month at 4% for five years.
const std::string kFiveYears =
    "Savings plan for Pat\r\n"
    "200.00 a month at 4.00% a year for 5 years\r\n"
    "Year 1: 2444.49\r\n"
    "Year 2: 4988.58\r\n"
    "Year 3: 7636.31\r\n"
    "Year 4: 10391.92\r\n"
    "Year 5: 13259.80\r\n"
    "Balance at the end: 13259.80\r\n";

// Esc leaves the menu that the start opens.
TEST_F(SavingsExample, StartsOnTheFirstInputWithThePlanCalculated) {
  RunResult r = run("{ESC}");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.row(1), "B3: U (L) 'Pat") << r.text();
  EXPECT_TRUE(shows(r, rowOf(8), "$13,259.80")) << r.text();
  EXPECT_TRUE(shows(r, rowOf(10), "$1,259.80")) << r.text();
  EXPECT_EQ(r.row(25).substr(75), "READY") << r.text();
}

TEST_F(SavingsExample, TheMenuPopsUpAtTheStartAndOnEscInReady) {
  RunResult r = run("");
  EXPECT_TRUE(menuShown(r)) << "one item a line, in a box\n" << r.text();
  r = run("{ESC}");
  EXPECT_FALSE(menuShown(r)) << r.text();
  EXPECT_EQ(rowWith(r, "Summary"), 0) << "the box is gone\n" << r.text();
  r = run("{ESC}{ESC}");
  EXPECT_TRUE(menuShown(r)) << r.text();
}

TEST_F(SavingsExample, TheItemsAskForTheFiguresAndThePlanFollows) {
  RunResult r = run("N");
  EXPECT_NE(rowWith(r, "Saver's name:"), 0) << r.text();
  EXPECT_LE(rowWith(r, "Saver's name:"), 3) << "on the control panel\n" << r.text();
  r = run("NAnn~D250~I5%~Y3~{ESC}");
  EXPECT_EQ(r.row(25).substr(75), "READY") << r.text();
  EXPECT_TRUE(shows(r, rowOf(3), "Ann")) << r.text();
  EXPECT_TRUE(shows(r, rowOf(4), "$250.00")) << r.text();
  EXPECT_TRUE(shows(r, rowOf(5), "5.00%")) << r.text();
  EXPECT_TRUE(shows(r, rowOf(6), " 3")) << r.text();
  EXPECT_TRUE(shows(r, rowOf(8), "$9,688.33")) << "250 a month at 5% for 3 years\n" << r.text();
}

// Edit lets the user type one entry; one that the sheet refuses goes to the
// item's error trap, which explains it in a box instead of the error box.
TEST_F(SavingsExample, EditTakesAnEntryAndItsTrapExplainsARefusedOne) {
  RunResult r = run("ESue~{ESC}");
  EXPECT_EQ(r.row(1), "B3: U (L) 'Sue") << r.text();
  EXPECT_EQ(r.row(25).substr(75), "READY") << r.text();

  r = run("E{LEFT}x");
  int help = rowWith(r, "Only the yellow cells take entries.");
  ASSERT_GT(help, 0) << r.text();
  EXPECT_TRUE(shows(r, help - 1, "Protected cell")) << "the trapped error's text\n" << r.text();
  EXPECT_NE(r.row(1).rfind("Protected cell", 0), 0u) << "no error box\n" << r.text();

  r = run("E{LEFT}x~");
  EXPECT_EQ(rowWith(r, "Only the yellow cells take entries."), 0) << "a key closes the box\n" << r.text();
  EXPECT_TRUE(menuShown(r)) << "and the menu is back\n" << r.text();
}

// A line a year from the FOR loop; then the file is read back line by line
// and its first and last lines are shown.
TEST_F(SavingsExample, ReportWritesThePlanYearByYearAndReadsItBack) {
  RunResult r = run("R");
  EXPECT_EQ(planFile(), kFiveYears);
  int heading = rowWith(r, "PLAN.TXT is written. It begins and ends:");
  ASSERT_GT(heading, 0) << r.text();
  EXPECT_TRUE(shows(r, heading + 1, "Savings plan for Pat")) << r.text();
  EXPECT_TRUE(shows(r, heading + 2, "Balance at the end: 13259.80")) << r.text();

  // Fewer years, fewer lines; none at all for no years.
  run("Y2~R");
  EXPECT_EQ(planFile(),
            "Savings plan for Pat\r\n200.00 a month at 4.00% a year for 2 years\r\n"
            "Year 1: 2444.49\r\nYear 2: 4988.58\r\nBalance at the end: 4988.58\r\n");
  run("Y0~R");
  EXPECT_EQ(planFile(), "Savings plan for Pat\r\n200.00 a month at 4.00% a year for 0 years\r\nBalance at the end: 0.00\r\n");
}

// The start binds F7 to the report and F8 to the summary box.
TEST_F(SavingsExample, FunctionKeysWriteTheReportAndShowTheSummary) {
  RunResult r = run("{ESC}{F8}");
  int first = rowWith(r, "Savings plan for Pat");
  ASSERT_GT(first, 0) << r.text();
  EXPECT_TRUE(shows(r, first + 1, "200.00 a month at 4.00% a year for 5 years")) << r.text();
  EXPECT_TRUE(shows(r, first + 2, "Balance at the end: 13259.80")) << r.text();
  EXPECT_TRUE(shows(r, first + 3, "Interest earned: 1259.80")) << r.text();
  EXPECT_EQ(planFile(), "") << "F8 writes nothing";

  r = run("{ESC}{F7}");
  EXPECT_EQ(planFile(), kFiveYears);
  EXPECT_NE(rowWith(r, "PLAN.TXT is written. It begins and ends:"), 0) << r.text();
}

}  // namespace
