// window_layout.cpp: the window records, column widths and hidden columns.
#include "display/window_layout.h"

#include <cstring>

#include "core/coding.h"
#include "display/screen_output.h"
#include "display/value_format.h"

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

using core::SavedMember;
constexpr core::SavedField kSavedFields[] = {
    core::customField<SavedMember::ColumnWidths>(loadWidths, saveWidths),
    core::customField<SavedMember::HiddenColumns>(loadHidden, saveHidden),
    core::customField<SavedMember::WindowDefaults>(loadWindowDefaults, saveWindowDefaults),
};
static_assert(core::savedSize(SavedMember::WindowDefaults) == 8 * kWindowSlots);
static_assert(core::savedSize(SavedMember::ColumnWidths) == store::kSheetColumns);
static_assert(core::savedSize(SavedMember::HiddenColumns) * 8 == store::kSheetColumns);

}  // namespace

std::span<const core::SavedField> windowLayoutSavedFields() { return kSavedFields; }

// }====

}  // namespace display
