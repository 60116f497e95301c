// The program in a real terminal: tmux at 80 x 25 runs `run NOSUCH` from a
// shell. The error box shows in the error colour, Enter moves on to the usage,
// Enter again ends the program, and the shell comes back with the terminal's
// modes as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "harness/command_output.h"
#include "harness/run_session.h"

namespace {

std::string shell(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> chunk;
    std::size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), n);
    pclose(pipe);
  }
  return output;
}

class Tmux {
 public:
  // A server of its own for each session: a new server on the socket of one
  // still shutting down would not start.
  Tmux() : socket_("run-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions)) {
    started_ = std::system(("tmux -L " + socket_ +
                            " -f /dev/null new-session -d -x 80 -y 25 -s t sh").c_str()) == 0;
  }
  ~Tmux() { shell("tmux -L " + socket_ + " kill-server"); }
  bool started() const { return started_; }

  void type(const std::string& keys) const { shell("tmux -L " + socket_ + " send-keys -t t " + keys); }

  // The pane's text; with escapes, its colours as tmux reports them.
  std::string capture(bool escapes = false) const {
    return shell("tmux -L " + socket_ + " capture-pane -t t -p" + (escapes ? " -e" : ""));
  }

  // The terminal's cursor: "hidden", or "at COLUMN,ROW" (0-based).
  std::string cursor() const {
    std::string state = shell("tmux -L " + socket_ + " display -p -t t '#{cursor_flag} #{cursor_x},#{cursor_y}'");
    if (state.rfind("0 ", 0) == 0) return "hidden";
    return "at " + state.substr(2, state.find('\n') - 2);
  }

  // Waits until `ready` holds; false after 20 seconds.
  bool waitUntil(const std::function<bool()>& ready) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Waits until the pane shows `text`.
  bool waitFor(const std::string& text) const {
    return waitUntil([&] { return capture().find(text) != std::string::npos; });
  }

  // Waits until the cursor is as `state` says (see cursor()).
  bool waitForCursor(const std::string& state) const {
    return waitUntil([&] { return cursor() == state; });
  }

 private:
  static inline int sessions = 0;
  std::string socket_;
  bool started_ = false;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(TerminalSession, ErrorBoxInARealTerminal) {
  ASSERT_EQ(shell("command -v tmux").empty(), false) << "tmux is needed (the setup script installs it)";
  harness::RunSession session;
  Tmux tmux;
  ASSERT_TRUE(tmux.started());
  const std::string dir = session.directory();
  tmux.type("'cd " + dir + " && stty -g > before && " + RUN_BINARY +
            " nosuch; echo \"exit $?\" > status; stty -g > after; echo DONE$((40+2))' Enter");

  ASSERT_TRUE(tmux.waitFor("File not found: ")) << tmux.capture();
  std::string coloured = tmux.capture(true);
  std::size_t box = coloured.find("File not found: ");
  ASSERT_NE(box, std::string::npos);
  std::string before = coloured.substr(coloured.rfind('\n', box) + 1, box - coloured.rfind('\n', box) - 1);
  // Attribute 70h: black on light grey.
  EXPECT_NE(before.find("30"), std::string::npos) << before;
  EXPECT_NE(before.find("47"), std::string::npos) << before;
  EXPECT_NE(tmux.capture().find("NOSUCH.OVR"), std::string::npos);

  tmux.type("Enter");
  ASSERT_TRUE(tmux.waitFor("Correct Syntax is: RUN ProgramName [DataFileName]")) << tmux.capture();
  tmux.type("Enter");
  ASSERT_TRUE(tmux.waitFor("DONE42")) << tmux.capture();

  EXPECT_EQ(readFile(dir + "/status"), "exit 0\n");
  EXPECT_EQ(readFile(dir + "/before"), readFile(dir + "/after")) << "the terminal's modes are given back";
  std::string screen = tmux.capture();
  EXPECT_EQ(screen.find("Correct Syntax"), std::string::npos) << "the shell's screen is back:\n" << screen;
  EXPECT_NE(screen.find("DONE$((40+2))"), std::string::npos) << "with the command line typed before:\n" << screen;
}

TEST(TerminalSession, EndedBySignalTheTerminalComesBack) {
  harness::RunSession session;
  session.writeProgramFile("APP.OVR");
  Tmux tmux;
  ASSERT_TRUE(tmux.started());
  const std::string dir = session.directory();
  tmux.type("'cd " + dir + " && stty -g > before && sh -c \"echo \\$\\$ > pid; exec " + RUN_BINARY +
            " app\"; echo \"exit $?\" > status; stty -g > after; echo DONE$((40+2))' Enter");
  ASSERT_TRUE(tmux.waitFor("READY")) << tmux.capture();
  pid_t pid = static_cast<pid_t>(std::stol(readFile(dir + "/pid")));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(tmux.waitFor("DONE42")) << tmux.capture();
  EXPECT_EQ(readFile(dir + "/status"), "exit 0\n");
  EXPECT_EQ(readFile(dir + "/before"), readFile(dir + "/after"));
  EXPECT_EQ(tmux.capture().find("READY"), std::string::npos) << "the worksheet screen is gone";
}

}  // namespace

