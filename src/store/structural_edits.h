// structural_edits.h: the structural edits of the worksheet. For now the
// adjustment of stored row spans when rows are inserted or deleted, which
// every holder of a row span (range operands of formulas, range names,
// settings) applies.
#pragma once

namespace store {

// Rows a .. b deleted: adjusts the span first .. last (last <= 0 means "to the
// sheet's last row", which `sheetLastRow` gives as it was before the
// deletion). Returns false when the span is gone (first becomes 0).
bool AdjustSpanForDelete(int& first, int& last, int a, int b, int sheetLastRow);

// Rows a .. b inserted: adjusts the span first .. last.
void AdjustSpanForInsert(int& first, int& last, int a, int b);

}  // namespace store
