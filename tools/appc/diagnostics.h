// diagnostics.h: the messages of the application compiler, "FILE:LINE: text",
// collected while a source is read and built and written to standard error.
#pragma once

#include <string>
#include <vector>

namespace appc {

struct Diagnostics {
  std::string fileName;               // the source as named on the command line
  std::vector<std::string> messages;  // in the order found, each ending without "\n"
  int errors = 0;
  int warnings = 0;

  // "FILE:LINE: text" (line 0: "FILE: text").
  void error(int line, const std::string& text);
  void warning(int line, const std::string& text);
  // Writes the messages to standard error.
  void print() const;
};

}  // namespace appc
