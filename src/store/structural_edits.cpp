// structural_edits.cpp: row spans across inserted and deleted rows.
#include "store/structural_edits.h"

namespace store {

bool AdjustSpanForDelete(int& first, int& last, int a, int b, int sheetLastRow) {
  int k = b - a + 1;
  if (last <= 0) {  // to the sheet's last row: only the first row moves
    if (first < a) return true;
    if (first <= b) {
      if (sheetLastRow >= a && sheetLastRow <= b) {
        first = 0;
        return false;
      }
      first = a;
      return true;
    }
    first -= k;
    return true;
  }
  if (last < a) return true;                      // ends before the band
  if (first >= a && last <= b) {                  // inside it
    first = 0;
    return false;
  }
  if (first < a && last <= b) {                   // ends inside it
    last = a - 1;
  } else if (first < a) {                         // spans it
    last -= k;
  } else if (first <= b) {                        // starts inside, ends after
    first = a;
    last -= k;
  } else {                                        // after it
    first -= k;
    last -= k;
  }
  return true;
}

void AdjustSpanForInsert(int& first, int& last, int a, int b) {
  int k = b - a + 1;
  if (last <= 0) {
    if (first >= a) first += k;
    return;
  }
  if (first >= a) {
    first += k;
    last += k;
  } else if (last >= a - 1) {
    last += k;
  }
}

}  // namespace store
