// range_name_commands.h: the Range Name commands of the slash menus: Create,
// Delete, Labels (Right, Down, Left, Up), Reset and Show. The menu engine
// calls them without arguments; they ask for what they need themselves.
#pragma once

namespace display {

// Create: a name from prompt 202 (existing names offered), then its range
// from prompt 201, offering the range the name already denotes. Esc at the
// range prompt goes back to the name prompt.
void RangeNameCreate();

// Delete: a name from prompt 203; message 204 when there is no such name.
void RangeNameDelete();

// Labels: a range from prompt 201; each label of the range names the cell
// next to it in the direction (a neighbour outside the sheet beeps instead).
void RangeNameLabelsRight();
void RangeNameLabelsDown();
void RangeNameLabelsLeft();
void RangeNameLabelsUp();

// Reset: every range name deleted.
void RangeNameReset();

// Show: the names and their ranges, two a line, in the list viewer; message
// 209 when there are none.
void RangeNameShow();

}  // namespace display
