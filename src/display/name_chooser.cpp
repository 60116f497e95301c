// name_chooser.cpp: the list column, the name chooser and the list viewer.
#include "display/name_chooser.h"

#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/line_editor.h"
#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace display {

namespace {

namespace key = core::key;

constexpr int kPromptRow = 2;  // the prompt line of the control panel
constexpr int kListRow = 3;    // the line of names below it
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
  display::setOutput(kPromptRow, 1, display::slot::Prompt);
  display::writeText();
  display::clearToLineEnd();
  int line = (p - 1) / kNamesPerLine + 1;
  int field = (p - 1) % kNamesPerLine;
  std::string text = ListLine(line);
  text.resize(kNameFieldWidth * kNamesPerLine, ' ');
  display::setOutput(kListRow, 1, display::slot::Panel);
  for (int i = 0; i < kNamesPerLine; ++i) {
    display::setOutputAttribute(display::colour(i == field ? display::slot::MenuHighlight : display::slot::Panel));
    core::PushText(std::string_view(text).substr(static_cast<std::size_t>(i * kNameFieldWidth), kNameFieldWidth));
    display::writeText();
  }
  display::setOutputAttribute(display::colour(display::slot::Panel));
  display::clearToLineEnd();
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

  int p = 1;
  for (;;) {
    drawChooser(prompt, p);
    core::KeyCode k = macro::nextKey();
    if (k == key::Esc || k == key::Break || core::gRun.breakFlag != 0) {
      putBackPanel();
      return 0;
    }
    int to = p;
    switch (k) {
      case key::Enter: {
        std::string name = nameAt(p);
        putBackPanel();
        core::PushText(name);
        return 1;
      }
      case key::Home: to = 1; break;
      case key::End: to = count; break;
      case key::Down:
      case key::PgDn: to = p + kNamesPerLine; break;
      case key::Up:
      case key::PgUp: to = p - kNamesPerLine; break;
      case key::Right:
      case key::Space: to = p == count ? 1 : p + 1; break;
      case key::Left: to = p == 1 ? count : p - 1; break;
      default:
        if (k > key::Space && k <= 255) {
          char first = static_cast<char>(k);
          return typeName(prompt, std::string_view(&first, 1));
        }
        // F3 would switch to the full-screen form, which only the file
        // prompt's chooser has; other keys have no meaning here.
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
  int top = g.panelHeight, bottom = g.statusRow;
  int shown = bottom - top + 1;
  display::SavedArea saved = display::saveArea(kPromptRow, 1, bottom, g.lastColumn);
  int first = 1;
  for (;;) {
    core::PushMessage(prompt);
    display::setOutput(kPromptRow, 1, display::slot::Prompt);
    display::writeText();
    display::clearToLineEnd();
    display::clearArea(kListRow, 1, kListRow, g.lastColumn, display::colour(display::slot::Panel));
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
