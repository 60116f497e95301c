// application_builder.cpp: populating the run-time from an `Application`, and
// writing the program file from it.
//
// Order of the work: the sheet's extent and the international settings
// (formulas are read by them), the range names (formulas may name them), the
// cells and their styles, the macros' checks (which look names and cells up
// as the macro engine will), the formulas (compiled, ordered, linked into the
// chain), the file links, then the settings, layout and saved strings.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "application_builder.h"
#include "chain_order.h"
#include "macro_check.h"
#include "number_reading.h"
#include "core/coding.h"
#include "core/international_settings.h"
#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/entry_template.h"
#include "display/pointer_movement.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/file_stream.h"
#include "files/program_file.h"
#include "formula/code_writer.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/number_text.h"
#include "formula/recalculation.h"
#include "macro/macro_engine.h"
#include "platform/dos_files.h"
#include "shell/batch_start.h"
#include "shell/menu_block.h"
#include "shell/menu_tree.h"
#include "shell/prompts.h"
#include "shell/slash_menu.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace appc {
namespace {

using core::put16;

using display::attr::FillMask;

// The attribute tables an application gets unless its [colours] say
// otherwise: colour, black-and-white, monochrome (slot meanings in
// display/screen_output.h).
constexpr std::uint8_t kDefaultColours[3][kAttributeSlots] = {
    {0x07, 0x0E, 0x70, 0x30, 0x70, 0x07, 0x0F, 0x30, 0x70, 0x70, 0x0F, 0x4F,
     0x07, 0x07, 0x0D, 0x0B, 0x0A, 0x0E, 0x1F, 0x1F, 0x2F, 0x4F, 0x07, 0x07},
    {0x07, 0x0F, 0x70, 0x70, 0x70, 0x07, 0x0F, 0x70, 0x70, 0x70, 0x0F, 0x70,
     0x07, 0x07, 0x0F, 0x0F, 0x0F, 0x0F, 0x70, 0x70, 0x70, 0x70, 0x07, 0x07},
    {0x07, 0x0F, 0x70, 0x70, 0x70, 0x07, 0x0F, 0x70, 0x70, 0x70, 0x0F, 0x70,
     0x07, 0x07, 0x0F, 0x0F, 0x01, 0x0F, 0x70, 0x70, 0x70, 0x70, 0x07, 0x07},
};

// The run-time waits for a key only after it has shown an error box (a store
// failure, say); there is no one to press it.
void stoppedByError() {
  std::fputs("appc: the run-time stopped with an error while building the application\n", stderr);
  std::exit(1);
}

// {==== Styles ==================================================================================

// The style of a cell: follows the window default until a format says
// otherwise; the format choices are applied in the order written.
store::CellStyle styleOf(const CellEntry& c) {
  store::CellStyle s{0, display::fk::FollowDefault, 0};
  for (const FormatStep& f : c.formats) s = display::applyFormatChoice(f.choice, f.decimals, s, true);
  if (c.kind == CellKind::Input) s.attributes = static_cast<std::uint16_t>((s.attributes & ~FillMask) | c.fill);
  if (c.highlight) s.attributes |= display::attr::Highlight;
  if (c.tabStop) s.attributes |= display::attr::TabStop;
  return s;
}

// The data file's format byte for a style (protection in bit 7, the kind in
// bits 4-6, decimals or a special code in bits 0-3).
std::uint8_t dataFormatByte(const store::CellStyle& s, bool isProtected) {
  using namespace display;
  int d = s.numberFormat & nf::Decimals;
  int f = 0x7F;  // the default format
  if (s.attributes & attr::Hidden) {
    f = 0x76;
  } else if (s.numberFormat & nf::DateTime) {
    constexpr int kSpecial[10] = {15, 2, 3, 4, 9, 10, 7, 8, 11, 12};
    f = 0x70 | kSpecial[d <= 9 ? d : 0];
  } else if (s.formatKind & fk::Bar) {
    f = 0x70;
  } else if (s.formatKind & fk::General) {
    f = 0x71;
  } else if (s.formatKind & (fk::FollowDefault | fk::YesNo)) {
    f = 0x7F;
  } else if (s.numberFormat & nf::Percent) {
    f = 0x30 | d;
  } else if (s.numberFormat & nf::Currency) {
    f = 0x20 | d;
  } else if (s.numberFormat & nf::Scientific) {
    f = 0x10 | d;
  } else if (s.numberFormat & nf::Thousands) {
    f = 0x40 | d;
  } else {
    f = d;
  }
  return static_cast<std::uint8_t>(isProtected ? f | 0x80 : f);
}

// }====

class Builder {
 public:
  Builder(const Application& app, Diagnostics* d, BuiltApplication* built) : app_(app), d_(d), built_(built) {}

