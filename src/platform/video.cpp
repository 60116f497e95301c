// video.cpp: the text-mode video memory and the video BIOS services it answers.
#include "platform/video.h"

#include <cstdlib>
#include <cstring>

namespace platform {

// Emulates one text screen in a single global that the calls here read and change. videoInit comes
// first: until it sets the row count, the zeroed state has no rows and cell access finds nothing
// on screen. The adapter decides which row counts a mode change accepts, and the row count then
// bounds cell access and scrolling.
VideoState gVideo;

namespace {

// The match is case-sensitive, and an unknown value counts as VGA.
Adapter adapterFromEnvironment() {
  const char* name = std::getenv("RUN_ADAPTER");
  if (name == nullptr) return Adapter::Vga;
  if (std::strcmp(name, "mono") == 0) return Adapter::Monochrome;
  if (std::strcmp(name, "hercules") == 0) return Adapter::Hercules;
  if (std::strcmp(name, "cga") == 0) return Adapter::Cga;
  if (std::strcmp(name, "ega") == 0) return Adapter::Ega;
  return Adapter::Vga;
}

bool onScreen(int row, int column) {
  return row >= 1 && row <= gVideo.rows && column >= 1 && column <= kVideoColumns;
}

// Takes 0-based positions and checks nothing, so callers must clip first; row 1, column 2 gives
// byte (80 + 2) * 2 = 164.
std::uint8_t* cellAt(int row0, int column0) {
  return gVideo.memory + (row0 * kVideoColumns + column0) * 2;
}

void fillRow(int row0, int left, int right, std::uint8_t attribute) {
  for (int c = left; c <= right; ++c) {
    std::uint8_t* p = cellAt(row0, c);
    p[0] = ' ';
    p[1] = attribute;
  }
}

// Clips a BIOS rectangle to the screen; false when nothing of it is left.
bool clipRectangle(int& top, int& left, int& bottom, int& right) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= gVideo.rows) bottom = gVideo.rows - 1;
  if (right >= kVideoColumns) right = kVideoColumns - 1;
  return top <= bottom && left <= right;
}

}  // namespace

void videoInit() {
  gVideo.adapter = adapterFromEnvironment();
  gVideo.graphicsMode = false;
  gVideo.cursorShape = kCursorNormal;
  // Needs the adapter set above; 25 rows suit every adapter, so the result can be ignored.
  videoSetTextMode(25);
}

std::span<std::uint8_t> videoMemory() {
  // The length follows the mode, 4000 bytes at 25 rows, so a span taken before a mode change has
  // the old size.
  return {gVideo.memory, static_cast<std::size_t>(gVideo.rows * kVideoColumns * 2)};
}

void videoPut(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  if (!onScreen(row, column)) return;
  std::uint8_t* p = cellAt(row - 1, column - 1);
  p[0] = ch;
  p[1] = attribute;
}

std::uint8_t videoCharAt(int row, int column) {
  return onScreen(row, column) ? cellAt(row - 1, column - 1)[0] : 0;
}

std::uint8_t videoAttributeAt(int row, int column) {
  return onScreen(row, column) ? cellAt(row - 1, column - 1)[1] : 0;
}

bool videoSetTextMode(int rows) {
  bool ega = gVideo.adapter == Adapter::Ega || gVideo.adapter == Adapter::Vga;
  bool vga = gVideo.adapter == Adapter::Vga;
  // A refused mode returns before anything is changed.
  if (rows != 25 && !(rows == 43 && ega) && !(rows == 50 && vga)) return false;
  gVideo.rows = rows;
  gVideo.graphicsMode = false;
  gVideo.cursorRow = 0;
  gVideo.cursorColumn = 0;
  // Blanks all 50 rows, including those below the current mode's last row.
  for (int r = 0; r < kVideoMaxRows; ++r) fillRow(r, 0, kVideoColumns - 1, 0x07);
  return true;
}

void videoSetCursorShape(std::uint16_t shape) { gVideo.cursorShape = shape; }

void videoSetCursorPosition(int row, int column) {
  gVideo.cursorRow = row;
  gVideo.cursorColumn = column;
}

void videoScrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t attribute) {
  if (!clipRectangle(top, left, bottom, right)) return;
  int height = bottom - top + 1;
  // With `lines` equal to the height the copy loop does not run and the fill blanks the whole
  // rectangle.
  if (lines <= 0 || lines >= height) lines = height;
  int width = (right - left + 1) * 2;
  // Goes top-down so that each source row is read before it is overwritten: with rows 2 to 5 and
  // one line, 3 to 5 move to 2 to 4 and row 5 is blanked.
  for (int r = top; r + lines <= bottom; ++r) {
    std::memmove(cellAt(r, left), cellAt(r + lines, left), static_cast<std::size_t>(width));
  }
  for (int r = bottom - lines + 1; r <= bottom; ++r) fillRow(r, left, right, attribute);
}

void videoScrollDown(int top, int left, int bottom, int right, int lines, std::uint8_t attribute) {
  if (!clipRectangle(top, left, bottom, right)) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  int width = (right - left + 1) * 2;
  // Goes bottom-up for the same reason: 4 moves to 5, then 3 to 4, then 2 to 3, and row 2 is
  // blanked.
  for (int r = bottom; r - lines >= top; --r) {
    std::memmove(cellAt(r, left), cellAt(r - lines, left), static_cast<std::size_t>(width));
  }
  for (int r = top; r < top + lines; ++r) fillRow(r, left, right, attribute);
}

std::uint16_t biosEquipmentWord() {
  // Bits 4-5: initial video mode; 11 = 80x25 monochrome, 10 = 80x25 colour.
  bool mono = gVideo.adapter == Adapter::Monochrome || gVideo.adapter == Adapter::Hercules;
  return mono ? 0x0030 : 0x0020;
}

bool videoProbeHercules() { return gVideo.adapter == Adapter::Hercules; }
bool videoProbeVga() { return gVideo.adapter == Adapter::Vga; }
// A VGA also passes the EGA probe.
bool videoProbeEga() { return gVideo.adapter == Adapter::Ega || gVideo.adapter == Adapter::Vga; }

}  // namespace platform
