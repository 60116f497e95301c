// screen_commands.cpp: the screen and the panel: freezing, indicators, borders,
// bottom lines, titles, the cell pointer, display boxes, graphs.
//
// The state these commands set is the display's (display/worksheet_display.h,
// display/screen_output.h): a command sets it and draws what it changed,
// unless the worksheet screen is not up yet. Texts a macro supplies for the
// panel, the border and the bottom lines are laid out by expandLineCodes; an
// empty text gives the standard line back.
#include "macro/screen_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/string_stack.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "macro/macro_arguments.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"

namespace macro {
namespace {

using display::gScreen;
using display::gWorksheet;

bool screenUp() { return gScreen.worksheetShown; }

// A text into one of the display's line buffers, cut to a panel line.
void copyLine(char (&line)[display::kPanelLineMax + 1], std::string_view text) {
  std::size_t n = text.size() < display::kPanelLineMax ? text.size() : display::kPanelLineMax;
  if (n > 0) std::memcpy(line, text.data(), n);
  line[n] = '\0';
}

bool sameWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

// The custom status text `which` (0 always, 1 Alt, 2 Ctrl, 3 Shift held).
CommandResult setBottomLineText(const CommandCall& call, int which) {
  if (call.count != 1) return wrongCommand();
  copyLine(gWorksheet.bottomLine[which], argumentText(call.argument[0]));
  if (screenUp()) display::drawStatusLine();
  return CommandResult::Continue;
}

void showTitleOutcome(display::CommandOutcome outcome) {
  if (outcome == display::CommandOutcome::Beep) shell::Beep();
  if (outcome == display::CommandOutcome::HiddenInTitles) {
    core::ShowMessageError(core::Msg::HiddenColumnsNotAllowedInTitles);
  }
}

// {==== Display boxes =========================================================

constexpr int kDefaultLeft = 3;
constexpr int kDefaultTop = 5;
constexpr int kDefaultFrame = 10;   // the screen saved, a double line
constexpr int kSaveScreenBit = 8;   // in the frame value
constexpr int kLastBoxSlot = 21;    // box colours are slots 0 to 21

// Argument `i` as a whole number; `given` false (and the value untouched)
// when it is missing or empty. False when it is there but no number. A number
// beyond 16 bits is held at their limit: as a corner it is off the screen all
// the same, and the box is refused with a beep.
bool optionalInteger(const CommandCall& call, int i, int* value, bool* given) {
  *given = i < call.count && !call.argument[i].empty();
  if (!*given) return true;
  double n = 0;
  if (!argumentNumber(call.argument[i], &n)) return false;
  n = std::trunc(n);
  *value = n < -32768 ? -32768 : n > 32767 ? 32767 : static_cast<int>(n);
  return true;
}

// A text broken into lines of at most `width` characters, at a blank where
// there is one; the blanks at a break are dropped.
std::vector<std::string> wrapText(std::string_view text, int width) {
  std::vector<std::string> lines;
  const std::size_t w = static_cast<std::size_t>(width);
  while (!text.empty()) {
    if (text.size() <= w) {
      lines.emplace_back(text);
      break;
    }
    std::size_t cut = text.rfind(' ', w);
    if (cut == std::string_view::npos || cut == 0) cut = w;
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

// The characters a range's row takes in the grid, up to `cap`: its shown
// columns side by side.
int rangeWidth(const store::RangeAddress& r, int window, int cap) {
  int width = 0;
  for (int c = r.firstColumn; c <= r.lastColumn && width < cap; ++c) {
    if (!display::isHidden(c)) width += display::columnWidth(c, window);
  }
  return width < cap ? width : cap;
}

// One row of a range in `width` characters as the grid lays it out: each
// shown column at its width, hidden ones left out, a label running on over
// the cells after it that the grid does not draw.
std::string rangeLine(const store::RangeAddress& r, int row, int window, int width) {
  struct Placed {
    int column, at, width;  // sheet column, offset in the line, column width
  };
  std::vector<Placed> placed;
  int x = 0;
  for (int c = r.firstColumn; c <= r.lastColumn && x < width; ++c) {
    if (display::isHidden(c)) continue;
    int w = display::columnWidth(c, window);
    placed.push_back({c, x, w});
    x += w;
  }
  std::string line(static_cast<std::size_t>(width), ' ');
  int limit = width;  // where the cell to the right begins
  for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
    if (!display::cellDrawn(p->column, row, window)) continue;
    int room = limit - p->at;
    display::DisplayText t;
    display::formatCellForDisplay(p->column, row, p->width < room ? p->width : room, window, &t);
    int n = t.length < room ? t.length : room;
    line.replace(static_cast<std::size_t>(p->at), static_cast<std::size_t>(n), t.text, static_cast<std::size_t>(n));
    limit = p->at;
  }
  return line;
}

// A key from the keyboard, whatever the macro holds next.
void waitForKeyboardKey() {
  gMacro.pauseBits |= kPauseGetKey;
  nextKey();
  gMacro.pauseBits &= static_cast<std::uint16_t>(~kPauseGetKey);
}

// }====

}  // namespace

// WINDOWSOFF: the worksheet area is frozen; what changes is drawn later.
CommandResult windowsOff(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gWorksheet.screenFrozen = true;
  return CommandResult::Continue;
}

// WINDOWSON: the worksheet area is drawn again.
CommandResult windowsOn(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gWorksheet.screenFrozen = false;
  if (screenUp()) display::redrawAll();
  return CommandResult::Continue;
}

// PANELOFF [CLEAR]: the panel and the status line are frozen; CLEAR first
// empties the panel lines.
CommandResult panelOff(const CommandCall& call) {
  if (call.count > 1) return wrongCommand();
  if (call.count == 1) {
    if (!sameWord(argumentText(call.argument[0]), "CLEAR")) return wrongCommand();
    int lastPanelRow = gScreen.geometry.panelHeight - 1;  // the rows above the column border
    if (screenUp()) {
      for (int row = 1; row <= lastPanelRow && row <= 3; ++row) {
        display::setOutput(row, 1, display::slot::Panel);
        display::clearToLineEnd();
      }
    }
  }
  gWorksheet.panelFrozen = true;
  return CommandResult::Continue;
}

// PANELON: the panel and the status line are drawn again.
CommandResult panelOn(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gWorksheet.panelFrozen = false;
  if (screenUp()) {
    display::drawPanel();
    display::drawStatusLine();
  }
  return CommandResult::Continue;
}

// INDICATE [text]: the mode indicator shows the text ("" an empty one);
// without an argument it shows the mode again.
CommandResult indicate(const CommandCall& call) {
  if (call.count > 1) return wrongCommand();
  gWorksheet.customIndicatorSet = call.count == 1;
  copyLine(gWorksheet.customIndicator, call.count == 1 ? argumentText(call.argument[0]) : std::string());
  if (screenUp()) display::drawStatusLine();
  return CommandResult::Continue;
}

// BORDERSON, FRAMEON: the row and column borders are shown.
CommandResult bordersOn(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gWorksheet.bordersOff = false;
  if (screenUp()) display::redrawAll();
  return CommandResult::Continue;
}

// BORDERSOFF, FRAMEOFF: the borders are drawn blank.
CommandResult bordersOff(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gWorksheet.bordersOff = true;
  if (screenUp()) display::redrawAll();
  return CommandResult::Continue;
}

// BOTLINEON: the status line is shown.
CommandResult bottomLineOn(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gWorksheet.bottomLineOff = false;
  if (screenUp()) display::drawStatusLine();
  return CommandResult::Continue;
}

// BOTLINEOFF: the status line is hidden: its row is left blank.
CommandResult bottomLineOff(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gWorksheet.bottomLineOff = true;
  if (screenUp()) {
    display::setOutput(gScreen.geometry.statusRow + 1, 1, display::slot::Cell);
    display::clearToLineEnd();
  }
  return CommandResult::Continue;
}

// SETBOTLINE text: the status line shows the text instead of its indicators.
CommandResult setBottomLine(const CommandCall& call) { return setBottomLineText(call, 0); }
// SETBOTLINEALT, SETBOTLINECTRL, SETBOTLINESHIFT text: the same while the key is held.
CommandResult setBottomLineAlt(const CommandCall& call) { return setBottomLineText(call, 1); }
CommandResult setBottomLineCtrl(const CommandCall& call) { return setBottomLineText(call, 2); }
CommandResult setBottomLineShift(const CommandCall& call) { return setBottomLineText(call, 3); }

// SETTITLE text, line: control-panel line 1, 2 or 3 shows the text, laid out
// when it is set. Line 1
// keeps it in place of the current cell's line until an empty title gives
// the cell's line back; lines 2 and 3 hold it until a prompt or a menu uses
// them.
CommandResult setTitle(const CommandCall& call) {
  int line = 0;
  if (call.count != 2 || !argumentInteger(call.argument[1], &line) || line < 1 || line > 3) return wrongCommand();
  std::string text = display::expandLineCodes(argumentText(call.argument[0]), gScreen.geometry.lastColumn);
  copyLine(line == 1 ? gWorksheet.panelTitle : line == 2 ? gWorksheet.panelLine2 : gWorksheet.panelLine3, text);
  if (screenUp()) display::drawPanel();
  return CommandResult::Continue;
}

// SETBORDER text [, window]: the column border of window 1 or 2 (0 or none:
// the current one) shows the text instead of the letters.
CommandResult setBorder(const CommandCall& call) {
  int window = 0;
  if (call.count < 1 || call.count > 2) return wrongCommand();
  if (call.count == 2 && (!argumentInteger(call.argument[1], &window) || window < 0 || window > 2)) {
    return wrongCommand();
  }
  if (window == 0) window = display::currentWindow() == 2 ? 2 : 1;
  copyLine(gWorksheet.borderText[window - 1], argumentText(call.argument[0]));
  if (screenUp()) display::redrawAll();
  return CommandResult::Continue;
}

// CELLPOINTERON: the cell pointer is drawn again.
CommandResult cellPointerOn(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gWorksheet.pointerHidden = false;
  display::showCellPointer();
  return CommandResult::Continue;
}

// CELLPOINTEROFF: the current cell shows in its own colour.
CommandResult cellPointerOff(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  gWorksheet.pointerHidden = true;
  display::hideCellPointer();
  return CommandResult::Continue;
}

// DISPLAY text or range [, left, top, right, bottom, colour, frame, wait]:
// a box at screen columns left to right and rows top to bottom, cleared,
// framed, and showing the text (broken at blanks to the box's width) or the
// range's rows as the grid formats them. Left and top default to 3 and 5;
// right and bottom are fitted to the contents, within the screen. The colour
// is a slot (outside 0-21: 19). The frame value: bit 8 keeps the screen under
// the box, the rest is 0 for no line, 1 for a single and 2 or more for a
// double line (default 10). A non-zero wait waits for a key.
//
// The box stays until the next DISPLAY, which first closes it and gives back
// the screen it kept, or until the worksheet is drawn over it (the end of the
// last macro redraws the screen). An empty text only closes the box. A box
// that does not lie on the screen, or has no room inside its frame, is
// refused with a beep and nothing changes.
CommandResult display(const CommandCall& call) {
  if (call.count == 0 || call.argument[0].empty()) return wrongCommand();
  int left = kDefaultLeft, top = kDefaultTop, right = 0, bottom = 0, colourSlot = display::slot::DisplayBox,
      frame = kDefaultFrame;
  bool given = false, rightGiven = false, bottomGiven = false;
  double wait = 0;
  if (!optionalInteger(call, 1, &left, &given) || !optionalInteger(call, 2, &top, &given) ||
      !optionalInteger(call, 3, &right, &rightGiven) || !optionalInteger(call, 4, &bottom, &bottomGiven) ||
      !optionalInteger(call, 5, &colourSlot, &given) || !optionalInteger(call, 6, &frame, &given)) {
    return wrongCommand();
  }
  if (call.count > 7 && !call.argument[7].empty() && !argumentNumber(call.argument[7], &wait)) return wrongCommand();
  if (colourSlot < 0 || colourSlot > kLastBoxSlot) colourSlot = display::slot::DisplayBox;

  store::RangeAddress range{};
  bool isRange = argumentLocation(call.argument[0], &range);
  std::string text = isRange ? std::string() : argumentText(call.argument[0]);
  if (!isRange && text.empty()) {
    display::closeBox();
    return CommandResult::Continue;
  }
  if (range.firstColumn > range.lastColumn) std::swap(range.firstColumn, range.lastColumn);
  if (range.firstRow > range.lastRow) std::swap(range.firstRow, range.lastRow);

  const int lastColumn = gScreen.geometry.screenColumns, lastRow = gScreen.geometry.screenRows;
  const int window = display::currentWindow();
  const int lineKind = frame & ~kSaveScreenBit;  // 0 none, 1 single, else double
  const int edge = lineKind != 0 ? 1 : 0;
  int contentWidth = isRange ? rangeWidth(range, window, lastColumn) : static_cast<int>(text.size());
  if (!rightGiven) right = std::min(left + 2 * edge + contentWidth - 1, lastColumn);
  const int innerWidth = right - left + 1 - 2 * edge;
  std::vector<std::string> textLines;
  if (!isRange && innerWidth >= 1) textLines = wrapText(text, innerWidth);
  int contentHeight = isRange ? range.lastRow - range.firstRow + 1 : static_cast<int>(textLines.size());
  if (!bottomGiven) bottom = std::min(top + 2 * edge + contentHeight - 1, lastRow);
  const int innerHeight = bottom - top + 1 - 2 * edge;
  if (left < 1 || top < 1 || right > lastColumn || bottom > lastRow || innerWidth < 1 || innerHeight < 1) {
    shell::Beep();
    return CommandResult::Continue;
  }

  display::closeBox();
  if (frame & kSaveScreenBit) display::keepScreenUnderBox(top, left, bottom, right);
  display::clearArea(top, left, bottom, right, display::colour(display::slot::PointerProtected));
  if (edge != 0) {
    display::setOutput(top, left, colourSlot);
    display::drawBox(top, bottom, left, right - left + 1, lineKind != 1);
  }
  for (int i = 0; i < innerHeight && i < contentHeight; ++i) {
    std::string line = isRange ? rangeLine(range, range.firstRow + i, window, innerWidth) : textLines[i];
    if (static_cast<int>(line.size()) > innerWidth) line.resize(static_cast<std::size_t>(innerWidth));
    core::PushText(line);
    display::setOutput(top + edge + i, left + edge, colourSlot);
    display::writeText();
  }
  if (wait != 0) waitForKeyboardKey();
  return CommandResult::Continue;
}

// AUTOTITLE [rows, columns]: the given numbers of rows above the pointer and
// columns left of it become the current window's titles, as the Titles
// command takes them; no arguments clear the titles.
CommandResult autoTitle(const CommandCall& call) {
  if (call.count == 0) {
    showTitleOutcome(display::titlesCommand(4));
    return CommandResult::Continue;
  }
  int rows = 0, columns = 0;
  if (call.count != 2 || !argumentInteger(call.argument[0], &rows) || !argumentInteger(call.argument[1], &columns) ||
      rows < 0 || columns < 0) {
    return wrongCommand();
  }
  showTitleOutcome(display::titlesFromPointer(rows, columns));
  return CommandResult::Continue;
}

// GRAPHON, GRAPHOFF: graphs are not part of the run-time yet.
CommandResult graphOn(const CommandCall& call) { return notImplemented(call); }
CommandResult graphOff(const CommandCall& call) { return notImplemented(call); }

}  // namespace macro
