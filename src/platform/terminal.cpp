// terminal.cpp: the terminal front end over the controlling terminal.
//
// This file implements terminal.h: the terminal's modes (raw input, no output
// processing, the interrupt character kept for Ctrl-Break), the alternate
// screen, the keyboard protocol where the terminal has it, the signals that
// concern the terminal (SIGWINCH, SIGTSTP, SIGCONT), and the I/O around the
// renderer and the key decoder: one write per frame, non-blocking reads, and
// the escape time-out that tells a lone Esc from the start of a sequence.
// Decoded keys the BIOS buffer has no room for wait in gTerminal.keys, so that
// nothing typed or pasted is lost.
//
// The keyboard protocol (key_decoder.h) is the only way a terminal tells of
// modifier keys held and of the locks. Its flags live on a stack in the
// terminal, one for each screen: they are pushed once the alternate screen is
// entered and popped before it is left, whenever the terminal is taken and
// given back.
//
// Signal handlers only set flags, except SIGTSTP's, which must give the
// terminal back before the process stops; it uses the byte strings prepared
// beforehand and async-signal-safe calls only.
#include "platform/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/terminal_render.h"
#include "platform/video.h"

namespace platform {
namespace {

// How long the terminal must stay quiet after an ESC before it counts as the
// Esc key, unless ESCDELAY (the ncurses variable, in milliseconds) says
// otherwise.
constexpr int kEscapeTimeoutMs = 40;

// The keyboard protocol. The query asks for its flags and then for the primary
// device attributes, which every terminal of the VT family answers: one that
// answers only that has no such protocol. The push asks for disambiguated keys
// (1), event types (2), alternate keys (4), all keys as escape codes (8) and
// the text of each key (16); without 2 and 8 held keys cannot be followed, so
// a terminal that does not apply both gets its old mode back. Focus reports
// come with it, for keys held as the window loses the focus are let go
// elsewhere.
constexpr char kProtocolQuery[] = "\033[?u\033[c";
constexpr char kProtocolFlagsQuery[] = "\033[?u";
constexpr char kProtocolPush[] = "\033[>31u\033[?1004h";
constexpr char kProtocolPop[] = "\033[<u\033[?1004l";
constexpr int kProtocolNeeded = 2 | 8;

// How long the start waits for each answer of the terminal: long enough for
// one over a slow remote link, short for one that never comes.
constexpr int kAnswerTimeoutMs = 500;

struct TerminalState {
  // Set-up.
  bool active;                // terminalStart succeeded and terminalStop has not run
  int inFd;                   // the terminal's input (standard input)
  int outFd;                  // the terminal's output (standard output)
  struct termios savedModes;  // the modes found at start, given back at stop
  struct termios rawModes;    // the modes the front end runs with
  int escapeTimeoutMs;        // quiet time that makes a pending ESC the Esc key

  // Output.
  Renderer renderer;  // front copy and capabilities
  std::string frame;  // the bytes of one frame, reused
  bool bell;          // ring the bell with the next frame

  // Input.
  KeyDecoder decoder;               // bytes not yet decoded, the terminal's key table
  std::vector<std::uint16_t> keys;  // decoded key words waiting for room in the BIOS buffer
  std::size_t keysNext;             // index of the oldest waiting key in `keys`
  std::int64_t lastByteMs;          // monotonic time of the last byte read

