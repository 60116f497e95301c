// name_chooser.h: the list of names a name prompt offers, and the viewer of
// a list of lines.
//
// The lines of a list live as labels in the file-list column 794 of the cell
// store, rows 1 upwards, until the next list replaces them. `ChooseName`
// builds them from a name table (four names a line, each padded to 16
// characters) and lets the user pick one in the list chooser, on the panel
// or in the name list box; the file prompt's chooser, with its directories,
// is the file commands' and is not here. `ViewList` shows lines
// over the worksheet area until Esc or Enter.
#pragma once

#include <string>
#include <string_view>

#include "core/messages.h"

namespace display {

constexpr int kFileListColumn = 794;
constexpr int kNameFieldWidth = 16;  // a name's field in a list line
constexpr int kNamesPerLine = 4;

// Empties the file-list column.
void ClearListColumn();

// Line `row` (1-based) of the list column: stored, or read back ("" when absent).
void StoreListLine(int row, std::string_view text);
std::string ListLine(int row);

// The name list box: the chooser's full-screen form lists the names in a
// framed box, its frame's top on screen row `top`, `height` rows of names
// inside. At the start: row 3, 18 rows.
struct NameBox {
  int top;
  int height;
};
extern NameBox gNameBox;
void ResetNameBox();

// {NAMEBOX top,height}: moves the box, kept within the grid rows (a height of
// 0 or less is 18, below 3 is 3; a top of 0 or less is 3; a box that would
// pass the last grid row moves up).
void PlaceNameBox(int top, int height);

// The name prompt `prompt` over the name table in `column` (798 range names,
// 797 named graphs). With names, the chooser: arrows, Space, Home, End, PgUp
// and PgDn move the highlight, Enter takes the name, Esc or Ctrl-Break
// cancels, a character from "!" on starts a typed name with it. The names
// show one line on the panel, or in the name list box: with pull-down menus
// always, else after F3, which switches between the two. Without names, or
// after a character, the name is typed on the prompt line. Returns 1 with the
// name on the string stack, or 0 (cancelled, or an empty name).
int ChooseName(core::MessageId prompt, int column);

// Shows lines 1 .. `lineCount` of the list column over the worksheet area,
// with `prompt` on the control panel; Up, Down, PgUp, PgDn, Home and End
// scroll, Esc or Enter leave and the screen is put back.
void ViewList(core::Msg prompt, int lineCount);

}  // namespace display
