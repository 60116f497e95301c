// source_reader.h: reads an application source (docs/appc.md) into an
// `Application`, the description of everything a program file holds.
//
// The source is line-oriented text in sections:
//
//   [settings]  key = value                    the settings block and global settings
//   [colours]   SLOT = CC BB MM                one attribute slot of the three tables
//   [title]     |TEXT                          the title screen, up to 25 lines
//   [columns]   default|COL[..COL] options     widths, hidden columns, window defaults
//   [window N]  key = value                    window 1 or 2: split, titles, movement area, default
//   [names]     NAME = RANGE                   range names
//   [strings]   NAME|NUMBER = TEXT             the 24 saved strings
//   [menus]     /Menu/Item = always|never|macro  the menu availability table
//   [cells]     ADDR[..ADDR] KIND options [= CONTENT]
//   [macros]    NAME at CELL, then |TEXT      macros: one label cell a line, going down
//   [menu NAME at CELL]  ITEM = DESCRIPTION, then |TEXT
//                                              a macro menu laid out in cells
//
// Lines that begin with "#" or ";" (outside [title]) are comments. Texts are
// UTF-8 in the source and code page 437 in the description. Everything the
// reader can check alone (syntax, addresses, option names, menu paths,
// duplicate cells) it checks here; what needs the run-time (formulas, the
// sheet's extent, the macros' text) the builder checks. A cell line over a
// range stands for one line per cell; a formula's references move with the
// cell unless they are marked with "$", as in a copied formula. Macros and
// macro menus become label cells and range names here, like any other cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace appc {

constexpr int kTitleLines = 25;
constexpr int kStrings = 24;
constexpr int kAttributeSlots = 24;
constexpr int kMenuEntries = 600;

// One Format choice (display/value_format.h applyFormatChoice) with its decimals.
struct FormatStep {
  int choice;
  int decimals;
};

enum class CellKind : std::uint8_t {
  Label,    // a program label, typed as in a cell (prefix character first)
  Number,   // a constant: compiled as a constant formula
  Input,    // an unprotected cell; its starting value goes to the data file
  Formula,  // a formula, compiled and strung into the chain
  Link,     // shows a cell of another worksheet file: <<FILE>>ADDRESS or NAME
};

struct CellEntry {
  int line;                          // source line
  int column, row;                   // 1-based
  CellKind kind;
  std::string content;               // after "=", code page 437 (a formula already moved)
  bool hasContent;                   // an "=" was there
  std::vector<FormatStep> formats;   // in the order written
  int fill;                          // input fill attribute bits (display attr::Fill...); 0: an
                                     //   unprotected cell that is no input cell
  bool unprotected;                  // input cells, and formulas marked "unprotected"
  bool highlight;                    // the colour slot of highlighted cells
  bool tabStop;
  bool secured;                      // labels: shown blank
  bool integerMode;                  // formulas: computed with integers
  bool verbatim;                     // labels: the content is the text itself, no prefix
                                     //   character taken off (macro lines, menu texts)
};

struct ColumnEntry {
  int line;
  int first, last;   // sheet columns
  int width;         // -1: unchanged
  bool hidden;
};

constexpr int kToLastRow = -1;  // a range name's last row: the sheet's last row, whatever it is

struct NameEntry {
  int line;
  std::string name;  // upper case
  int firstColumn, firstRow, lastColumn, lastRow;  // lastRow may be kToLastRow
};

// A macro's column of label cells: a macro of [macros], or the macro of an
// item of a [menu] block (the item's column, from two rows below its name).
struct MacroEntry {
  int line;              // the line that begins it (its header, or the item's line)
  std::string title;     // for messages: "macro \0", "item Report of menu MAIN"
  int column;
  int firstRow, lastRow; // its cells; lastRow = firstRow - 1 when it has no lines
};

// A [menu] block: item names along a row from (column, row), their
// descriptions in the row below; each item's macro is a MacroEntry.
struct MacroMenuEntry {
  int line;
  std::string name;      // upper case; a range name of the first item's cell
  int column, row;
  int items;
};

