// structural_edits.h: the structural edits of the worksheet: the reshaping of
// the cell array beyond creating and deleting records (cell_store.h) -- row
// gaps closed and opened, a run split at a row, drill-down marks -- and the
// adjustment of stored row spans when rows are inserted or deleted, which
// every holder of a row span (range operands of formulas, range names,
// settings) applies.
#pragma once

namespace store {

// After the records of rows firstRow .. lastRow were removed, renumbers the
// column's rows and shortens the runs that reached into the gap.
void CloseRowGap(int column, int firstRow, int lastRow);

// Renumbers the column's rows to open rows firstRow .. lastRow; a run that
// reaches the row above the gap is extended over it.
void OpenRowGap(int column, int firstRow, int lastRow);

// Turns the row of a run record (or a special-kind label) into a label cell
// with a style of its own, keeping its value; other cells are left alone.
void SplitRunAt(int column, int row);

// Sets (or clears) the drill-down mark on every cell of the ranges named by
// the labels in rows firstRow .. lastRow of tableColumn, splitting the runs
// they cover.
void MarkDrillAreas(int tableColumn, int firstRow, int lastRow, bool set);

// Rows a .. b deleted: adjusts the span first .. last (last <= 0 means "to the
// sheet's last row", which `sheetLastRow` gives as it was before the
// deletion). Returns false when the span is gone (first becomes 0).
bool AdjustSpanForDelete(int& first, int& last, int a, int b, int sheetLastRow);

// Rows a .. b inserted: adjusts the span first .. last.
void AdjustSpanForInsert(int& first, int& last, int a, int b);

}  // namespace store
