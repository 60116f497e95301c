// range_commands.h: the range commands on labels and input cells: Prot and
// Unprot, Mod (input fill), Just (justify a column of labels), Label
// (alignment), taB (tab stops), Input (the input range) and DeOvr (formulas
// instead of overrides).
//
// Each works on the current range (store::gCurrentRange) as the menu engine
// leaves it after the range prompt, and takes its menu choice as argument; a
// cancelled menu (choice 0 or less) changes nothing.
//
// Unprot, Just and the Format command's range mode first prepare their range
// so that every address has a record with a style of its own: addresses
// without a record get an empty label (label kind, protected, value state
// empty; style: blank input fill, new-cell format) and program labels (the
// special kind, runs split) become styled labels holding their text.
#pragma once

#include "store/range_address.h"

namespace display {

// Menu choices.
namespace fill {
constexpr int Fixed = 1;      // menu 16: a fixed cell, no fill
constexpr int Blank = 2;      // input cell shown with blanks
constexpr int Periods = 3;    // with periods
constexpr int Underline = 4;  // with underscores
}  // namespace fill
namespace align {
constexpr int Left = 1;  // menu 19
constexpr int Right = 2;
constexpr int Centre = 3;
}  // namespace align
namespace tabstop {
constexpr int Yes = 1;  // menu 18
constexpr int No = 2;
}  // namespace tabstop

// Gives every address of a range a styled record (above). The new cells'
// style is interned only when an address has no record; false when the style
// table could not take it (nothing was made).
bool PrepareStyledRange(const store::RangeAddress& range);

// Prot (true) and Unprot (false). Unprot prepares the range first; then every
// record of the range is protected, or unprotected and given a blank input
// fill when it has no fill. A record that is not an input cell is left alone
// by Unprot while the not-input pair of the protection byte refuses.
void ProtectRange(bool protect);

// Mod: the input fill (fill::) of every record of the range that is neither a
// program label nor calculated. Ends at a cell whose style the table cannot
// take.
void SetInputFill(int choice);

// Just: joins the labels of the block that starts at the range's first cell
// in its first column into one text, and breaks it again into lines that fit
// the width of the range's columns (a one-row range grows down over the
// styled labels below it). Beeps for a first cell that is no styled label
// under global protection, for no width, and for a last line longer than the
// width (which is stored all the same).
void JustifyLabels();

// Label: in global mode the default label prefix, in range mode the
// alignment of the range's labels (numbers are left alone).
void SetLabelAlignment(int choice, bool globalMode);

// taB: marks (Yes) or unmarks (No) the existing cells of the range as tab
// stops; Tab searches for tab stops again afterwards (pointer movement's
// no-tab-stops flag is cleared), even after a cancel.
void SetTabStops(int choice);

// Input: the range becomes the input range of pointer movement, which starts
// input-range mode, and the pointer goes to its first cell (stepping on to
// the first input cell with the first key). Beeps and does nothing for a
// range outside the current window's movement area.
void StartInputRange();

// DeOvr: the range's overridden cells are calculated from their formulas
// again; under manual recalculation they show blank until the next one.
void RestoreFormulas();

}  // namespace display
