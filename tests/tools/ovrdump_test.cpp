// `ovrdump` on the files appc writes: what it shows of a program file, a data
// file and a bound executable, and that broken files get a message, not a
// crash.
#include <gtest/gtest.h>

#include "harness/command_output.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Output = harness::CommandOutput;
using harness::runCommand;

// Each test gets its own directory holding APP.OVR and APP.WK1, both compiled from the one source
// in SetUp, so changing a cell there changes the strings the tests expect.
class Ovrdump : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/run-ovrdump-XXXXXX";
    dir_ = mkdtemp(pattern);
    // The temporary stream closes at the end of this statement, so the source is complete on disk
    // before appc reads it.
    std::ofstream(dir_ + "/app.app") << "[settings]\nrecalc = manual\n[names]\nRATE = B2\n"
                                        "[menus]\n/File/Save = never\n[title]\n|{WHITE}Hello\n"
                                        "[cells]\nA1..A3 label = ^Head\nB2 input percent:1 = 5%\n"
                                        "B3 input = 'Ann\nC1 formula currency:2 = +RATE*@SUM(B1..B3)\n";
    // A fatal failure here skips the test body, but TearDown still removes the directory.
    ASSERT_EQ(runCommand(std::string(APPC_BINARY) + " " + dir_ + "/app.app -o " + dir_ + "/APP.OVR --data " + dir_ +
                         "/APP.WK1").exitCode,
              0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  Output dump(const std::string& name) { return runCommand(std::string(OVRDUMP_BINARY) + " " + dir_ + "/" + name); }
  static bool has(const Output& o, const std::string& s) { return o.text.find(s) != std::string::npos; }
  std::string dir_;
};

TEST_F(Ovrdump, ProgramFileShowsSettingsStateCellsAndFormulaCode) {
  Output o = dump("APP.OVR");
  ASSERT_EQ(o.exitCode, 0) << o.text;
  EXPECT_TRUE(has(o, "recalculation            manual"));
  EXPECT_TRUE(has(o, "   1 |{WHITE}Hello"));
  EXPECT_TRUE(has(o, "menu item /File/Save"));
  EXPECT_TRUE(has(o, "A1..A3                 special value protected run centre  \"Head\""));
  EXPECT_TRUE(has(o, "B2                     real empty unprotected style"));
  EXPECT_TRUE(has(o, "\"RATE\" = B2..B2"));
  EXPECT_TRUE(has(o, "percent:1 fill=blank"));
  EXPECT_TRUE(has(o, "  C1 ("));
  EXPECT_TRUE(has(o, "CELLBEGIN C1 len"));
  EXPECT_TRUE(has(o, "AGGRANGE"));
}

TEST_F(Ovrdump, DataFileShowsEveryRecord) {
  Output o = dump("APP.WK1");
  ASSERT_EQ(o.exitCode, 0) << o.text;
  EXPECT_TRUE(has(o, "BOF         2  0x0404"));
  EXPECT_TRUE(has(o, "RANGE       8  B2..B3"));
  // 5% is stored as the double 0.05, which shows as 0.050000000000000003 at 17 significant digits.
  // The 13 bytes are format 1, column 2, row 2 and value 8.
  EXPECT_TRUE(has(o, "NUMBER     13  B2 format 0x31 0.050000000000000003"));
  // The length counts the label prefix and the closing NUL: 5 bytes of format and position, 4 for
  // 'Ann and 1 for the NUL make 10.
  EXPECT_TRUE(has(o, "LABEL      10  B3 format 0x7F \"'Ann\""));
  EXPECT_TRUE(has(o, "5 records"));
}

TEST_F(Ovrdump, BoundExecutableShowsItsMenusAndItsApplication) {
  ASSERT_EQ(runCommand(std::string(APPC_BINARY) + " --bind " + dir_ + "/BOUND " + dir_ + "/app.app").exitCode, 0);
  Output o = dump("BOUND");
  ASSERT_EQ(o.exitCode, 0) << o.text.substr(0, 500);
  EXPECT_TRUE(has(o, "560 entries in 115 menus"));
  EXPECT_TRUE(has(o, "menu 5 (entries"));
  EXPECT_TRUE(has(o, "[2] \"Save\"       \"Save data in a worksheet file\""));
  EXPECT_TRUE(has(o, "CELLBEGIN C1"));
}

TEST_F(Ovrdump, BrokenFilesAreReportedNotTrusted) {
  std::ifstream in(dir_ + "/APP.OVR", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto write = [&](const std::string& name, const std::vector<char>& b) {
    // Opening truncates, so each pass of the loop below replaces BROKEN.OVR completely.
    std::ofstream(dir_ + "/" + name, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  };
  // Every stream's bytes overwritten in turn, and the file cut short.
  for (std::size_t at = 512; at + 8 < bytes.size(); at += 37) {
    // A fresh copy keeps the damage to one window of 8 bytes: 512 to 519, then 549 to 556, and so
    // on. The first 512 bytes stay intact.
    std::vector<char> b = bytes;
    for (std::size_t i = at; i < at + 8; ++i) b[i] = static_cast<char>(0xA5 ^ i);
    write("BROKEN.OVR", b);
    Output o = dump("BROKEN.OVR");
    // Either code is accepted, as a damaged file may still be readable; a 1 must come with a
    // message.
    EXPECT_TRUE(o.exitCode == 0 || o.exitCode == 1) << "at " << at << ": " << o.text.substr(0, 300);
    if (o.exitCode == 1) {
      EXPECT_TRUE(has(o, "ovrdump: ")) << at;
    }
  }
  write("SHORT.OVR", std::vector<char>(bytes.begin(), bytes.begin() + 100));
  Output shortFile = dump("SHORT.OVR");
  EXPECT_EQ(shortFile.exitCode, 1);
  EXPECT_TRUE(has(shortFile, "is no program file, data file or executable"));
  // Little-endian type and length pairs: type 0 with length 2 and body 4, 4, then type 14 claiming
  // 50 bytes where none follow.
  std::vector<char> data = {0, 0, 2, 0, 4, 4, 14, 0, 50, 0};  // a record longer than the file
  write("CUT.WK1", data);
  Output cut = dump("CUT.WK1");
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_TRUE(has(cut, "runs past the end"));
}

}  // namespace
