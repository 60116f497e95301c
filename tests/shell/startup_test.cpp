// Start-up as a user meets it: the real program, started headless on a
// command line, and what it leaves on the screen. Every ending exits with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "harness/headless_platform.h"
#include "harness/command_output.h"
#include "harness/run_session.h"
#include "platform/dos_files.h"
#include "shell/startup.h"

namespace {

using harness::RunResult;
using harness::RunSession;

const char* const kUsage = "Correct Syntax is: RUN ProgramName [DataFileName]";

// The DOS form of a session's host directory ("/tmp/run-test-aB1" is
// "C:\TMP\RUN-TEST-AB1").
std::string dosName(const std::string& hostPath) {
  std::string name = "C:" + hostPath;
  for (char& c : name) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

TEST(Startup, NoArgumentsShowsTheUsage) {
  RunSession session;
  RunResult r = session.run({});
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(1), kUsage);
  EXPECT_EQ(r.attribute(1, 1), 0x70) << "the error box is in the error colour";
  EXPECT_EQ(r.attribute(1, 80), 0x70);
  EXPECT_EQ(r.beeps(), 1);
}

TEST(Startup, MissingProgramFileThenTheUsage) {
  RunSession session;
  std::string expected = "File not found: " + dosName(session.directory()) + "\\NOSUCH.OVR";
  RunResult waiting = session.run({"nosuch"});
  EXPECT_EQ(waiting.exitCode, 0);
  EXPECT_EQ(waiting.row(1), expected) << waiting.text();

  RunResult next = session.run({"NOSUCH"}, "~");
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_EQ(next.row(1), kUsage) << "Enter moves on to the usage";
}

TEST(Startup, ImproperVersion) {
  RunSession session;
  session.writeFile("BAD.OVR", "this file ends without the magic");
  session.writeFile("SHORT.OVR", "abc");
  std::string trailer = harness::programTrailer(100);  // claims more data than the file has
  session.writeFile("LONG.OVR", "xy" + trailer);
  for (const char* name : {"BAD", "SHORT", "LONG"}) {
    RunResult r = session.run({name});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.row(1), "Found Improper Version of " + dosName(session.directory()) + "\\" + name + ".OVR")
        << r.text();
  }
}

TEST(Startup, AGoodProgramFileRunsTheMainLoop) {
  RunSession session;
  session.writeProgramFile("budget.ovr");
  // No keys: the headless program ends in READY once the keys are used up.
  RunResult r = session.run({"budget"});
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.row(1), "A1:") << r.text();
  EXPECT_EQ(r.row(4), "        A        B        C        D        E        F        G        H");
  EXPECT_EQ(r.row(5), "1");
  EXPECT_EQ(r.row(24), "20");
  EXPECT_EQ(r.row(25), std::string(75, ' ') + "READY");
  EXPECT_EQ(r.beeps(), 0);
}

// A data file that does not load: while another name is asked for, no file is
// held and the status line says so.
TEST(Startup, NoDataFileHeldShowsRO) {
  RunSession session;
  session.writeProgramFile("APP.OVR");
  RunResult r = session.run({"APP", "NOSUCH"}, "~");
  EXPECT_EQ(r.row(2), "Enter Data File Name:") << r.text();
  EXPECT_EQ(r.row(25).substr(40, 2), "RO") << r.text();
  r = session.run({"APP"});
  EXPECT_EQ(r.row(25).find("RO"), std::string::npos) << "APP.WK1 is held\n" << r.text();
}

TEST(Startup, QuitAsksFirst) {
  RunSession session;
  session.writeProgramFile("APP.OVR");
  // "N" keeps the program running; then a key without a READY action beeps,
  // and the program ends when the keys run out.
  RunResult r = session.run({"APP"}, "/QN{TABLE}");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.beeps(), 1);
  EXPECT_EQ(r.row(2), "") << "the question is gone";
}

