// eval_command.cpp: compiles the text as a typed entry would be compiled and
// prints the value left: its kind and its value at full precision
// ("LONG 1000", "REAL 0.25", "STRING "a""b"", "ERR"). A number is a number
// entry (no code); a file link is refused, as no data file is open here.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/string_stack.h"
#include "eval_command.h"
#include "formula/code_listing.h"
#include "formula/compiler.h"
#include "formula/value_text.h"
#include "formula/values.h"
#include "platform/cp437.h"
#include "shell/batch_start.h"

namespace appc {
namespace {

constexpr const char* kUsage = "usage: appc eval FORMULA [--listing]\n";

// The run-time waits for a key only after it has shown an error box; there is
// no one to press it here.
void stoppedByError() {
  std::fputs("appc: the run-time stopped with an error while evaluating\n", stderr);
  std::exit(1);
}

}  // namespace

int EvalCommand(int argc, char** argv) {
  const char* text = nullptr;
  bool listing = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--listing") == 0) {
      listing = true;
    } else if (text == nullptr) {
      text = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (text == nullptr) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Cells hold code page 437; the command line is UTF-8.
  std::string entry = platform::utf8ToCp437(text);
  if (entry.size() > static_cast<std::size_t>(formula::kMaxSourceLength)) {
    std::fprintf(stderr, "appc: a formula has at most %d characters\n", formula::kMaxSourceLength);
    return 1;
  }

  shell::StartWorksheetWithoutTerminal(stoppedByError);
  core::PushText(entry);
  formula::CompileResult result = formula::CompileFormula();
  switch (result.kind) {
    case formula::EntryKind::Error: {
      int at = formula::gCompiler.errorPosition;
      std::fprintf(stderr, "appc: not a formula: the error is at character %d\n  %s\n  %s^\n", at, text,
                   std::string(static_cast<std::size_t>(at > 1 ? at - 1 : 0), ' ').c_str());
      return 1;
    }
    case formula::EntryKind::Link:
      std::fputs("appc: a file link is read from its file when a data file is open; eval opens none\n", stderr);
      return 1;
    case formula::EntryKind::Number:
      if (listing) std::puts("(a number: no code)");
      break;
    case formula::EntryKind::Formula:
      if (listing) {
        std::fputs(formula::ListCode({formula::gCompiler.buffer + formula::gCompiler.bufferPosition,
                                      static_cast<std::size_t>(result.codeLength)}).c_str(), stdout);
      }
      break;
  }
  std::puts(platform::cp437ToUtf8(formula::DescribeValue(formula::topLevel())).c_str());
  return 0;
}

}  // namespace appc
