// diagnostics.cpp: the compiler's messages.
#include "diagnostics.h"

#include <cstdio>

namespace appc {
namespace {

// Keeps finished message lines until print writes them: error and warning format theirs through
// `located`, which leaves out a line number of 0 or less, and each raises its own counter.
std::string located(const std::string& file, int line, const std::string& text) {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + text : file + ": " + text;
}

}  // namespace

void Diagnostics::error(int line, const std::string& text) {
  messages.push_back(located(fileName, line, text));
  ++errors;
}

void Diagnostics::warning(int line, const std::string& text) {
  messages.push_back(located(fileName, line, "warning: " + text));
  ++warnings;
}

void Diagnostics::print() const {
  for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
}

}  // namespace appc