TEST(Startup, NamesAreUpperCasedAndGetTheExtension) {
  RunSession session;
  session.writeProgramFile("sub/Plan.Ovr");
  session.writeProgramFile("sub/plan.dat");
  // Lower case, forward slashes, no extension: PLAN.OVR is found.
  RunResult r = session.run({"sub/plan"}, "/QY");
  EXPECT_EQ(r.row(1), "A1:") << r.text();
  // A name with an extension keeps it.
  r = session.run({"SUB\\PLAN.DAT"}, "/QY");
  EXPECT_EQ(r.row(1), "A1:") << r.text();
  r = session.run({"sub/plan.xyz"});
  EXPECT_EQ(r.row(1), "File not found: " + dosName(session.directory()) + "\\SUB\\PLAN.XYZ");
}

TEST(Startup, TokensAreSeparatedByCommas) {
  RunSession session;
  session.writeProgramFile("APP.OVR");
  session.writeDataFile("DATA.WK1");
  RunResult r = session.run({"app,data"}, "/QY");
  EXPECT_EQ(r.row(1), "A1:") << r.text();
}

TEST(Startup, DriveNotReadyThenTheUsage) {
  RunSession session;
  RunResult r = session.run({"Q:APP"});
  EXPECT_EQ(r.row(1), "Disk drive not ready") << r.text();
  r = session.run({"Q:APP"}, "~");
  EXPECT_EQ(r.row(1), kUsage);
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Startup, MappedDrive) {
  RunSession session;
  session.writeProgramFile("disk/d/APP.OVR");
  session.setEnvironment("RUN_DRIVE_D", session.directory() + "/disk/d");
  RunResult r = session.run({"d:\\app"}, "/QY");
  EXPECT_EQ(r.row(1), "A1:") << r.text();
}

TEST(Startup, RefusedNames) {
  RunSession session;
  RunResult r = session.run({"C:FOO:BAR"});
  EXPECT_EQ(r.row(1), "Invalid character in file name");
  r = session.run({"C:FOO:BAR"}, "~");
  EXPECT_EQ(r.row(1), kUsage);
  r = session.run({"nodir/app"});
  EXPECT_EQ(r.row(1), "Directory does not exist: " + dosName(session.directory()) + "\\NODIR") << r.text();
  r = session.run({"nodir/app"}, "~");
  EXPECT_EQ(r.row(1), kUsage);
  r = session.run({std::string(150, 'A')});
  EXPECT_EQ(r.row(1), kUsage) << "a name too long for its buffer";
}

TEST(Startup, OptionsThatAreWrongStopBeforeTheProgram) {
  RunSession session;
  RunResult r = session.run({"--nosuch"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.standardError.find("unknown option --nosuch"), std::string::npos);
  r = session.run({}, "{NOKEY}");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.standardError.find("{NOKEY} names no key"), std::string::npos);
}

// ---- FileNameCheck and FindOnPath in the test process ----------------------------

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDirectory_ = std::filesystem::current_path();
    harness::startHeadless();
    std::strcpy(shell::gStartup.startDirectory, dosName(session_.directory()).c_str());
    ASSERT_EQ(platform::dosChangeDirectory(shell::gStartup.startDirectory), platform::kDosOk);
  }
  void TearDown() override {
    std::filesystem::current_path(savedDirectory_);
    platform::dosFilesInit();
  }
  std::filesystem::path savedDirectory_;
  RunSession session_;
};

TEST_F(FileNames, CheckMakesNamesAbsolute) {
  session_.writeFile("Dir/x", "");
  std::string base = dosName(session_.directory());
  struct Case {
    const char* given;
    std::string result;
  } cases[] = {
      {"app", base + "\\APP"},
      {"dir/App.Ovr", base + "\\DIR\\APP.OVR"},
      {"DIR\\..\\b.c", base + "\\B.C"},
      {"\\tmp\\x", "C:\\TMP\\X"},
      {"c:x", base + "\\X"},
  };
  for (const Case& c : cases) {
    char name[platform::kDosPathMax];
    std::strcpy(name, c.given);
    ASSERT_TRUE(shell::FileNameCheck(name)) << c.given;
    EXPECT_EQ(std::string(name), c.result) << c.given;
  }
  char stays[platform::kDosPathMax] = "";
  ASSERT_EQ(platform::dosGetCurrentDirectory(0, stays), platform::kDosOk);
  EXPECT_EQ("C:\\" + std::string(stays), base) << "the check changes back to the current directory";
}

