// compile_command.h: the commands that compile an application source:
//
//   appc SOURCE -o PROGRAM.OVR [--data DATA.WK1]
//   appc --bind OUT SOURCE [--runtime RUN]
//
// Errors are "FILE:LINE: text" on standard error with exit code 1, and then
// nothing is written; warnings (circular references, characters code page 437
// lacks) do not stop the compile.
#pragma once

namespace appc {

// Both answer the exit code; the arguments are those after "appc".
int CompileCommand(int argc, char** argv);
int BindCommand(int argc, char** argv, const char* appcPath);

}  // namespace appc