  bool run() {
    int before = d_->errors;
    startRunTime();
    checkExtent();
    if (d_->errors != before) return false;
    setInternational();
    makeNames();
    makeCells();
    CheckMacros(app_, d_);
    compileFormulas();
    makeLinks();
    if (d_->errors != before) return false;
    linkChain();
    setLayout();
    setWindows();
    setTables();
    setSettingsBlock();
    setSavedState();
    built_->cells = static_cast<int>(app_.cells.size());
    return d_->errors == before;
  }

 private:
  void error(int line, const std::string& text) { d_->error(line, text); }

  void startRunTime() {
    static bool started = false;
    if (started) {
      shell::ResetRunTime();
    } else {
      shell::StartWorksheetWithoutTerminal(stoppedByError);
    }
    started = true;
    files::gProgram = files::ProgramFileState{};
  }

  // Every address the source names must lie inside the sheet's extent.
  void checkExtent() {
    store::gCellStore.sheetLastColumn = static_cast<std::int16_t>(app_.lastColumn);
    store::gCellStore.sheetLastRow = static_cast<std::int16_t>(app_.lastRow);
    std::string extent = AddressText(app_.lastColumn, app_.lastRow);
    auto outside = [&](int column, int row) { return column > app_.lastColumn || row > app_.lastRow; };
    for (const CellEntry& c : app_.cells) {
      if (outside(c.column, c.row)) {
        error(c.line, "cell " + AddressText(c.column, c.row) + " lies outside the sheet, which ends at " + extent);
        return;
      }
    }
    for (const NameEntry& n : app_.names) {
      if (outside(n.lastColumn, n.lastRow == kToLastRow ? n.firstRow : n.lastRow)) error(n.line, "range name " + n.name + " reaches outside the sheet, which ends at " + extent);
    }
  }

  void setInternational() {
    core::InternationalSettings& i = core::gInternational;
    i.decimalPointChar = app_.decimalPoint;
    i.thousandsSeparatorChar = app_.thousandsSeparator;
    i.currencyChar = app_.currency;
    i.currencyBefore = app_.currencyBefore;
    i.parenthesesAllowed = app_.parentheses;
    i.dateMode = app_.dateMode;
    i.timeMode = app_.timeMode;
  }

  void makeNames() {
    for (const NameEntry& n : app_.names) {
      store::gCurrentRange = {static_cast<std::int16_t>(n.firstColumn), static_cast<std::int16_t>(n.firstRow),
                              static_cast<std::int16_t>(n.lastColumn), static_cast<std::int16_t>(n.lastRow)};
      core::PushText(n.name);
      store::CreateRangeName();
    }
  }

  // ---- Cells -----------------------------------------------------------------------

  // A new record at the address, current afterwards.
  static void createCell(int column, int row, std::uint16_t flags) {
    store::CreateCells(column, row, column, row, flags);
    store::FindCell(column, row);
  }

  static void setStyle(const store::CellStyle& style, int line, Diagnostics* d) {
    store::gStyles.working = style;
    if (store::InternStyle() < 0) {
      d->error(line, "more than 256 different cell styles");
      return;
    }
    store::SetCellStyle();
  }

  void makeCells() {
    std::vector<const CellEntry*> sorted;
    for (const CellEntry& c : app_.cells) sorted.push_back(&c);
    std::stable_sort(sorted.begin(), sorted.end(), [](const CellEntry* a, const CellEntry* b) {
      return a->column != b->column ? a->column < b->column : a->row < b->row;
    });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const CellEntry& c = *sorted[i];
      if (c.kind == CellKind::Label) {
        // The same label down the next rows of the column: one run record.
        std::size_t j = i + 1;
        while (j < sorted.size() && sameLabel(c, *sorted[j]) && sorted[j]->row == sorted[j - 1]->row + 1) ++j;
        makeLabel(c, static_cast<int>(j - i));
        i = j - 1;
        continue;
      }
      std::uint16_t flags = store::kKindReal | store::kStateEmpty;
      if (!c.unprotected) flags |= store::kProtectedBit;
      createCell(c.column, c.row, flags);
      store::CellStyle style = styleOf(c);
      setStyle(style, c.line, d_);
      if (c.kind == CellKind::Input) noteInput(c, style);
    }
  }

