// macro_check.cpp: the checks of the macros' text and of the cells around
// macros and macro menus.
#include "macro_check.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/string_stack.h"
#include "macro/keyword_table.h"
#include "store/range_address.h"
#include "store/ranges.h"

namespace appc {
namespace {

using CellMap = std::map<std::pair<int, int>, const CellEntry*>;

constexpr std::string_view kClassicLetters = "GCILNMQR";

char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a brace's name that is no keyword calls something the application
// defines: a range name, or the address of one of its cells.
bool callsSubroutine(std::string_view name, const CellMap& cells) {
  store::RangeAddress saved = store::gCurrentRange;
  core::PushText(name);
  bool isName = store::FindRangeName() > 0;
  bool hasCell = false;
  if (!isName) {
    core::PushText(name);
    if (store::ParseRangeQuiet()) {
      store::NormaliseRange();
      hasCell = cells.count({store::gCurrentRange.firstColumn, store::gCurrentRange.firstRow}) != 0;
    }
  }
  store::gCurrentRange = saved;
  return isName || hasCell;
}

class LineCheck {
 public:
  LineCheck(const CellEntry& cell, const CellMap& cells, Diagnostics* d) : cell_(cell), cells_(cells), d_(d) {}

  void run() {
    const std::string& t = cell_.content;
    bool controlSeen = false;
    for (std::size_t i = 0; i < t.size();) {
      char c = t[i];
      if (static_cast<unsigned char>(c) < 32 && !controlSeen) {
        warning(c == '\t' ? "a tab in a macro line is a control character: it beeps and is skipped"
                          : "a control character in a macro line beeps and is skipped");
        controlSeen = true;
      }
      if (c == '{') {
        std::size_t next = brace(i);
        if (next == std::string::npos) return;  // reported; the rest of the line is not read
        i = next;
        continue;
      }
      if (c == '}') warning("a \"}\" with no \"{\" before it types the key }");
      if (c == '/' && i + 2 < t.size() && upperCase(t[i + 1]) == 'X') {
        char letter = upperCase(t[i + 2]);
        if (kClassicLetters.find(letter) == std::string_view::npos) {
          warning("/X" + std::string(1, t[i + 2]) + " is no classic command (/XG /XC /XI /XL /XN /XM /XQ /XR): " +
                  "it beeps and stops the macro");
        }
      }
      ++i;
    }
  }

 private:
  void error(const std::string& text) { d_->error(cell_.line, text); }
  void warning(const std::string& text) { d_->warning(cell_.line, text); }

  // The brace that opens at `open`: checked; the position after it, or npos
  // when it does not close in the line.
  std::size_t brace(std::size_t open) {
    const std::string& t = cell_.content;
    std::string_view rest = std::string_view(t).substr(open);
    std::string at = " at character " + std::to_string(open + 1);
    if (rest.size() >= 3 && (rest[1] == '{' || rest[1] == '~') && rest[2] == '}') return open + 3;  // {{} {~}
    if (rest.size() >= 2 && rest[1] == ';') {  // a comment, to the next "}"
      std::size_t close = rest.find('}');
      if (close != std::string_view::npos) return open + close + 1;
      error("the comment" + at + " does not close in its line: a brace never runs on into the next cell");
      return std::string::npos;
    }
    bool quoted = false;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] == '"') quoted = !quoted;
      if (quoted) continue;
      if (rest[i] == '{') {
        error("the \"{\" at character " + std::to_string(open + i + 1) + " stands inside the brace that opens" + at +
              ": braces do not nest (write {{} for the key {)");
        return std::string::npos;
      }
      if (rest[i] == '}') {
        name(rest.substr(1, i - 1));
        return open + i + 1;
      }
    }
    error("the brace" + at + (quoted ? " has a double quote that is not closed, so the brace" : "") +
          " does not close in its line: a brace never runs on into the next cell");
    return std::string::npos;
  }

  // The name of a closed brace: a keyword, or a subroutine call of something
  // the application defines.
  void name(std::string_view inside) {
    if (inside.empty() || inside == "?") return;
    std::string_view n = inside.substr(0, inside.find(' '));
    if (n.empty()) {
      return warning("{" + std::string(inside) + "}: the name must follow the \"{\" at once; as written, the macro "
                     "ends there when it runs");
    }
    if (macro::findKeyword(n) != nullptr || callsSubroutine(n, cells_)) return;
    warning("{" + std::string(inside) + "}: " + std::string(n) +
            " is no macro command, nor a range name or a cell of the application: when it runs, the macro ends there");
  }

  const CellEntry& cell_;
  const CellMap& cells_;
  Diagnostics* d_;
};

// The source line of the cell at an address, or 0.
int lineAt(const CellMap& cells, int column, int row) {
  auto it = cells.find({column, row});
  return it == cells.end() ? 0 : it->second->line;
}

}  // namespace

void CheckMacros(const Application& app, Diagnostics* diagnostics) {
  CellMap cells;
  for (const CellEntry& c : app.cells) cells[{c.column, c.row}] = &c;

  for (const MacroEntry& m : app.macros) {
    for (int row = m.firstRow; row <= m.lastRow; ++row) LineCheck(*cells.at({m.column, row}), cells, diagnostics).run();
    // The engine reads on down to the first cell that is not a label.
    auto below = cells.find({m.column, m.lastRow + 1});
    if (m.lastRow >= m.firstRow && below != cells.end() && below->second->kind == CellKind::Label) {
      diagnostics->warning(m.line, m.title + " runs on into the label at " + AddressText(m.column, m.lastRow + 1) +
                                       " (line " + std::to_string(below->second->line) +
                                       "): a macro reads down to the first cell that is no label");
    }
  }
  for (const MacroMenuEntry& menu : app.macroMenus) {
    int column = menu.column + menu.items;
    if (int line = lineAt(cells, column, menu.row); line > 0) {
      diagnostics->error(menu.line, "menu " + menu.name + ": the cell right of its last item, " +
                                        AddressText(column, menu.row) + " (line " + std::to_string(line) +
                                        "), would read as one more item; leave it empty");
    }
  }
}

}  // namespace appc
