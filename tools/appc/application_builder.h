// application_builder.h: an `Application` made real inside the run-time: its
// cells in the cell store with their styles, its range names, its formulas
// compiled by the run-time's own compiler and strung into the recalculation
// chain in calculation order, its layout and settings in the places the
// program-file writer takes them from. Then the program file is written from
// that state, exactly as the run-time would save it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "source_reader.h"

namespace appc {

// The starting value of an input cell, for the data file.
struct InputValue {
  int column, row;
  enum class Kind : std::uint8_t { Integer, Real, Label, Na, Err } kind;
  double number;        // Integer and Real
  std::string text;     // Label: with its prefix character
  std::uint8_t format;  // the data file's format byte for the cell's style
};

struct BuiltApplication {
  std::vector<InputValue> inputs;  // in row, then column order
  int formulas = 0;                // blocks in the chain
  int cells = 0;                   // cell lines after ranges were expanded
};

// Starts the run-time without a terminal (once per process) and builds the
// application into it. Errors go to `diagnostics` with their source lines;
// false when there was any.
bool BuildApplication(const Application& app, Diagnostics* diagnostics, BuiltApplication* built);

// Writes the built application as a program file at a host path. False, with
// a message, when it cannot be written (nothing is left at the path then).
bool WriteBuiltProgram(const Application& app, const std::string& hostPath, Diagnostics* diagnostics);

}  // namespace appc
