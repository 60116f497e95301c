// run_main.cpp: the entry point of `run`: the host options, the platform
// layer, then the start-up sequence with the DOS command line.
//
//   run [OPTIONS] PROGRAM [DATA]
//
// Options may stand anywhere; "--" ends them. Every other word goes into the
// DOS command line, which `Startup` parses as the run-time always has.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "macro/key_script.h"
#include "platform/conventional_memory.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/expanded_memory.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/trace_file.h"
#include "platform/video.h"
#include "shell/key_reader.h"
#include "shell/startup.h"

namespace {

// Shared by each refusal in parseOptions and main, so a script can tell a run that was turned away
// from --help, which ends with 0.
constexpr int kBadOptions = 2;  // the exit code when `run` does not start at all

constexpr const char* kUsage =
    "usage: run [OPTIONS] PROGRAM [DATA]\n"
    "Runs a spreadsheet application: PROGRAM is its program file (.OVR is added\n"
    "when no extension is given), DATA its data file.\n"
    "\n"
    "  --keys TEXT        type these keys first (macro notation: ~ is Enter,\n"
    "                     {DOWN 3}, {ESC}, {F1}, {ALT-A}, {SCROLLLOCK} ...)\n"
    "  --keys-file FILE   the same, read from a file\n"
    "  --headless         run without a terminal; when the keys are used up\n"
    "                     the program ends as Quit would\n"
    "  --screen FILE      write the screen as it stands at the end (UTF-8)\n"
    "  --attrs FILE       write its attributes (two hex digits a cell)\n"
    "  --events FILE      write sounds and other events, one line each\n"
    "                     (for these three, - is standard output, written\n"
    "                     after what is there)\n"
    "  --macro-trace FILE write one line per macro step: level, cell, key or command\n"
    "  --help             show this text\n";

// The pointers refer to argv, or stay null when their option is not given, so nothing here has to
// be freed. When an option is repeated, the last file given wins, while `keys` and `words` collect
// theirs in the order they appear.
struct Options {
  bool headless = false;
  std::string keys;
  const char* screen = nullptr;
  const char* attributes = nullptr;
  const char* events = nullptr;
  const char* macroTrace = nullptr;
  std::vector<std::string> words;  // the DOS command line
};

// Returns the exit code as well as printing the reason, so that parseOptions and main can refuse
// with a single return statement.
int refuse(const std::string& why) {
  std::fprintf(stderr, "run: %s\n", why.c_str());
  return kBadOptions;
}

// Reads in binary mode, so line ends reach the caller unchanged. `text` is assigned only once the
// file has opened; an empty file counts as success and gives an empty string.
bool readFile(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *text = out.str();
  return true;
}

// Parses the options; returns -1 to go on, or an exit code.
int parseOptions(int argc, char** argv, Options* o) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Only a double dash marks an option: a word such as "-x" goes to the DOS command line as it
    // stands.
    if (optionsEnded || arg.substr(0, 2) != "--") {
      o->words.emplace_back(arg);
      continue;
    }
    // Takes the next argument whatever it looks like, so "--keys --headless" types the text
    // "--headless". It advances the loop's own `i`, which keeps the value from being parsed again
    // as an option or a word.
    auto value = [&](const char** out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    const char* text = nullptr;
    if (arg == "--") {
      // This first "--" is dropped. A second one arrives with optionsEnded set and becomes an
      // ordinary word.
      optionsEnded = true;
    } else if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--headless") {
      o->headless = true;
    } else if (arg == "--keys") {
      if (!value(&text)) return refuse("--keys needs a text");
      o->keys += text;
    } else if (arg == "--keys-file") {
      if (!value(&text)) return refuse("--keys-file needs a file");
      std::string contents;
      if (!readFile(text, &contents)) return refuse(std::string("cannot read ") + text);
      // Appended like the text of --keys, so several key options form one script in command-line
      // order.
      o->keys += contents;
    } else if (arg == "--screen") {
      if (!value(&o->screen)) return refuse("--screen needs a file");
    } else if (arg == "--attrs") {
      if (!value(&o->attributes)) return refuse("--attrs needs a file");
    } else if (arg == "--events") {
      if (!value(&o->events)) return refuse("--events needs a file");
    } else if (arg == "--macro-trace") {
      if (!value(&o->macroTrace)) return refuse("--macro-trace needs a file");
    } else {
      return refuse("unknown option " + std::string(arg) + " (run --help lists them)");
    }
  }
  return -1;
}

// The DOS command tail: the words joined by blanks, in code page 437, a to z
// upper-cased, leading blanks removed.
std::string commandTail(const std::vector<std::string>& words) {
  std::string tail;
  for (const std::string& w : words) {
    // Blanks inside one quoted argument look the same as the blanks added here: the words "my
    // file" and "x" become "MY FILE X".
    if (!tail.empty()) tail.push_back(' ');
    tail += platform::utf8ToCp437(w);
  }
  for (char& c : tail) {
    // Runs on code page 437 bytes and touches a to z only, so accented letters keep their case.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // A tail that is empty or all blanks gives npos, which must not reach substr: it would throw
  // out_of_range.
  std::size_t first = tail.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : tail.substr(first);
}

void endWhenKeysRunOut() { shell::EndProgram(); }

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int code = parseOptions(argc, argv, &options);
  if (code >= 0) return code;

  std::vector<core::KeyCode> keys;
  std::string error;
  // The script is parsed before the platform is started, so a mistake in it is reported with
  // nothing yet set up.
  if (!macro::parseKeyScript(options.keys, &keys, &error)) return refuse("keys: " + error);
  std::vector<std::uint16_t> words;
  words.reserve(keys.size());
  // The keyboard layer is fed keyboard words, not the key codes the script parser produces, hence
  // the conversion.
  for (core::KeyCode k : keys) words.push_back(shell::keyWordForKeyCode(k));

  platform::hostInit();
  platform::memoryInit();
  platform::emsInit();
  platform::dosFilesInit();
  platform::videoInit();
  platform::keyboardReset(options.headless);
  platform::keyboardAddScript(words);
  platform::gKeyboard.exhaustedHandler = endWhenKeysRunOut;
  if (!platform::headlessConfigure({options.screen, options.attributes, options.events})) {
    return refuse(std::string("cannot write ") + options.events);
  }
  // Without --macro-trace the pointer is null and traceCreate is not called.
  if (options.macroTrace != nullptr && !platform::traceCreate(options.macroTrace)) {
    return refuse(std::string("cannot write ") + options.macroTrace);
  }
  // The terminal is started last, so the refusals above are printed before it is taken over.
  if (!options.headless) {
    std::string why;
    if (!platform::terminalStart(&why)) return refuse(why + " (--headless runs without one)");
  }
  // No return follows; if Startup came back, main would end with exit code 0, as C++ lays down for
  // main.
  shell::Startup(commandTail(options.words));
}
