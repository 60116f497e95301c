// range_prompt.cpp: the range prompt and its POINT mode.
#include "display/range_prompt.h"

#include <cstring>

#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/name_chooser.h"
#include "display/pointer_movement.h"
#include "display/screen_output.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"
#include "store/ranges.h"

namespace display {

RangePromptState gRangePrompt = {0, static_cast<core::MessageId>(core::Msg::EnterRange), false, 1, 1};

namespace {

namespace key = core::key;
using display::gPointer;
using display::gWorksheet;

constexpr int kStartOver = 1;  // a typed range was cancelled

// What the prompt puts back when it ends: the current window, each window's
// origin and remembered pointer, and the cell pointer.
struct View {
  int current;
  std::int16_t firstColumn[display::kWindowSlots], firstRow[display::kWindowSlots];
  std::int16_t savedColumn[display::kWindowSlots], savedRow[display::kWindowSlots];
  std::int16_t pointerColumn, pointerRow;
};

View saveView() {
  View v{};
  v.current = display::gWindows.current;
  for (int w = 0; w < display::kWindowSlots; ++w) {
    const display::WindowRecord& r = display::windowRecord(w);
    v.firstColumn[w] = r.firstColumn;
    v.firstRow[w] = r.firstRow;
    v.savedColumn[w] = r.savedPointerColumn;
    v.savedRow[w] = r.savedPointerRow;
  }
  v.pointerColumn = gWorksheet.pointerColumn;
  v.pointerRow = gWorksheet.pointerRow;
  return v;
}

void restoreView(const View& v) {
  display::gWindows.current = v.current;
  for (int w = 0; w < display::kWindowSlots; ++w) {
    display::WindowRecord& r = display::windowRecord(w);
    r.firstColumn = v.firstColumn[w];
    r.firstRow = v.firstRow[w];
    r.savedPointerColumn = v.savedColumn[w];
    r.savedPointerRow = v.savedRow[w];
  }
  gWorksheet.pointerColumn = v.pointerColumn;
  gWorksheet.pointerRow = v.pointerRow;
}

void setAnchor(int column, int row) {
  gPointer.anchored = true;
  gPointer.anchorColumn = static_cast<std::int16_t>(column);
  gPointer.anchorRow = static_cast<std::int16_t>(row);
}

// The start without a default: the pointer's cell, anchored there unless the
// caller asked for an unanchored start.
void startAtPointer() {
  gPointer.anchored = false;
  if (!gRangePrompt.unanchoredStart) setAnchor(gWorksheet.pointerColumn, gWorksheet.pointerRow);
  display::showPointedRange();
}

// A default text that is a range: shown anchored, the pointer on its last
// cell. False, with the current range unchanged, when it is none.
bool startFromText(std::string_view text) {
  if (text.empty()) return false;
  store::RangeAddress saved = store::gCurrentRange;
  core::PushText(text);
  store::gRanges.extentOverride = true;
  bool valid = store::ParseRangeQuiet();
  store::gRanges.extentOverride = false;
  if (!valid) {
    store::gCurrentRange = saved;
    return false;
  }
  store::RangeAddress r = store::gCurrentRange;
  setAnchor(r.firstColumn, r.firstRow);
  display::placePointer(r.lastColumn, r.lastRow);
  return true;
}

// The current range follows the anchor and the pointer, and the prompt line
// shows it: the range text when anchored, the pointer's address when not.
void followPointer() {
  int column = gWorksheet.pointerColumn, row = gWorksheet.pointerRow;
  if (gPointer.anchored) {
    store::gCurrentRange = {gPointer.anchorColumn, gPointer.anchorRow, static_cast<std::int16_t>(column),
                     static_cast<std::int16_t>(row)};
  } else {
    store::gCurrentRange = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
                     static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
  }
  core::PushMessage(gRangePrompt.prompt);
  core::AppendColonBlank();
  if (gPointer.anchored) {
    store::RangeAddress pointed = store::gCurrentRange;
    store::NormaliseRange();
    store::PushRangeText();
    store::gCurrentRange = pointed;
  } else {
    store::PushCellAddressText(column, row);
  }
  core::Concat();
  core::PopOut(gWorksheet.panelLine2);
  if (!display::gScreen.worksheetShown) return;
  display::drawPanelLine1();  // the pointer's cell, unless the prompt takes its line
  display::drawPromptText(gWorksheet.panelLine2);
}

// ".": anchors at the pointer, or moves the anchor to the next corner of the
// range clockwise (the other end of a range of one row or column), the
// pointer going to the corner opposite it.
void moveAnchor() {
  int column = gWorksheet.pointerColumn, row = gWorksheet.pointerRow;
  if (!gPointer.anchored) {
    setAnchor(column, row);
    display::showPointedRange();
    return;
  }
  int ac = gPointer.anchorColumn, ar = gPointer.anchorRow;
  if (ac == column || ar == row) {
    setAnchor(column, row);
    display::placePointer(ac, ar);
    return;
  }
  int left = ac < column ? ac : column, right = ac < column ? column : ac;
  int top = ar < row ? ar : row, bottom = ar < row ? row : ar;
  const int cornerColumn[4] = {left, right, right, left};  // top-left, top-right, bottom-right, bottom-left
  const int cornerRow[4] = {top, top, bottom, bottom};
  int i = 0;
  while (i < 3 && !(cornerColumn[i] == ac && cornerRow[i] == ar)) ++i;
  int next = (i + 1) % 4, opposite = (i + 3) % 4;
  setAnchor(cornerColumn[next], cornerRow[next]);
  display::placePointer(cornerColumn[opposite], cornerRow[opposite]);
}

// A range typed on the prompt line, starting with `first`: kStartOver when
// the editing is cancelled, else the parse's result (an invalid text has
// shown its message).
int typedRange(core::KeyCode first) {
  display::setEditPrompt(core::messageText(gRangePrompt.prompt));
  core::PushEmpty();
  core::AppendChar(static_cast<std::uint8_t>(first));
  if (display::EditLine(display::kStartMacroInput) == display::kEditCancelled) {
    core::Pop();
    return kStartOver;
  }
  store::gRanges.extentOverride = true;
  store::ParseRange();
  store::gRanges.extentOverride = false;
  return store::gRanges.parseStatus == store::kParseValid ? kRangeAccepted : kRangeInvalid;
}

}  // namespace

void ResetRangePrompt() {
  gRangePrompt = RangePromptState{};
  gRangePrompt.prompt = static_cast<core::MessageId>(core::Msg::EnterRange);
}

std::int16_t PromptRange(std::string_view defaultText) {
  store::RangeAddress before = store::gCurrentRange;
  View view = saveView();
  std::int16_t mode = gWorksheet.mode;
  char panelLine2[sizeof gWorksheet.panelLine2];
  std::memcpy(panelLine2, gWorksheet.panelLine2, sizeof panelLine2);
  gRangePrompt.startColumn = gWorksheet.pointerColumn;
  gRangePrompt.startRow = gWorksheet.pointerRow;
  display::setMode(display::kModePoint);
  if (!startFromText(defaultText)) startAtPointer();

  std::int16_t status = kRangeCancelled;
  for (;;) {
    followPointer();
    core::KeyCode k = macro::nextKey();
    if (display::isMovementKey(k)) {
      display::moveByKey(k);
      continue;
    }
    if (k == '.') {
      moveAnchor();
      continue;
    }
    if (k == key::Esc) {
      if (!gPointer.anchored) break;
      gPointer.anchored = false;
      display::placePointer(gPointer.anchorColumn, gPointer.anchorRow);
      continue;
    }
    if (k == key::Backspace) {
      gPointer.anchored = false;
      display::placePointer(gRangePrompt.startColumn, gRangePrompt.startRow);
      startAtPointer();
      continue;
    }
    if (k == key::F3) {
      if (store::gRanges.nameCount == 0) {
        shell::Beep();
        continue;
      }
      if (ChooseName(gRangePrompt.prompt, store::kRangeNameColumn) == 0) continue;
      store::ParseRange();
      status = store::gRanges.parseStatus == store::kParseValid ? kRangeAccepted : kRangeInvalid;
      break;
    }
    if (k == key::Enter) {
      store::NormaliseRange();
      status = kRangeAccepted;
      break;
    }
    if (k == key::Break) break;
    if (k >= key::Space && k <= 255) {
      int result = typedRange(k);
      if (result == kStartOver) {
        startAtPointer();
        continue;
      }
      status = static_cast<std::int16_t>(result);
      break;
    }
    shell::Beep();
  }

  gWorksheet.pointedShown = false;
  gPointer.anchored = false;
  restoreView(view);
  std::memcpy(gWorksheet.panelLine2, panelLine2, sizeof panelLine2);
  display::setMode(mode);
  if (display::gScreen.worksheetShown) display::redrawAll();
  if (status == kRangeCancelled) store::gCurrentRange = before;
  gRangePrompt.status = status;
  gRangePrompt.prompt = static_cast<core::MessageId>(core::Msg::EnterRange);
  gRangePrompt.unanchoredStart = false;
  return status;
}

}  // namespace display