namespace {

// The screen row that starts with `prefix`, or "".
std::string rowStartingWith(const std::string& screen, const std::string& prefix) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return "";
}

}  // namespace

// Typing into the worksheet and moving in a real terminal: a label, a formula
// evaluated once, arrow keys, the slash menu and its description line.
TEST(TerminalSession, EntriesMovesAndMenusInARealTerminal) {
  harness::RunSession session;
  session.writeProgramFile("APP.OVR");
  Tmux tmux;
  ASSERT_TRUE(tmux.started());
  tmux.type("'cd " + session.directory() + " && " + RUN_BINARY + " app; echo DONE$((40+2))' Enter");
  ASSERT_TRUE(tmux.waitFor("READY")) << tmux.capture();
  tmux.type("Right Down");
  ASSERT_TRUE(tmux.waitFor("B2:")) << tmux.capture();
  tmux.type("hello Enter");
  ASSERT_TRUE(tmux.waitFor("B2:  (L) 'hello")) << tmux.capture();
  tmux.type("Down '+2*3' Enter");
  ASSERT_TRUE(tmux.waitFor("B3:  (V) 6")) << tmux.capture();
  std::string screen = tmux.capture();
  EXPECT_EQ(rowStartingWith(screen, "2 "), "2            hello") << screen;
  EXPECT_EQ(rowStartingWith(screen, "3 "), "3                   6") << screen;
  tmux.type("/");
  ASSERT_TRUE(tmux.waitFor("Worksheet Range Copy Move File Print Graph Data System Video Quit")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Global Insert Delete Column Erase Titles Windows Status"), std::string::npos)
      << "the description line names the Worksheet menu's items:\n" << tmux.capture();
  tmux.type("Q Y");
  ASSERT_TRUE(tmux.waitFor("DONE42")) << tmux.capture();
}

// The savings example in a real terminal: its start macro opens the pop-up
// menu, an item's question waits, and Ctrl-C (Ctrl-Break) into that running
// macro stops it: READY, the menu gone, the answer not stored. Esc brings the
// menu back; the program ends with the terminal's modes as they were.
TEST(TerminalSession, CtrlBreakStopsTheSavingsExamplesRunningMacro) {
  harness::RunSession session;
  const std::string dir = session.directory();
  for (const char* name : {"SAVINGS.OVR", "SAVINGS.WK1"}) {
    std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/" + name, dir + "/" + name);
  }
  Tmux tmux;
  ASSERT_TRUE(tmux.started());
  tmux.type("'cd " + dir + " && stty -g > before && " + RUN_BINARY +
            " SAVINGS SAVINGS.WK1; stty -g > after; echo DONE$((40+2))' Enter");
  ASSERT_TRUE(tmux.waitFor("Summary")) << "the start opens the menu\n" << tmux.capture();
  tmux.type("N");
  ASSERT_TRUE(tmux.waitFor("Saver's name:")) << tmux.capture();
  tmux.type("Z o e");
  ASSERT_TRUE(tmux.waitFor("Saver's name: Zoe")) << tmux.capture();
  tmux.type("C-c");
  ASSERT_TRUE(tmux.waitFor("READY")) << tmux.capture();
  std::string screen = tmux.capture();
  EXPECT_EQ(screen.find("Saver's name:"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Summary"), std::string::npos) << "the menu is gone\n" << screen;
  EXPECT_EQ(rowStartingWith(screen, "B3:"), "B3: U (L) 'Pat") << "the answer is not stored\n" << screen;

  tmux.type("Escape");
  ASSERT_TRUE(tmux.waitFor("Summary")) << "Esc in READY runs the menu's macro again\n" << tmux.capture();
  tmux.type("Escape");
  ASSERT_TRUE(tmux.waitFor("READY")) << tmux.capture();
  tmux.type("/ Q Y");
  if (!tmux.waitFor("DONE42")) {
    ASSERT_NE(tmux.capture().find("Changes not saved"), std::string::npos) << tmux.capture();
    tmux.type("Y");
    ASSERT_TRUE(tmux.waitFor("DONE42")) << tmux.capture();
  }
  EXPECT_EQ(readFile(dir + "/before"), readFile(dir + "/after"));
}

namespace {

// Compiles an application source into NAME.OVR and NAME.WK1 in the session.
void buildApplication(const harness::RunSession& session, const std::string& name, const std::string& source) {
  const std::string dir = session.directory();
  session.writeFile(name + ".app", source);
  harness::CommandOutput built = harness::runCommand(std::string(APPC_BINARY) + " " + dir + "/" + name +
                                                     ".app -o " + dir + "/" + name + ".OVR --data " + dir +
                                                     "/" + name + ".WK1");
  ASSERT_EQ(built.exitCode, 0) << built.text;
}

// Row r (1-based) of a captured pane.
std::string paneRow(const std::string& pane, int r) {
  std::istringstream lines(pane);
  std::string line;
  for (int i = 0; i < r && std::getline(lines, line); ++i) {
  }
  return line;
}

}  // namespace

// The start pause in a real terminal: the title screen shows with "Press any
// key to continue..." and stays until a key is pressed, which the worksheet
// never sees.
TEST(TerminalSession, TheStartPauseWaitsWithTheTitleScreen) {
  harness::RunSession session;
  buildApplication(session, "TP",
                   "[settings]\nstart-pause = yes\nloading-message = 20,12\nprotect = off\n\n"
                   "[title]\n|\n|   THE TITLE SCREEN\n");
  Tmux tmux;
  ASSERT_TRUE(tmux.started());
  tmux.type("'cd " + session.directory() + " && " + RUN_BINARY + " TP; echo DONE$((40+2))' Enter");
  ASSERT_TRUE(tmux.waitFor("Press any key to continue...")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("THE TITLE SCREEN"), std::string::npos) << tmux.capture();
  EXPECT_EQ(tmux.cursor(), "hidden");
  tmux.type("x");
  ASSERT_TRUE(tmux.waitFor("READY")) << tmux.capture();
  EXPECT_EQ(paneRow(tmux.capture(), 1), "A1:") << "the key only ended the pause\n" << tmux.capture();
  tmux.type("/ Q Y");
  ASSERT_TRUE(tmux.waitFor("DONE42")) << tmux.capture();
}

// The cursor in a real terminal: hidden in READY and in the menus from the
// start, shown where a line is edited (at the end of what is typed), hidden
// again when the edit ends, however often.
TEST(TerminalSession, TheCursorShowsOnlyWhereALineIsEdited) {
  harness::RunSession session;
  session.writeProgramFile("APP.OVR");
  Tmux tmux;
  ASSERT_TRUE(tmux.started());
  tmux.type("'cd " + session.directory() + " && " + RUN_BINARY + " app; echo DONE$((40+2))' Enter");
  ASSERT_TRUE(tmux.waitFor("READY")) << tmux.capture();
  EXPECT_TRUE(tmux.waitForCursor("hidden")) << "READY: " << tmux.cursor();
  tmux.type("/");
  ASSERT_TRUE(tmux.waitFor("Worksheet Range")) << tmux.capture();
  EXPECT_TRUE(tmux.waitForCursor("hidden")) << "a menu: " << tmux.cursor();
  tmux.type("Escape");
  // Each Esc is waited for: a key typed within the escape time-out would
  // make it Alt and that key.
  ASSERT_TRUE(tmux.waitUntil([&] { return tmux.capture().find("Worksheet Range") == std::string::npos; }));
  struct Step {
    const char* keys;
    const char* cursor;
  } steps[] = {
      {"a b", "at 2,1"},                   // an entry on the panel's second line
      {"Escape", "hidden"},                // cancelled
      {"c", "at 1,1"},                     // the next entry shows it again
      {"Escape", "hidden"},
      {"F5", "at 24,1"},                   // "Enter address to go to: "
      {"Escape", "hidden"},
      {"F2", "at 0,1"},                    // editing the empty cell
      {"d Enter", "hidden"},               // stored
  };
  for (const Step& step : steps) {
    tmux.type(step.keys);
    EXPECT_TRUE(tmux.waitForCursor(step.cursor)) << "after " << step.keys << ": " << tmux.cursor() << "\n"
                                                 << tmux.capture();
  }
  tmux.type("/ Q Y");
  ASSERT_TRUE(tmux.waitFor("DONE42")) << tmux.capture();
}

// Scroll Lock in a terminal that sends no such key: Ctrl-S stands for it.
// SCR shows, an arrow scrolls the window instead of moving away from the
// cell, and a second Ctrl-S turns it off.
TEST(TerminalSession, CtrlSIsScrollLock) {
  harness::RunSession session;
  session.writeProgramFile("APP.OVR");
  Tmux tmux;
  ASSERT_TRUE(tmux.started());
  tmux.type("'cd " + session.directory() + " && " + RUN_BINARY + " app; echo DONE$((40+2))' Enter");
  ASSERT_TRUE(tmux.waitFor("READY")) << tmux.capture();
  tmux.type("C-s");
  ASSERT_TRUE(tmux.waitUntil([&] { return paneRow(tmux.capture(), 25).find("SCR") != std::string::npos; }))
      << tmux.capture();
  tmux.type("Down");
  ASSERT_TRUE(tmux.waitUntil([&] { return paneRow(tmux.capture(), 5) == "2"; }))
      << "the first row shown is row 2\n" << tmux.capture();
  tmux.type("C-s");
  ASSERT_TRUE(tmux.waitUntil([&] { return paneRow(tmux.capture(), 25).find("SCR") == std::string::npos; }))
      << tmux.capture();
  tmux.type("/ Q Y");
  ASSERT_TRUE(tmux.waitFor("DONE42")) << tmux.capture();
}
