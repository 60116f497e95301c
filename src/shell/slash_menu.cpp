// slash_menu.cpp: the slash-menu engine: the selection routine and its three
// display styles, the menu paths, the walk of the command tree, and the
// dispatch table that says what every item of the built-in menus does.
#include "shell/slash_menu.h"

#include <cstring>
#include <string_view>

#include "core/string_stack.h"
#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "formula/recalculation.h"
#include "macro/macro_engine.h"
#include "platform/cp437.h"
#include "shell/main_loop.h"
#include "shell/menu_block.h"
#include "shell/menu_commands.h"
#include "shell/prompts.h"

namespace shell {

// State shared by the engine and the commands it runs. SlashMenu starts runMenu on menu 1; runMenu
// asks SelectFromMenu for a command code, finds its dispatch row and hands that to runItem, which
// runs the command or calls runMenu again for a submenu. Commands read currentPrompt and
// commandArgument from here and report through gMainLoop.menuResult.
SlashMenuState gSlashMenu;

namespace {

// {==== The items of a menu =====================================================

enum class Style : std::uint8_t { CommandLine, PullDown, Vertical };

// The items shown now: entry numbers of a built-in menu, positions (1-based)
// of a macro-built one.
struct VisibleItems {
  // At most kMaxMenuItems. The highlight is an index from 0 to count - 1 into `id`, not an id
  // itself; mixing the two up picks the wrong item.
  int count;
  std::int16_t id[kMaxMenuItems];
};

// Built-in and macro-built menus share one number range, split at kFirstMacroMenu. This test
// decides where names come from, which menu path is used and what SelectFromMenu returns.
bool isMacroMenu(int menu) { return menu >= kFirstMacroMenu; }

// A macro runs and nothing holds it: items of availability 0 show, and
// {SLASHOFF} keeps the menus shut only outside this state.
bool macroRunningUnpaused() {
  // The mask drops kPauseGetKey, so a macro that is paused only for that reason still counts as
  // running; a pause bit of any other kind makes this false.
  return macro::gMacro.level > 0 && (macro::gMacro.pauseBits & ~macro::kPauseGetKey) == 0;
}

// `id` must come from visibleItems for the same menu: an entry number for a built-in menu, or a
// position from 1 for a macro menu, hence the - 1. The view does not own its text.
std::string_view itemName(int menu, int id) {
  if (!isMacroMenu(menu)) return menuEntryName(id);
  return gSlashMenu.macroMenu.item[id - 1].name;
}

// Follows the same id rules as itemName. For a built-in item the text may be the ":N" form, which
// describeItem resolves.
std::string_view itemDescription(int menu, int id) {
  if (!isMacroMenu(menu)) return menuEntryDescription(id);
  return gSlashMenu.macroMenu.item[id - 1].description;
}

// Builds the list that drawing, arrow keys and letter choice all work on, so an item left out here
// can be neither seen nor chosen. The list may come back empty, and callers must check for that
// before using id[0].
VisibleItems visibleItems(int menu) {
  VisibleItems v{};
  if (isMacroMenu(menu)) {
    int n = gSlashMenu.macroMenu.count;
    for (int i = 1; i <= n && i <= kMaxMenuItems; ++i) {
      // The id stays the original position, so unnamed items leave gaps: names "A", "" and "C"
      // give the ids 1 and 3.
      if (gSlashMenu.macroMenu.item[i - 1].name[0] != '\0') v.id[v.count++] = static_cast<std::int16_t>(i);
    }
    return v;
  }
  MenuEntries entries = menuEntries(menu);
  // Entries of one menu are contiguous, so a first entry and a count describe it. The loop also
  // stops when `id` is full.
  for (int e = entries.first; e < entries.first + entries.count && v.count < kMaxMenuItems; ++e) {
    if (menuEntryName(e).empty()) continue;
    std::uint8_t availability = menuEntryAvailability(e);
    // Any other availability value hides the item, even while a macro runs.
    bool shown = availability == kShownAlways || (availability == kShownInMacro && macroRunningUnpaused());
    if (shown) v.id[v.count++] = static_cast<std::int16_t>(e);
  }
  return v;
}

// Where the selection letter stands in a name (see selectionLetter).
int letterPosition(std::string_view name) {
  // Takes the first ASCII capital or digit: "taB" gives 2, so B selects it. A name with neither,
  // such as "+/-", falls back to its first character.
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<int>(i);
  }
  return 0;
}

// The text that describes the highlighted item: its description, or for an
// item that opens a built-in menu the names of that menu's visible items,
// separated by `separator`.
int describeItem(int menu, int id, char separator, char* out, int room) {
  // Writes at most `room` characters to `out`, without a terminating NUL, and returns how many
  // were written.
  std::string_view description = itemDescription(menu, id);
  // Only built-in descriptions are read as ":N"; a macro menu's description is shown literally
  // even if it has that form.
  int submenu = isMacroMenu(menu) ? 0 : descriptionSubmenu(description);
  int n = 0;
  // A reference to a macro-built menu is not expanded either; its description is copied as it
  // stands.
  if (submenu == 0 || isMacroMenu(submenu)) {
    for (char c : description) {
      if (n == room) break;
      out[n++] = c;
    }
    return n;
  }
  // Uses the same visibility test as the menu itself, so the preview lists what opening the
  // submenu now would show.
  VisibleItems names = visibleItems(submenu);
  for (int i = 0; i < names.count; ++i) {
    if (i > 0 && n < room) out[n++] = separator;
    // The break leaves only this name. Later names add nothing either, since n stays equal to
    // room. With ',' as separator, "Yes" and "No" give "Yes,No" and the result 6.
    for (char c : menuEntryName(names.id[i])) {
      if (n == room) break;
      out[n++] = c;
    }
  }
  return n;
}

// }====

// {==== Drawing =================================================================

void drawText(int row, int column, int slotNumber, std::string_view text) {
  // writeText prints the top string and takes it off the stack, so each push here is matched and
  // the stack depth is unchanged afterwards.
  core::PushText(text);
  display::setOutput(row, column, slotNumber);
  display::writeText();
}

// Wipes the row from column 1 in the colour of the slot. Needed before a redraw, because a shorter
// text would leave the end of the longer one behind.
void clearRow(int row, int slotNumber) {
  display::setOutput(row, 1, slotNumber);
  display::clearToLineEnd();
}

// One item name: all in the highlight colour, or in the menu colour with its
// selection letter in the letter colour.
void drawItemName(int row, int column, std::string_view name, bool highlighted) {
  if (highlighted) {
    drawText(row, column, display::slot::MenuHighlight, name);
    return;
  }
  // The name is drawn in up to three pieces. For "taB" at column 5 the position is 2: "ta" goes to
  // column 5, "B" to column 7 in the letter colour, and there is no third piece.
  int at = letterPosition(name);
  std::size_t letter = static_cast<std::size_t>(at);
  drawText(row, column, display::slot::MenuItem, name.substr(0, letter));
  drawText(row, column + at, display::slot::MenuLetter, name.substr(letter, 1));
  if (letter + 1 < name.size()) drawText(row, column + at + 1, display::slot::MenuItem, name.substr(letter + 1));
}

// The items in a row, one blank apart, scrolled so that the highlighted one
// is in view. Returns the column where the highlighted item starts.
int drawItemRow(int row, int menu, const VisibleItems& items, int highlight) {
  // `width` measures the items from..to with one blank between neighbours but none before the
  // first: names of 4, 5 and 3 characters take 4 + 1 + 5 + 1 + 3 = 14 columns.
  int last = display::gScreen.geometry.lastColumn;
  auto width = [&](int from, int to) {
    int w = 0;
    for (int i = from; i <= to; ++i) w += static_cast<int>(itemName(menu, items.id[i]).size()) + (i > from ? 1 : 0);
    return w;
  };
  // Items are dropped from the left until the highlighted one fits. With lastColumn 10, names of
  // 4, 5 and 3 characters and highlight 2, the width 14 is too much; starting at the second item
  // needs 9, so `first` becomes 1. The search stops at the highlight, so a single name wider than
  // the row is still drawn.
  int first = 0;
  while (first < highlight && width(first, highlight) > last) ++first;
  clearRow(row, display::slot::MenuItem);
  int column = 1, highlightColumn = 1;
  // Items after the highlight are drawn as long as they start within the row.
  for (int i = first; i < items.count && column <= last; ++i) {
    std::string_view name = itemName(menu, items.id[i]);
    if (i == highlight) highlightColumn = column;
    drawItemName(row, column, name, i == highlight);
    column += static_cast<int>(name.size()) + 1;
  }
  // Only the pull-down style uses this column, to hang its box under the item.
  return highlightColumn;
}

// Command-line style: the items on panel line 2, the description on line 3.
void drawCommandLine(int menu, const VisibleItems& items, int highlight) {
  drawItemRow(2, menu, items, highlight);
  // The buffer holds more than one panel line; the text is cut to the screen width only when it is
  // drawn below.
  char text[2 * display::kPanelLineMax];
  int n = describeItem(menu, items.id[highlight], ' ', text, static_cast<int>(sizeof text));
  int last = display::gScreen.geometry.lastColumn;
  clearRow(3, display::slot::Description);
  drawText(3, 1, display::slot::Description, std::string_view(text, static_cast<std::size_t>(n < last ? n : last)));
}

// Pull-down style: the bar on line 1, and under the highlighted item a framed
// box with one line per comma-separated part of its description, at most the
// screen width minus 3 wide. What the box covers is kept in `under`.
void drawPullDown(int menu, const VisibleItems& items, int highlight, display::SavedArea& under) {
  // The old box must go before the new one is drawn: its place and size change with the highlight,
  // so parts of it would stay on the screen. Clearing `cells` marks that nothing is saved, which
  // matters if no new box follows.
  if (!under.cells.empty()) display::restoreArea(under);
  under.cells.clear();
  int left = drawItemRow(1, menu, items, highlight);

  char text[2 * display::kPanelLineMax];
  int n = describeItem(menu, items.id[highlight], ',', text, static_cast<int>(sizeof text));
  // With no description there is no box. `under` is empty at this point, so SelectFromMenu has
  // nothing to put back at the end.
  if (n == 0) return;
  // The parts are views into `text`, so the buffer must outlive the drawing loop at the end.
  std::string_view parts[kMaxMenuItems];
  int partCount = 0;
  std::string_view rest(text, static_cast<std::size_t>(n));
  for (;;) {
    // Without a comma, `comma` is npos and substr takes the whole remainder, which is the last
    // part. "Yes, No" splits into "Yes" and "No", the leading blank being removed.
    std::size_t comma = rest.find(',');
    std::string_view part = rest.substr(0, comma);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    // Parts beyond kMaxMenuItems are dropped, so the array cannot overflow.
    if (partCount < kMaxMenuItems) parts[partCount++] = part;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  const display::ScreenGeometry& g = display::gScreen.geometry;
  int inner = 0;
  for (int i = 0; i < partCount; ++i) {
    int length = static_cast<int>(parts[i].size());
    if (length > inner) inner = length;
  }
  int widest = g.screenColumns - 3;
  // The 2 stands for the left and right frame. A box that would pass the right edge moves left:
  // with 80 columns, left 70 and a longest part of 18, the width is 20 and left becomes 61, so the
  // box ends exactly in column 80.
  int width = inner + 2 < widest ? inner + 2 : widest;
  if (left + width - 1 > g.screenColumns) left = g.screenColumns - width + 1;
  int top = 2;
  // Two frame rows are added to the text rows: three parts give rows 2 to 6, with text in 3, 4 and
  // 5.
  int bottom = top + partCount + 1;
  // A box too tall for the screen loses its last parts. On 25 rows, 30 parts would end in row 33;
  // bottom becomes 25 and partCount 22, which fills rows 3 to 24.
  if (bottom > g.screenRows) {
    bottom = g.screenRows;
    partCount = bottom - top - 1;
  }
  // The area must be saved before drawBox, or the restore would bring back the box instead of what
  // it covered.
  under = display::saveArea(top, left, bottom, left + width - 1);
  display::setOutput(top, left, display::slot::Description);
  display::drawBox(top, bottom, left, width, false);
  for (int i = 0; i < partCount; ++i) {
    core::PushText(parts[i].substr(0, static_cast<std::size_t>(width - 2)));
    // Gives each line the full inner width, so short parts cover the worksheet right up to the
    // frame.
    core::SetLength(width - 2);
    display::setOutput(top + 1 + i, left + 1, display::slot::Description);
    display::writeText();
  }
}

// Vertical style: a framed box, one item a line, at the {POPUPMENU} place or
// centred; moved left or up when it would not fit. The box is drawn over
// `under`, saved on the first draw.
void drawVertical(int menu, const VisibleItems& items, int highlight, display::SavedArea& under) {
  const display::ScreenGeometry& g = display::gScreen.geometry;
  // The 2 added to each name is one blank on either side; the width then adds the frame. A longest
  // name of 10 gives inner 12 and width 14.
  int inner = 0;
  for (int i = 0; i < items.count; ++i) {
    int w = static_cast<int>(itemName(menu, items.id[i]).size()) + 2;
    if (w > inner) inner = w;
  }
  int width = inner + 2 < g.screenColumns ? inner + 2 : g.screenColumns;
  int height = items.count + 2 < g.screenRows ? items.count + 2 : g.screenRows;
  // A popup position of 0 or below means centred. For a width of 14 on 80 columns, left is 66 / 2
  // + 1 = 34 and the box covers columns 34 to 47.
  int left = gSlashMenu.popupColumn > 0 ? gSlashMenu.popupColumn : (g.screenColumns - width) / 2 + 1;
  int top = gSlashMenu.popupRow > 0 ? gSlashMenu.popupRow : g.panelHeight + 10 - height / 2;
  if (left + width - 1 > g.screenColumns) left = g.screenColumns - width + 1;
  if (top + height - 1 > g.screenRows) top = g.screenRows - height + 1;
  // The lower limits come last, so they win over the shifts above. A tall centred box needs them:
  // with panelHeight 4 and height 40, top starts as 4 + 10 - 20 = -6 and becomes 1.
  if (left < 1) left = 1;
  if (top < 1) top = 1;
  int bottom = top + height - 1;
  // The box's place does not depend on the highlight, so one save serves all redraws. Saving again
  // would capture the box itself, and closing the menu would leave it on the screen.
  if (under.cells.empty()) under = display::saveArea(top, left, bottom, left + width - 1);
  display::setOutput(top, left, display::slot::MenuItem);
  display::drawBox(top, bottom, left, width, false);
  for (int i = 0; i < items.count && top + 1 + i < bottom; ++i) {
    int row = top + 1 + i;
    bool highlighted = i == highlight;
    // An empty string brought to the inner width paints the whole line first, so the highlight
    // spans the box and not just the name.
    core::PushEmpty();
    core::SetLength(width - 2);
    display::setOutput(row, left + 1, highlighted ? display::slot::MenuHighlight : display::slot::MenuItem);
    display::writeText();
    std::string_view name = itemName(menu, items.id[i]);
    // The 4 is two frame columns and two blanks, which keeps a long name inside the frame.
    drawItemName(row, left + 2, name.substr(0, static_cast<std::size_t>(width - 4)), highlighted);
  }
}

void drawMenu(Style style, int menu, const VisibleItems& items, int highlight, display::SavedArea& under) {
  // Only the drawing is skipped: SelectFromMenu goes on reading keys, so a macro can work the
  // menus with the panel frozen. `under` then stays empty and nothing is restored.
  if (display::gWorksheet.panelFrozen) return;
  switch (style) {
    case Style::CommandLine: drawCommandLine(menu, items, highlight); break;
    case Style::PullDown: drawPullDown(menu, items, highlight, under); break;
    case Style::Vertical: drawVertical(menu, items, highlight, under); break;
  }
}

// The menu lines give way to the panel as it was (before a command prompts,
// and when the menus close).
void closeMenuLines() {
  // With a frozen panel no menu was drawn, so there is nothing to replace.
  if (display::gWorksheet.panelFrozen) return;
  display::drawPanel();
}

// }====

// {==== Menu paths ==============================================================

// Enters a menu on its family's path and returns its level.
int enterPath(int menu, bool keepChoice) {
  // Built-in menus use path 0 and macro-built ones path 1, so a macro menu shown in the middle of
  // a built-in one does not disturb its path.
  MenuPath& path = gSlashMenu.path[isMacroMenu(menu) ? 1 : 0];
  int level = -1;
  // A menu already on the path is being returned to, so the levels below it are cut off: with 1,
  // 34, 39 on the path, entering 34 leaves 1, 34.
  for (int i = 0; i < path.depth; ++i) {
    if (path.level[i].menu == menu) {
      level = i;
      break;
    }
  }
  if (level >= 0) {
    path.depth = static_cast<std::int16_t>(level + 1);
  } else {
    // A full path drops its oldest level and moves the rest down, so entering a menu does not fail
    // for lack of room. memmove is needed because the ranges overlap, and MenuLevel must stay
    // trivially copyable for it.
    if (path.depth == kMenuPathLevels) {
      std::memmove(&path.level[0], &path.level[1], sizeof(MenuLevel) * (kMenuPathLevels - 1));
      --path.depth;
    }
    level = path.depth++;
    path.level[level] = MenuLevel{static_cast<std::int16_t>(menu), 0};
  }
  // Entry numbers and positions start at 1, so 0 matches no item and the highlight begins on the
  // first one. With keepChoice, a level found on the path keeps the item last chosen there.
  if (!keepChoice) path.level[level].chosen = 0;
  return level;
}

// }====

// {==== The walk of the tree ====================================================

enum class Outcome : std::uint8_t {
  Done,       // a command ended with a menu result above 0
  Cancelled,  // a command ended with 0 or below
  Escaped,    // Esc in a menu (or an item that goes back like it)
  Broken,     // Ctrl-Break in a menu
};

// Declared ahead because runItem and runMenu call each other: each open submenu is one more pair
// of calls on the stack.
Outcome runMenu(int menu);

Outcome runItem(const MenuDispatch* row) {
  // The menu offered an item whose code has no dispatch row. The user gets a message, and runMenu
  // then closes this menu as for Up.
  if (row == nullptr) {
    closeMenuLines();
    core::ShowMessageError(core::Msg::NotCurrentlyImplemented);
    return Outcome::Cancelled;
  }
  if (row->command != nullptr) {
    // The panel comes back before the command starts, since the command may prompt in the same
    // lines.
    closeMenuLines();
    gSlashMenu.currentPrompt = row->prompt;
    gSlashMenu.commandArgument = row->argument;
    // Cleared first, so a command that leaves menuResult alone counts as cancelled and an earlier
    // command's result cannot leak in. A command has to set a value above 0 to be Done.
    gMainLoop.menuResult = 0;
    row->command();
    gSlashMenu.currentPrompt = 0;
    if (gMainLoop.menuResult <= 0) return Outcome::Cancelled;
  }
  // Reached with a command only when it succeeded. The Currency row uses this: currencyIndicator
  // asks for the text, then menu 51 asks for the position, and cancelling the first skips the
  // second.
  if (row->submenu != 0) return runMenu(row->submenu);
  return Outcome::Done;
}

// Shows a menu and carries out choices until its work is over.
Outcome runMenu(int menu) {
  // The sign carries a request to SelectFromMenu: a positive number starts on the first item, a
  // negative one on the item chosen last. `menu` itself stays positive for the dispatch lookup.
  int shown = menu;
  for (;;) {
    int code = SelectFromMenu(shown);
    // Each level passes Broken straight up, so one Ctrl-Break closes all the menus, while Esc goes
    // back a single level.
    if (code < 0) return Outcome::Broken;
    // 0 also stands for a menu with no visible items, which therefore acts like Esc and returns to
    // its parent.
    if (code == 0) return Outcome::Escaped;
    const MenuDispatch* row = findMenuDispatch(menu, code);
    Outcome outcome = runItem(row);
    if (outcome == Outcome::Broken) return outcome;
    if (outcome == Outcome::Escaped) {
      shown = menu;  // Esc below: this menu again, on its first item
      continue;
    }
    // Picks the row's column by outcome. An item without a row has no such columns and closes the
    // menu.
    MenuThen then = row == nullptr                 ? MenuThen::Up
                    : outcome == Outcome::Done ? row->whenDone
                                               : row->whenCancelled;
    switch (then) {
      case MenuThen::Again:
        // For example, a cancelled Column Set-Width leaves menu 39 by Up with Cancelled; in menu
        // 34 the Column row says Again for that, so menu 34 reappears with Column highlighted.
        shown = -menu;
        continue;
      case MenuThen::Back:
        // Reported as Escaped so that the parent shows itself again on its first item.
        // International Quit in menu 47 returns to menu 46 this way instead of closing the menus.
        return Outcome::Escaped;
      case MenuThen::Recalc:
        // With automatic recalculation off, the sheet is only redrawn, so the command's changes
        // still appear while formulas keep their values.
        if (formula::gRecalc.automatic) {
          formula::Recalculate();
        } else {
          display::redrawAll();
        }
        return outcome;
      case MenuThen::Up:
        // The outcome goes to the parent, whose own row then decides whether to close as well. Up
        // in each parent ends the whole walk.
        return outcome;
    }
  }
}

// }====

// {==== The dispatch table ======================================================
//
// One row per item of every menu the engine opens itself. An item that the
// tree shows as opening a menu but whose command shows that menu on its own
// (Print, Graph, Video, Srch, taB, Mod, the Data commands ...) is a command
// row. Rows whose command is not part of the program yet run
// `commandNotBuilt`, which shows message 109.

using enum MenuThen;
// A row with no command must open a submenu: runItem would otherwise report Done without having
// done anything.
constexpr MenuCommand kNone = nullptr;
// The number of a prompt message, for the table rows.
constexpr core::MessageId P(core::Msg m) { return static_cast<core::MessageId>(m); }

// clang-format off
constexpr MenuDispatch kDispatch[] = {
    // menu, code, opens, command, prompt, argument, done, cancelled, name
    // Menu 1: the main menu
    {  1,  1,  34, kNone,              0, 0, Up, Up, "Worksheet"},
    {  1,  2,  28, kNone,              0, 0, Up, Up, "Range"},
    {  1, 10,   0, commandNotBuilt,    0, 0, Up, Up, "Copy a range (structural edits)"},
    {  1, 11,   0, commandNotBuilt,    0, 0, Up, Up, "Move a range (structural edits)"},
    {  1,  3,   5, kNone,              0, 0, Up, Up, "File"},
    {  1,  4,   0, commandNotBuilt,    0, 0, Up, Up, "Print commands (menu 6 and below)"},
    {  1, 12,   0, commandNotBuilt,    0, 0, Up, Up, "Graph commands (menu 55 and below)"},
    {  1,  5,  25, kNone,              0, 0, Up, Up, "Data"},
    {  1,  8,   0, commandNotBuilt,    0, 0, Up, Up, "System: the command interpreter"},
    {  1,  9,   0, commandNotBuilt,    0, 0, Up, Up, "Video: colours and screen lines (menu 7 and below)"},
    {  1,  6,   0, quitProgram,        0, 0, Up, Up, "Quit"},
    {  1,  7,   0, commandNotBuilt,    0, 0, Up, Up, "code 7 (no item carries it)"},
    // Menu 34: Worksheet
    { 34,  1,   4, kNone,              0, 0, Up, Up, "Global"},
    { 34,  6,   0, commandNotBuilt,    0, 0, Up, Up, "Insert rows (menu 9)"},
    { 34,  7,   0, commandNotBuilt,    0, 0, Up, Up, "Delete rows (menu 10)"},
    { 34,  2,  39, kNone,              0, 0, Up, Again, "Column"},
    { 34,  3,   0, commandNotBuilt,    0, 0, Up, Up, "Erase all input values"},
    { 34,  4,   2, kNone,              0, 0, Up, Up, "Titles"},
    { 34,  5,   3, kNone,              0, 0, Up, Up, "Windows"},
    { 34,  8,   0, commandNotBuilt,    0, 0, Up, Up, "Status screen"},
    // Menu 2: Titles (items by number)
    {  2,  3,   0, worksheetTitles,    0, 3, Up, Up, "Titles Both"},
    {  2,  1,   0, worksheetTitles,    0, 1, Up, Up, "Titles Horizontal"},
    {  2,  2,   0, worksheetTitles,    0, 2, Up, Up, "Titles Vertical"},
    {  2,  4,   0, worksheetTitles,    0, 4, Up, Up, "Titles Clear"},
    // Menu 3: Windows (items by number)
    {  3,  1,   0, worksheetWindow,    0, 1, Up, Up, "Window Horizontal"},
    {  3,  2,   0, worksheetWindow,    0, 2, Up, Up, "Window Vertical"},
    {  3,  4,   0, worksheetWindow,    0, 4, Up, Up, "Window Sync"},
    {  3,  5,   0, worksheetWindow,    0, 5, Up, Up, "Window Unsync"},
    {  3,  3,   0, worksheetWindow,    0, 3, Up, Up, "Window Clear"},
    // Menu 39: Column
    { 39,  1,   0, columnSetWidth,     P(core::Msg::EnterColumnWidth), 0, Up, Up, "Column Set-Width"},
    { 39,  2,   0, columnResetWidth,   0, 0, Up, Up, "Column Reset-Width"},
    { 39,  3,   0, columnHideDisplay,  P(core::Msg::SelectColumnsToHide), 1, Up, Up, "Column Hide"},
    { 39,  4,   0, columnHideDisplay,  P(core::Msg::SelectColumnsToDisplay), 0, Up, Up, "Column Display"},
    { 39,  5, 105, kNone,              0, 0, Up, Up, "Column-Range"},
    // Menu 105: Column-Range
    {105,  1,   0, columnRangeWidth,   P(core::Msg::EnterRangeForColumnWidth), 1, Up, Up, "Column-Range Set-Width"},
    {105,  2,   0, columnRangeWidth,   P(core::Msg::EnterRangeForColumnWidth), 2, Up, Up, "Column-Range Reset-Width"},
    // Menu 4: Global. A cancelled prompt below brings menu 4 back.
    {  4,  1,  20, kNone,              0, 0, Up, Again, "Global Format"},
    {  4,  7,  19, kNone,              0, 0, Up, Again, "Global Label"},
    {  4,  2,   0, globalColumnWidth,  P(core::Msg::EnterGlobalColumnWidth), 0, Up, Again, "Global ColWidth"},
    {  4,  3,  42, kNone,              0, 0, Up, Again, "Global Recalc"},
    {  4,  4,  45, kNone,              0, 0, Up, Up, "Global Protect"},
    {  4,  5,  44, kNone,              0, 0, Up, Up, "Global Default"},
    {  4,  6,  43, kNone,              0, 0, Up, Again, "Global Zero"},
    // Menu 20: Format (the argument is the format choice)
    { 20, 15,   0, formatChoice,       P(core::Msg::NumberOfDecimalPlaces), 15, Up, Up, "Format Fixed"},
    { 20, 17,   0, formatChoice,       P(core::Msg::NumberOfDecimalPlaces), 17, Up, Up, "Format Scientific"},
    { 20, 13,   0, formatChoice,       P(core::Msg::NumberOfDecimalPlaces), 13, Up, Up, "Format Currency"},
    { 20,  9,   0, formatChoice,       P(core::Msg::NumberOfDecimalPlaces),  9, Up, Up, "Format Comma"},
    { 20, 14,   0, formatChoice,       0, 14, Up, Up, "Format General"},
    { 20, 18,   0, formatChoice,       0, 18, Up, Up, "Format +/-"},
    { 20, 12,   0, formatChoice,       P(core::Msg::NumberOfDecimalPlaces), 12, Up, Up, "Format Percent"},
    { 20, 19,  22, kNone,              0, 0, Up, Up, "Format Date"},
    { 20,  2,   0, formatChoice,       0,  2, Up, Up, "Format Hide"},
    { 20, 22,  93, kNone,              0, 0, Up, Up, "Format Other"},
    { 20, 20,   0, formatChoice,       0, 20, Up, Up, "Format Reset"},
    // Menu 22: Format Date, choices 22 to 26
    { 22,  1,   0, formatChoice,       0, 22, Up, Up, "Date dd-Mon-yr"},
    { 22,  2,   0, formatChoice,       0, 23, Up, Up, "Date dd-Mon"},
    { 22,  3,   0, formatChoice,       0, 24, Up, Up, "Date Mon-yr"},
    { 22,  4,   0, formatChoice,       0, 25, Up, Up, "Date long international"},
    { 22,  5,   0, formatChoice,       0, 26, Up, Up, "Date short international"},
    { 22,  6,  15, kNone,              0, 0, Up, Up, "Date Time"},
    // Menu 15: Format Date Time, choices 27 to 30
    { 15,  1,   0, formatChoice,       0, 27, Up, Up, "Time HH:MM:SS AM/PM"},
    { 15,  2,   0, formatChoice,       0, 28, Up, Up, "Time HH:MM AM/PM"},
    { 15,  3,   0, formatChoice,       0, 29, Up, Up, "Time long international"},
    { 15,  4,   0, formatChoice,       0, 30, Up, Up, "Time short international"},
    // Menu 93: Format Other (codes are choices)
    { 93,  5,   0, formatChoice,       0,  5, Up, Up, "Format plus sign"},
    { 93,  6,   0, formatChoice,       0,  6, Up, Up, "Format sign on negatives"},
    { 93,  7,   0, formatChoice,       0,  7, Up, Up, "Format parentheses"},
    { 93,  8,   0, formatChoice,       0,  8, Up, Up, "Format credit/debit"},
    { 93, 10,   0, formatChoice,       0, 10, Up, Up, "Format decimal point"},
    { 93, 11,   0, formatChoice,       0, 11, Up, Up, "Format no trailing zeros"},
    { 93, 21,   0, formatChoice,       0, 21, Up, Up, "Format yes/no"},
    { 93, 31,   0, formatChoice,       0, 31, Up, Up, "Format blank zero"},
    // Menu 19: Label alignment (global default label prefix, range labels)
    { 19,  1,   0, labelAlignment,     0, 1, Up, Up, "Label alignment left"},
    { 19,  2,   0, labelAlignment,     0, 2, Up, Up, "Label alignment right"},
    { 19,  3,   0, labelAlignment,     0, 3, Up, Up, "Label alignment centre"},
    // Menu 42: Recalc
    { 42,  1,   0, recalcMethod,       0, 1, Up, Up, "Recalc Automatic"},
    { 42,  2,   0, recalcMethod,       0, 0, Up, Up, "Recalc Manual"},
    { 42,  3,   0, recalcIteration,    P(core::Msg::IterationLimit), 0, Up, Up, "Recalc Iteration"},
    // Menu 45: Protect
    { 45,  1,   0, globalProtection,   0, 1, Up, Up, "Protect Enable"},
    { 45,  2,   0, globalProtection,   0, 0, Up, Up, "Protect Disable"},
    // Menu 44: Default; its commands come back to it
    { 44,  1,   0, commandNotBuilt,    0, 0, Again, Again, "Default Printer (menu 38)"},
    { 44,  2,   0, commandNotBuilt,    P(core::Msg::EditDefaultDirectory), 0, Again, Again, "Default Directory"},
    { 44,  3,  46, kNone,              0, 0, Again, Again, "Default Other"},
    { 44,  4,   0, closeMenus,         0, 0, Up, Up, "Default Quit"},
    // Menu 46: Default Other
    { 46,  1,  47, kNone,              0, 0, Up, Up, "International"},
    { 46,  2,   0, bellSetting,        P(core::Msg::SoundBellOnError), 0, Up, Up, "Beep"},
    // Menu 47: International
    { 47,  1,  48, kNone,              0, 0, Up, Up, "Punctuation"},
    { 47,  2,  51, currencyIndicator,  P(core::Msg::EditCurrencyIndicator), 0, Up, Up, "Currency"},
    { 47,  3,  49, kNone,              0, 0, Up, Up, "Date"},
    { 47,  4,  50, kNone,              0, 0, Up, Up, "Time"},
    { 47,  6, 106, kNone,              0, 0, Up, Up, "Negative"},
    { 47,  5,   0, closeMenus,         0, 0, Back, Back, "International Quit"},
    // Menu 48: Punctuation (the argument is the choice)
    { 48,  1,   0, punctuation,        0, 1, Up, Up, "Punctuation . ,"},
    { 48,  2,   0, punctuation,        0, 2, Up, Up, "Punctuation , ."},
    { 48,  3,   0, punctuation,        0, 3, Up, Up, "Punctuation . , (;)"},
    { 48,  4,   0, punctuation,        0, 4, Up, Up, "Punctuation , . (;)"},
    { 48,  5,   0, punctuation,        0, 5, Up, Up, "Punctuation . blank"},
    { 48,  6,   0, punctuation,        0, 6, Up, Up, "Punctuation , blank"},
    { 48,  7,   0, punctuation,        0, 7, Up, Up, "Punctuation . blank (;)"},
    { 48,  8,   0, punctuation,        0, 8, Up, Up, "Punctuation , blank (;)"},
    // Menu 49: Date order; menu 50: time separators
    { 49,  1,   0, dateOrder,          0, 1, Up, Up, "Date MM/DD/YY"},
    { 49,  2,   0, dateOrder,          0, 2, Up, Up, "Date DD/MM/YY"},
    { 49,  3,   0, dateOrder,          0, 3, Up, Up, "Date DD.MM.YY"},
    { 49,  4,   0, dateOrder,          0, 4, Up, Up, "Date YY-MM-DD"},
    { 50,  1,   0, timeSeparators,     0, 1, Up, Up, "Time HH:MM:SS"},
    { 50,  2,   0, timeSeparators,     0, 2, Up, Up, "Time HH.MM.SS"},
    { 50,  3,   0, timeSeparators,     0, 3, Up, Up, "Time HH,MM,SS"},
    { 50,  4,   0, timeSeparators,     0, 4, Up, Up, "Time HHhMMmSSs"},
    // Menu 51: Currency position; menu 106: negative numbers
    { 51,  1,   0, currencyPosition,   0, 1, Up, Up, "Currency Prefix"},
    { 51,  2,   0, currencyPosition,   0, 2, Up, Up, "Currency Suffix"},
    {106,  1,   0, negativeStyle,      0, 1, Up, Up, "Negative Parentheses"},
    {106,  2,   0, negativeStyle,      0, 2, Up, Up, "Negative Sign"},
    // Menu 43: Zero
    { 43,  1,   0, zeroDisplay,        0, 1, Up, Up, "Zero No"},
    { 43,  2,   0, zeroDisplay,        0, 2, Up, Up, "Zero Yes"},
    { 43,  3,   0, zeroDisplay,        P(core::Msg::EnterLabel), 3, Up, Up, "Zero Label"},
    // Menu 28: Range. A cancelled Range command brings menu 28 back.
    { 28,  8,  20, kNone,              0, 0, Up, Again, "Range Format"},
    { 28,  9,  19, kNone,              0, 0, Up, Again, "Range Label"},
    { 28,  1,   0, commandNotBuilt,    0, 0, Up, Again, "Range Erase"},
    { 28,  3,  29, kNone,              0, 0, Up, Again, "Range Name"},
    { 28, 13,   0, rangeJustify,       0, 0, Up, Again, "Range Just"},
    { 28,  6,   0, rangeProtect,       P(core::Msg::EnterRangeToProtect), 1, Up, Again, "Range Prot"},
    { 28,  7,   0, rangeProtect,       P(core::Msg::EnterRangeToUnprotect), 0, Up, Again, "Range Unprot"},
    { 28,  2,   0, rangeInput,         0, 0, Up, Again, "Range Input"},
    { 28,  4,   0, commandNotBuilt,    0, 0, Up, Again, "Range Val"},
    { 28,  5,   0, commandNotBuilt,    0, 0, Up, Again, "Range Trans"},
    { 28, 10,   0, commandNotBuilt,    0, 0, Up, Again, "Range Srch (menus 101 to 104)"},
    { 28, 11,   0, rangeRestoreFormulas, 0, 0, Up, Again, "Range DeOvr"},
    { 28, 12,  18, kNone,              0, 0, Up, Again, "Range taB"},
    { 28, 14,  16, kNone,              0, 0, Up, Again, "Range Mod"},
    // Menu 18: taB; menu 16: Mod (the argument is the choice)
    { 18,  1,   0, rangeTabStops,      0, 1, Up, Up, "taB Yes"},
    { 18,  2,   0, rangeTabStops,      0, 2, Up, Up, "taB No"},
    { 16,  1,   0, rangeInputFill,     0, 1, Up, Up, "Mod Fixed"},
    { 16,  2,   0, rangeInputFill,     0, 2, Up, Up, "Mod Blank"},
    { 16,  3,   0, rangeInputFill,     0, 3, Up, Up, "Mod Periods"},
    { 16,  4,   0, rangeInputFill,     0, 4, Up, Up, "Mod Underline"},
    // Menu 29: Range Name
    { 29,  1,   0, nameCreate,         P(core::Msg::EnterRangeName), 0, Up, Up, "Name Create"},
    { 29,  2,   0, nameDelete,         P(core::Msg::EnterRangeNameToDelete), 0, Up, Up, "Name Delete"},
    { 29,  3,  30, kNone,              0, 0, Up, Up, "Name Labels"},
    { 29,  4,   0, nameReset,          0, 0, Up, Up, "Name Reset"},
    { 29,  5,   0, nameShow,           0, 0, Up, Up, "Name Show"},
    { 30,  1,   0, nameLabels,         0, 1, Up, Up, "Name Labels Right"},
    { 30,  2,   0, nameLabels,         0, 2, Up, Up, "Name Labels Down"},
    { 30,  3,   0, nameLabels,         0, 3, Up, Up, "Name Labels Left"},
    { 30,  4,   0, nameLabels,         0, 4, Up, Up, "Name Labels Up"},
    // Menu 5: File
    {  5,  1,   0, fileGet,            P(core::Msg::EnterFileNameToGet), 0, Up, Again, "File Get"},
    {  5, 11,   0, commandNotBuilt,    P(core::Msg::EnterProgramToRetrieve), 0, Up, Up, "File Retr"},
    {  5,  2,   0, commandNotBuilt,    0, 0, Up, Up, "File Save"},
    {  5,  9,   0, commandNotBuilt,    0, 0, Up, Up, "File Comb (menus 53, 54)"},
    {  5, 10,   0, commandNotBuilt,    0, 0, Up, Up, "File Xtract (menu 52)"},
    {  5,  3,   0, commandNotBuilt,    0, 0, Up, Up, "File Erase (menu 98)"},
    {  5,  6,   0, commandNotBuilt,    0, 0, Up, Up, "File List (menu 99)"},
    {  5,  4,   0, commandNotBuilt,    0, 0, Up, Up, "File Import (menu 27)"},
    {  5, 12,   0, commandNotBuilt,    P(core::Msg::EditDefaultDirectory), 0, Up, Up, "File Dir"},
    {  5,  7,  96, kNone,              0, 0, Up, Up, "File Admin"},
    {  5,  5,  12, kNone,              0, 0, Up, Up, "File #"},
    {  5,  8,  21, kNone,              0, 0, Up, Up, "File Mode"},
    { 96,  1,  97, kNone,              0, 0, Up, Up, "Admin Reservation"},
    { 96,  2,   0, commandNotBuilt,    0, 0, Up, Up, "Admin Link-Refresh"},
    { 97,  1,   0, commandNotBuilt,    0, 1, Up, Up, "Reservation Get"},
    { 97,  2,   0, commandNotBuilt,    0, 2, Up, Up, "Reservation Release"},
    { 12,  1,   0, commandNotBuilt,    0, 1, Up, Up, "DIF Save"},
    { 12,  2,   0, commandNotBuilt,    0, 2, Up, Up, "DIF Load"},
    { 21,  1,   0, fileSaveMode,       0, 1, Up, Up, "Mode Input"},
    { 21,  2,   0, fileSaveMode,       0, 2, Up, Up, "Mode Both"},
    { 21,  3,   0, fileSaveMode,       0, 3, Up, Up, "Mode All"},
    // Menu 25: Data. A cancelled command brings menu 25 back; a finished one
    // recalculates.
    { 25,  1,   0, commandNotBuilt,    0, 0, Recalc, Again, "Data Fill"},
    { 25,  3,   0, commandNotBuilt,    0, 0, Recalc, Again, "Data Table (menu 23)"},
    { 25,  2,   0, commandNotBuilt,    0, 0, Recalc, Again, "Data Sort (menu 13)"},
    { 25,  4,   0, commandNotBuilt,    0, 0, Recalc, Again, "Data Query (menus 40, 41)"},
    { 25,  8,   0, commandNotBuilt,    0, 0, Recalc, Again, "Data Matrix (menu 95)"},
    { 25,  5,   0, commandNotBuilt,    0, 0, Recalc, Again, "Data Distribution"},
    { 25,  7,   0, commandNotBuilt,    0, 0, Recalc, Again, "Data Regression (menus 14, 17)"},
    { 25,  6,   0, commandNotBuilt,    0, 0, Recalc, Again, "Data Parse (menus 24, 26)"},
};
// clang-format on

// }====

}  // namespace

// Empties both paths and the macro menu along with the settings. The screen geometry is not
// touched; that changes through UseMenuStyle.
void ResetSlashMenu() { gSlashMenu = SlashMenuState{}; }

void UseMenuStyle(MenuStyle style) {
  bool pullDown = style == MenuStyle::PullDown;
  gSlashMenu.style = style;
  display::gScreen.geometry.panelHeight = static_cast<std::int16_t>(pullDown ? 2 : 4);
  display::gScreen.geometry.rowBorderWidth = static_cast<std::int16_t>(pullDown ? 0 : 4);
  display::layoutWindows();
}

// Loads the tree through the same reader that takes a menu block's body, with the counts passed
// separately because the body does not include the header. Returns false if the reader refuses it,
// and availability is then not set here.
bool UseBuiltInMenus() {
  std::span<const std::uint8_t> body = menuBlockBody();
  if (!ReadMenuBlockBody(body.data(), body.size(), kMenuTreeEntries, kMenuTreeMenus)) return false;
  for (int e = 1; e <= gMenus.entryCount; ++e) {
    // Entry numbers start at 1 and the array at 0, so entry 560 sets element 559. Absent entries
    // have no name and are passed over.
    if (!menuEntryName(e).empty()) gMenus.availability[e - 1] = kShownAlways;
  }
  return true;
}

// A view of the constant table, valid for the whole run.
std::span<const MenuDispatch> menuDispatchTable() { return kDispatch; }

// Searches row by row and returns the first match, or null when the pair has no row. The pointer
// refers to the constant table, so it stays valid: menu 34 with code 2 gives the Column row, which
// opens menu 39.
const MenuDispatch* findMenuDispatch(int menu, int code) {
  for (const MenuDispatch& row : kDispatch) {
    if (row.menu == menu && row.code == code) return &row;
  }
  return nullptr;
}

bool SlashMenu() {
  // The lock stops the user's slash key but not a macro that is running unpaused. Find mode,
  // tested next, refuses both.
  bool slashLocked = macro::gMacro.slashLock && !macroRunningUnpaused();
  if (slashLocked || display::gWorksheet.mode == display::kModeFind) {
    Beep();
    return false;
  }
  // Cleared before the walk, so the value returned at the end speaks only of the commands run from
  // this call.
  gSlashMenu.applicationLoaded = false;
  std::int16_t savedMode = display::gWorksheet.mode;
  display::setMode(display::kModeMenu);
  // The outcome is ignored: finished, cancelled, Esc and Ctrl-Break all end in the same clean-up
  // below.
  runMenu(1);
  gSlashMenu.currentMenu = 0;
  display::setMode(savedMode);
  closeMenuLines();
  return gSlashMenu.applicationLoaded;
}

// Returns -1 for Ctrl-Break, 0 for Esc or an empty menu, and otherwise the command code of a
// built-in item or the position of a macro item. A negative `menu` means the same menu, starting
// on the item chosen last.
int SelectFromMenu(int menu) {
  bool keepChoice = menu < 0;
  if (keepChoice) menu = -menu;
  VisibleItems items = visibleItems(menu);
  // The early return also protects what follows: with a count of 0 the arrow keys would divide by
  // zero and drawing would read an id that is not there.
  if (items.count == 0) {
    Beep();
    return 0;
  }
  int level = enterPath(menu, keepChoice);
  // The same family index as in enterPath; it must match, or the choice would be recorded on the
  // other path.
  MenuLevel& here = gSlashMenu.path[isMacroMenu(menu) ? 1 : 0].level[level];
  int highlight = 0;
  for (int i = 0; i < items.count; ++i) {
    // If the remembered item is no longer visible, nothing matches and the first item is
    // highlighted.
    if (keepChoice && items.id[i] == here.chosen) highlight = i;
  }
  // Only macro-built menus can pop up as a vertical box; without `popup` they follow the
  // application's style like the built-in ones.
  Style style = isMacroMenu(menu) && gSlashMenu.popup       ? Style::Vertical
                : gSlashMenu.style == MenuStyle::PullDown ? Style::PullDown
                                                          : Style::CommandLine;
  // Saved and restored around the loop because this call may be nested inside another menu or
  // mode, which must find its own values again.
  std::int16_t savedMenu = gSlashMenu.currentMenu;
  std::int16_t savedMode = display::gWorksheet.mode;
  gSlashMenu.currentMenu = static_cast<std::int16_t>(menu);
  display::setMode(display::kModeMenu);

  display::SavedArea under{};
  int chosen = -1;  // the index chosen, or -1
  int result = 0;
  for (;;) {
    // Redrawn before each key, so the screen follows the highlight.
    drawMenu(style, menu, items, highlight, under);
    core::KeyCode k = macro::nextKey();
    if (k == core::key::Break) {
      result = -1;
      break;
    }
    if (k == core::key::Esc) break;
    // Down opens the item in the pull-down style because its box hangs below the bar; in the
    // vertical style the same key moves the highlight.
    if (k == core::key::Enter || (style == Style::PullDown && k == core::key::Down)) {
      chosen = highlight;
      break;
    }
    if (k == core::key::Home) {
      highlight = 0;
    } else if (k == core::key::End) {
      highlight = items.count - 1;
    } else if (k == core::key::Left || (style == Style::Vertical && k == core::key::Up)) {
      // Adding count - 1 steps back without going negative, which % would not wrap: with 5 items,
      // 0 becomes 4 % 5 = 4, the last one.
      highlight = (highlight + items.count - 1) % items.count;
    } else if (k == core::key::Right || k == core::key::Space || (style == Style::Vertical && k == core::key::Down)) {
      highlight = (highlight + 1) % items.count;
    } else {
      // Codes outside 1 to 255 are not characters; they give 0, match nothing and end in a beep.
      // Upper-casing lets "w" choose an item whose letter is W.
      std::uint8_t letter = k > 0 && k < 256 ? platform::cp437ToUpper(static_cast<std::uint8_t>(k)) : 0;
      for (int i = 0; letter != 0 && i < items.count; ++i) {
        // When two visible items share a letter, the first in menu order wins.
        if (selectionLetter(itemName(menu, items.id[i])) == letter) {
          chosen = i;
          break;
        }
      }
      // The break in the search leaves only the inner loop, so this second one ends the selection.
      if (chosen >= 0) break;
      Beep();
    }
  }
  // Puts back what a pull-down or vertical box covered, on each way out of the loop; the
  // command-line style saves nothing.
  if (!under.cells.empty()) display::restoreArea(under);
  if (chosen >= 0) {
    // The path keeps the id, not the code, because visibleItems lists ids and the highlight is
    // found by comparing them. Esc and Ctrl-Break skip this and leave the level as enterPath set
    // it.
    here.chosen = items.id[chosen];
    result = isMacroMenu(menu) ? items.id[chosen] : menuEntryCode(items.id[chosen]);
  }
  gSlashMenu.currentMenu = savedMenu;
  display::setMode(savedMode);
  return result;
}

}  // namespace shell
