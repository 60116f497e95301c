// compile_command.cpp: reading the source, building it, and writing the
// program file, the data file and bound executables.
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application_builder.h"
#include "bound_executable.h"
#include "compile_command.h"
#include "diagnostics.h"
#include "source_reader.h"
#include "starting_values.h"

namespace appc {
namespace {

// Turns a source into a program file, plus a data file or a bound executable on request. Both
// commands parse their arguments and then share compileSource, which fills an Application and a
// BuiltApplication; WriteBuiltProgram takes its state from that build, so it runs only after
// compileSource succeeded. Messages gather in one Diagnostics and are printed once, just before
// the exit code: 0 for success, 1 for a failed compile or write, 2 for wrong arguments.
constexpr const char* kUsage =
    "usage: appc SOURCE -o PROGRAM.OVR [--data DATA.WK1]\n"
    "       appc --bind OUT SOURCE [--runtime RUN]\n";

bool readWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Reads and builds a source; prints the messages. False on any error.
bool compileSource(const std::string& path, Application* app, BuiltApplication* built, Diagnostics* d) {
  // Set before anything can fail, because each message takes the file name at the moment it is
  // added.
  d->fileName = path;
  std::string text;
  if (!readWhole(path, &text)) {
    d->error(0, "cannot read the file");
    return false;
  }
  app->sourceName = path;
  return ReadSource(text, app, d) && BuildApplication(*app, d, built);
}

}  // namespace

int CompileCommand(int argc, char** argv) {
  std::string source, program, data;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // An option that comes last, without its value, fails this test and the "-" test below, so it
    // ends in the usage text.
    if (a == "-o" && i + 1 < argc) {
      program = argv[++i];
    } else if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (source.empty() && !a.empty() && a[0] != '-') {
      source = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (source.empty() || program.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Application app;
  BuiltApplication built;
  Diagnostics d;
  bool ok = compileSource(source, &app, &built, &d);
  if (ok) ok = WriteBuiltProgram(app, program, &d);
  // The program file is already on disk here; when the data file fails it is removed again, so
  // neither is left.
  if (ok && !data.empty() && !WriteDataFile(built.inputs, data)) {
    d.error(0, "cannot write " + data);
    std::error_code ec;
    std::filesystem::remove(program, ec);
    ok = false;
  }
  d.print();
  return ok ? 0 : 1;
}

int BindCommand(int argc, char** argv, const char* appcPath) {
  std::string out, source, runtime;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runtime" && i + 1 < argc) {
      runtime = argv[++i];
    } else if (out.empty() && !a.empty() && a[0] != '-') {
      out = a;
    } else if (source.empty() && !a.empty() && a[0] != '-') {
      source = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (out.empty() || source.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (runtime.empty()) runtime = RuntimeBeside(appcPath);
  Application app;
  BuiltApplication built;
  Diagnostics d;
  bool ok = compileSource(source, &app, &built, &d);
  // WriteBoundExecutable reads the program from a path, so it passes through a temporary file
  // beside the output: "app" gives "app.appc-program".
  std::string program = out + ".appc-program";
  ok = ok && WriteBuiltProgram(app, program, &d);
  std::string message;
  if (ok && !WriteBoundExecutable(runtime, program, out, &message)) {
    d.error(0, message);
    ok = false;
  }
  std::error_code ec;
  // Reached on success and failure alike; `ec` absorbs the error when no temporary file was
  // written.
  std::filesystem::remove(program, ec);
  d.print();
  return ok ? 0 : 1;
}

}  // namespace appc