  static bool sameLabel(const CellEntry& a, const CellEntry& b) {
    return b.kind == CellKind::Label && b.column == a.column && b.content == a.content &&
           b.verbatim == a.verbatim && b.secured == a.secured && b.tabStop == a.tabStop && b.highlight == a.highlight;
  }

  // A program label: a special-kind record with its alignment in the flag
  // word; a highlighted one is a label with a style of its own. A verbatim
  // text (a macro line) is left-aligned and keeps its first character.
  void makeLabel(const CellEntry& c, int rows) {
    std::string text = c.content;
    int alignment = text.empty() || c.verbatim ? -1 : store::AlignmentOfPrefix(text[0]);
    if (alignment >= 0) {
      text.erase(0, 1);
    } else {
      alignment = store::kAlignLeft;
    }
    if (c.highlight) {
      for (int r = 0; r < rows; ++r) {
        createCell(c.column, c.row + r, store::kKindLabel | store::kProtectedBit);
        store::StoreText(text.data(), static_cast<int>(text.size()), 0);
        store::CellStyle s{static_cast<std::uint16_t>(alignment | display::attr::Highlight), display::fk::FollowDefault, 0};
        if (c.tabStop) s.attributes |= display::attr::TabStop;
        if (c.secured) s.attributes |= display::attr::Secured;
        setStyle(s, c.line, d_);
      }
      return;
    }
    std::uint16_t flags = static_cast<std::uint16_t>(store::kKindSpecial | store::kProtectedBit | alignment);
    if (c.secured) flags |= store::kSecuredBit;
    if (c.tabStop) flags |= store::kTabStopBit;
    if (rows > 1) flags |= store::kRunBit;
    createCell(c.column, c.row, flags);
    store::StoreText(text.data(), static_cast<int>(text.size()), rows > 1 ? rows : 0);
  }