  // Signals. The handlers read and write only these.
  volatile std::sig_atomic_t resized;    // SIGWINCH came: re-read the size and repaint
  volatile std::sig_atomic_t continued;  // SIGCONT came: take the terminal again
  volatile std::sig_atomic_t inRawMode;  // the terminal is in our modes and screen
  char restoreBytes[256];                // what gives the terminal back (sgr0 cnorm rmkx rmcup)
  int restoreLength;                     // bytes used in restoreBytes
  volatile std::sig_atomic_t protocolPushed;  // the terminal holds our protocol flags: pop them
  struct sigaction oldWinch;             // the dispositions found at start, put back at stop
  struct sigaction oldTstp;
  struct sigaction oldCont;
};

TerminalState gTerminal;

std::int64_t nowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Writes all of data[0..n) to fd, going on after signals and partial writes
// and waiting while the descriptor is not ready. Async-signal-safe. False on
// an error (the terminal has gone).
bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t done = write(fd, data, n);
    if (done > 0) {
      data += done;
      n -= static_cast<std::size_t>(done);
    } else if (done < 0 && errno == EINTR) {
      continue;
    } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

// The raw modes: bytes as typed, one at a time, no echo, reads that never
// wait, no output processing; the interrupt character stays (Ctrl-C raises
// SIGINT, which is Ctrl-Break), every other special character is off.
struct termios makeRawModes(const struct termios& saved) {
  struct termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | INPCK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG | NOFLSH;  // NOFLSH: an interrupt must not eat half a frame
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VINTR] = 0x03;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VLNEXT
  raw.c_cc[VLNEXT] = _POSIX_VDISABLE;
#endif
#ifdef VDSUSP
  raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  return raw;
}

// Pushes the keyboard protocol's flags. The mark comes first: a signal
// between the two pops at worst an empty stack, which changes nothing.
void pushKeyProtocol() {
  gTerminal.protocolPushed = 1;
  writeAll(gTerminal.outFd, kProtocolPush, sizeof kProtocolPush - 1);
}

// Pops the flags pushKeyProtocol pushed, if it did. Async-signal-safe.
void popKeyProtocol() {
  if (!gTerminal.protocolPushed) return;
  writeAll(gTerminal.outFd, kProtocolPop, sizeof kProtocolPop - 1);
  gTerminal.protocolPushed = 0;
}

// Under the keyboard protocol the keyboard flags byte follows the keys held
// and Caps Lock and Num Lock; the Insert bit is the program's own, and Scroll
// Lock the keyboard's (its key toggles it, keyboard.h).
void updateFlagsByte() {
  if (!gTerminal.decoder.protocol) return;
  constexpr std::uint8_t kKept = kFlagInsert | kFlagScrollLock;
  gKeyboard.flags = static_cast<std::uint8_t>((gKeyboard.flags & kKept) |
                                              keyDecoderFlags(gTerminal.decoder));
}

// Gives the terminal back: the protocol's flags popped while the alternate
// screen still shows, the prepared bytes, then the saved modes.
// Async-signal-safe.
void restoreTerminal() {
  if (!gTerminal.inRawMode) return;
  popKeyProtocol();
  writeAll(gTerminal.outFd, gTerminal.restoreBytes,
           static_cast<std::size_t>(gTerminal.restoreLength));
  tcsetattr(gTerminal.inFd, TCSADRAIN, &gTerminal.savedModes);
  gTerminal.inRawMode = 0;
}

// Takes the terminal: raw modes, alternate screen, keypad mode, and the
// keyboard protocol when it is in use; the next frame repaints everything.
// False when the modes cannot be set.
bool takeTerminal() {
  if (tcsetattr(gTerminal.inFd, TCSADRAIN, &gTerminal.rawModes) != 0) return false;
  std::string enter;
  renderEnter(gTerminal.renderer, enter);
  writeAll(gTerminal.outFd, enter.data(), enter.size());
  gTerminal.inRawMode = 1;
  if (gTerminal.decoder.protocol) {
    pushKeyProtocol();
    // Keys released while the terminal was away were released elsewhere.
    keyDecoderUseProtocol(gTerminal.decoder, true);
    updateFlagsByte();
  }
  rendererInvalidate(gTerminal.renderer);
  return true;
}

// Reads the terminal's size and schedules a repaint (0 x 0 when the terminal
// does not say: the renderer then takes it as large enough).
void readSize() {
  struct winsize ws;
  int rows = 0;
  int columns = 0;
  if (ioctl(gTerminal.outFd, TIOCGWINSZ, &ws) == 0) {
    rows = ws.ws_row;
    columns = ws.ws_col;
  }
  rendererResize(gTerminal.renderer, rows, columns);
}

void onWinch(int) { gTerminal.resized = 1; }

// Ctrl-Z is an ordinary key here (VSUSP is off), so SIGTSTP comes from
// outside (kill -TSTP): give the terminal back, stop, and let SIGCONT take it
// again.
void onTstp(int) {
  int savedErrno = errno;
  restoreTerminal();
  raise(SIGSTOP);
  errno = savedErrno;
}

void onCont(int) { gTerminal.continued = 1; }

// After a stop: the terminal may have been used by others.
void resumeIfContinued() {
  if (!gTerminal.continued) return;
  gTerminal.continued = 0;
  // Whoever had the terminal meanwhile may have changed its modes and screen.
  takeTerminal();
  gTerminal.resized = 1;
}

bool installHandler(int signal, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return sigaction(signal, &sa, old) == 0;
}

void removeHandlers() {
  sigaction(SIGWINCH, &gTerminal.oldWinch, nullptr);
  sigaction(SIGTSTP, &gTerminal.oldTstp, nullptr);
  sigaction(SIGCONT, &gTerminal.oldCont, nullptr);
}

// Moves waiting key words into the BIOS buffer while it has room.
void storeKeys() {
  while (gTerminal.keysNext < gTerminal.keys.size() && gKeyboard.count < kKeyBufferSize) {
    if (!keyboardPress(gTerminal.keys[gTerminal.keysNext])) break;
    ++gTerminal.keysNext;
  }
  if (gTerminal.keysNext == gTerminal.keys.size()) {
    gTerminal.keys.clear();
    gTerminal.keysNext = 0;
  }
}

// Hands on what the decoder has found: the key words wait for room in the
// BIOS buffer, a Ctrl-Break that came as a protocol event raises SIGINT as the
// interrupt character would have, and the flags byte follows the keyboard.
void deliver(const std::vector<std::uint16_t>& words) {
  gTerminal.keys.insert(gTerminal.keys.end(), words.begin(), words.end());
  for (; gTerminal.decoder.breaks > 0; --gTerminal.decoder.breaks) raise(SIGINT);
  updateFlagsByte();
}

// Reads what the terminal has sent, without waiting, and decodes it. A
// sequence start that has waited out the time-out is decided before newer
// bytes can be taken as its continuation.
void readInput() {
  std::vector<std::uint16_t> words;
  std::int64_t now = nowMs();
  if (keyDecoderPending(gTerminal.decoder) &&
      now - gTerminal.lastByteMs >= gTerminal.escapeTimeoutMs) {
    keyDecoderFlush(gTerminal.decoder, words);
  }
  std::uint8_t buffer[4096];
  for (;;) {
    ssize_t n = read(gTerminal.inFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    gTerminal.lastByteMs = now;
    keyDecoderFeed(gTerminal.decoder, buffer, static_cast<int>(n), words);
    if (static_cast<std::size_t>(n) < sizeof buffer) break;
  }
  deliver(words);
}

// Reads and decodes input until `answered` holds or kAnswerTimeoutMs has
// passed; true when it holds. Keys typed meanwhile are kept, and the answers
// never become keys.
bool awaitAnswer(bool (*answered)()) {
  std::int64_t deadline = nowMs() + kAnswerTimeoutMs;
  for (;;) {
    readInput();
    if (answered()) return true;
    std::int64_t left = deadline - nowMs();
    if (left <= 0) return false;
    struct pollfd p = {gTerminal.inFd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}

bool protocolAnswered() { return gTerminal.decoder.protocolAnswer >= 0; }
bool anyAnswer() { return protocolAnswered() || gTerminal.decoder.attributesAnswer; }

// Asks whether the terminal has the keyboard protocol and, when it has,
// pushes the flags and asks which of them it applies; with the ones needed,
// the protocol is in use, else the flags are popped again. A terminal that
// does not answer costs kAnswerTimeoutMs once.
void startKeyProtocol() {
  KeyDecoder& d = gTerminal.decoder;
  d.protocolAnswer = -1;
  d.attributesAnswer = false;
  writeAll(gTerminal.outFd, kProtocolQuery, sizeof kProtocolQuery - 1);
  if (!awaitAnswer(anyAnswer) || !protocolAnswered()) return;
  // What the terminal sends from now on is in the protocol's form.
  keyDecoderUseProtocol(d, true);
  pushKeyProtocol();
  d.protocolAnswer = -1;
  writeAll(gTerminal.outFd, kProtocolFlagsQuery, sizeof kProtocolFlagsQuery - 1);
  if (awaitAnswer(protocolAnswered) && (d.protocolAnswer & kProtocolNeeded) == kProtocolNeeded) {
    return;
  }
  popKeyProtocol();
  keyDecoderUseProtocol(d, false);
}

// The escape time-out: ESCDELAY when it holds a sensible number of
// milliseconds, else kEscapeTimeoutMs.
int escapeTimeoutFromEnvironment() {
  const char* s = std::getenv("ESCDELAY");
  if (s == nullptr || *s == '\0') return kEscapeTimeoutMs;
  char* end = nullptr;
  long ms = std::strtol(s, &end, 10);
  if (*end != '\0' || ms < 1 || ms > 10000) return kEscapeTimeoutMs;
  return static_cast<int>(ms);
}

}  // namespace

bool terminalStart(std::string* whyNot) {
  if (gTerminal.active) return true;
  auto fail = [whyNot](const std::string& reason) {
    if (whyNot != nullptr) *whyNot = reason;
    return false;
  };
  gTerminal.inFd = STDIN_FILENO;
  gTerminal.outFd = STDOUT_FILENO;
  if (!isatty(gTerminal.inFd)) return fail("standard input is not a terminal");
  if (!isatty(gTerminal.outFd)) return fail("standard output is not a terminal");
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return fail("TERM is not set");
  std::string reason;
  if (!rendererInit(gTerminal.renderer, term, &reason)) return fail(reason);
  keyDecoderInit(gTerminal.decoder, term);
  if (tcgetattr(gTerminal.inFd, &gTerminal.savedModes) != 0) {
    return fail(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  }
  gTerminal.rawModes = makeRawModes(gTerminal.savedModes);

  std::string leave;
  renderLeave(gTerminal.renderer, leave);
  if (leave.size() > sizeof gTerminal.restoreBytes) leave.resize(sizeof gTerminal.restoreBytes);
  std::memcpy(gTerminal.restoreBytes, leave.data(), leave.size());
  gTerminal.restoreLength = static_cast<int>(leave.size());

  gTerminal.escapeTimeoutMs = escapeTimeoutFromEnvironment();
  gTerminal.keys.clear();
  gTerminal.keysNext = 0;
  gTerminal.bell = false;
  gTerminal.resized = 0;
  gTerminal.continued = 0;
  gTerminal.protocolPushed = 0;
  gTerminal.lastByteMs = nowMs();
  if (!installHandler(SIGWINCH, onWinch, &gTerminal.oldWinch) ||
      !installHandler(SIGTSTP, onTstp, &gTerminal.oldTstp) ||
      !installHandler(SIGCONT, onCont, &gTerminal.oldCont)) {
    int error = errno;
    removeHandlers();
    return fail(std::string("cannot install the terminal's signal handlers: ") +
                std::strerror(error));
  }
  if (!takeTerminal()) {
    int error = errno;
    removeHandlers();
    return fail(std::string("cannot set the terminal's modes: ") + std::strerror(error));
  }
  readSize();
  startKeyProtocol();
  gTerminal.active = true;
  return true;
}

void terminalStop() {
  if (!gTerminal.active) return;
  gTerminal.active = false;
  restoreTerminal();
  removeHandlers();
  gTerminal.keys.clear();
  gTerminal.keysNext = 0;
  gTerminal.decoder.pending.clear();
}

bool terminalActive() { return gTerminal.active; }

void terminalPresent() {
  if (!gTerminal.active) return;
  resumeIfContinued();
  if (!gTerminal.inRawMode) return;  // stopped and not taken back yet
  if (gTerminal.resized) {
    gTerminal.resized = 0;
    readSize();
  }
  gTerminal.frame.clear();
  renderFrame(gTerminal.renderer, gVideo, gTerminal.frame);
  if (gTerminal.bell) {
    gTerminal.frame += gTerminal.renderer.caps.bell;
    gTerminal.bell = false;
  }
  if (gTerminal.frame.empty()) return;
  if (!writeAll(gTerminal.outFd, gTerminal.frame.data(), gTerminal.frame.size())) {
    // Part of the frame may be lost: the terminal's picture is not known.
    rendererInvalidate(gTerminal.renderer);
  }
}

void terminalPollInput() {
  if (!gTerminal.active) return;
  resumeIfContinued();
  storeKeys();
  readInput();
  storeKeys();
}

void terminalWaitInput(int timeoutMs) {
  if (!gTerminal.active) return;
  if (gTerminal.keysNext < gTerminal.keys.size()) return;  // keys are waiting already
  if (gTerminal.resized || gTerminal.continued) return;
  int wait = timeoutMs < 0 ? 0 : timeoutMs;
  if (keyDecoderPending(gTerminal.decoder)) {
    std::int64_t left = gTerminal.lastByteMs + gTerminal.escapeTimeoutMs - nowMs();
    if (left < 0) left = 0;
    if (left < wait) wait = static_cast<int>(left);
  }
  struct pollfd p = {gTerminal.inFd, POLLIN, 0};
  // What came is decoded at once, so that a modifier key pressed alone shows
  // in the flags byte when the caller looks.
  if (poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) readInput();
}

void terminalBell() { gTerminal.bell = true; }

void terminalEmergencyRestore() { restoreTerminal(); }

}  // namespace platform
