// menu_commands.h: the commands the slash-menu dispatch table calls for the
// worksheet settings: titles, windows, column widths and hidden columns, the
// global format, recalculation, protection, zero display, the international
// settings, the bell, and Quit.
//
// Every command is called without arguments. It reads the prompt to ask from
// gSlashMenu.currentPrompt and its choice from gSlashMenu.commandArgument (both
// come from its row of the table), and sets gMainLoop.menuResult: 1 when it
// did its work, 0 when it was cancelled or refused.
#pragma once

namespace shell {

// Shows message 109 "Not currently implemented." (result 0): the command of
// an item whose subsystem is not part of the program yet.
void commandNotBuilt();

// Does nothing and succeeds: the "Quit" items that only leave a menu.
void closeMenus();

// Quit: the end-of-program confirmation; returns only when the user keeps
// the program running (result 0).
void quitProgram();

// Titles and Window, the argument being the item number of those commands
// (display::titlesCommand, display::windowCommand). A refused change beeps,
// or shows message 254 for hidden columns in the title area.
void worksheetTitles();
void worksheetWindow();

// Column widths. Set asks the current-prompt message for the pointer column;
// the global command for the current window's default. Left and Right narrow
// or widen the offered width at once, an answer outside 1 to 240 beeps and
// offers the bound, Esc puts back the widths the command started with.
void columnSetWidth();
void columnResetWidth();
void globalColumnWidth();
// Column-Range: asks the range (current prompt), then argument 1 sets the
// width of its columns (prompt 173), 2 resets them.
void columnRangeWidth();
// Hide (argument 1) or Display (0) the columns of a range asked with the
// current prompt; hidden columns show in the border while it is asked.
// Hiding every column of the sheet is refused with message 237.
void columnHideDisplay();

// The format choice of the argument applied to the current window's default
// style, the number of decimals asked first when the row names a prompt
// (default 2, 0 to 15); the whole sheet is redrawn. Reached from the Range or
// Graph menus it shows message 109, as those commands are not built.
void formatChoice();

// Recalc: argument 1 automatic, 0 manual; the iteration limit (1 to 50).
void recalcMethod();
void recalcIteration();

// Protect: argument 1 enable, 0 disable; the screen is redrawn.
void globalProtection();

// Zero: 1 show zeros, 2 show blanks, 3 show the label asked with the current
// prompt; the screen is redrawn.
void zeroDisplay();

// International settings (redrawn after each): punctuation choice 1 to 8;
// the currency indicator's character, then its position (1 before, 2 after);
// negative numbers (1 parentheses, 2 sign); the date order and the time
// separators (1 to 4).
void punctuation();
void currencyIndicator();
void currencyPosition();
void negativeStyle();
void dateOrder();
void timeSeparators();

// Beep: the Y/N question of the current prompt, the current setting as default.
void bellSetting();

// The range commands of cell entry, each after the range prompt of its item
// (201 "Enter Range" unless the item names another); the argument is the
// choice of the submenu (taB Yes 1, No 2; Mod's fills; Label's alignment).
void rangeProtect();      // argument 1 Prot, 0 Unprot
void rangeInput();
void rangeRestoreFormulas();
void rangeJustify();
void rangeTabStops();
void rangeInputFill();
void labelAlignment();    // global default prefix (from menu 4) or a range's labels (from 28)

// Range Name: the commands ask for what they need themselves.
void nameCreate();
void nameDelete();
void nameLabels();        // argument 1 Right, 2 Down, 3 Left, 4 Up
void nameReset();
void nameShow();

// File Get: a data file loaded in place of the values; Mode: which cells a
// save writes (argument 1 Input, 2 Both, 3 All).
void fileGet();
void fileSaveMode();

}  // namespace shell
