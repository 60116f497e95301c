// trace_file.cpp: the macro trace file.
#include "platform/trace_file.h"

#include <cstdio>
#include <string>

#include "platform/cp437.h"

namespace platform {
namespace {

// Keeps the one trace stream of the process; a null pointer is the whole closed state, in which
// written lines are dropped silently.
struct TraceState {
  std::FILE* file;  // the open trace, or null
};
TraceState gTrace;

}  // namespace

bool traceCreate(const char* hostPath) {
  // A second create ends the trace before it, and if fopen then fails, the null result leaves
  // tracing off.
  if (gTrace.file != nullptr) std::fclose(gTrace.file);
  gTrace.file = std::fopen(hostPath, "w");
  return gTrace.file != nullptr;
}

void traceClose() {
  if (gTrace.file != nullptr) std::fclose(gTrace.file);
  gTrace.file = nullptr;
}

bool traceOpen() { return gTrace.file != nullptr; }

void traceWrite(std::string_view line) {
  if (gTrace.file == nullptr) return;
  std::string text = cp437ToUtf8(line, false);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), gTrace.file);
  std::fflush(gTrace.file);
}

}  // namespace platform
