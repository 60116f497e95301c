// appc_main.cpp: the application compiler, the author's side of the system.
// Its subcommands so far: eval.
#include <cstdio>
#include <cstring>

#include "eval_command.h"

namespace {

constexpr const char* kUsage =
    "usage: appc eval FORMULA [--listing]\n"
    "  eval     compiles FORMULA, evaluates it in an empty worksheet and prints\n"
    "           the kind and value of the result; --listing prints the code too\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "eval") == 0) return appc::EvalCommand(argc - 2, argv + 2);
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
