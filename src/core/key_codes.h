// key_codes.h: `KeyCode`, the number of one key, used by every part of the
// program that reads keys.
//
//   1 to 255     the character of an ordinary key (code page 437), including
//                Backspace 8, Tab 9, Enter 13, Esc 27 and 3 for Ctrl-C/Ctrl-Break
//   400 + scan   an extended key: BIOS character byte 0 or 0xE0 (function keys,
//                cursor keys, Alt combinations, the grey keys)
//   0            no key
// Ctrl-Left is read as 415 (the Shift-Tab code) and Ctrl-Right as 9 (Tab).
// Numbers of 256 and above that are not 400 + a scan code are macro command
// codes, never keys.
#pragma once

#include <cstdint>

namespace core {

using KeyCode = std::int16_t;

constexpr KeyCode kExtendedBase = 400;  // extended keys are 400 + scan code

namespace key {
constexpr KeyCode None = 0;
constexpr KeyCode Break = 3;  // Ctrl-C and Ctrl-Break
constexpr KeyCode Backspace = 8;
constexpr KeyCode Tab = 9;  // also Ctrl-Right ("BIGRIGHT")
constexpr KeyCode Enter = 13;
constexpr KeyCode Esc = 27;
constexpr KeyCode Space = 32;
constexpr KeyCode Slash = 47;
constexpr KeyCode Less = 60;  // "<" opens the menu as "/" does
constexpr KeyCode BackTab = 415;  // Shift-Tab, also Ctrl-Left ("BIGLEFT")
constexpr KeyCode AltQ = 416;  // Alt+Q .. Alt+P: 416-425
constexpr KeyCode AltP = 425;
constexpr KeyCode AltA = 430;  // Alt+A .. Alt+L: 430-438
constexpr KeyCode AltL = 438;
constexpr KeyCode AltZ = 444;  // Alt+Z .. Alt+M: 444-450
constexpr KeyCode AltM = 450;
constexpr KeyCode F1 = 459;  // HELP
constexpr KeyCode F2 = 460;  // EDIT
constexpr KeyCode F3 = 461;  // NAME
constexpr KeyCode F4 = 462;  // ABS
constexpr KeyCode F5 = 463;  // GOTO
constexpr KeyCode F6 = 464;  // WINDOW
constexpr KeyCode F7 = 465;  // QUERY
constexpr KeyCode F8 = 466;  // TABLE
constexpr KeyCode F9 = 467;  // CALC
constexpr KeyCode F10 = 468;  // GRAPH
constexpr KeyCode Home = 471;
constexpr KeyCode Up = 472;
constexpr KeyCode PgUp = 473;
constexpr KeyCode Left = 475;
constexpr KeyCode Right = 477;
constexpr KeyCode End = 479;
constexpr KeyCode Down = 480;
constexpr KeyCode PgDn = 481;
constexpr KeyCode Ins = 482;
constexpr KeyCode Del = 483;
constexpr KeyCode ShiftF1 = 484;  // Shift-F1 .. Shift-F10: 484-493
constexpr KeyCode CtrlF1 = 494;   // Ctrl-F1 .. Ctrl-F10: 494-503
constexpr KeyCode CtrlF10 = 503;  // switches retrace synchronisation
constexpr KeyCode AltF1 = 504;    // Alt-F1 .. Alt-F10: 504-513
constexpr KeyCode AltF3 = 506;    // choose and run a macro
constexpr KeyCode CtrlEnd = 517;  // redraw the bottom line
constexpr KeyCode Alt1 = 520;     // Alt-1 .. Alt-=: 520-531
constexpr KeyCode AltEquals = 531;
}  // namespace key

// The scan codes folded by the key reader.
constexpr std::uint8_t kScanCtrlLeft = 0x73;
constexpr std::uint8_t kScanCtrlRight = 0x74;

// The letters of the three Alt rows, each listed from right to left, so that
// the letter of Alt scan code s is found by position in its row.
constexpr const char* kAltRowTop = "POIUYTREWQ";    // scan codes 0x19 down to 0x10
constexpr const char* kAltRowMiddle = "LKJHGFDSA";  // 0x26 down to 0x1E
constexpr const char* kAltRowBottom = "MNBVCXZ";    // 0x32 down to 0x2C

// The letter of an Alt-letter key code, or 0 when the code is not one.
char altLetter(KeyCode code);

}  // namespace core
