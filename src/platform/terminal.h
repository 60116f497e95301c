// terminal.h: the terminal front end, the one part of the program that talks to
// the user's terminal.
//
// It shows the text-mode video memory of video.h and turns what the user types
// into BIOS key words for keyboard.h. Three layers, as in a screen library:
// the program writes only video memory; the renderer (terminal_render.h)
// compares it with a copy of what the terminal shows and sends only the cells
// that changed, in one write per frame; the key decoder (key_decoder.h) turns
// input bytes into key words, holding partial escape sequences until the rest
// arrives. Capabilities come from terminfo for the terminal named by TERM.
//
// Where the terminal has the keyboard protocol of the kitty family, which
// reports modifier keys pressed and released and the locks with every key,
// the front end uses it: the keyboard flags byte of keyboard.h then follows
// Shift, Ctrl, Alt, Caps Lock and Num Lock, and the Scroll Lock key arrives
// as a key. Elsewhere terminals tell nothing of them and those bits stay off.
// In every terminal Ctrl-S stands for Scroll Lock (key_decoder.h).
#pragma once

#include <string>

namespace platform {

// Starts the front end on the controlling terminal: standard input and output
// must be a terminal. Puts it into raw mode (the interrupt character still
// raises SIGINT, which is Ctrl-Break; suspend and quit characters are off),
// switches to the alternate screen, turns on keypad transmit mode. Installs the
// handlers for SIGWINCH (repaint, and the size check) and SIGTSTP/SIGCONT
// (restore the terminal while stopped, take it again after). Then asks the
// terminal whether it has the keyboard protocol and turns it on when it has;
// a terminal that does not answer holds the start up for half a second, and an
// answer never becomes a key. Under the protocol Ctrl-C arrives as a key
// event, and the front end raises SIGINT for it. On failure leaves the
// terminal untouched and says why in *whyNot.
bool terminalStart(std::string* whyNot);

// Gives the terminal back as it was: keyboard protocol, modes, cursor, main
// screen. Idempotent.
void terminalStop();

// Whether the front end is running.
bool terminalActive();

// Shows video memory: only the cells that differ from what the terminal shows,
// and the cursor. Writes nothing when nothing changed. A terminal smaller than
// the screen shows a short notice of the size it needs instead of a garbled
// picture, and the screen comes back when the terminal is large enough.
void terminalPresent();

// Reads what the terminal has sent, without waiting, and stores the decoded
// key words with biosKeyStore while the type-ahead buffer has room (the rest
// waits, so that nothing typed or pasted is lost). An ESC that the terminal
// has followed with nothing for the escape time-out (40 ms, or ESCDELAY
// milliseconds) is the Esc key. Under the keyboard protocol the keyboard
// flags byte is brought up to date.
void terminalPollInput();

// Waits until input arrives, a signal comes, or timeoutMs passes; while an
// escape sequence is incomplete, no longer than its time-out. Returns at once
// when decoded keys are waiting for room in the type-ahead buffer. Input that
// arrived is decoded before it returns, so that the flags byte is current.
void terminalWaitInput(int timeoutMs);

// Rings the terminal bell with the next frame.
void terminalBell();

// Restores the terminal from a signal handler: only async-signal-safe calls.
void terminalEmergencyRestore();

}  // namespace platform
