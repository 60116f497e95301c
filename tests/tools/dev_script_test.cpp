// The setup-and-run script `./dev run` without a terminal, its output sent to
// a file: a copy of the script in a directory of its own, with the built
// `run` and the loan example where the script looks for them, and stand-ins
// for the build and the package check (the build prints a line, as the real
// one does). The file keeps the build's line, then the screen the program
// ended with; only options, or nothing, start the example.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "harness/command_output.h"
#include "harness/run_session.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBuildLine = "[1/1] Linking CXX executable bin/run";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class DevScript : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = session_.directory();
    fs::copy_file(DEV_SCRIPT, dir + "/dev");
    fs::create_directories(dir + "/build/bin");
    fs::create_directories(dir + "/build/examples");
    fs::create_symlink(RUN_BINARY, dir + "/build/bin/run");
    for (const char* name : {"LOAN.OVR", "LOAN.WK1"}) {
      fs::copy_file(std::string(EXAMPLES_DIR) + "/" + name, dir + "/build/examples/" + name);
    }
    session_.writeFile("stubs/cmake", std::string("#!/bin/sh\n[ \"$1\" = --build ] && echo '") + kBuildLine +
                                          "'\nexit 0\n");
    session_.writeFile("stubs/dpkg-query", "#!/bin/sh\necho 'install ok installed'\n");
    for (const char* name : {"dev", "stubs/cmake", "stubs/dpkg-query"}) {
      fs::permissions(dir + "/" + name, fs::perms::owner_all, fs::perm_options::add);
    }
  }

  // `./dev run ARGS > log.txt 2>&1`, with no terminal; what the file holds.
  std::string devRun(const std::string& args) const {
    const std::string dir = session_.directory();
    harness::CommandOutput out = harness::runCommand("cd " + dir + " && PATH=" + dir + "/stubs:$PATH ./dev run " +
                                                     args + " > log.txt 2>&1 < /dev/null");
    EXPECT_EQ(out.exitCode, 0) << out.text;
    return readFile(dir + "/log.txt");
  }

  harness::RunSession session_;
};

TEST_F(DevScript, TheScreenFollowsTheBuildAndOptionsAloneStartTheExample) {
  struct Case {
    const char* args;
    const char* shown;   // a text the screen must show
    bool example;        // the loan example ran
  } cases[] = {
      {"", "READY", true},
      {"--keys /", "Worksheet Range Copy", true},
      {"--keys '{DOWN}' --headless", "A2:", true},
      {"nosuch --keys '~'", "Correct Syntax is: RUN ProgramName [DataFileName]", false},
  };
  for (const Case& c : cases) {
    std::string log = devRun(c.args);
    SCOPED_TRACE(std::string("./dev run ") + c.args + "\n" + log);
    EXPECT_EQ(log.rfind(std::string(kBuildLine) + "\n", 0), 0u) << "the build's line stays first";
    EXPECT_EQ(log.find('\0'), std::string::npos) << "no NUL bytes";
    EXPECT_NE(log.find(c.shown), std::string::npos);
    EXPECT_EQ(log.find("Loan calculator") != std::string::npos, c.example);
  }
}

}  // namespace