  // An input cell's starting value, decided as a typed entry is: a text that
  // begins as a value does (a digit, + - . and so on) is a number, or @NA or
  // @ERR; any other text is a label (with the default prefix when it has none).
  void noteInput(const CellEntry& c, const store::CellStyle& style) {
    if (!c.hasContent || c.content.empty()) return;
    InputValue v{c.column, c.row, InputValue::Kind::Real, 0, "", dataFormatByte(style, false)};
    std::string where = "the starting value of " + AddressText(c.column, c.row);
    if (!display::startsValue(c.content)) {
      v.kind = InputValue::Kind::Label;
      v.text = store::AlignmentOfPrefix(c.content[0]) >= 0 ? c.content : std::string(1, app_.labelPrefix) + c.content;
      built_->inputs.push_back(v);
      return;
    }
    std::string upperCase = c.content;
    for (char& ch : upperCase) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upperCase == "@NA" || upperCase == "@ERR") {
      v.kind = upperCase == "@NA" ? InputValue::Kind::Na : InputValue::Kind::Err;
      built_->inputs.push_back(v);
      return;
    }
    if (!readsAsWritten(c, c.content, where)) return;
    core::PushText(c.content);
    formula::TextToNumber();
    std::int16_t kind = core::TopKind();
    if (kind == core::kKindInteger) {
      v.kind = InputValue::Kind::Integer;
      v.number = core::TopInteger();
    } else if (kind == core::kKindLong) {
      v.number = core::TopLong();
    } else if (kind == core::kKindReal) {
      v.number = core::TopReal();
    }
    core::Pop();
    if (kind != core::kKindInteger && kind != core::kKindLong && kind != core::kKindReal) {
      error(c.line, where + ", \"" + c.content + "\", begins as a value does but is no number, nor @NA or @ERR (a label "
                    "that begins so is written after its prefix: '" + c.content + ")");
      return;
    }
    built_->inputs.push_back(v);
  }

  // False, with the error, when a number of `text` reads otherwise than an
  // author who writes "." as the decimal point means (0.375 as 375).
  bool readsAsWritten(const CellEntry& c, const std::string& text, const std::string& where) {
    std::string asRead;
    if (!ReadsOtherwiseWithPoint(text, &asRead)) return true;
    std::string point(1, app_.decimalPoint);
    std::string why = "with decimal-point = " + point + " the \".\" separates thousands";
    if (asRead.empty()) {
      error(c.line, where + " holds a number that reads otherwise than written: " + why +
                        " (0.375 is 375); write the decimal point as \"" + point + "\"");
      return false;
    }
    std::string fraction = text;
    for (char& ch : fraction) ch = ch == '.' ? app_.decimalPoint : ch;
    error(c.line, where + ", \"" + text + "\", reads as " + asRead + ": " + why + " (write " + asRead + ", or " +
                      fraction + " for the fraction)");
    return false;
  }

  // ---- Formulas ------------------------------------------------------------------------

  struct Compiled {
    const CellEntry* cell;
    std::vector<std::uint8_t> block;  // the whole cell block
  };

  void compileFormulas() {
    static std::uint8_t code[formula::kCompileBufferSize];
    for (const CellEntry& c : app_.cells) {
      if (c.kind != CellKind::Formula && c.kind != CellKind::Number) continue;
      int length = 0;
      std::string where = (c.kind == CellKind::Number ? "the number of " : "the formula of ") + AddressText(c.column, c.row);
      if (!readsAsWritten(c, c.content, where)) continue;
      if (c.kind == CellKind::Number) {
        length = constantCode(c, code);
      } else {
        length = formula::ParseFormula(c.content, std::span<std::uint8_t>(code, sizeof code));
        if (length == 0) {
          error(c.line, "the formula of " + AddressText(c.column, c.row) + " does not compile: the error is at character " +
                            std::to_string(formula::gCompiler.errorPosition) + " of \"" + c.content + "\"");
        }
      }
      if (length == 0) continue;
      Compiled f{&c, {}};
      FormulaNode node{c.column, c.row, refsOf(code, length)};
      f.block = blockOf(c, code, length);
      if (!formula::CheckFormulaBlock(f.block.data(), static_cast<int>(f.block.size()), c.column, c.row)) {
        error(c.line, "the code of " + AddressText(c.column, c.row) + " cannot be loaded (too long?)");
        continue;
      }
      compiled_.push_back(std::move(f));
      nodes_.push_back(std::move(node));
    }
  }

  // A constant: its value as the compiler would push it, then FEND.
  int constantCode(const CellEntry& c, std::uint8_t* code) {
    core::PushText(c.content);
    formula::TextToNumber();
    std::int16_t kind = core::TopKind();
    if (c.content.empty() || !(kind == core::kKindInteger || kind == core::kKindLong || kind == core::kKindReal)) {
      core::Pop();
      error(c.line, "\"" + c.content + "\" is not a number (a number cell holds a constant; a calculation is a formula)");
      return 0;
    }
    formula::CodeWriter b;
    if (kind == core::kKindInteger) {
      b.integer(core::TopInteger());
    } else if (kind == core::kKindLong) {
      b.longValue(core::TopLong());
    } else {
      b.real(core::TopReal());
    }
    core::Pop();
    b.fend();
    std::memcpy(code, b.data(), static_cast<std::size_t>(b.size()));
    return b.size();
  }

  // The cells and ranges the code reads.
  std::vector<CellRef> refsOf(const std::uint8_t* code, int length) const {
    std::vector<CellRef> refs;
    for (int at = 0; at < length; at += formula::itemLength(code + at)) {
      const std::uint8_t* o = code + at + 2;
      switch (formula::opInfo(formula::codeAt(code + at)).operands) {
        case formula::Operands::Cell: {
          int column = o[0] + 1, row = core::get16(o + 1);
          refs.push_back({column, row, column, row});
          break;
        }
        case formula::Operands::Range: {
          int lastRow = core::getSigned16(o + 4);
          refs.push_back({o[0] + 1, core::get16(o + 2), o[1] + 1, lastRow > 0 ? lastRow : app_.lastRow});
          break;
        }
        default: break;
      }
    }
    return refs;
  }

  // The cell block of a compiled formula (its code ends with FEND), with a
  // first cell operand folded into the header.
  static std::vector<std::uint8_t> blockOf(const CellEntry& c, const std::uint8_t* code, int length) {
    return formula::CellBlock(c.column, c.row, code, length - 2, c.integerMode, true);
  }

  void linkChain() {
    ChainOrder order = OrderFormulas(nodes_);
    for (int i : order.order) {
      const Compiled& f = compiled_[static_cast<std::size_t>(i)];
      formula::LinkLoadedFormula(f.block.data(), static_cast<int>(f.block.size()), f.cell->column, f.cell->row);
    }
    built_->formulas = static_cast<int>(order.order.size());
    if (order.cycles.empty()) return;
    for (const std::vector<int>& cycle : order.cycles) {
      std::string cells;
      for (int i : cycle) cells += " " + AddressText(nodes_[static_cast<std::size_t>(i)].column, nodes_[static_cast<std::size_t>(i)].row);
      d_->warning(compiled_[static_cast<std::size_t>(cycle.front())].cell->line,
                  "circular reference among" + cells + (app_.iterationLimit > 1 ? "" : " (iteration is 1: set iteration in [settings])"));
    }
    const FormulaNode& start = nodes_[static_cast<std::size_t>(order.cycles.front().front())];
    formula::gRecalc.circular = true;
    files::setSavedWord(core::SavedMember::CircularColumn, start.column);
    files::setSavedWord(core::SavedMember::CircularRow, start.row);
  }

  // ---- File links -----------------------------------------------------------------------

  void makeLinks() {
    struct Link {
      const CellEntry* cell;
      std::string file;
      std::vector<std::uint8_t> text;
    };
    std::vector<Link> links;
    for (const CellEntry& c : app_.cells) {
      if (c.kind != CellKind::Link) continue;
      std::uint8_t text[formula::kMaxLinkText];
      int length = formula::BuildLinkText(c.content, std::span<std::uint8_t>(text, sizeof text));
      if (length == 0) {
        error(c.line, "\"" + c.content + "\" is not a link: <<FILE>>ADDRESS or <<FILE>>RANGENAME");
        continue;
      }
      put16(text + 4, c.column);
      put16(text + 6, c.row);
      std::size_t open = c.content.find("<<"), close = c.content.find(">>");
      links.push_back({&c, c.content.substr(open + 2, close - open - 2), {text, text + length}});
    }
    // The links of one file in consecutive rows: one refresh reads them all.
    std::stable_sort(links.begin(), links.end(), [](const Link& a, const Link& b) { return a.file < b.file; });
    int row = kFirstLinkRow;
    for (const Link& l : links) {
      createCell(formula::formulaColumn(0), row, store::kKindSpecial | store::kProtectedBit);
      store::StoreText(reinterpret_cast<const char*>(l.text.data()), static_cast<int>(l.text.size()), 0);
      ++row;
    }
    files::setSavedWord(core::SavedMember::LastLinkRow, links.empty() ? 0 : row - 1);
  }
  static constexpr int kFirstLinkRow = 100;

  // ---- Layout and settings --------------------------------------------------------------

  void setLayout() {
    store::CellStyle defaultStyle = display::windowRecord(0).defaultStyle;
    for (const FormatStep& f : app_.defaultFormats) {
      defaultStyle = display::applyFormatChoice(f.choice, f.decimals, defaultStyle, false);
    }
    for (int w = 0; w < display::kWindowSlots; ++w) {
      display::WindowRecord& r = display::windowRecord(w);
      r.defaultColumnWidth = static_cast<std::int16_t>(app_.defaultWidth);
      r.defaultStyle = defaultStyle;
    }
    for (const ColumnEntry& c : app_.columns) {
      for (int column = c.first; column <= c.last; ++column) {
        if (c.width >= 0) display::gWindows.columnWidth[column] = static_cast<std::int16_t>(c.width);
        if (c.hidden) display::setHidden(column, true);
      }
    }
  }

  // ---- Windows ---------------------------------------------------------------------------
  //
  // Made as a user makes them, in the menu style the application loads with:
  // each window's titles by the Titles command from the pointer, the split by
  // the Window command with the pointer on its row or column in window 1 as
  // the application starts. The program file keeps the split, titles and
  // movement areas; the loader starts each window at its first row and column
  // after its titles.

  void setWindows() {
    shell::UseMenuStyle(app_.pullDownMenus ? shell::MenuStyle::PullDown : shell::MenuStyle::CommandLine);
    setWindow(0, app_.windows[0]);
    if (app_.split != 0) {
      makeSplit();
      setWindow(2, app_.windows[1]);
    }
    display::gWindows.current = 1;
  }

  // The default, movement area and titles of a window slot.
  void setWindow(int slot, const WindowEntry& e) {
    display::WindowRecord& r = display::windowRecord(slot);
    if (e.defaultWidth > 0) r.defaultColumnWidth = static_cast<std::int16_t>(e.defaultWidth);
    for (const FormatStep& f : e.defaultFormats) {
      r.defaultStyle = display::applyFormatChoice(f.choice, f.decimals, r.defaultStyle, false);
    }
    std::string window = "window " + std::to_string(slot == 2 ? 2 : 1);
    if (e.areaLine > 0) {
      if (e.areaFirstColumn == 0) {
        r.movementArea = display::wholeSheetArea();
      } else if (e.areaLastColumn > app_.lastColumn || e.areaLastRow > app_.lastRow) {
        return error(e.areaLine, window + "'s movement area reaches outside the sheet, which ends at " +
                                     AddressText(app_.lastColumn, app_.lastRow));
      } else {
        r.movementArea = {static_cast<std::int16_t>(e.areaFirstColumn), static_cast<std::int16_t>(e.areaFirstRow),
                          static_cast<std::int16_t>(e.areaLastColumn), static_cast<std::int16_t>(e.areaLastRow)};
      }
    }
    // The window starts where the loader starts it: after its titles, or at
    // its movement area's corner. Window 2 keeps the titles the split gave it
    // unless its section writes its own.
    if (e.titlesLine == 0) {
      if (r.titleRows == 0) r.firstRow = r.movementArea.firstRow;
      if (r.titleColumns == 0) r.firstColumn = r.movementArea.firstColumn;
      return;
    }
    r.titleRows = r.titleColumns = 0;
    r.firstRow = r.movementArea.firstRow;
    r.firstColumn = r.movementArea.firstColumn;
    if (e.titleFirstRow + e.titleRows - 1 > app_.lastRow || e.titleFirstColumn + e.titleColumns - 1 > app_.lastColumn) {
      return error(e.titlesLine, window + "'s titles reach outside the sheet");
    }
    if (e.titleRows > 0) r.firstRow = static_cast<std::int16_t>(e.titleFirstRow);
    if (e.titleColumns > 0) r.firstColumn = static_cast<std::int16_t>(e.titleFirstColumn);
    display::gWindows.current = slot == 2 ? 2 : 1;
    display::gWorksheet.pointerColumn = static_cast<std::int16_t>(r.firstColumn + e.titleColumns);
    display::gWorksheet.pointerRow = static_cast<std::int16_t>(r.firstRow + e.titleRows);
    display::CommandOutcome outcome = display::titlesFromPointer(e.titleRows, e.titleColumns);
    if (outcome == display::CommandOutcome::HiddenInTitles) {
      error(e.titlesLine, window + "'s title columns hold a hidden column");
    } else if (outcome != display::CommandOutcome::Done) {
      error(e.titlesLine, window + "'s titles leave it no room for the rest of the sheet");
    }
  }

  // The Window command with the pointer where window 2 begins.
  void makeSplit() {
    const display::WindowRecord& r = display::windowRecord(0);
    bool below = app_.split == 1;
    int column = below ? r.firstColumn : app_.splitAt, row = below ? app_.splitAt : r.firstRow;
    int y = 0, x = 0;
    display::placeWindowColumns(0);
    std::string letters = AddressText(column, 1);
    letters.pop_back();
    std::string where = below ? "row " + std::to_string(row) : "column " + letters;
    if (!display::cellOnScreen(0, column, row, &y, &x)) {
      return error(app_.splitLine, "split: " + where + " is not on window 1's screen as the application starts");
    }
    display::gWorksheet.pointerColumn = static_cast<std::int16_t>(column);
    display::gWorksheet.pointerRow = static_cast<std::int16_t>(row);
    if (display::windowCommand(below ? 1 : 2) != display::CommandOutcome::Done) {
      return error(app_.splitLine, "split: at " + where + " window 1 or window 2 would have no room");
    }
    display::gWindows.synchronised = app_.synchronised;
  }

  // The template and drill-down tables, as {TEMPLATETABLE} and {DRILLDOWN} set them.
  void setTables() {
    auto table = [&](const int* t, int columns, const char* what) {
      store::RangeAddress r{static_cast<std::int16_t>(t[0]), static_cast<std::int16_t>(t[1]),
                            static_cast<std::int16_t>(t[2]), static_cast<std::int16_t>(t[3])};
      if (r.firstColumn == 0) return r;
      if (r.lastColumn > app_.lastColumn || r.lastRow > app_.lastRow) {
        error(app_.tablesLine, std::string(what) + " reaches outside the sheet");
      } else if (r.lastColumn - r.firstColumn + 1 < columns) {
        error(app_.tablesLine, std::string(what) + " needs at least " + std::to_string(columns) + " columns");
      }
      return r;
    };
    display::gTemplate.table = table(app_.templateTable, 4, "the template table");
    macro::gMacro.drillTable = table(app_.drillTable, 2, "the drill-down table");
  }

  void setSettingsBlock() {
    std::uint8_t* s = files::gProgram.settings;
    namespace st = files::settings;
    for (int i = 0; i < 5; ++i) put16(s + st::AdapterFlags + 2 * i, app_.adapter[static_cast<std::size_t>(i)]);
    put16(s + st::ColourSet, app_.colourSet);
    put16(s + st::ScreenWidth, app_.screenWidth);
    put16(s + st::LastScreenLine, app_.lastScreenLine);
    put16(s + st::CompressedData, app_.compressedData ? 1 : 0);
    s[st::ProtectionByte] = static_cast<std::uint8_t>(app_.protectionByte);
    const int tables[3] = {st::ColourTable, st::BlackWhiteTable, st::MonochromeTable};
    for (int t = 0; t < 3; ++t) {
      for (int slot = 0; slot < kAttributeSlots; ++slot) {
        int v = app_.colours[static_cast<std::size_t>(t)][static_cast<std::size_t>(slot)];
        s[tables[t] + slot] = v >= 0 ? static_cast<std::uint8_t>(v) : kDefaultColours[t][slot];
      }
    }
    put16(s + st::StartPause, app_.startPause ? 2 : 0);
    put16(s + st::MessageColumn, app_.messageColumn);
    put16(s + st::MessageRow, app_.messageRow);
    put16(s + st::MessagesOnBottom, app_.messagesOnBottom ? 1 : 0);
    put16(s + st::PullDownMenus, app_.pullDownMenus ? 1 : 0);
    put16(s + st::MacroMenuBoxes, app_.macroMenuStyle);
    put16(s + st::BreakOff, app_.breakOff ? -1 : 0);
    put16(s + st::AskUnsavedOnQuit, app_.askOnQuit ? 1 : 0);
    put16(s + st::SaveSwitch, app_.saveProgram ? 0 : -1);
    std::memset(s + st::DataExtension, ' ', 4);
    std::memcpy(s + st::DataExtension, app_.dataExtension.data(), std::min<std::size_t>(app_.dataExtension.size(), 3));
    put16(s + st::LoadReservedSilently, app_.loadReservedSilently ? 1 : 0);
  }

  void setSavedState() {
    formula::gRecalc.automatic = app_.recalcAutomatic;
    formula::gRecalc.iterationLimit = app_.iterationLimit;
    formula::gRecalc.iterationOn = app_.iterationLimit > 1;
    display::gWorksheet.protectionOn = app_.globalProtection;
    display::gWorksheet.indicators.saveMode = static_cast<std::int16_t>(app_.saveMode);
    files::SetCombineMode(static_cast<std::int16_t>(app_.combineMode));
    shell::gPrompts.bellOff = app_.bellOff;
    macro::gMacro.escapeLock = app_.escapeLock;
    macro::gMacro.slashLock = app_.slashLock;
    display::gCellEntry.defaultPrefix = app_.labelPrefix;
    display::gCellEntry.inCellEditing = app_.inCellEditing;
    if (app_.fixedTopRows > app_.lastRow) error(app_.fixedTopRowsLine, "fixed-top-rows reaches below the sheet's last row");
    files::setSavedWord(core::SavedMember::FixedTopRows, app_.fixedTopRows);
    // The texts of the screen: the panel title laid out as {SETTITLE} lays it
    // out, the border and status texts as written (laid out when drawn).
    char* texts[core::savedstring::ScreenTextCount] = {
        display::gWorksheet.panelTitle,    display::gWorksheet.borderText[0], display::gWorksheet.borderText[1],
        display::gWorksheet.bottomLine[0], display::gWorksheet.bottomLine[1], display::gWorksheet.bottomLine[2],
        display::gWorksheet.bottomLine[3]};
    for (int i = 0; i < core::savedstring::ScreenTextCount; ++i) {
      std::string text = app_.strings[static_cast<std::size_t>(core::savedstring::FirstScreenText + i)];
      if (i == 0 && !text.empty()) text = display::expandLineCodes(text, display::gScreen.geometry.lastColumn);
      std::snprintf(texts[i], display::kPanelLineMax + 1, "%s", text.c_str());
    }

    files::ProgramFileState& p = files::gProgram;
    for (int i = 0; i < kStrings; ++i) {
      const std::string& text = app_.strings[static_cast<std::size_t>(i)];
      std::memcpy(p.strings[i], text.data(), text.size());
      p.stringLength[i] = static_cast<std::uint16_t>(text.size());
    }
    if (app_.strings[core::savedstring::RecalcOrder].empty()) {
      constexpr std::string_view kNatural = "Natural";
      std::memcpy(p.strings[core::savedstring::RecalcOrder], kNatural.data(), kNatural.size());
      p.stringLength[core::savedstring::RecalcOrder] = kNatural.size();
    }
    display::gZeroDisplay.zeroSuppression = app_.zeroDisplay != 0;
    const std::string& zeroLabel = app_.strings[core::savedstring::ZeroLabel];
    if (app_.zeroDisplay == 2 && zeroLabel.empty()) {
      error(0, "zero = label needs the label: zero-label in [strings]");
    }
    if (app_.zeroDisplay == 2) display::setZeroLabel(zeroLabel);

    // The menus: every item shown, but for what the source says. No menu
    // block is loaded here (the menus' field then keeps the image's table),
    // so the table goes straight into the image.
    std::uint8_t* availability = files::gProgram.savedState + core::savedOffset(core::SavedMember::MenuAvailability);
    auto tree = shell::menuTree();
    for (std::size_t e = 0; e < static_cast<std::size_t>(shell::kMaxMenuEntries); ++e) {
      availability[e] = e < tree.size() && !tree[e].absent() ? shell::kShownAlways : shell::kShownNever;
    }
    for (const MenuSetting& m : app_.menus) availability[m.entry - 1] = m.shown;
  }

  const Application& app_;
  Diagnostics* d_;
  BuiltApplication* built_;
  std::vector<Compiled> compiled_;  // in source order
  std::vector<FormulaNode> nodes_;  // parallel to compiled_
};

}  // namespace

