// range_name_commands.h: the Range Name commands of the slash menus: Create,
// Delete, Labels (Right, Down, Left, Up), Reset and Show. The menu engine
// calls them without arguments; they ask for what they need themselves, and
// the ones that prompt answer false when a prompt was cancelled (or its
// range was no range), so that the Range menu comes back, and true when the
// command has run.
#pragma once

namespace display {

// Create: a name from prompt 202 (existing names offered), then its range
// from prompt 201, offering the range the name already denotes. Esc at the
// range prompt goes back to the name prompt.
bool RangeNameCreate();

// Delete: a name from prompt 203; message 204 when there is no such name
// (the command has run all the same).
bool RangeNameDelete();

// Labels: a range from prompt 201; each label of the range names the cell
// next to it in the direction (a neighbour outside the sheet beeps instead).
bool RangeNameLabelsRight();
bool RangeNameLabelsDown();
bool RangeNameLabelsLeft();
bool RangeNameLabelsUp();

// Reset: every range name deleted.
void RangeNameReset();

// Show: the names and their ranges, two a line, in the list viewer; message
// 209 when there are none.
void RangeNameShow();

}  // namespace display