TEST_F(FileNames, FindOnPathSearchOrder) {
  session_.writeFile("bin/TOOL.HLP", "");
  session_.writeFile("HERE.HLP", "");
  std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (session_.directory() + "/bin:/usr/bin").c_str(), 1);
  std::string base = dosName(session_.directory());
  char found[platform::kDosPathMax];
  shell::FindOnPath(found, "HERE.HLP");
  EXPECT_EQ(std::string(found), base + "\\HERE.HLP") << "the start directory first";
  shell::FindOnPath(found, "tool.hlp");
  EXPECT_EQ(std::string(found), base + "\\BIN\\TOOL.HLP") << "then PATH";
  shell::FindOnPath(found, "NONE.HLP");
  EXPECT_EQ(std::string(found), "");
  shell::FindOnPath(found, "RUN.EXE");
  EXPECT_NE(std::string(found), "") << "the run-time's own executable is the running program";
  EXPECT_EQ(std::string(found).substr(0, 2), "C:");
  setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace

// An application with pull-down menus loads with their layout: the panel is
// one line, the column border the second row, and there are no row numbers.
TEST(Startup, PullDownMenusBringTheirLayout) {
  RunSession session;
  session.writeFile("pd.app", "[settings]\nmenus = pull-down\n\n[cells]\nA1 label = hello\nB2 label = there\n");
  const std::string dir = session.directory();
  harness::CommandOutput built =
      harness::runCommand(std::string(APPC_BINARY) + " " + dir + "/pd.app -o " + dir + "/PD.OVR --data " + dir + "/PD.WK1");
  ASSERT_EQ(built.exitCode, 0) << built.text;
  RunResult r = session.run({"PD"});
  EXPECT_EQ(r.row(1), "A1: PR (F) 'hello") << r.text();
  EXPECT_EQ(r.row(2), "    A        B        C        D        E        F        G        H") << r.text();
  EXPECT_EQ(r.row(3), "hello") << r.text();
  EXPECT_EQ(r.row(4), "         there") << r.text();
  r = session.run({"PD"}, "/W{ESC}{ESC}");
  EXPECT_EQ(r.row(2), "    A        B        C        D        E        F        G        H")
      << "the border is back after the menu\n" << r.text();
}

// The start pause: the title screen stays with "Press any key to continue..."
// where the loading message was, beeps, and waits. Headless it takes one key
// of the script; with none left the program ends there, title and all.
TEST(Startup, TheStartPauseShowsTheTitleAndTakesOneKey) {
  RunSession session;
  session.writeFile("tp.app", "[settings]\nstart-pause = yes\nloading-message = 20,12\nprotect = off\n\n"
                              "[title]\n|\n|   THE TITLE SCREEN\n");
  const std::string dir = session.directory();
  harness::CommandOutput built =
      harness::runCommand(std::string(APPC_BINARY) + " " + dir + "/tp.app -o " + dir + "/TP.OVR --data " + dir + "/TP.WK1");
  ASSERT_EQ(built.exitCode, 0) << built.text;

  RunResult waiting = session.run({"TP"});
  EXPECT_EQ(waiting.exitCode, 0);
  EXPECT_EQ(waiting.row(2), "   THE TITLE SCREEN") << waiting.text();
  EXPECT_EQ(waiting.row(12), std::string(19, ' ') + "Press any key to continue...") << waiting.text();
  EXPECT_EQ(waiting.beeps(), 1);

  RunResult on = session.run({"TP"}, "Xab~");
  EXPECT_EQ(on.row(1), "A1:  (L) 'ab") << "X ended the pause, the rest went to the worksheet\n" << on.text();
  EXPECT_EQ(on.row(25), std::string(75, ' ') + "READY") << on.text();
}
