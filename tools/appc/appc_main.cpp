// appc_main.cpp: the application compiler, the author's side of the system:
// an application source in, a program file (and its data file, or a bound
// executable) out; `eval` checks a formula on its own.
#include <cstdio>
#include <cstring>

#include "compile_command.h"
#include "eval_command.h"

namespace {

constexpr const char* kUsage =
    "usage: appc SOURCE -o PROGRAM.OVR [--data DATA.WK1]\n"
    "       appc --bind OUT SOURCE [--runtime RUN]\n"
    "       appc eval FORMULA [--listing]\n"
    "  SOURCE   compiles an application source (docs/appc.md) into a program\n"
    "           file; --data writes the input cells' starting values as a data file\n"
    "  --bind   writes OUT, a copy of the run-time that carries the application\n"
    "  eval     compiles FORMULA, evaluates it in an empty worksheet and prints\n"
    "           the kind and value of the result; --listing prints the code too\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "eval") == 0) return appc::EvalCommand(argc - 2, argv + 2);
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--bind") == 0) return appc::BindCommand(argc - 2, argv + 2, argv[0]);
  if (argc >= 2 && argv[1][0] != '-') return appc::CompileCommand(argc - 1, argv + 1);
  std::fputs(kUsage, stderr);
  return 2;
}
