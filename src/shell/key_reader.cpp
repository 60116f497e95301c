// key_reader.cpp: BIOS key words to key codes.
#include "shell/key_reader.h"

#include <cstring>

#include "core/run_state.h"
#include "macro/macro_engine.h"
#include "platform/keyboard.h"
#include "shell/prompts.h"
#include "shell/startup.h"

namespace shell {

KeyReaderState gKeyReader;

void ResetKeyReader() { gKeyReader = KeyReaderState{}; }

namespace {

constexpr std::uint16_t kBreakWord = 0xFFFF;

core::KeyCode rememberKey(core::KeyCode code) {
  if (code < 256) {
    gKeyReader.keyText[0] = static_cast<std::uint8_t>(code);
    gKeyReader.keyTextLength = 1;
  } else {
    gKeyReader.keyText[0] = 0;
    gKeyReader.keyText[1] = static_cast<std::uint8_t>(code - core::kExtendedBase);
    gKeyReader.keyTextLength = 2;
  }
  return code;
}

core::KeyCode refuse() {
  Beep();
  return core::key::None;
}

// The scan codes of the US layout for printable ASCII, so that scripted keys
// look like typed ones (the key reader itself only needs the character).
std::uint8_t scanCodeOf(std::uint8_t c) {
  static constexpr const char* kRows[] = {
      "\x02" "1!", "\x03" "2@", "\x04" "3#", "\x05" "4$", "\x06" "5%", "\x07" "6^",
      "\x08" "7&", "\x09" "8*", "\x0A" "9(", "\x0B" "0)", "\x0C" "-_", "\x0D" "=+",
      "\x10" "qQ", "\x11" "wW", "\x12" "eE", "\x13" "rR", "\x14" "tT", "\x15" "yY",
      "\x16" "uU", "\x17" "iI", "\x18" "oO", "\x19" "pP", "\x1A" "[{", "\x1B" "]}",
      "\x1E" "aA", "\x1F" "sS", "\x20" "dD", "\x21" "fF", "\x22" "gG", "\x23" "hH",
      "\x24" "jJ", "\x25" "kK", "\x26" "lL", "\x27" ";:", "\x28" "'\"", "\x29" "`~",
      "\x2B" "\\|", "\x2C" "zZ", "\x2D" "xX", "\x2E" "cC", "\x2F" "vV", "\x30" "bB",
      "\x31" "nN", "\x32" "mM", "\x33" ",<", "\x34" ".>", "\x35" "/?", "\x39" "  ",
  };
  for (const char* row : kRows) {
    if (static_cast<std::uint8_t>(row[1]) == c || static_cast<std::uint8_t>(row[2]) == c) {
      return static_cast<std::uint8_t>(row[0]);
    }
  }
  return 0;
}

// The key a BIOS key word stands for, without acting on it: 0 for a word
// the reader refuses (a control character, Esc under the escape lock).
core::KeyCode keyOfWord(std::uint16_t word) {
  if (word == kBreakWord) return core::key::Break;
  std::uint8_t ch = word & 0xFF;
  std::uint8_t scan = word >> 8;
  if (ch == 0 || ch == 0xE0) {
    // 0xE0 with no scan code is the character 224 typed by its code, not a
    // grey key: it is a character like any other.
    if (scan == 0) return ch == 0xE0 ? ch : core::key::None;
    if (scan == core::kScanCtrlLeft) return core::key::BackTab;
    if (scan == core::kScanCtrlRight) return core::key::Tab;
    return static_cast<core::KeyCode>(core::kExtendedBase + scan);
  }
  if (ch >= 32) return ch;
  switch (ch) {
    case core::key::Tab:
    case core::key::Enter:
    case core::key::Backspace:
    case core::key::Break:
      return ch;
    case core::key::Esc:
      return macro::gMacro.escapeLock ? core::key::None : ch;
    default:
      return core::key::None;
  }
}

}  // namespace

core::KeyCode ReadKey() {
  std::uint16_t word = 0;
  if (!platform::biosKeyPeek(&word)) return core::key::None;
  platform::biosKeyRead();
  core::KeyCode code = keyOfWord(word);
  if (code == core::key::None) return refuse();
  if (code == core::key::Break) core::gRun.breakFlag = 1;
  return rememberKey(code);
}

core::KeyCode WaitForKey() {
  for (;;) {
    if (core::gRun.breakFlag != 0) return core::key::None;
    core::KeyCode k = ReadKey();
    if (k != core::key::None) return k;
    platform::keyboardIdle();
  }
}

core::KeyCode PeekKey() {
  std::uint16_t word = 0;
  if (!platform::biosKeyPeek(&word)) return core::key::None;
  return keyOfWord(word);
}

std::string_view KeyText() {
  return {reinterpret_cast<const char*>(gKeyReader.keyText),
          static_cast<std::size_t>(gKeyReader.keyTextLength)};
}

void ClearKeyText() { gKeyReader.keyTextLength = 0; }

std::uint16_t keyWordForKeyCode(core::KeyCode code) {
  switch (code) {
    case core::key::Backspace: return 0x0E08;
    case core::key::Tab: return 0x0F09;
    case core::key::Enter: return 0x1C0D;
    case core::key::Esc: return 0x011B;
    case core::key::Break: return 0x2E03;
    case core::key::BackTab: return 0x0F00;
    default: break;
  }
  if (code >= 1 && code <= 255) {
    auto c = static_cast<std::uint8_t>(code);
    if (c < 32) return static_cast<std::uint16_t>(scanCodeOf(static_cast<std::uint8_t>(c + 96)) << 8 | c);
    return static_cast<std::uint16_t>(scanCodeOf(c) << 8 | c);
  }
  if (code > core::kExtendedBase && code <= core::kExtendedBase + 255) {
    return static_cast<std::uint16_t>((code - core::kExtendedBase) << 8);
  }
  return 0;
}

}  // namespace shell
