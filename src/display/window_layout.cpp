// window_layout.cpp: the window records, column widths and hidden columns.
#include "display/window_layout.h"

#include <cstring>

#include "core/coding.h"
#include "display/pointer_movement.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/worksheet_display.h"
#include "store/ranges.h"

namespace display {

WindowLayoutState gWindows;

void ResetWindowLayout() {
  std::memset(&gWindows, 0, sizeof gWindows);
  const ScreenGeometry& g = gScreen.geometry;
  WindowRecord w{};
  w.topRow = g.panelHeight;  // the column border's row
  w.bottomRow = g.statusRow;
  w.leftColumn = 1;
  w.rightColumn = g.lastColumn;
  w.gridStartColumn = static_cast<std::int16_t>(1 + g.rowBorderWidth);
  w.width = static_cast<std::int16_t>(g.lastColumn - g.rowBorderWidth);
  w.firstColumn = 1;
  w.firstRow = 1;
  w.defaultColumnWidth = 9;
  w.defaultStyle = kGeneralFormat;
  w.savedPointerColumn = 1;
  w.savedPointerRow = 1;
  w.movementArea = {1, 1, store::kSheetColumns, store::kMaxSheetRows};
  for (WindowRecord& r : gWindows.window) r = w;
  gWindows.count = 1;
  gWindows.current = 1;
}

WindowRecord& windowRecord(int window) {
  if (window < 0 || window >= kWindowSlots) window = 0;
  return gWindows.window[window];
}

bool isHidden(int column) {
  if (column < 1 || column > store::gCellStore.sheetLastColumn || column > store::kSheetColumns) return true;
  return (gWindows.hidden[(column - 1) / 8] >> ((column - 1) % 8) & 1) != 0;
}

void setHidden(int column, bool hidden) {
  if (column < 1 || column > store::kSheetColumns) return;
  std::uint16_t bit = static_cast<std::uint16_t>(1u << ((column - 1) % 8));
  std::uint16_t& word = gWindows.hidden[(column - 1) / 8];
  word = static_cast<std::uint16_t>(hidden ? word | bit : word & ~bit);
}

int columnWidth(int column, int window) {
  int own = column >= 1 && column <= store::kSheetColumns ? gWindows.columnWidth[column] : 0;
  return own != 0 ? own : windowRecord(window).defaultColumnWidth;
}

// {==== The saved state ============================================================

namespace {

// A byte a column, column A first; a width above the widest loads as 0 (the
// window's default).
bool loadWidths(std::span<const std::uint8_t> widths, core::SavedStrings) {
  for (int c = 1; c <= store::kSheetColumns; ++c) {
    int width = widths[static_cast<std::size_t>(c - 1)];
    gWindows.columnWidth[c] = static_cast<std::int16_t>(width <= kMaxColumnWidth ? width : 0);
  }
  return true;
}
void saveWidths(std::span<std::uint8_t> widths, core::SavedStrings) {
  for (int c = 1; c <= store::kSheetColumns; ++c) {
    widths[static_cast<std::size_t>(c - 1)] = static_cast<std::uint8_t>(gWindows.columnWidth[c]);
  }
}

// A bit a column, column A the low bit of the first byte. Saved as isHidden
// answers, so columns beyond the sheet's last column are saved as hidden.
bool loadHidden(std::span<const std::uint8_t> bits, core::SavedStrings) {
  for (int c = 1; c <= store::kSheetColumns; ++c) {
    setHidden(c, (bits[static_cast<std::size_t>((c - 1) / 8)] >> ((c - 1) % 8) & 1) != 0);
  }
  return true;
}
void saveHidden(std::span<std::uint8_t> bits, core::SavedStrings) {
  for (int c = 1; c <= store::kSheetColumns; ++c) {
    std::uint8_t& byte = bits[static_cast<std::size_t>((c - 1) / 8)];
    std::uint8_t bit = static_cast<std::uint8_t>(1 << ((c - 1) % 8));
    byte = static_cast<std::uint8_t>(isHidden(c) ? byte | bit : byte & ~bit);
  }
}

// Four words a window slot: the default width (one out of 1 to the widest
// leaves the current default), then the default style's three words.
bool loadWindowDefaults(std::span<const std::uint8_t> defaults, core::SavedStrings) {
  for (int w = 0; w < kWindowSlots; ++w) {
    const std::uint8_t* d = defaults.data() + 8 * w;
    WindowRecord& r = gWindows.window[w];
    int width = core::get16(d);
    if (width >= 1 && width <= kMaxColumnWidth) r.defaultColumnWidth = static_cast<std::int16_t>(width);
    r.defaultStyle = {core::get16(d + 2), core::get16(d + 4), core::get16(d + 6)};
  }
  return true;
}
void saveWindowDefaults(std::span<std::uint8_t> defaults, core::SavedStrings) {
  for (int w = 0; w < kWindowSlots; ++w) {
    std::uint8_t* d = defaults.data() + 8 * w;
    const WindowRecord& r = gWindows.window[w];
    core::put16(d, static_cast<unsigned>(r.defaultColumnWidth));
    core::put16(d + 2, r.defaultStyle.attributes);
    core::put16(d + 4, r.defaultStyle.formatKind);
    core::put16(d + 6, r.defaultStyle.numberFormat);
  }
}

// Frozen titles: a count and the first row or column, kept only when they
// lie inside the sheet (else none).
void loadTitles(const std::uint8_t* at, int limit, std::int16_t* count, std::int16_t* first) {
  int n = core::getSigned16(at), from = core::getSigned16(at + 2);
  bool inSheet = n > 0 && from >= 1 && from <= limit - n + 1;
  *count = static_cast<std::int16_t>(inSheet ? n : 0);
  *first = static_cast<std::int16_t>(inSheet ? from : 0);
}

// Three words, then eight a window slot:
//   0  the split: 0 one window, 1 one above the other, 2 side by side
//   2  where: window 1's last screen row, or window 2's first screen column
//   4  flag: the two windows scroll together
//   6  a slot each: title rows and their first row, title columns and their
//      first column, the movement area (all 0: the sheet)
// Each window starts at the first row and column after its titles. A split
// that the screen cannot show loads as one window (layoutWindows).
bool loadWindows(std::span<const std::uint8_t> member, core::SavedStrings) {
  const std::uint8_t* d = member.data();
  for (int w = 0; w < kWindowSlots; ++w) {
    const std::uint8_t* slot = d + 6 + 16 * w;
    WindowRecord& r = gWindows.window[w];
    loadTitles(slot, store::kMaxSheetRows, &r.titleRows, &r.titleFirstRow);
    loadTitles(slot + 4, store::kSheetColumns, &r.titleColumns, &r.titleFirstColumn);
    store::RangeAddress area = store::savedRange(slot + 8);
    r.movementArea = area.firstColumn > 0 ? area : wholeSheetArea();
    r.firstRow = r.titleRows > 0 ? static_cast<std::int16_t>(r.titleFirstRow + r.titleRows) : r.movementArea.firstRow;
    r.firstColumn = r.titleColumns > 0 ? static_cast<std::int16_t>(r.titleFirstColumn + r.titleColumns)
                                       : r.movementArea.firstColumn;
    if (r.firstRow > store::kMaxSheetRows) r.titleRows = 0, r.firstRow = r.movementArea.firstRow;
    if (r.firstColumn > store::kSheetColumns) r.titleColumns = 0, r.firstColumn = r.movementArea.firstColumn;
  }
  gWindows.synchronised = core::get16(d + 4) != 0;
  gWindows.count = 1;
  gWindows.current = 1;
  int split = core::getSigned16(d), edge = core::getSigned16(d + 2);
  if ((split == 1 || split == 2) && edge >= 1 && edge <= 255) {
    WindowRecord& one = gWindows.window[1];
    WindowRecord& two = gWindows.window[2];
    const WindowRecord& whole = gWindows.window[0];
    for (WindowRecord* r : {&one, &two}) {
      r->topRow = whole.topRow, r->bottomRow = whole.bottomRow;
      r->leftColumn = whole.leftColumn, r->rightColumn = whole.rightColumn;
    }
    gWindows.sideBySide = split == 2;
    if (split == 1) {
      one.bottomRow = static_cast<std::int16_t>(edge);
      two.topRow = static_cast<std::int16_t>(edge + 1);
    } else {
      one.rightColumn = static_cast<std::int16_t>(edge - 1);
      two.leftColumn = static_cast<std::int16_t>(edge);
    }
    gWindows.count = 2;
  }
  layoutWindows();
  return true;
}
void saveWindows(std::span<std::uint8_t> member, core::SavedStrings) {
  std::uint8_t* d = member.data();
  bool split = gWindows.count == 2;
  core::put16(d, split ? (gWindows.sideBySide ? 2 : 1) : 0);
  core::put16(d + 2, !split ? 0 : gWindows.sideBySide ? gWindows.window[2].leftColumn : gWindows.window[1].bottomRow);
  core::put16(d + 4, gWindows.synchronised ? 0xFFFF : 0);
  for (int w = 0; w < kWindowSlots; ++w) {
    std::uint8_t* slot = d + 6 + 16 * w;
    const WindowRecord& r = gWindows.window[w];
    core::put16(slot, static_cast<unsigned>(r.titleRows));
    core::put16(slot + 2, static_cast<unsigned>(r.titleFirstRow));
    core::put16(slot + 4, static_cast<unsigned>(r.titleColumns));
    core::put16(slot + 6, static_cast<unsigned>(r.titleFirstColumn));
    store::putSavedRange(r.movementArea, slot + 8);
  }
}

using core::SavedMember;
constexpr core::SavedField kSavedFields[] = {
    core::customField<SavedMember::ColumnWidths>(loadWidths, saveWidths),
    core::customField<SavedMember::HiddenColumns>(loadHidden, saveHidden),
    core::customField<SavedMember::WindowDefaults>(loadWindowDefaults, saveWindowDefaults),
    core::customField<SavedMember::Windows>(loadWindows, saveWindows),
};
static_assert(core::savedSize(SavedMember::Windows) == 6 + 16 * kWindowSlots);
static_assert(core::savedSize(SavedMember::WindowDefaults) == 8 * kWindowSlots);
static_assert(core::savedSize(SavedMember::ColumnWidths) == store::kSheetColumns);
static_assert(core::savedSize(SavedMember::HiddenColumns) * 8 == store::kSheetColumns);

}  // namespace

std::span<const core::SavedField> windowLayoutSavedFields() { return kSavedFields; }

// }====

}  // namespace display