bool BuildApplication(const Application& app, Diagnostics* diagnostics, BuiltApplication* built) {
  Builder b(app, diagnostics, built);
  bool ok = b.run();
  std::sort(built->inputs.begin(), built->inputs.end(), [](const InputValue& a, const InputValue& b2) {
    return a.row != b2.row ? a.row < b2.row : a.column < b2.column;
  });
  return ok;
}

bool WriteBuiltProgram(const Application& app, const std::string& hostPath, Diagnostics* diagnostics) {
  // The run-time's streams take DOS names: the file is written in a fresh
  // directory of a short host path and then copied to where it is wanted.
  char pattern[] = "/tmp/appc-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    diagnostics->error(0, "cannot make a temporary directory in /tmp");
    return false;
  }
  std::string temporary = std::string(pattern) + "/PROGRAM.OVR";
  char dosName[platform::kDosPathMax];
  bool ok = platform::dosNameForHostPath(temporary.c_str(), dosName) == platform::kDosOk;
  files::Stream* out = ok ? files::createBinary(dosName) : nullptr;
  const char* titles[kTitleLines] = {};
  for (std::size_t i = 0; i < app.title.size(); ++i) titles[i] = app.title[i].c_str();
  ok = out != nullptr && files::WriteProgramFile(out, titles);
  ok = files::streamClose(out) && ok;
  std::error_code ec;
  if (ok) {
    std::filesystem::copy_file(temporary, hostPath, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      std::filesystem::remove(hostPath, ec);
      diagnostics->error(0, "cannot write " + hostPath);
      ok = false;
    }
  } else {
    diagnostics->error(0, "the program file could not be written");
  }
  std::filesystem::remove_all(pattern, ec);
  return ok;
}

}  // namespace appc
