// slash_menu.h: the slash-menu engine. `SlashMenu` runs the built-in command
// tree from menu 1 when "/" or "<" is pressed in READY; `SelectFromMenu` shows
// one menu and returns the user's choice, for the built-in menus and for the
// menus that macros build from worksheet cells.
//
// The menus' texts, codes and availability are the loaded menu block
// (menu_block.h). What each item does is the dispatch table: one row per
// (menu, code) saying which menu the item opens or which command it runs, and
// where the engine goes when that work is done or cancelled. Commands are
// called without arguments: they read the current-prompt word and the
// command-argument word of gSlashMenu, and report through the menu result of
// the main loop (above 0 done, 0 or below cancelled).
//
// Menu path. Each family (built-in menus 1 to 115, macro-built menus above)
// keeps up to 50 open levels, each with the menu shown and the entry last
// chosen in it. Showing a menu already on the path cuts the path back to it;
// showing another appends it, dropping the oldest level when the path is
// full. A menu shown with a positive number starts on its first item and
// forgets the remembered choice; shown with a negative number it starts on the
// remembered item, if that item is still visible.
//
// Display styles: the command line (panel line 2 lists the items, line 3 the
// description of the highlighted one, or for an item that opens menu N the
// names of menu N), the pull-down bar (the items on line 1, the description in
// a framed box below, one line per comma-separated part), and the vertical
// box of macro-built pop-up menus (one item a line; Up and Down move).
#pragma once

#include <cstdint>
#include <span>

#include "core/messages.h"
#include "shell/menu_tree.h"

namespace shell {

constexpr int kMenuPathLevels = 50;
constexpr int kMaxMenuItems = 32;                     // visible items of one menu
constexpr int kFirstMacroMenu = kMenuTreeMenus + 1;  // 116: menus built by macros
constexpr int kMacroItemName = 40;                    // characters of a macro-built item name
constexpr int kMacroItemDescription = 80;             // and of its description

enum class MenuStyle : std::uint8_t {
  CommandLine,  // panel lines 2 and 3 (the default)
  PullDown,     // a bar on line 1 and a box for the description
};

// One open level of a menu path.
struct MenuLevel {
  std::int16_t menu;    // the menu shown at this level (positive)
  std::int16_t chosen;  // entry (built-in) or position (macro-built) last chosen; 0 none
};

struct MenuPath {
  std::int16_t depth;                  // levels in use, 0 to kMenuPathLevels
  MenuLevel level[kMenuPathLevels];    // level[0] is the oldest
};

// The menu a macro has built from worksheet cells, filled by the macro
// command before it calls SelectFromMenu with a number of kFirstMacroMenu or
// more. Every item with a name is shown.
struct MacroMenuItem {
  char name[kMacroItemName + 1];                // zero-terminated
  char description[kMacroItemDescription + 1];  // zero-terminated
};
struct MacroMenu {
  std::int16_t count;                // items 1 .. count
  MacroMenuItem item[kMaxMenuItems];
};

struct SlashMenuState {
  std::int16_t currentMenu;      // the menu being shown; 0 outside the menus
  core::MessageId currentPrompt;       // the prompt of the command being run (0 none)
  std::int16_t commandArgument;  // the dispatch row's argument for that command
  MenuPath path[2];              // 0: built-in family, 1: macro-built family
  MenuStyle style;               // of the built-in menus (and of macro menus without popup)
  bool popup;                    // {POPUPMENU}: macro-built menus in the vertical box
  std::int16_t popupColumn;      // the box's left column; 0 centred across the screen
  std::int16_t popupRow;         // the box's top row; 0 centred on the tenth worksheet row
  bool applicationLoaded;        // a command loaded a new application (SlashMenu's answer)
  MacroMenu macroMenu;           // the macro-built menu shown next
};
extern SlashMenuState gSlashMenu;

// Command-line style, empty paths, no macro menu.
void ResetSlashMenu();

// Selects the style of the built-in menus with the screen layout it brings:
// the pull-down bar leaves two rows above the windows and no row numbers,
// the command line four rows and the row numbers. The windows are laid out
// again; the caller draws.
void UseMenuStyle(MenuStyle style);

// Fills gMenus from the built-in menu block with every present entry always
// shown: the menus of an application that brings no availability table of
// its own. False when the block does not read (which the tree's tests rule out).
bool UseBuiltInMenus();

// "/" in READY: runs the tree from menu 1 until a command ends, Esc leaves
// menu 1 or Ctrl-Break is pressed. Beeps instead when {SLASHOFF} is in force
// and no macro runs (or it is paused), or in FIND mode. Returns whether a new
// application was loaded, so that the main loop reruns the load sequence.
bool SlashMenu();

// Shows a menu and waits for a choice: the chosen item's code (built-in
// menus) or position (macro-built menus), 0 for Esc, -1 for Ctrl-Break. A
// negative number shows menu -menu starting on the remembered item. A menu
// with no visible item beeps and answers 0.
int SelectFromMenu(int menu);

// ---- The dispatch table ----------------------------------------------------------

// A command of the tree: called without arguments, it reads gSlashMenu's
// currentPrompt and commandArgument and sets the menu result.
using MenuCommand = void (*)();

// Where the engine goes when an item's work (its command, or the menus it
// opened) ends.
enum class MenuThen : std::uint8_t {
  Up,      // hand the outcome to the menu above; from menu 1: back to READY
  Again,   // show this row's menu again on the item just chosen
  Back,    // as after Esc: the menu above again, on its first item
  Recalc,  // recalculate (automatic) or redraw (manual), then Up
};

struct MenuDispatch {
  std::uint8_t menu;        // the menu the item belongs to
  std::uint8_t code;        // the item's code in that menu
  std::uint8_t submenu;     // the menu the item opens (after its command, if any); 0 none
  MenuCommand command;      // run first; nullptr when the item only opens a menu
  core::MessageId prompt;         // put into the current-prompt word for the command
  std::int16_t argument;    // put into the command-argument word
  MenuThen whenDone;        // menu result above 0
  MenuThen whenCancelled;   // menu result 0 or below
  const char* name;         // what the item does, for readers and traces
};

// The whole tree, menu by menu.
std::span<const MenuDispatch> menuDispatchTable();

// The row for an item, or nullptr when the engine has none (such an item
// shows message 109 "Not currently implemented.").
const MenuDispatch* findMenuDispatch(int menu, int code);

}  // namespace shell
