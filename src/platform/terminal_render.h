// terminal_render.h: shows text-mode video memory on a terminal.
//
// This file implements the output half of the terminal front end, with no I/O
// of its own: renderFrame compares video memory with a front copy of what the
// terminal shows and appends to a string only what differs (changed cells, the
// colours they need when those are not already in force, the cursor), so an
// unchanged screen costs nothing. Code page 437 goes out as UTF-8. The
// terminal's capabilities come from its terminfo entry.
//
// Attributes: on colour adapters the PC colours (black, blue, green, cyan,
// red, magenta, brown, light grey, then the bright eight) become the ANSI
// colours with the same look; a terminal with 16 colours or more gets them as
// colours 0-15, one with 8 gets bright foregrounds as bold; bit 7 is blink. A
// terminal without colours shows a coloured background as reverse video. On
// the monochrome adapters the attribute means what it meant on an MDA
// (invisible, underline, bold, reverse, blink), shown with plain attributes
// in the terminal's own colours.
//
// The screen sits at the terminal's top-left; the rest of a larger terminal
// stays blank. A terminal smaller than 80 columns by the screen's rows shows a
// short centred notice instead, until it is large enough again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video.h"

namespace platform {

// The capabilities the renderer uses, copied out of terminfo (padding removed).
struct RenderCaps {
  std::string cup;        // move the cursor to (row, column), 0-based parameters
  std::string sgr0;       // all attributes and colours off
  std::string setaf;      // foreground colour (parameter: ANSI number)
  std::string setab;      // background colour
  std::string bold;       // bold (bright on 8-colour terminals)
  std::string blink;      // blinking text
  std::string underline;  // underlined text (smul)
  std::string reverse;    // reverse video (rev)
  std::string civis;      // hide the cursor
  std::string cnorm;      // show the cursor
  std::string smcup;      // enter the alternate screen
  std::string rmcup;      // leave it
  std::string smkx;       // keypad transmit mode on
  std::string rmkx;       // and off
  std::string clear;      // clear the screen, cursor to the top-left
  std::string bell;       // audible bell
  int colors;             // colours the terminal has; 0 when it has none
  bool lastCellScrolls;   // automatic margins without the "xenl" delay:
                          // writing the bottom-right cell scrolls the screen
};

// A rendition: what the next character written will look like.
struct Pen {
  int fg;          // ANSI colour of the foreground; -1 the terminal's default
  int bg;          // ANSI colour of the background; -1 the terminal's default
  bool bold;       // bold or bright
  bool blink;      // blinking
  bool underline;  // underlined
  bool reverse;    // reverse video
  bool operator==(const Pen&) const = default;
};

// The renderer: capabilities, the front copy and what is known of the terminal.
struct Renderer {
  RenderCaps caps;  // the terminal's capabilities
  int termRows;     // terminal size; 0 when unknown, taken as large enough
  int termColumns;
  std::vector<std::uint16_t> front;  // what the terminal shows of the screen,
                                     // character | attribute << 8, row by row
  int frontRows;                     // screen rows the front copy holds
  bool frontValid;                   // false: the next frame repaints everything
  bool monochrome;                   // the front copy was drawn with MDA attributes
  bool noticeShown;                  // the terminal shows the too-small notice
  Pen pen;                           // the rendition in force on the terminal
  bool penKnown;                     // false: `pen` is not known (after a repaint is due)
  int cursorRow;                     // where the terminal's cursor is, 0-based;
  int cursorColumn;                  //   -1 when not known
  int cursorVisible;                 // 1 shown, 0 hidden, -1 not known
};

// Loads the capabilities of terminfo entry `term` and resets the renderer
// (size unknown, everything to be repainted). False with the reason in
// *whyNot when there is no entry or it cannot address the cursor.
bool rendererInit(Renderer& r, const char* term, std::string* whyNot);

// Sets the terminal's size (0 for unknown) and schedules a repaint.
void rendererResize(Renderer& r, int rows, int columns);

// Forgets what the terminal shows: the next frame clears it and draws
// everything (after a resize, or when the terminal was used by others).
void rendererInvalidate(Renderer& r);

// Appends to `out` what makes the terminal show `video`: nothing when it shows
// it already.
void renderFrame(Renderer& r, const VideoState& video, std::string& out);

// What takes the terminal over (alternate screen, keypad transmit mode), and
// what gives it back (attributes off, cursor shown, keypad mode off, main
// screen).
void renderEnter(const Renderer& r, std::string& out);
void renderLeave(const Renderer& r, std::string& out);

}  // namespace platform
