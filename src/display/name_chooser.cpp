// name_chooser.cpp: the list column, the name chooser and the list viewer.
#include "display/name_chooser.h"

#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"
#include "shell/slash_menu.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace display {

NameBox gNameBox;

namespace {

namespace key = core::key;

constexpr int kLastListRow = 32767;
constexpr int kGraphTrailingBytes = 464;

void putBackPanel() {
  if (display::gScreen.worksheetShown) display::drawPanel();
}

// Draws the prompt and the line of names that holds name `p` (1-based), with
// that name highlighted.
void drawChooser(core::MessageId prompt, int p) {
  core::PushMessage(prompt);
  core::AppendColonBlank();
  int row = display::promptRow();
  display::setOutput(row, 1, display::slot::Prompt);
  display::writeText();
  display::clearToLineEnd();
  int line = (p - 1) / kNamesPerLine + 1;
  int field = (p - 1) % kNamesPerLine;
  std::string text = ListLine(line);
  text.resize(kNameFieldWidth * kNamesPerLine, ' ');
  display::setOutput(row + 1, 1, display::slot::Panel);  // the line of names below the prompt
  for (int i = 0; i < kNamesPerLine; ++i) {
    display::setOutputAttribute(display::colour(i == field ? display::slot::MenuHighlight : display::slot::Panel));
    core::PushText(std::string_view(text).substr(static_cast<std::size_t>(i * kNameFieldWidth), kNameFieldWidth));
    display::writeText();
  }
  display::setOutputAttribute(display::colour(display::slot::Panel));
  display::clearToLineEnd();
}

// The box's frame spans the four fields and one column either side,
// centred on the screen.
constexpr int kNameBoxWidth = kNameFieldWidth * kNamesPerLine + 2;

// The first list line the box shows, moved as little as needed for line
// `line` to show.
int firstLineShown(int first, int line) {
  if (line < first) return line;
  if (line >= first + gNameBox.height) return line - gNameBox.height + 1;
  return first;
}

// Draws the prompt, and the box of list lines from `first` on with name `p`
// highlighted.
void drawNameBox(core::MessageId prompt, int count, int first, int p) {
  core::PushMessage(prompt);
  core::AppendColonBlank();
  display::setOutput(display::promptRow(), 1, display::slot::Prompt);
  display::writeText();
  display::clearToLineEnd();
  int left = (display::gScreen.geometry.screenColumns - kNameBoxWidth) / 2 + 1;
  int bottom = gNameBox.top + gNameBox.height + 1;
  display::setOutput(gNameBox.top, left, display::slot::MenuItem);
  display::drawBox(gNameBox.top, bottom, left, kNameBoxWidth, false);
  int lines = (count + kNamesPerLine - 1) / kNamesPerLine;
  for (int i = 0; i < gNameBox.height; ++i) {
    int line = first + i;
    std::string text = line <= lines ? ListLine(line) : std::string();
    text.resize(kNameFieldWidth * kNamesPerLine, ' ');
    display::setOutput(gNameBox.top + 1 + i, left + 1, display::slot::MenuItem);
    for (int f = 0; f < kNamesPerLine; ++f) {
      bool highlighted = (line - 1) * kNamesPerLine + f + 1 == p;
      display::setOutputAttribute(
          display::colour(highlighted ? display::slot::MenuHighlight : display::slot::MenuItem));
      core::PushText(std::string_view(text).substr(static_cast<std::size_t>(f * kNameFieldWidth), kNameFieldWidth));
      display::writeText();
    }
  }
}

// The name of field `p` of the list lines, without its padding.
std::string nameAt(int p) {
  std::string text = ListLine((p - 1) / kNamesPerLine + 1);
  std::size_t at = static_cast<std::size_t>((p - 1) % kNamesPerLine * kNameFieldWidth);
  std::string name = at < text.size() ? text.substr(at, kNameFieldWidth) : std::string();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The name typed on the prompt line, starting with `text`: 1 with it on the
// stack, 0 when it is cancelled or empty.
int typeName(core::MessageId prompt, std::string_view text) {
  display::setEditPrompt(core::messageText(prompt));
  core::PushText(text);
  int result = display::EditLine(display::kStartMacroInput);
  putBackPanel();
  if (result == display::kEditAccepted) return 1;
  core::Pop();
  return 0;
}

// The list lines of a name table: each entry's name padded to 16, four a line.
void buildNameLines(int count, int column, int trailing) {
  ClearListColumn();
  std::string line;
  int row = 0;
  for (int i = 1; i <= count; ++i) {
    store::FindCell(column, i);
    std::string name;
    if (store::CellFound()) {
      char text[store::kMaxStoredText];
      int n = store::CopyText(text);
      name.assign(text, static_cast<std::size_t>(n > trailing ? n - trailing : 0));
    }
    name.resize(kNameFieldWidth, ' ');
    line += name;
    if (i % kNamesPerLine == 0 || i == count) {
      StoreListLine(++row, line);
      line.clear();
    }
  }
}

}  // namespace

void ResetNameBox() { gNameBox = {3, 18}; }

void PlaceNameBox(int top, int height) {
  int lastGridRow = display::gScreen.geometry.statusRow;
  if (height <= 0) height = 18;
  if (height < 3) height = 3;
  if (height > lastGridRow - 2) height = lastGridRow - 2;
  if (top <= 0) top = 3;
  if (top + height + 1 > lastGridRow) top = lastGridRow - height - 1;
  if (top < 1 || top > lastGridRow) top = 1;
  gNameBox = {top, height};
}

void ClearListColumn() { store::DeleteCells(kFileListColumn, 1, kFileListColumn, kLastListRow); }

void StoreListLine(int row, std::string_view text) {
  store::FindCell(kFileListColumn, row);
  if (!store::CellFound()) {
    store::CreateCells(kFileListColumn, row, kFileListColumn, row, store::kKindSpecial);
    store::FindCell(kFileListColumn, row);
  }
  store::StoreText(text.data(), static_cast<int>(text.size()), 0);
}

std::string ListLine(int row) {
  store::FindCell(kFileListColumn, row);
  if (!store::CellFound()) return {};
  char text[store::kMaxStoredText];
  int n = store::CopyText(text);
  return std::string(text, static_cast<std::size_t>(n));
}

int ChooseName(core::MessageId prompt, int column) {
  int count = column == store::kGraphNameColumn ? 0 : store::gRanges.nameCount;
  int trailing = column == store::kGraphNameColumn ? kGraphTrailingBytes : store::kNameTrailingBytes;
  if (count <= 0) return typeName(prompt, {});
  buildNameLines(count, column, trailing);

  // The box covers part of the worksheet: what it covered comes back when
  // the chooser is left, or switches to the panel.
  bool pullDown = shell::gSlashMenu.style == shell::MenuStyle::PullDown;
  bool inBox = pullDown;
  PlaceNameBox(gNameBox.top, gNameBox.height);  // within the grid rows of the screen as it is now
  const display::ScreenGeometry& g = display::gScreen.geometry;
  display::SavedArea saved = display::saveArea(1, 1, g.statusRow, g.screenColumns);
  auto leave = [&] {
    display::restoreArea(saved);
    putBackPanel();
  };
  int p = 1, first = 1;
  for (;;) {
    if (inBox) {
      first = firstLineShown(first, (p - 1) / kNamesPerLine + 1);
      drawNameBox(prompt, count, first, p);
    } else {
      drawChooser(prompt, p);
    }
    core::KeyCode k = macro::nextKey();
    if (k == key::Esc || k == key::Break || core::gRun.breakFlag != 0) {
      leave();
      return 0;
    }
    // A page is one panel line, or the box's rows of lines.
    int page = kNamesPerLine * (inBox ? gNameBox.height : 1);
    int to = p;
    switch (k) {
      case key::Enter: {
        std::string name = nameAt(p);
        leave();
        core::PushText(name);
        return 1;
      }
      case key::Home: to = 1; break;
      case key::End: to = count; break;
      case key::Down: to = p + kNamesPerLine; break;
      case key::PgDn: to = p + page; break;
      case key::Up: to = p - kNamesPerLine; break;
      case key::PgUp: to = p - page; break;
      case key::Right:
      case key::Space: to = p == count ? 1 : p + 1; break;
      case key::Left: to = p == 1 ? count : p - 1; break;
      case key::F3:
        // The pull-down style always lists in the box.
        if (pullDown) {
          to = 0;
        } else {
          inBox = !inBox;
          display::restoreArea(saved);
        }
        break;
      default:
        if (k > key::Space && k <= 255) {
          char typed = static_cast<char>(k);
          leave();
          return typeName(prompt, std::string_view(&typed, 1));
        }
        to = 0;
        break;
    }
    if (to < 1 || to > count) {
      shell::Beep();
    } else {
      p = to;
    }
  }
}

void ViewList(core::Msg prompt, int lineCount) {
  const display::ScreenGeometry& g = display::gScreen.geometry;
  int promptRow = display::promptRow();
  int top = g.panelHeight, bottom = g.statusRow;  // the lines go from the column border's row down
  int shown = bottom - top + 1;
  display::SavedArea saved = display::saveArea(promptRow, 1, bottom, g.lastColumn);
  int first = 1;
  for (;;) {
    core::PushMessage(prompt);
    display::setOutput(promptRow, 1, display::slot::Prompt);
    display::writeText();
    display::clearToLineEnd();
    if (promptRow + 1 < top) {
      display::clearArea(promptRow + 1, 1, top - 1, g.lastColumn, display::colour(display::slot::Panel));
    }
    for (int i = 0; i < shown; ++i) {
      int line = first + i;
      core::PushText(line <= lineCount ? ListLine(line) : std::string());
      display::setOutput(top + i, 1, display::slot::Cell);
      display::writeText();
      display::clearToLineEnd();
    }
    core::KeyCode k = macro::nextKey();
    if (k == key::Esc || k == key::Enter || k == key::Break) break;
    int lastFirst = lineCount - shown + 1 > 1 ? lineCount - shown + 1 : 1;
    int to = first;
    switch (k) {
      case key::Down: to = first + 1; break;
      case key::Up: to = first - 1; break;
      case key::PgDn: to = first + shown; break;
      case key::PgUp: to = first - shown; break;
      case key::Home: to = 1; break;
      case key::End: to = lastFirst; break;
      default: to = 0; break;
    }
    if (to > lastFirst) to = first < lastFirst ? lastFirst : 0;
    if (to < 1) to = first > 1 && k == key::PgUp ? 1 : 0;
    if (to == 0 || to == first) {
      shell::Beep();
    } else {
      first = to;
    }
  }
  display::restoreArea(saved);
  putBackPanel();
}

}  // namespace display
