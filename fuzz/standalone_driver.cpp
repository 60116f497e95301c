// standalone_driver.cpp: runs a fuzz target without libFuzzer, so that the
// ordinary (gcc, sanitizer) test build gives every target a short pass.
//
//   <target>_standalone [--corpus DIR] [--mutations N] [--seconds S] [--seed X]
//                       [--case K:I] [FILE...]
//
// Every file of the corpus directory (sorted by name) is run as it is, then N
// rounds of mutations: in round I, input K is mutated by a PRNG seeded from
// (X, K, I) alone, so one case can be run again with --case K:I. A target
// without a corpus gets a few built-in random inputs instead. FILE arguments
// run just those files. A round that starts after S seconds is not run; the
// inputs already run are reported.
//
// On a crash, a sanitizer report, an abort or a hang (kHangSeconds on one
// input), the case is printed and the input written to
// fuzz-failure-<target>.bin in the directory the driver started in.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// With the address sanitizer, its reports end in the failure report too.
#if defined(__SANITIZE_ADDRESS__)
#define DRIVER_HAS_SANITIZER_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRIVER_HAS_SANITIZER_CALLBACK 1
#endif
#endif
#ifdef DRIVER_HAS_SANITIZER_CALLBACK
#include <sanitizer/common_interface_defs.h>
#endif

#include "fuzz_target.h"

namespace {

constexpr unsigned kHangSeconds = 20;       // one input taking longer is a hang
constexpr std::size_t kMaxInput = 1 << 20;  // mutations never grow an input past this
constexpr int kBuiltInInputs = 16;          // random inputs of a target without a corpus

// {==== The case being run, for the failure report =====================================

struct DriverState {
  char target[64];                 // the executable's name without _standalone
  char failurePath[4096];          // where the failing input is written
  char current[160];               // "seed X case K:I (file)" of the input being run
  const std::uint8_t* input;       // the input being run
  std::size_t inputSize;
  bool reported;                   // the report was written once already
};
DriverState gDriver;

void writeAll(int fd, const void* bytes, std::size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Async-signal-safe: only write, open and close.
void reportFailure() {
  if (gDriver.reported) return;
  gDriver.reported = true;
  const char* parts[] = {"\nfuzz driver: ", gDriver.target, " failed on ", gDriver.current,
                         "\nfuzz driver: input written to ", gDriver.failurePath, "\n"};
  for (const char* part : parts) writeAll(2, part, std::strlen(part));
  int fd = open(gDriver.failurePath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    if (gDriver.input != nullptr) writeAll(fd, gDriver.input, gDriver.inputSize);
    close(fd);
  }
}

void onFatalSignal(int sig) {
  if (sig == SIGALRM) {
    const char hang[] = "\nfuzz driver: no answer within the time of one input (a hang)";
    writeAll(2, hang, sizeof hang - 1);
  }
  reportFailure();
  signal(sig == SIGALRM ? SIGABRT : sig, SIG_DFL);
  raise(sig == SIGALRM ? SIGABRT : sig);
}

void installFailureReport() {
#ifdef DRIVER_HAS_SANITIZER_CALLBACK
  __sanitizer_set_death_callback(reportFailure);
#endif
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGALRM}) signal(sig, onFatalSignal);
}

// }====

// {==== Mutations ===========================================================================

// splitmix64: small, fast, and the same sequence on every platform.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

Random randomFor(std::uint64_t seed, std::size_t input, std::size_t round) {
  Random r{seed * 0x100000001B3ull ^ (input + 1) * 0xC2B2AE3D27D4EB4Full ^ (round + 1) * 0x165667B19E3779F9ull};
  r.next();
  return r;
}

// Values that sit on the edges of lengths, counts and positions.
constexpr std::uint16_t kEdgeWords[] = {0x0000, 0x0001, 0x0002, 0x0007, 0x0008, 0x00FF, 0x0100,
                                        0x7FFF, 0x8000, 0xFFFE, 0xFFFF, 0x0200, 0x3FFC, 0x4000};

// One to four changes of `bytes`: bit flips, byte and word changes,
// truncation, insertion, removal, repetition, or a splice with `other`.
void mutate(std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& other, Random& r) {
  int changes = 1 + static_cast<int>(r.below(4));
  for (int c = 0; c < changes; ++c) {
    std::size_t n = bytes.size();
    switch (r.below(9)) {
      case 0:  // flip a bit
        if (n > 0) bytes[r.below(n)] ^= static_cast<std::uint8_t>(1u << r.below(8));
        break;
      case 1:  // a random byte
        if (n > 0) bytes[r.below(n)] = static_cast<std::uint8_t>(r.next());
        break;
      case 2: {  // an edge value as a little-endian word
        if (n < 2) break;
        std::size_t at = r.below(n - 1);
        std::uint16_t w = kEdgeWords[r.below(std::size(kEdgeWords))];
        bytes[at] = static_cast<std::uint8_t>(w);
        bytes[at + 1] = static_cast<std::uint8_t>(w >> 8);
        break;
      }
      case 3:  // cut the end off
        bytes.resize(r.below(n + 1));
        break;
      case 4: {  // insert random bytes
        std::size_t count = 1 + r.below(16);
        std::vector<std::uint8_t> more(count);
        for (std::uint8_t& b : more) b = static_cast<std::uint8_t>(r.next());
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(r.below(n + 1)), more.begin(), more.end());
        break;
      }
      case 5: {  // remove a piece
        if (n == 0) break;
        std::size_t at = r.below(n);
        std::size_t count = 1 + r.below(std::min<std::size_t>(n - at, 64));
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        break;
      }
      case 6: {  // repeat a piece
        if (n == 0) break;
        std::size_t at = r.below(n);
        std::size_t count = 1 + r.below(std::min<std::size_t>(n - at, 64));
        std::vector<std::uint8_t> piece(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(r.below(n + 1)), piece.begin(), piece.end());
        break;
      }
      case 7: {  // this input's start, the other's rest
        std::size_t keep = r.below(n + 1);
        std::size_t from = r.below(other.size() + 1);
        bytes.resize(keep);
        bytes.insert(bytes.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        break;
      }
      default: {  // overwrite a piece with the other's bytes at the same place
        std::size_t at = r.below(std::min(n, other.size()) + 1);
        std::size_t count = r.below(65);
        for (std::size_t i = at; i < at + count && i < n && i < other.size(); ++i) bytes[i] = other[i];
        break;
      }
    }
    if (bytes.size() > kMaxInput) bytes.resize(kMaxInput);
  }
}

