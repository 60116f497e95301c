// host.h: the process around the run-time: how it ends, the end actions that run
// on the way out, Ctrl-Break, and the signals that end it from outside.
//
// The program leaves only through hostExit. It runs the registered end actions
// (newest first), closes every DOS handle, gives the terminal back, and exits
// with the given code. SIGTERM, SIGHUP and SIGQUIT end the program the same way
// as far as a signal handler can: the terminal is restored, the files named by
// hostRemoveAtSignal are removed, and the exit code is 0. A crash still
// restores the terminal and then dies of its signal, so that it stays visible.
#pragma once

namespace platform {

constexpr int kMaxEndActions = 16;
constexpr int kMaxSignalRemovals = 8;

// Installs the signal handlers. Call once, early.
void hostInit();

// Registers an action for program end; false when the table is full.
bool hostAtEnd(void (*action)());

// Ends the process: end actions, handles, terminal, then exit(code). In tests a
// hook may take over (it must not return).
[[noreturn]] void hostExit(int code);
void hostSetExitHook(void (*hook)(int code));

// The Ctrl-Break interrupt vector (INT 1Bh): SIGINT calls this handler, which may
// only store a flag. Returns the previous one.
using BreakHandler = void (*)();
BreakHandler hostSetBreakHandler(BreakHandler handler);

// A file that a signal ending the program must not leave behind (a swap file).
// The path is copied. Returns the slot for hostForgetAtSignal, or -1 when the
// table is full or the path too long.
int hostRemoveAtSignal(const char* hostPath);
void hostForgetAtSignal(int slot);

}  // namespace platform
