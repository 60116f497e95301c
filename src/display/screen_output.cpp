// screen_output.cpp: text output into video memory for the worksheet screen.
#include "display/screen_output.h"

#include "core/string_stack.h"
#include "platform/video.h"

namespace display {

// Output position and attribute shared by the drawing routines. setOutput comes first, then a
// string is pushed and writeText draws it; the column it leaves is where clearToLineEnd goes on.
ScreenOutputState gScreen;

void ResetScreenOutput() {
  gScreen.geometry = ScreenGeometry{80, 25, 80, 24, 4, 4};
  for (int s = 0; s < kColourSlots; ++s) gScreen.colours[s] = s <= 10 ? 0x07 : 0x00;
  // Slot 11 falls in the part the loop sets to 00h, so this assignment has to follow the loop.
  gScreen.colours[slot::Error] = 0x70;
  gScreen.row = 1;
  gScreen.column = 1;
  gScreen.attribute = 0x07;
  gScreen.worksheetShown = false;
  gScreen.retraceSync = false;
  gScreen.underBox = SavedArea{};
}

// A slot outside 0 to 23 gives 07h instead of reading past the table.
std::uint8_t colour(int s) { return s >= 0 && s < kColourSlots ? gScreen.colours[s] : 0x07; }

void setOutput(int row, int column, int s) {
  gScreen.row = static_cast<std::int16_t>(row);
  gScreen.column = static_cast<std::int16_t>(column);
  gScreen.attribute = colour(s);
}

void setOutputAttribute(std::uint8_t attribute) { gScreen.attribute = attribute; }

// With 80 columns, five characters from column 78 fill 78 to 80 and leave the column at 81, so a
// following clearToLineEnd writes nothing. The view is used up before the string is popped, and a
// cut string is popped as well.
void writeText() {
  std::string_view text = core::TopText();
  int column = gScreen.column;
  for (char c : text) {
    if (column > gScreen.geometry.screenColumns) break;
    platform::videoPut(gScreen.row, column, static_cast<std::uint8_t>(c), gScreen.attribute);
    ++column;
  }
  gScreen.column = static_cast<std::int16_t>(column);
  core::Pop();
}

void clearToLineEnd() {
  for (int c = gScreen.column; c <= gScreen.geometry.lastColumn; ++c) {
    platform::videoPut(gScreen.row, c, ' ', gScreen.attribute);
  }
}

void ToggleRetraceSync() { gScreen.retraceSync = !gScreen.retraceSync; }

void clearScreen(std::uint8_t attribute) {
  clearArea(1, 1, platform::gVideo.rows, platform::kVideoColumns, attribute);
}

void clearArea(int top, int left, int bottom, int right, std::uint8_t attribute) {
  // A scroll by 0 lines blanks the whole window. This call counts rows and columns from 0, hence
  // the - 1 on each, while videoPut takes them from 1.
  platform::videoScrollUp(top - 1, left - 1, bottom - 1, right - 1, 0, attribute);
}

void setCursor(int row, int column) { platform::videoSetCursorPosition(row - 1, column - 1); }
void cursorOn() { platform::videoSetCursorShape(platform::kCursorNormal); }
void cursorOff() { platform::videoSetCursorShape(platform::kCursorHidden); }

void drawBox(int top, int bottom, int left, int width, bool doubleLine) {
  // Top-left, top edge, top-right, side, bottom-left, bottom edge, bottom-right.
  static constexpr std::uint8_t kDouble[7] = {201, 205, 187, 186, 200, 205, 188};
  static constexpr std::uint8_t kSingle[7] = {218, 196, 191, 179, 192, 196, 217};
  const std::uint8_t* edge = doubleLine ? kDouble : kSingle;
  // The right edge is inclusive: left 5 and width 10 give column 14. The inside of the box is left
  // as it was.
  int right = left + width - 1;
  std::uint8_t a = gScreen.attribute;
  for (int c = left; c <= right; ++c) {
    std::uint8_t topChar = c == left ? edge[0] : c == right ? edge[2] : edge[1];
    std::uint8_t bottomChar = c == left ? edge[4] : c == right ? edge[6] : edge[5];
    platform::videoPut(top, c, topChar, a);
    platform::videoPut(bottom, c, bottomChar, a);
  }
  for (int r = top + 1; r < bottom; ++r) {
    platform::videoPut(r, left, edge[3], a);
    platform::videoPut(r, right, edge[3], a);
  }
}

SavedArea saveArea(int top, int left, int bottom, int right) {
  SavedArea area{top, left, bottom, right, {}};
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      area.cells.push_back(platform::videoCharAt(r, c));
      area.cells.push_back(platform::videoAttributeAt(r, c));
    }
  }
  return area;
}

void restoreArea(const SavedArea& area) {
  std::size_t i = 0;
  for (int r = area.top; r <= area.bottom; ++r) {
    for (int c = area.left; c <= area.right; ++c) {
      // An empty SavedArea has all four edges 0, so both loops still run once; this test ends them
      // before anything is drawn.
      if (i + 1 >= area.cells.size()) return;
      platform::videoPut(r, c, area.cells[i], area.cells[i + 1]);
      i += 2;
    }
  }
}

void keepScreenUnderBox(int top, int left, int bottom, int right) {
  gScreen.underBox = saveArea(top, left, bottom, right);
}

void closeBox() {
  restoreArea(gScreen.underBox);
  // Forgotten after the restore, so a second closeBox does not paint the old screen again.
  forgetScreenUnderBox();
}

void forgetScreenUnderBox() { gScreen.underBox = SavedArea{}; }

}  // namespace display
