// trace_file.h: the trace of macro steps (run --macro-trace FILE), one line
// each, written as it happens so that a run that ends abruptly keeps it.
#pragma once

#include <string_view>

namespace platform {

// Creates the trace file at a host path; false when it cannot be created.
bool traceCreate(const char* hostPath);

// Ends the trace (nothing when none is being written).
void traceClose();

// Whether a trace is being written.
bool traceOpen();

// One line of the trace (a line feed is added); code page 437 texts are
// written as UTF-8.
void traceWrite(std::string_view line);

}  // namespace platform
