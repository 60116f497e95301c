// run_session.cpp: starting the real program and reading what it left behind.
#include "harness/run_session.h"

#include "files/program_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs the real program as a child process in a temporary directory and gathers what it leaves
// behind. RunSession writes the input files and holds the environment changes; start() forks and
// passes the child to a RunningProgram, which owns it until it has been waited for. The child
// writes its screen, attributes, events and standard error to files under .out, and finish() reads
// them into a RunResult once the child has ended or been killed at the deadline.
extern char** environ;

namespace harness {
namespace {

// Counted from the creation of the RunningProgram, so waitFor and finish draw on the same 60
// seconds.
constexpr auto kTimeLimit = std::chrono::seconds(60);

// A file that cannot be opened reads as an empty string, so output the program never wrote becomes
// an empty list in readLines.
std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(readWhole(path));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

std::string RunResult::row(int r) const {
  return r >= 1 && r <= static_cast<int>(screen.size()) ? screen[static_cast<std::size_t>(r - 1)] : "";
}

// Each column takes two hexadecimal digits, so column 3 is read at offsets 4 and 5. Positions
// outside the stored text give 0.
std::uint8_t RunResult::attribute(int r, int column) const {
  if (r < 1 || r > static_cast<int>(attributes.size())) return 0;
  const std::string& line = attributes[static_cast<std::size_t>(r - 1)];
  std::size_t at = static_cast<std::size_t>(column - 1) * 2;
  // The column is tested first because for 0 or less the unsigned offset above has wrapped round.
  if (column < 1 || at + 2 > line.size()) return 0;
  return static_cast<std::uint8_t>(std::stoul(line.substr(at, 2), nullptr, 16));
}

int RunResult::beeps() const {
  int n = 0;
  // rfind with position 0 can match only at the start, so this counts the events that begin with
  // "beep ".
  for (const std::string& e : events) n += e.rfind("beep ", 0) == 0 ? 1 : 0;
  return n;
}

std::string RunResult::text() const {
  std::string all;
  for (const std::string& line : screen) all += line + "\n";
  return all + "[stderr] " + standardError;
}

// Both numbers are stored low byte first, by shifts that do not depend on the host's byte order.
// For 255 data bytes the length is 256, stored as 00 01 00 00.
std::string programTrailer(std::uint32_t dataBytes) {
  std::uint32_t length = dataBytes + 1;  // L is one more than the data bytes
  std::uint32_t magic = 0x1DEBED5C;
  std::string trailer(8, '\0');
  for (int i = 0; i < 4; ++i) {
    trailer[static_cast<std::size_t>(i)] = static_cast<char>(length >> (8 * i));
    trailer[static_cast<std::size_t>(4 + i)] = static_cast<char>(magic >> (8 * i));
  }
  return trailer;
}

RunSession::RunSession() : program_(RUN_BINARY) {
  // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/run-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  directory_ = made != nullptr ? made : "/tmp";
}

RunSession::~RunSession() {
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void RunSession::writeFile(const std::string& name, const std::string& bytes) const {
  std::filesystem::path path = std::filesystem::path(directory_) / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void RunSession::writeProgramFile(const std::string& name) const {
  std::filesystem::path path = std::filesystem::path(directory_) / name;
  std::filesystem::create_directories(path.parent_path());
  programfixture::writeEmptyApplication(path);
  std::filesystem::path data = std::filesystem::path(name).replace_extension(".WK1");
  // A data file that the test has already written under this name is kept.
  if (!std::filesystem::exists(std::filesystem::path(directory_) / data)) writeDataFile(data);
}

// The length 10 is passed explicitly because the bytes begin with a zero, where a string made from
// the literal alone would end.
void RunSession::writeDataFile(const std::string& name) const {
  // The beginning and the end of a worksheet file, nothing between.
  writeFile(name, std::string("\0\0\2\0\4\4\1\0\0\0", 10));
}

CommandOutput RunSession::compileApplication(const std::string& name, const std::string& source) const {
  writeFile(name + ".app", source);
  const std::string base = directory_ + "/" + name;
  return runCommand(std::string(APPC_BINARY) + " " + base + ".app -o " + base + ".OVR --data " + base + ".WK1");
}

// An empty value means that the variable is removed. The changes are made in the child, in the
// order given, so the test's own environment stays as it is and a later entry for the same name
// wins.
void RunSession::setEnvironment(const std::string& name, const std::string& value) {
  environment_.emplace_back(name, value);
}

RunResult RunSession::run(const std::vector<std::string>& words, const std::string& keys,
                          const std::string& cwd) const {
  return start(words, keys, cwd).finish();
}

RunningProgram RunSession::start(const std::vector<std::string>& words, const std::string& keys,
                                 const std::string& cwd) const {
  const std::string out = directory_ + "/.out";
  std::filesystem::create_directories(out);
  const std::string keysFile = out + "/keys", screenFile = out + "/screen",
                    attrsFile = out + "/attrs", eventsFile = out + "/events",
                    errorFile = out + "/stderr";
  // Output left by an earlier run in this session would otherwise be taken for this run's if the
  // program wrote none.
  for (const std::string& f : {screenFile, attrsFile, eventsFile}) std::filesystem::remove(f);
  std::ofstream(keysFile, std::ios::binary) << keys;

  std::vector<std::string> args = {program_,   "--headless", "--keys-file", keysFile,
                                   "--screen", screenFile,   "--attrs",     attrsFile,
                                   "--events", eventsFile};
  args.insert(args.end(), words.begin(), words.end());
  std::string workingDirectory = cwd.empty() ? directory_ : directory_ + "/" + cwd;

  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : environment_) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    // With standard input at /dev/null a read finds the end of the file at once and cannot wait on
    // the test's terminal.
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    // _exit leaves without running the exit handlers or flushing the buffers that the child copied
    // from the test process. Code 126 means that the working directory could not be entered, 127
    // that the program could not be started.
    if (chdir(workingDirectory.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay unchanged until execve.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  return RunningProgram(pid, out);
}

// A failed fork gives pid -1 and counts as ended at once. kill and waitpid must not be reached
// with it, since they take -1 to mean every process they may signal and any child.
RunningProgram::RunningProgram(pid_t pid, std::string outputDirectory)
    : pid_(pid), out_(std::move(outputDirectory)), ended_(pid <= 0),
      deadline_(std::chrono::steady_clock::now() + kTimeLimit) {}

RunningProgram::RunningProgram(RunningProgram&& other) noexcept
    : pid_(other.pid_), out_(std::move(other.out_)), ended_(other.ended_), status_(other.status_),
      deadline_(other.deadline_) {
  other.ended_ = true;  // the moved-from object no longer owns the process
}

// A child that the test has not finished is killed and waited for, so it neither runs on nor stays
// as a zombie.
RunningProgram::~RunningProgram() {
  if (ended_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
}

// The status can be collected only once, so ended_ stays true afterwards and the pid, which the
// system may use again, is not waited for a second time.
bool RunningProgram::ended() {
  if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return ended_;
}

bool RunningProgram::waitFor(const std::function<bool()>& ready) {
  for (;;) {
    if (ready()) return true;
    // ready() is asked once more because the program may have written its last output between the
    // first test and its end.
    if (ended() || std::chrono::steady_clock::now() > deadline_) return ready();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool RunningProgram::signal(int sig) {
  // Until it is waited for, a child keeps its pid, so after this check the signal cannot reach an
  // unrelated process.
  if (ended()) return false;
  return kill(pid_, sig) == 0;
}

std::vector<std::string> RunningProgram::events() const { return readLines(out_ + "/events"); }

RunResult RunningProgram::finish() {
  RunResult result;
  while (!ended()) {
    if (std::chrono::steady_clock::now() > deadline_) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be caught, so this wait is short. The status then shows a signal and
      // exitCode is not set below, but the output written so far is still read.
      waitpid(pid_, &status_, 0);
      ended_ = true;
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status_)) result.exitCode = WEXITSTATUS(status_);
  result.screen = readLines(out_ + "/screen");
  result.attributes = readLines(out_ + "/attrs");
  result.events = readLines(out_ + "/events");
  result.standardError = readWhole(out_ + "/stderr");
  return result;
}

}  // namespace harness
