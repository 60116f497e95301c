// The loan example run by the real program, as a user drives it: the loaded
// application with its values, typing into an input cell and seeing the
// dependent formulas change, refusals of protected cells, manual
// recalculation with CALC and F9, and editing with F2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness/command_output.h"
#include "harness/run_session.h"

namespace {

using harness::RunResult;
using harness::RunSession;

class LoanExample : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LOAN.OVR", "LOAN.WK1"}) {
      std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/" + name, session_.directory() + "/" + name);
    }
  }
  RunResult run(const std::string& keys) const { return session_.run({"LOAN"}, keys); }

  RunSession session_;
};

// Screen row of sheet row r (the grid starts on screen row 5).
int rowOf(int sheetRow) { return 4 + sheetRow; }

TEST_F(LoanExample, LoadsWithItsValuesCalculated) {
  RunResult r = run("");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.row(1), "A1: PR (L) 'Loan calculator") << r.text();
  EXPECT_NE(r.row(rowOf(5)).find("$150,000.00"), std::string::npos) << r.text();
  EXPECT_NE(r.row(rowOf(9)).find("$948.10"), std::string::npos) << "the payment of the data file's loan\n" << r.text();
  EXPECT_NE(r.row(rowOf(16)).find("149,864.40"), std::string::npos) << "the balance after month 1\n" << r.text();
}

TEST_F(LoanExample, TypingAnAmountRecalculatesThePayment) {
  RunResult r = run("{DOWN 4}{RIGHT}200000~");
  EXPECT_EQ(r.row(1), "B5: U (V) 200000") << r.text();
  EXPECT_NE(r.row(rowOf(5)).find("$200,000.00"), std::string::npos) << r.text();
  EXPECT_NE(r.row(rowOf(9)).find("$1,264.14"), std::string::npos) << r.text();
  EXPECT_EQ(r.beeps(), 0);
}

TEST_F(LoanExample, ProtectedCellsRefuseEntries) {
  RunResult r = run("{DOWN 4}x");
  EXPECT_EQ(r.row(1), "Protected cell") << r.text();
}

// The same application compiled with manual recalculation.
TEST_F(LoanExample, ManualRecalculationShowsCalcUntilF9) {
  std::ifstream in(std::string(EXAMPLES_SOURCE_DIR) + "/loan/loan.app");
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = source.find("recalc = automatic");
  ASSERT_NE(at, std::string::npos);
  source.replace(at, 18, "recalc = manual");
  session_.writeFile("manual.app", source);
  std::string dir = session_.directory();
  ASSERT_EQ(std::system((std::string(APPC_BINARY) + " " + dir + "/manual.app -o " + dir + "/LOAN.OVR > /dev/null").c_str()), 0);

  RunResult r = run("{DOWN 4}{RIGHT}200000~");
  EXPECT_NE(r.row(rowOf(5)).find("$200,000.00"), std::string::npos) << r.text();
  EXPECT_EQ(r.row(rowOf(9)).find("$1,264.14"), std::string::npos) << "not yet recalculated\n" << r.text();
  EXPECT_NE(r.row(25).find("CALC"), std::string::npos) << r.text();
  r = run("{DOWN 4}{RIGHT}200000~{CALC}");
  EXPECT_NE(r.row(rowOf(9)).find("$1,264.14"), std::string::npos) << r.text();
  EXPECT_EQ(r.row(25).find("CALC"), std::string::npos) << r.text();
}

TEST_F(LoanExample, EditingAnInputCellWithF2) {
  RunResult r = run("{DOWN 4}{RIGHT}{EDIT}{BS}{BS}{BS}{BS}{BS}{BS}90000~");
  EXPECT_EQ(r.row(1), "B5: U (V) 90000") << r.text();
  EXPECT_NE(r.row(rowOf(5)).find("$90,000.00"), std::string::npos) << r.text();
}

// The example asks before quitting with changes: right after loading, Y ends
// the program at once (still in MENU, the N left over); after an entry has
// recalculated the sheet, the question comes and N keeps the program in READY.
TEST_F(LoanExample, QuitWarnsOnlyAfterAChange) {
  RunResult r = run("/QYN");
  EXPECT_EQ(r.row(25).substr(76), "MENU") << r.text();
  r = run("{DOWN 4}{RIGHT}5~/QYN");
  EXPECT_EQ(r.row(1), "B5: U (V) 5") << r.text();
  EXPECT_EQ(r.row(25).substr(75), "READY") << r.text();
  // File Get puts the file's values back, and with them an unchanged sheet.
  r = run("{DOWN 4}{RIGHT}5~/FGLOAN~/QYN");
  EXPECT_EQ(r.row(1), "B5: U (V) 150000") << r.text();
  EXPECT_EQ(r.row(25).substr(76), "MENU") << r.text();
}

// A bound executable carries the application and goes by its own name: it
// runs without a program file, and its data file is LOANB.WK1 unless named.
TEST_F(LoanExample, ABoundCopyRunsOnItsOwn) {
  std::string dir = session_.directory();
  harness::CommandOutput bind = harness::runCommand(std::string(APPC_BINARY) + " --bind " + dir + "/LOANB " +
                                                    std::string(EXAMPLES_SOURCE_DIR) + "/loan/loan.app");
  ASSERT_EQ(bind.exitCode, 0) << bind.text;
  std::filesystem::copy_file(dir + "/LOAN.WK1", dir + "/LOANB.WK1");
  harness::CommandOutput run = harness::runCommand("cd " + dir + " && ./LOANB --headless --screen screen.txt");
  ASSERT_EQ(run.exitCode, 0) << run.text;
  std::ifstream in(dir + "/screen.txt");
  std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(screen.find("Loan calculator"), std::string::npos) << screen;
  EXPECT_NE(screen.find("$948.10"), std::string::npos) << screen;
}

}  // namespace
