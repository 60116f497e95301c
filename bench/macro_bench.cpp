// Benchmarks of macros as a user meets them, through the real programs: appc
// builds a small application whose start macro does the work, and `run`
// runs it, headless for the rates and in a pseudo-terminal for the bytes the
// terminal receives. Each figure is taken against the same application
// without the work, so that starting and ending the program do not count.
//
//   BM_MacroPlainKeys    a macro of 100,000 typed characters with the windows
//                        and the panel frozen: keys per second
//   BM_MacroForLetSteps  a FOR loop of 100,000 LET steps: steps per second
//   BM_MacroMoveBytes    10,000 pointer moves with the windows on: the bytes
//                        the terminal receives, against those of one move
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// A temporary directory with one application in it.
class Application {
 public:
  // `macros` is the text of a [macros] section; `names` of [names].
  Application(const std::string& names, const std::string& macros) {
    char pattern[] = "/tmp/run-macro-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary directory");
    directory_ = pattern;
    std::ofstream(directory_ + "/bench.app") << "[settings]\nprotect = off\nask-on-quit = no\n\n"
                                             << "[names]\n" << names << "\n[macros]\n" << macros;
    std::string command = "cd '" + directory_ + "' && '" APPC_BINARY
                          "' bench.app -o BENCH.OVR --data BENCH.WK1 >appc.log 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("appc failed: see " + directory_ + "/appc.log");
  }
  ~Application() { std::filesystem::remove_all(directory_); }
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Seconds that `run --headless BENCH` takes from start to exit; with
  // `screen`, the screen it ends with is written to that file.
  double runHeadless(const char* screen = nullptr) const {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(directory_.c_str()) != 0) _exit(127);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      if (screen != nullptr) {
        execl(RUN_BINARY, RUN_BINARY, "--headless", "--screen", screen, "BENCH", static_cast<char*>(nullptr));
      } else {
        execl(RUN_BINARY, RUN_BINARY, "--headless", "BENCH", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("run failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // Whether the first line of the screen a run ends with (the cell in the
  // control panel) holds `text`: the work was done, not cut short by an error.
  bool endsShowing(const std::string& text) const {
    runHeadless("screen.txt");
    std::ifstream in(directory_ + "/screen.txt");
    std::string line;
    std::getline(in, line);
    return line.find(text) != std::string::npos;
  }

  // The bytes `run BENCH` writes to an 80 x 25 terminal until it ends. The
  // start macro ends with {INDICATE DONE}: once the terminal shows it, the
  // program waits for a key and is told to quit (/QY).
  std::size_t terminalBytes() const {
    int master = -1;
    winsize size{25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("no pseudo-terminal");
    if (pid == 0) {
      if (chdir(directory_.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      execl(RUN_BINARY, RUN_BINARY, "BENCH", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::size_t bytes = 0;
    std::string seen;  // the output, until DONE shows
    bool quitSent = false;
    char buffer[65536];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 1000) < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        break;
      }
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // EIO: the program has ended and closed its side
      bytes += static_cast<std::size_t>(n);
      if (!quitSent) {
        seen.append(buffer, static_cast<std::size_t>(n));
        quitSent = seen.find("DONE") != std::string::npos;
        if (quitSent && write(master, "/QY", 3) != 3) kill(pid, SIGKILL);
      }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("run failed in the terminal");
    return bytes;
  }

 private:
  std::string directory_;
};

// The start macro of `lines` macro lines, and a loop body beside it.
std::string startMacro(const std::string& lines, const std::string& body = "") {
  std::string text = "\\0 at AA1\n" + lines;
  if (!body.empty()) text += "BODY at AC1\n" + body;
  return text;
}

// Seconds of the work itself: the full run less the run without the work.
double workSeconds(const Application& full, const Application& empty) {
  double fullSeconds = full.runHeadless();
  double emptySeconds = empty.runHeadless();
  return fullSeconds > emptySeconds ? fullSeconds - emptySeconds : 1e-9;
}

void BM_MacroPlainKeys(benchmark::State& state) {
  constexpr int kCells = 500;
  constexpr int kKeysACell = 200;  // 199 letters and Enter: a label typed into A1
  std::string lines = "|{WINDOWSOFF}{PANELOFF}\n";
  std::string typed = "|" + std::string(kKeysACell - 1, 'x') + "~\n";
  for (int i = 0; i < kCells; ++i) lines += typed;
  const std::string shown = "|{WINDOWSON}{PANELON}\n";  // A1 in the panel at the end
  Application full("", startMacro(lines + shown));
  Application empty("", startMacro("|{WINDOWSOFF}{PANELOFF}\n" + shown));
  if (!full.endsShowing("'" + std::string(60, 'x'))) return state.SkipWithError("the keys did not reach A1");
  for (auto _ : state) state.SetIterationTime(workSeconds(full, empty));
  state.counters["keys/s"] =
      benchmark::Counter(static_cast<double>(kCells) * kKeysACell, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MacroPlainKeys)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MacroForLetSteps(benchmark::State& state) {
  constexpr int kSteps = 100000;
  const std::string names = "N = AB1\nX = AB2\n";
  const std::string body = "|{LET X,X+1}\n";
  const std::string shown = "|{GOTO}X~\n";  // X in the panel at the end
  Application full(names, startMacro("|{FOR N,1," + std::to_string(kSteps) + ",1,BODY}\n" + shown, body));
  Application empty(names, startMacro("|{FOR N,1,1,1,BODY}\n" + shown, body));
  if (!full.endsShowing(") " + std::to_string(kSteps))) return state.SkipWithError("the loop did not count");
  for (auto _ : state) state.SetIterationTime(workSeconds(full, empty));
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MacroForLetSteps)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MacroMoveBytes(benchmark::State& state) {
  constexpr int kMoves = 10000;
  const std::string names = "N = AB1\n";
  Application moves(names, startMacro("|{FOR N,1," + std::to_string(kMoves) + ",1,BODY}{INDICATE DONE}\n", "|{DOWN}\n"));
  Application still(names, startMacro("|{FOR N,1,1,1,BODY}{INDICATE DONE}\n", "|{DOWN}\n"));
  std::size_t movesBytes = 0, stillBytes = 0;
  for (auto _ : state) {
    movesBytes = moves.terminalBytes();
    stillBytes = still.terminalBytes();
  }
  // The run with one move draws as many screens (the start, the end of the
  // macro, the quit's menu): the ratio near 1 says the moves cost no frames.
  state.counters["bytes"] = static_cast<double>(movesBytes);
  state.counters["bytes_one_move"] = static_cast<double>(stillBytes);
  state.counters["ratio"] = stillBytes > 0 ? static_cast<double>(movesBytes) / static_cast<double>(stillBytes) : 0;
}
BENCHMARK(BM_MacroMoveBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
