// screen_output.h: the low-level text output of the worksheet screen: the
// screen geometry, the `ColourTable`, the output position, and the primitives
// that prompts, menus and dialogs draw with. Everything goes into video memory
// (platform/video.h); colours are never literal, every output names a slot.
#pragma once

#include <cstdint>
#include <vector>

namespace display {

constexpr int kColourSlots = 24;

// `ColourTable` slots (0 to 21 are used).
namespace slot {
constexpr int Cell = 0;             // ordinary cells, empty grid, status line, clearing
constexpr int InputCell = 1;        // input (unprotected) cells
constexpr int PointerProtected = 2; // cell pointer on a protected cell; clearing a box
constexpr int PointerInput = 3;     // cell pointer on an input cell
constexpr int MenuHighlight = 4;    // the highlighted menu item, a found occurrence
constexpr int Panel = 5;            // control panel lines
constexpr int Prompt = 6;           // prompt and entry line
constexpr int Border = 7;           // column and row borders
constexpr int Indicator = 8;        // status-line indicators
constexpr int Mode = 9;             // the mode indicator
constexpr int MenuLetter = 10;      // selection letters of menu items
constexpr int Error = 11;           // the error box, and the WAIT indicator
constexpr int MenuItem = 12;        // menu item names
constexpr int Description = 13;     // menu descriptions
constexpr int Override = 14;        // cells whose value overrides their formula
constexpr int Highlighted = 15;     // cells styled to stand out
constexpr int DrillDown = 16;       // drill-down cells
constexpr int RowThousands = 17;    // leading digits of row numbers from 10000 on
constexpr int Dialog = 18;          // menus and dialogs in boxes
constexpr int DisplayBox = 19;      // boxes of the DISPLAY command (19 to 21)
}  // namespace slot

// Screen geometry (1-based rows and columns).
struct ScreenGeometry {
  std::int16_t screenColumns;   // characters per row: 80
  std::int16_t screenRows;      // rows of the screen: 25, 43 or 50
  std::int16_t lastColumn;      // right edge of the status line and mode indicator
  std::int16_t statusRow;       // the status line is drawn on statusRow + 1
  std::int16_t panelHeight;     // rows above the first window (panel lines and border)
  std::int16_t rowBorderWidth;  // width of the row-number border
};

// A rectangle of video memory saved and put back (pop-ups and dialogs).
struct SavedArea {
  int top, left, bottom, right;     // the rectangle, 1-based, inclusive
  std::vector<std::uint8_t> cells;  // character, attribute pairs row by row
};

struct ScreenOutputState {
  ScreenGeometry geometry;
  std::uint8_t colours[kColourSlots];  // the `ColourTable`
  std::int16_t row;                    // output position
  std::int16_t column;
  std::uint8_t attribute;              // current output attribute
  bool worksheetShown;                 // the worksheet screen has been set up
  bool retraceSync;                    // wait for retrace per character (Ctrl-F10)
  SavedArea underBox;                  // the screen under the box a macro's {DISPLAY} left open,
                                       //   when it saved it; no cells: nothing to give back
};
extern ScreenOutputState gScreen;

// Geometry for 25 rows and the start values of the colour table: slots 0 to 10
// 07h, slot 11 70h, the rest 00h.
void ResetScreenOutput();

// The attribute byte of a slot.
std::uint8_t colour(int slot);

// Output position and attribute.
void setOutput(int row, int column, int slot);
void setOutputAttribute(std::uint8_t attribute);

// Writes the top string of the string stack at the output position with the
// current attribute, pops it, and leaves the position after the text. Text
// past the screen's right edge is cut.
void writeText();

// Writes blanks from the output position to the last column.
void clearToLineEnd();

// Clears the whole screen with an attribute.
void clearScreen(std::uint8_t attribute);

// Ctrl-F10, wherever the program waits: waiting for the retrace before each
// character is switched on or off.
void ToggleRetraceSync();

// Clears a rectangle of rows and columns with an attribute.
void clearArea(int top, int left, int bottom, int right, std::uint8_t attribute);

// The hardware cursor.
void setCursor(int row, int column);
void cursorOn();   // shape 0607h
void cursorOff();  // shape 2607h

// A framed box: top row, bottom row, left column and width, double-line or
// single-line, in the current attribute.
void drawBox(int top, int bottom, int left, int width, bool doubleLine);

SavedArea saveArea(int top, int left, int bottom, int right);
void restoreArea(const SavedArea& area);

// The box a macro opens with {DISPLAY} stays on the screen until the next
// box closes it or the worksheet is drawn over it. When it was asked to, it
// keeps the screen it covers: closing it gives that back; a full redraw
// (the end of the last macro brings one) makes it stale, so it is forgotten.
void keepScreenUnderBox(int top, int left, int bottom, int right);
void closeBox();
void forgetScreenUnderBox();

}  // namespace display
