// The terminal front end on a real pseudo-terminal: modes, alternate screen,
// keys through the escape time-out and a full type-ahead buffer, Ctrl-C as
// the interrupt, the bell, the size notice after SIGWINCH, giving the
// terminal back on SIGTSTP and taking it again on SIGCONT, and the modes
// restored at the end; the keyboard protocol with a terminal that has it, and
// start-up with terminals that do not.
//
// A child process runs the front end with the pty as its controlling
// terminal; it reports what it sees on a pipe, one line per event, while the
// test plays the user at the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

void report(int fd, const std::string& line) {
  std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

volatile sig_atomic_t gInterrupted;  // the child's SIGINT came

void onInterrupt(int) { gInterrupted = 1; }

bool sameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The child: the front end's main loop as keyboardIdle drives it, taking one
// key per round and leaving a paste of x's alone until the BIOS buffer is
// full, and telling each change of the keyboard flags byte. F10 ends it.
[[noreturn]] void runChild(int out) {
  struct termios before;
  if (tcgetattr(STDIN_FILENO, &before) != 0) _exit(2);
  // The run-time's handlers of the ending and crash signals; a crash leaves
  // no core file behind.
  platform::hostInit();
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  platform::videoInit();
  platform::keyboardReset(false);
  const std::uint8_t box[] = {201, 205, 187};
  for (int i = 0; i < 3; ++i) platform::videoPut(1, i + 1, box[i], 0x1F);
  std::string why;
  if (!platform::terminalStart(&why)) {
    report(out, "start failed: " + why);
    _exit(1);
  }
  struct termios raw;
  tcgetattr(STDIN_FILENO, &raw);
  bool rawOk = !(raw.c_lflag & (ECHO | ICANON)) && (raw.c_lflag & ISIG) && !(raw.c_oflag & OPOST) &&
               !(raw.c_iflag & ICRNL) && raw.c_cc[VINTR] == 3 &&
               raw.c_cc[VSUSP] == _POSIX_VDISABLE && raw.c_cc[VQUIT] == _POSIX_VDISABLE &&
               raw.c_cc[VMIN] == 0 && raw.c_cc[VTIME] == 0;
  report(out, rawOk ? "raw 1" : "raw 0");
  // The run-time's own Ctrl-Break handler, as the program installs it.
  signal(SIGINT, onInterrupt);
  bool reportedFull = false;
  std::uint8_t flags = platform::biosKeyboardFlags();
  for (int round = 0; round < 20000; ++round) {
    platform::terminalPresent();
    if (platform::gKeyboard.count == 0) platform::terminalWaitInput(100);
    platform::terminalPollInput();
    if (platform::biosKeyboardFlags() != flags) {
      flags = platform::biosKeyboardFlags();
      char line[16];
      std::snprintf(line, sizeof line, "flags %02x", flags);
      report(out, line);
    }
    if (platform::gKeyboard.count == platform::kKeyBufferSize && !reportedFull) {
      report(out, "full");
      reportedFull = true;
    }
    if (gInterrupted) {
      gInterrupted = 0;
      report(out, "interrupt");
    }
    std::uint16_t word = 0;
    if (!platform::biosKeyPeek(&word)) continue;
    // The paste of x's is left in the buffer until it is full.
    if (word == 0x2D78 && !reportedFull) {
      platform::terminalWaitInput(10);
      continue;
    }
    platform::biosKeyRead();
    char line[16];
    std::snprintf(line, sizeof line, "key %04x", word);
    report(out, line);
    if (word == 0x3062) platform::terminalBell();  // b
    if (word == 0x4400) {
      platform::terminalStop();
      struct termios after;
      tcgetattr(STDIN_FILENO, &after);
      report(out, sameModes(before, after) ? "restored 1" : "restored 0");
      _exit(0);
    }
  }
  _exit(4);
}

class TerminalPty : public testing::Test {
 protected:
  void TearDown() override {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (reports >= 0) close(reports);
  }

  // Reads the master side and the child's reports until `done` holds; false
  // when it does not within a generous limit (the child hangs or died).
  template <typename Done>
  bool pump(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      struct pollfd fds[2] = {{master, POLLIN, 0}, {reports, POLLIN, 0}};
      poll(fds, 2, 100);
      char buffer[4096];
      if (fds[0].revents & POLLIN) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) screen.append(buffer, static_cast<std::size_t>(n));
      }
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        ssize_t n = read(reports, buffer, sizeof buffer);
        if (n > 0) lines.append(buffer, static_cast<std::size_t>(n));
        if (n <= 0 && !done()) return false;
      }
    }
    return true;
  }

  // Waits for the next report line and returns it ("" when none comes).
  std::string nextReport() {
    bool got = pump([this] { return lines.find('\n') != std::string::npos; });
    if (!got) return "";
    std::size_t end = lines.find('\n');
    std::string line = lines.substr(0, end);
    lines.erase(0, end + 1);
    return line;
  }

  // Waits until the terminal has been sent `text` since output position `from`.
  bool screenShows(const std::string& text, std::size_t from) {
    return pump([&] { return screen.find(text, from) != std::string::npos; });
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Starts the child on a pty of 80 x 25 with TERM=xterm.
  void startChild() {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    struct winsize ws = {25, 80, 0, 0};
    child = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      setenv("TERM", "xterm", 1);
      unsetenv("ESCDELAY");
      runChild(pipeFds[1]);
    }
    close(pipeFds[1]);
    reports = pipeFds[0];
  }

  // Starts the child and answers as a terminal with the keyboard protocol.
  void startWithProtocol() {
    startChild();
    ASSERT_TRUE(screenShows("\033[?u\033[c", 0));
    type("\033[?0u\033[?62;22c");
    ASSERT_TRUE(screenShows("\033[>31u\033[?1004h\033[?u", 0));
    type("\033[?31u");
    ASSERT_EQ(nextReport(), "raw 1");
  }

  // How often `text` has been sent to the terminal since output position `from`.
  int sent(const std::string& text, std::size_t from = 0) const {
    int count = 0;
    for (std::size_t at = screen.find(text, from); at != std::string::npos;
         at = screen.find(text, at + text.size())) {
      ++count;
    }
    return count;
  }

  // Waits for the child's exit after F10 and checks that it went well.
  void expectCleanEnd() {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    child = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  void resize(int rows, int columns) {
    struct winsize ws = {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0,
                         0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
  }

  pid_t child = -1;
  int master = -1;
  int reports = -1;
  std::string screen;  // everything the front end sent to the terminal
  std::string lines;   // report lines not yet taken
};

TEST_F(TerminalPty, RunsTheTerminalAndGivesItBack) {
  startChild();

  ASSERT_EQ(nextReport(), "raw 1");
  ASSERT_TRUE(screenShows("\033[?1049h", 0)) << "alternate screen";
  ASSERT_TRUE(screenShows("\033[?1h\033=", 0)) << "keypad transmit mode";
  ASSERT_TRUE(screenShows("╔═╗", 0));

  // Keys, the last a lone Esc that only the time-out can decide.
  type("\033OPa\033[1;5C");
  EXPECT_EQ(nextReport(), "key 3b00");
  EXPECT_EQ(nextReport(), "key 1e61");
  EXPECT_EQ(nextReport(), "key 74e0");
  type("\033");
  EXPECT_EQ(nextReport(), "key 011b");
  type("\xc3\xa9");
  EXPECT_EQ(nextReport(), "key 0082");

  // A paste longer than the type-ahead buffer fills it and loses nothing.
  type(std::string(40, 'x') + "y");
  EXPECT_EQ(nextReport(), "full");
  for (int i = 0; i < 40; ++i) ASSERT_EQ(nextReport(), "key 2d78") << i;
  EXPECT_EQ(nextReport(), "key 1579");

  // Ctrl-C is the interrupt (Ctrl-Break), Ctrl-Z an ordinary key, and the
  // bell goes out with the next frame.
  type("\x03");
  EXPECT_EQ(nextReport(), "interrupt");
  type("\x1a");
  EXPECT_EQ(nextReport(), "key 2c1a");
  std::size_t mark = screen.size();
  type("b");
  EXPECT_EQ(nextReport(), "key 3062");
  EXPECT_TRUE(screenShows("\a", mark));

  // Too small, then large enough again.
  mark = screen.size();
  resize(20, 70);
  type("r");
  EXPECT_EQ(nextReport(), "key 1372");
  EXPECT_TRUE(screenShows("this one is 70 x 20", mark));
  mark = screen.size();
  resize(25, 80);
  type("s");
  EXPECT_EQ(nextReport(), "key 1f73");
  EXPECT_TRUE(screenShows("╔═╗", mark));

  // SIGTSTP gives the terminal back before the stop; SIGCONT takes it again.
  mark = screen.size();
  kill(child, SIGTSTP);
  EXPECT_TRUE(screenShows("\033[?1049l", mark)) << "main screen while stopped";
  int status = 0;
  bool stopped = pump(
      [&] { return waitpid(child, &status, WUNTRACED | WNOHANG) == child && WIFSTOPPED(status); });
  EXPECT_TRUE(stopped);
  mark = screen.size();
  kill(child, SIGCONT);
  EXPECT_TRUE(screenShows("\033[?1049h", mark)) << "alternate screen again";
  EXPECT_TRUE(screenShows("╔═╗", mark)) << "repainted";

  // F10 makes the child stop the front end.
  mark = screen.size();
  type("\033[21~");
  EXPECT_EQ(nextReport(), "key 4400");
  EXPECT_EQ(nextReport(), "restored 1");
  EXPECT_TRUE(screenShows("\033[?1l\033>\033[?1049l", mark));
  expectCleanEnd();
}

// The keyboard protocol's query, the flags pushed, and what pops them.
constexpr char kQuery[] = "\033[?u\033[c";
constexpr char kPush[] = "\033[>31u\033[?1004h";  // with focus reports
constexpr char kFlagsQuery[] = "\033[?u";
constexpr char kPop[] = "\033[<u\033[?1004l";
constexpr char kLeave[] = "\033[?1l\033>\033[?1049l";  // rmkx rmcup of xterm

// The test plays a terminal that has the protocol: it answers the query, the
// flags are pushed on the alternate screen, the modifier keys show in the
// flags byte, Ctrl-C stays Ctrl-Break, and whenever the terminal is given back
// (SIGTSTP, the end) the flags are popped before the main screen returns.
TEST_F(TerminalPty, KeyboardProtocolWhereTheTerminalHasIt) {
  startWithProtocol();
  EXPECT_LT(screen.find("\033[?1049h"), screen.find(kPush)) << "pushed on the alternate screen";

  // Left Shift down, an A, Shift up; the locks come with every event.
  type("\033[57441;2u");
  EXPECT_EQ(nextReport(), "flags 02");
  type("\033[97;2;65u");
  EXPECT_EQ(nextReport(), "key 1e41");
  type("\033[57441;1:3u");
  EXPECT_EQ(nextReport(), "flags 00");
  type("\033[57449;3u\033[57449;1:3u\033[57358;65u");  // right Alt down and up, Caps Lock
  EXPECT_EQ(nextReport(), "flags 40");
  // Ctrl down, Ctrl-C, Ctrl-F10.
  type("\033[57442;69u");
  EXPECT_EQ(nextReport(), "flags 44");
  type("\033[99;69u");
  EXPECT_EQ(nextReport(), "interrupt");
  type("\033[21;69~");
  EXPECT_EQ(nextReport(), "key 6700");

  // Stopped with Ctrl held: the flags are popped before the main screen comes
  // back, pushed again after the alternate screen, and Ctrl is no longer held.
  std::size_t mark = screen.size();
  kill(child, SIGTSTP);
  ASSERT_TRUE(screenShows(kLeave, mark));
  EXPECT_LT(screen.find(kPop, mark), screen.find(kLeave, mark));
  int status = 0;
  EXPECT_TRUE(pump(
      [&] { return waitpid(child, &status, WUNTRACED | WNOHANG) == child && WIFSTOPPED(status); }));
  mark = screen.size();
  kill(child, SIGCONT);
  ASSERT_TRUE(screenShows(kPush, mark));
  EXPECT_LT(screen.find("\033[?1049h", mark), screen.find(kPush, mark));
  EXPECT_EQ(nextReport(), "flags 40");

  // F10 ends: the flags popped once more, before the main screen.
  mark = screen.size();
  type("\033[21;65~");
  EXPECT_EQ(nextReport(), "key 4400");
  EXPECT_EQ(nextReport(), "restored 1");
  ASSERT_TRUE(screenShows(std::string(kPop) + "\033(B\033[m", mark));
  EXPECT_LT(screen.find(kPop, mark), screen.find(kLeave, mark));
  EXPECT_EQ(sent(kPush), 2);
  EXPECT_EQ(sent(kPop), 2);
  expectCleanEnd();
}

// A signal that ends the program and a crash give the terminal back with the
// flags popped too, before the main screen returns.
TEST_F(TerminalPty, KeyboardProtocolPoppedWhenASignalEndsTheProgram) {
  for (int signal : {SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(signal);
    screen.clear();
    lines.clear();
    startWithProtocol();
    std::size_t mark = screen.size();
    kill(child, signal);
    EXPECT_TRUE(screenShows(kLeave, mark));
    EXPECT_LT(screen.find(kPop, mark), screen.find(kLeave, mark));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    child = -1;
    if (signal == SIGTERM) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    close(master);
    close(reports);
    master = reports = -1;
  }
}

// Terminals without the protocol: one that answers nothing (start-up goes on
// after the time-out), one that answers only the device attributes, and one
// that has the protocol but does not apply event types and all keys as
// escape codes (its flags are popped again at once). None keeps anything
// pushed; keys are the old ones, Ctrl-C is the interrupt character, and an
// answer that comes late is never a key.
TEST_F(TerminalPty, StartsWithoutTheProtocolWhereTheTerminalLacksIt) {
  struct Terminal {
    const char* name;
    const char* answer;       // to the query, "" for none
    const char* flagsAnswer;  // to the query after the push
  } terminals[] = {
      {"silent", "", ""},
      {"attributes only", "\033[?62;22c", ""},
      {"protocol without event types", "\033[?0u\033[?62;22c", "\033[?1u"},
  };
  for (const Terminal& t : terminals) {
    SCOPED_TRACE(t.name);
    screen.clear();
    lines.clear();
    startChild();
    ASSERT_TRUE(screenShows(kQuery, 0));
    type(t.answer);
    if (*t.flagsAnswer != '\0') {
      ASSERT_TRUE(screenShows(std::string(kPush) + kFlagsQuery, 0));
      type(t.flagsAnswer);
    }
    ASSERT_EQ(nextReport(), "raw 1");
    int pushes = *t.flagsAnswer != '\0' ? 1 : 0;
    EXPECT_EQ(sent(kPush), pushes);
    EXPECT_EQ(sent(kPop), pushes);

    type("\033[?1u\033[?62;22c\033[57441;2ua");
    EXPECT_EQ(nextReport(), "key 1e61");
    type("\x03");
    EXPECT_EQ(nextReport(), "interrupt");
    std::size_t mark = screen.size();
    type("\033[21~");
    EXPECT_EQ(nextReport(), "key 4400");
    EXPECT_EQ(nextReport(), "restored 1");
    EXPECT_TRUE(screenShows(kLeave, mark));
    EXPECT_EQ(sent(kPop, mark), 0);
    expectCleanEnd();
    close(master);
    close(reports);
    master = reports = -1;
  }
}

TEST(TerminalStart, RefusesWhenStandardInputIsNotATerminal) {
  int saved = dup(STDIN_FILENO);
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(saved, 0);
  ASSERT_GE(null, 0);
  dup2(null, STDIN_FILENO);
  std::string why;
  bool started = platform::terminalStart(&why);
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(null);
  EXPECT_FALSE(started);
  EXPECT_FALSE(platform::terminalActive());
  EXPECT_EQ(why, "standard input is not a terminal");
}

}  // namespace