// }====

struct Input {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out->insert(out->end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

void runOne(const std::vector<std::uint8_t>& bytes, const char* what) {
  std::snprintf(gDriver.current, sizeof gDriver.current, "%s", what);
  gDriver.input = bytes.data();
  gDriver.inputSize = bytes.size();
  alarm(kHangSeconds);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  alarm(0);
}

[[noreturn]] void usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--corpus DIR] [--mutations N] [--seconds S] [--seed X] [--case K:I] [FILE...]\n",
               program);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus;
  std::size_t mutations = 200;
  double seconds = 3;
  std::uint64_t seed = 1;
  long onlyInput = -1, onlyRound = -1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--corpus" && more) {
      corpus = argv[++i];
    } else if (a == "--mutations" && more) {
      mutations = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--seconds" && more) {
      seconds = std::strtod(argv[++i], nullptr);
    } else if (a == "--seed" && more) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--case" && more) {
      if (std::sscanf(argv[++i], "%ld:%ld", &onlyInput, &onlyRound) != 2) usage(argv[0]);
    } else if (a.starts_with("--")) {
      usage(argv[0]);
    } else {
      files.emplace_back(a);
    }
  }

  std::string name = std::filesystem::path(argv[0]).filename().string();
  if (name.ends_with("_standalone")) name.resize(name.size() - std::strlen("_standalone"));
  std::snprintf(gDriver.target, sizeof gDriver.target, "%s", name.c_str());
  std::string failure = (std::filesystem::current_path() / ("fuzz-failure-" + name + ".bin")).string();
  std::snprintf(gDriver.failurePath, sizeof gDriver.failurePath, "%s", failure.c_str());
  installFailureReport();

  // FILE arguments: exactly those inputs (a failure written earlier, say).
  if (!files.empty()) {
    for (const std::string& f : files) {
      std::vector<std::uint8_t> bytes;
      if (!readFile(f, &bytes)) {
        std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), f.c_str());
        return 2;
      }
      runOne(bytes, f.c_str());
    }
    std::printf("%s: %zu files ran\n", name.c_str(), files.size());
    return 0;
  }

  std::vector<Input> inputs;
  std::error_code error;
  if (!corpus.empty() && std::filesystem::is_directory(corpus, error)) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(corpus, error)) {
      if (entry.is_regular_file(error)) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      Input in{p.filename().string(), {}};
      if (readFile(p, &in.bytes)) inputs.push_back(std::move(in));
    }
  }
  if (inputs.empty()) {
    Random r{seed};
    for (int k = 0; k < kBuiltInInputs; ++k) {
      Input in{"random-" + std::to_string(k), std::vector<std::uint8_t>(r.below(k < 8 ? 32 : 512))};
      for (std::uint8_t& b : in.bytes) b = static_cast<std::uint8_t>(r.next());
      inputs.push_back(std::move(in));
    }
  }

  auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
  char what[160];
  std::size_t ran = 0;
  std::vector<std::uint8_t> bytes;
  auto runCase = [&](std::size_t k, std::size_t round) {
    Random r = randomFor(seed, k, round);
    bytes = inputs[k].bytes;
    mutate(bytes, inputs[r.below(inputs.size())].bytes, r);
    std::snprintf(what, sizeof what, "--seed %llu --case %zu:%zu (mutation of %s)",
                  static_cast<unsigned long long>(seed), k, round, inputs[k].name.c_str());
    runOne(bytes, what);
    ++ran;
  };

  if (onlyInput >= 0) {
    if (static_cast<std::size_t>(onlyInput) >= inputs.size()) usage(argv[0]);
    runCase(static_cast<std::size_t>(onlyInput), static_cast<std::size_t>(onlyRound));
    std::printf("%s: case %ld:%ld ran\n", name.c_str(), onlyInput, onlyRound);
    return 0;
  }
  for (const Input& in : inputs) {
    std::snprintf(what, sizeof what, "%s as it is", in.name.c_str());
    runOne(in.bytes, what);
    ++ran;
  }
  std::size_t rounds = 0;
  for (; rounds < mutations && elapsed() < seconds; ++rounds) {
    for (std::size_t k = 0; k < inputs.size(); ++k) runCase(k, rounds);
  }
  std::printf("%s: %zu inputs (%zu seeds, %zu of %zu rounds of mutations) in %.1f s\n", name.c_str(), ran,
              inputs.size(), rounds, mutations, elapsed());
  return 0;
}
