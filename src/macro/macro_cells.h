// macro_cells.h: how macro commands store into cells: a value from the
// string stack, a label, a number; and the recalculation they leave due.
#pragma once

#include <string_view>

namespace macro {

// Pops the top value into the cell: a string as a label, a number as a
// number, NA and ERR as those states. A row of a run of labels becomes a cell
// of its own first; an address without a record gets one. The cell counts as
// changed for the next recalculation.
void storeTopInCell(int column, int row);

// The same for a label text and for a number.
void storeLabelInCell(int column, int row, std::string_view text);
void storeNumberInCell(int column, int row, double value);

// A command changed cells: a recalculation is due ("CALC").
void flagRecalculation();

}  // namespace macro
