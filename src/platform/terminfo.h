// terminfo.h: the terminfo look-ups of the terminal front end.
//
// This file implements reading one terminal type's terminfo entry without
// disturbing the process's current terminal: the entry is loaded into a
// TERMINAL of its own, made current only while its capabilities are copied
// out, and freed afterwards. The key decoder and the renderer each take what
// they need and keep plain strings, so nothing else includes <term.h>.
#pragma once

#include <string>

namespace platform {

// An open terminfo entry: current between terminfoOpen and terminfoClose.
struct TerminfoEntry {
  void* terminal;  // the entry's own TERMINAL
  void* previous;  // the TERMINAL that was current before, made current again on close
};

// Loads the entry for `term` and makes it current. False when the terminfo
// database has no such entry (nothing is left open then).
bool terminfoOpen(const char* term, TerminfoEntry* entry);

// Frees the entry and makes the previous terminal current again.
void terminfoClose(TerminfoEntry* entry);

// A string capability of the open entry, delay padding ("$<5>") removed;
// empty when the entry lacks it.
std::string terminfoString(const char* name);

// A numeric capability of the open entry, or -1 when the entry lacks it.
int terminfoNumber(const char* name);

// A boolean capability of the open entry.
bool terminfoFlag(const char* name);

// A parameterised string (cup, setaf ...) with its parameters substituted and
// padding removed; needs no open entry. Empty when `capability` is empty.
std::string terminfoExpand(const std::string& capability, int p1, int p2 = 0);

}  // namespace platform
