// terminfo.cpp: loads terminfo entries into TERMINALs of their own and copies
// capabilities out of them.
#include "platform/terminfo.h"

#include <term.h>

namespace platform {
namespace {

// Removes terminfo delay padding, "$<" digits, '.', '*' or '/' then ">": a
// terminal emulator needs none, and the sequences must not reach it.
std::string stripPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* q = p + 2;
      while ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/') ++q;
      if (*q == '>') {
        p = q;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

}  // namespace

bool terminfoOpen(const char* term, TerminfoEntry* entry) {
  // With no current terminal, setupterm cannot hand back the previous one to
  // be reused; it builds a fresh TERMINAL that this entry alone owns.
  TERMINAL* previous = set_curterm(nullptr);
  int status = 0;
  if (term == nullptr || *term == '\0' || setupterm(term, -1, &status) != 0 ||
      cur_term == nullptr) {
    if (cur_term != nullptr) del_curterm(cur_term);
    set_curterm(previous);
    return false;
  }
  entry->terminal = cur_term;
  entry->previous = previous;
  return true;
}

void terminfoClose(TerminfoEntry* entry) {
  del_curterm(static_cast<TERMINAL*>(entry->terminal));
  set_curterm(static_cast<TERMINAL*>(entry->previous));
  entry->terminal = nullptr;
  entry->previous = nullptr;
}

std::string terminfoString(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return stripPadding(s);
}

int terminfoNumber(const char* name) {
  int n = tigetnum(name);
  return n < 0 ? -1 : n;
}

bool terminfoFlag(const char* name) { return tigetflag(name) > 0; }

std::string terminfoExpand(const std::string& capability, int p1, int p2) {
  if (capability.empty()) return {};
  const char* s = tiparm(capability.c_str(), p1, p2);
  return s == nullptr ? std::string() : stripPadding(s);
}

}  // namespace platform