// A window of [window 1] or [window 2]: what its section says.
struct WindowEntry {
  int line = 0;                          // of its section's header; 0: not written
  int titleRows = 0, titleFirstRow = 0;  // frozen rows: how many, from which
  int titleColumns = 0, titleFirstColumn = 0;
  int titlesLine = 0;                    // where the titles were set
  int areaFirstColumn = 0, areaFirstRow = 0, areaLastColumn = 0, areaLastRow = 0;  // 0: the sheet
  int areaLine = 0;
  int defaultWidth = -1;                 // -1: the [columns] default
  std::vector<FormatStep> defaultFormats;  // applied after those of [columns]
};

struct MenuSetting {
  int line;
  int entry;          // 1-based entry of the menu tree
  std::uint8_t shown; // shell::kShownAlways, kShownNever, kShownInMacro
};

// The whole application, with the defaults of docs/appc.md until the source
// says otherwise.
struct Application {
  std::string sourceName;            // for messages
  // The settings block.
  std::array<int, 5> adapter{};      // VGA, EGA, colour, monochrome, Hercules; all 0 = detect
  int colourSet = 1;                 // 1: a colour adapter uses the colour table
  int screenWidth = 80;
  int lastScreenLine = 24;
  bool compressedData = false;
  int protectionByte = 0;
  // Colour, black-and-white and monochrome tables; -1: the slot's default.
  std::array<std::array<int, kAttributeSlots>, 3> colours = [] {
    std::array<std::array<int, kAttributeSlots>, 3> t{};
    for (auto& table : t) table.fill(-1);
    return t;
  }();
  bool startPause = false;
  int messageColumn = 0, messageRow = 0;  // of " Loading. Please Wait... "; 0 = not shown
  bool messagesOnBottom = false;
  bool pullDownMenus = false;
  int macroMenuStyle = 0;
  bool breakOff = false;
  bool askOnQuit = true;
  bool saveProgram = true;           // write the state back into the program file on a save
  std::string dataExtension = "WK1";
  bool loadReservedSilently = false;
  // Global settings (the saved-state image).
  int lastColumn = 256, lastRow = 32000;
  int lastColumnLine = 0;            // where the extent was set (0: the default)
  bool recalcAutomatic = true;
  int iterationLimit = 1;
  bool globalProtection = true;
  int zeroDisplay = 0;               // 0 zeros, 1 blank, 2 the zero label
  char labelPrefix = '\'';
  bool bellOff = false;
  int saveMode = 0;                  // 0 input, 1 both, -1 all
  int combineMode = 0;               // 0 copy, 1 add, -1 subtract
  bool escapeLock = false, slashLock = false;
  bool inCellEditing = false;
  int fixedTopRows = 0, fixedTopRowsLine = 0;
  int templateTable[4] = {};         // first column, first row, last column, last row; 0: none
  int drillTable[4] = {};
  int tablesLine = 0;                // where the last table was set
  char decimalPoint = '.', thousandsSeparator = ',', currency = 0;
  bool currencyBefore = false, parentheses = false;
  int dateMode = 1, timeMode = 1;
  // The layout.
  int defaultWidth = 9;
  std::vector<FormatStep> defaultFormats;
  std::vector<ColumnEntry> columns;
  std::array<WindowEntry, 2> windows;  // window 1 (the one window), window 2
  int split = 0;                     // window 2: 0 none, 1 below window 1, 2 right of it
  int splitAt = 0;                   // the sheet row or column where window 2 begins
  int splitLine = 0;
  bool synchronised = false;
  // Texts.
  std::vector<std::string> title;    // raw lines, colour names kept
  std::array<std::string, kStrings> strings{};
  std::vector<NameEntry> names;
  std::vector<MenuSetting> menus;
  std::vector<CellEntry> cells;      // every cell, macros' and menus' included
  std::vector<MacroEntry> macros;    // in source order
  std::vector<MacroMenuEntry> macroMenus;
};

// Reads `text` (the whole source) into `app`. Errors and warnings go to
// `diagnostics`; the answer is false when there was an error.
bool ReadSource(const std::string& text, Application* app, Diagnostics* diagnostics);

// "A1" for a sheet address.
std::string AddressText(int column, int row);

}  // namespace appc
