// host.cpp: process end, end actions, Ctrl-Break and the ending signals.
#include "platform/host.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/dos_files.h"
#include "platform/terminal.h"

namespace platform {
namespace {

struct HostState {
  void (*endActions[kMaxEndActions])();   // registered end actions, oldest first
  int endActionCount;                     // entries in use
  void (*exitHook)(int);                  // takes over hostExit in tests
  volatile BreakHandler breakHandler;     // the INT 1Bh vector
  char removeAtSignal[kMaxSignalRemovals][256];  // host paths to unlink when a signal ends us
  struct sigaction previousCrash[32];     // handlers we displaced, to pass crashes on
};
HostState gHost;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void onBreak(int) {
  BreakHandler handler = gHost.breakHandler;
  if (handler != nullptr) handler();
}

void removeSignalFiles() {
  for (auto& path : gHost.removeAtSignal) {
    if (path[0] != '\0') unlink(path);
  }
}

// Ended from outside: leave the terminal and the disk tidy, exit 0.
void onEndingSignal(int) {
  terminalEmergencyRestore();
  removeSignalFiles();
  _exit(0);
}

// A crash: give the terminal back, then let the crash go on as it would have.
void onCrash(int sig) {
  terminalEmergencyRestore();
  removeSignalFiles();
  sigaction(sig, &gHost.previousCrash[sig], nullptr);
  raise(sig);
}

void install(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked wait wakes up on Ctrl-Break
  sigaction(sig, &action, previous);
}

}  // namespace

void hostInit() {
  install(SIGINT, onBreak, nullptr);
  for (int sig : kEndingSignals) install(sig, onEndingSignal, nullptr);
  for (int sig : kCrashSignals) install(sig, onCrash, &gHost.previousCrash[sig]);
  // Writing into a closed pipe (a print command that has ended) is an error to
  // report, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
}

bool hostAtEnd(void (*action)()) {
  if (gHost.endActionCount == kMaxEndActions) return false;
  gHost.endActions[gHost.endActionCount++] = action;
  return true;
}

void hostExit(int code) {
  while (gHost.endActionCount > 0) gHost.endActions[--gHost.endActionCount]();
  dosCloseAll();
  terminalStop();
  if (gHost.exitHook != nullptr) gHost.exitHook(code);
  std::exit(code);
}

void hostSetExitHook(void (*hook)(int code)) { gHost.exitHook = hook; }

BreakHandler hostSetBreakHandler(BreakHandler handler) {
  BreakHandler previous = gHost.breakHandler;
  gHost.breakHandler = handler;
  return previous;
}

int hostRemoveAtSignal(const char* hostPath) {
  for (int i = 0; i < kMaxSignalRemovals; ++i) {
    char* slot = gHost.removeAtSignal[i];
    if (slot[0] != '\0') continue;
    std::size_t n = std::strlen(hostPath);
    if (n >= sizeof gHost.removeAtSignal[i]) return -1;
    std::memcpy(slot, hostPath, n + 1);
    return i;
  }
  return -1;
}

void hostForgetAtSignal(int slot) {
  if (slot >= 0 && slot < kMaxSignalRemovals) gHost.removeAtSignal[slot][0] = '\0';
}

}  // namespace platform
