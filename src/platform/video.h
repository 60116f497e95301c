// video.h: the text-mode video memory and the video BIOS services.
//
// The program writes characters and attributes straight into video memory, as
// on a PC: byte offset ((row - 1) * columns + (column - 1)) * 2 holds the
// character, the next byte its attribute (background in the high nibble,
// foreground in the low nibble, bit 7 blink). The terminal front end
// (terminal.h) shows this memory; nothing else writes to the terminal.
// Rows and columns of the BIOS calls are 0-based, as the BIOS counts them.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

constexpr int kVideoColumns = 80;
constexpr int kVideoMaxRows = 50;
constexpr std::uint16_t kCursorNormal = 0x0607;  // scan lines 6 to 7
constexpr std::uint16_t kCursorHidden = 0x2607;  // bit 5 of the start line hides it

// The display adapter the machine answers for (the probes of start-up).
enum class Adapter : std::uint8_t { Monochrome, Hercules, Cga, Ega, Vga };

struct VideoState {
  std::uint8_t memory[kVideoMaxRows * kVideoColumns * 2];  // character, attribute pairs
  int rows;                    // text rows of the current mode: 25, 43 or 50
  int cursorRow;               // BIOS cursor position, 0-based
  int cursorColumn;
  std::uint16_t cursorShape;   // start and end scan line; kCursorHidden hides it
  Adapter adapter;             // what the probes answer (RUN_ADAPTER may choose)
  bool graphicsMode;           // a graphics mode is set (graphs draw into their own frame)
};
extern VideoState gVideo;

// Sets the adapter from RUN_ADAPTER ("mono", "hercules", "cga", "ega", "vga";
// default "vga") and puts the screen into 80-column text mode with 25 rows,
// cleared with attribute 07h.
void videoInit();

// The whole video memory of the current mode, rows * 80 character pairs.
std::span<std::uint8_t> videoMemory();

// One character and attribute at a 1-based row and column; outside the screen
// nothing happens.
void videoPut(int row, int column, std::uint8_t ch, std::uint8_t attribute);
std::uint8_t videoCharAt(int row, int column);
std::uint8_t videoAttributeAt(int row, int column);

// INT 10h function 00h for text modes: 80 columns and `rows` rows. Returns
// false when the adapter cannot show that many rows (25 always works). The
// screen is cleared with attribute 07h.
bool videoSetTextMode(int rows);

// INT 10h functions 01h and 02h.
void videoSetCursorShape(std::uint16_t shape);
void videoSetCursorPosition(int row, int column);

// INT 10h functions 06h and 07h: scroll the rectangle up or down by `lines`
// (0 clears it), filling uncovered rows with blanks of `attribute`.
void videoScrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t attribute);
void videoScrollDown(int top, int left, int bottom, int right, int lines, std::uint8_t attribute);

// The BIOS equipment word: bits 4 and 5 both set mean that the machine
// started in a monochrome mode.
std::uint16_t biosEquipmentWord();

// The graphics-mode probes of start-up: whether the adapter could set the
// mode. They leave the screen in text mode.
bool videoProbeHercules();
bool videoProbeVga();
bool videoProbeEga();

}  // namespace platform
