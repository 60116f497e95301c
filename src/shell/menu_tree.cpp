// menu_tree.cpp: the built-in menu tree, one row per entry, and the menu
// resource block's body built from it at compile time.
#include "shell/menu_tree.h"

#include <cstddef>
#include <iterator>

namespace shell {
namespace {

// Holds all the menus in one constant table and derives two things from it while compiling: an
// index of where each menu begins, and a byte image of the entries followed by that index. The
// table is the single source. Checks below it stop the build when rows break the layout rules, the
// index is counted from the row order, and the image is measured in one pass and filled in a
// second that must agree with the first. At run time the functions at the end return views of
// these constants, and only the small header is put together on demand.
constexpr std::uint8_t kAbsent = kEntryAbsent;

// Rows: menu, code, status (the submenu opened, 0, or kAbsent), name,
// description. Items are in the order the menu shows them; a menu's absent
// entries follow its items.
//
// Menu 1's code 7 is an absent entry (the engine answers that code with
// message 109 "Not currently implemented."). Menus 11, 76 to 84, 86, 87, 94
// and 107 to 115 hold nothing but absent entries and are never shown. Nothing
// visible fixes how many absent entries each of them has, nor where menu 1's
// stands among its items; our choice is last in menu 1, and five in each of
// menus 11 and 76 to 82, four in each of the others, which brings the block to
// its 560 entries. Entry numbers (the availability table's index) follow from
// that choice.
//
// clang-format off
constexpr MenuTreeEntry kTree[] = {
    // Menu 1: the main menu
    {  1,  1,      34, "Worksheet",      ":34"},
    {  1,  2,      28, "Range",          ":28"},
    {  1, 10,       0, "Copy",           "Copy a cell [range]"},
    {  1, 11,       0, "Move",           "Move a cell [range]"},
    {  1,  3,       5, "File",           ":5"},
    {  1,  4,       6, "Print",          ":6"},
    {  1, 12,      55, "Graph",          ":55"},
    {  1,  5,      25, "Data",           ":25"},
    {  1,  8,       0, "System",         "Invoke the DOS Command Interpreter"},
    {  1,  9,       7, "Video",          ":7"},
    {  1,  6,       0, "Quit",           "Quit - exit to DOS (Have you saved your work?)"},
    {  1,  7, kAbsent, "",               ""},
    // Menu 2: /Worksheet Titles
    {  2,  3,       0, "Both",           "Both horizontal and vertical titles"},
    {  2,  1,       0, "Horiz",          "Freeze all rows above the cell pointer"},
    {  2,  2,       0, "Vert",           "Freeze all columns to the left of the cell pointer"},
    {  2,  4,       0, "Clear",          "Eliminate horizontal and vertical titles"},
    // Menu 3: /Worksheet Windows
    {  3,  1,       0, "Horiz",          "Split screen horizontally at the current row"},
    {  3,  2,       0, "Vert",           "Split screen vertically at the current column"},
    {  3,  4,       0, "Sync",           "Synchronize scrolling"},
    {  3,  5,       0, "Unsync",         "Unsynchronize scrolling"},
    {  3,  3,       0, "Clear",          "Eliminate split screen display"},
    // Menu 4: /Worksheet Global
    {  4,  1,      20, "Format",         ":20"},
    {  4,  7,      19, "Label",          ":19"},
    {  4,  2,       0, "ColWidth",       "Set global column width"},
    {  4,  3,      42, "Recalc",         ":42"},
    {  4,  4,      45, "Protect",        ":45"},
    {  4,  5,      44, "Default",        ":44"},
    {  4,  6,      43, "Zero",           ":43"},
    // Menu 5: /File
    {  5,  1,       0, "Get",            "Get data from a worksheet file"},
    {  5, 11,       0, "Retr",           "Run another program (Have you saved your work?)"},
    {  5,  2,       0, "Save",           "Save data in a worksheet file"},
    {  5,  9,      53, "Comb",           ":53"},
    {  5, 10,      52, "Xtract",         ":52"},
    {  5,  3,      98, "Erase",          ":98"},
    {  5,  6,      99, "List",           ":99"},
    {  5,  4,      27, "Import",         ":27"},
    {  5, 12,       0, "Dir",            "Display or set the current directory"},
    {  5,  7,      96, "Admin",          ":96"},
    {  5,  5,      12, "#",              ":12"},
    {  5,  8,      21, "Mode",           ":21"},
    // Menu 6: /Print
    {  6,  2,      31, "Printer",        ":31"},
    {  6,  1,      31, "File",           ":31"},
    // Menu 7: /Video
    {  7,  1,       8, "Color",          ":8"},
    {  7,  2,       8, "LCD/B&W",        ":8"},
    {  7,  3,       8, "Mono/Herc",      ":8"},
    {  7,  4,      73, "Size",           ":73"},
    {  7,  5,      74, "File",           ":74"},
    {  7,  6,       0, "Quit",           "Return to READY mode"},
    // Menu 8: /Video Color (also LCD/B&W, Mono/Herc)
    {  8,  1,      69, "Window",         ":69"},
    {  8,  2,      70, "Panel",          ":70"},
    {  8,  3,      71, "Bottom/Border",  ":71"},
    {  8,  4,      72, "Indicators",     ":72"},
    {  8,  5,      85, "Help",           ":85"},
    {  8,  6,       0, "Quit",           "Return to Video menu"},
    // Menu 9: /Worksheet Insert
    {  9,  1,       0, "Row",            "Insert one or more rows"},
    // Menu 10: /Worksheet Delete
    { 10,  1,       0, "Row",            "Delete one or more rows"},
    // Menu 11: absent entries only, never shown
    { 11,  1, kAbsent, "",               ""},
    { 11,  2, kAbsent, "",               ""},
    { 11,  3, kAbsent, "",               ""},
    { 11,  4, kAbsent, "",               ""},
    { 11,  5, kAbsent, "",               ""},
    // Menu 12: /File #
    { 12,  1,       0, "Save",           "Save DIF file"},
    { 12,  2,       0, "Load",           "Load DIF file"},
    // Menu 13: /Data Sort
    { 13,  1,       0, "Data-Range",     "Specify records to be sorted"},
    { 13,  2,       0, "Primary-Key",    "Specify Primary sort key column"},
    { 13,  3,       0, "Secondary-Key",  "Specify Secondary sort key column"},
    { 13,  4,       0, "Reset",          "Cancel sort range and keys"},
    { 13,  5,       0, "Go",             "Perform sort"},
    { 13,  6,       0, "Quit",           "Return to READY mode"},
    // Menu 14: /Data Regression
    { 14,  1,       0, "X-range",        "Select independent variables, or X range"},
    { 14,  2,       0, "Y-range",        "Select dependent variables, or Y range"},
    { 14,  3,       0, "Output-range",   "Select the Output range"},
    { 14,  4,      17, "Intercept",      ":17"},
    { 14,  5,       0, "Reset",          "Reset all ranges and the intercept"},
    { 14,  6,       0, "Go",             "Perform the regression computations"},
    { 14,  7,       0, "Quit",           "Return to READY mode"},
    // Menu 15: /Range Format Date T
    { 15,  1,       0, "1",              "HH:MM:SS AM/PM"},
    { 15,  2,       0, "2",              "HH:MM AM/PM"},
    { 15,  3,       0, "3",              "HH:MM:SS 24 hour"},
    { 15,  4,       0, "4",              "HH:MM 24 hour"},
    // Menu 16: /Range Mod
    { 16,  1,       0, "Fixed",          "Make the cell a fixed cell"},
    { 16,  2,       0, "Blank",          "Input cell, blank display with spaces"},
    { 16,  3,       0, "Periods",        "Input cell, blank display with periods"},
    { 16,  4,       0, "Underline",      "Input cell, blank display with underlines"},
    // Menu 17: /Data Regression Intercept
    { 17,  1,       0, "Compute",        "Compute the Y intercept"},
    { 17,  2,       0, "Zero",           "Force the Y intercept to be zero"},
    // Menu 18: /Range taB
    { 18,  1,       0, "Yes",            "Set tab stop"},
    { 18,  2,       0, "No",             "Clear tab stop"},
    // Menu 19: /Worksheet Global Label and /Range Label
    { 19,  1,       0, "L",              "Left align cell display"},
    { 19,  2,       0, "R",              "Right align cell display"},
    { 19,  3,       0, "C",              "Center cell display"},
    // Menu 20: /Worksheet Global Format, /Range Format, and Format in menu 66
    { 20, 15,       0, "Fixed",          "Fixed number of decimal places"},
    { 20, 17,       0, "Scientific",     "Scientific notation"},
    { 20, 13,       0, "Currency",       "Currency format"},
    { 20,  9,       0, ",",              "Use commas in numbers, parenthesize negatives"},
    { 20, 14,       0, "General",        "General format"},
    { 20, 18,       0, "+/-",            "Graphical format (+++ or ---)"},
    { 20, 12,       0, "Percent",        "Percent format"},
    { 20, 19,      22, "Date",           ":22"},
    { 20,  2,       0, "Hide",           "Hide cell [range]"},
    { 20, 22,      93, "Other",          ":93"},
    { 20, 20,       0, "Reset",          "Reset to global format"},
    // Menu 21: /File Mode
    { 21,  1,       0, "Input",          "Save only non-calculated and override Cells"},
    { 21,  2,       0, "Both",           "Save both input and calculated cells"},
    { 21,  3,       0, "All",            "Save ALL cells, including fixed labels"},
    // Menu 22: /Range Format Date
    { 22,  1,       0, "1",              "dd-Mon-yr"},
    { 22,  2,       0, "2",              "dd-Mon"},
    { 22,  3,       0, "3",              "Mon-yr"},
    { 22,  4,       0, "4",              "mm/dd/yr"},
    { 22,  5,       0, "5",              "mm/dd"},
    { 22,  6,      15, "T",              ":15"},
    // Menu 23: /Data Table
    { 23,  1,       0, "1",              "One Dimensional Table"},
    { 23,  2,       0, "2",              "Two Dimensional Table"},
    { 23,  3,       0, "One",            "Norva Format One Dimensional Table"},
    { 23,  4,       0, "Two",            "Norva Format Two Dimensional Table"},
    { 23,  5,       0, "Delete",         "Delete a Norva Format Table"},
    { 23,  6,       0, "Reset",          "Delete the Kelda Format Table"},
    // Menu 24: /Data Parse
    { 24,  1,      26, "Format-Line",    ":26"},
    { 24,  2,       0, "Input-Column",   "Select column of labels to parse"},
    { 24,  3,       0, "Output-Range",   "Select range to accept parsed output"},
    { 24,  4,       0, "Reset",          "Cancel the Data Parse ranges"},
    { 24,  5,       0, "Go",             "Parse input column into output range"},
    { 24,  6,       0, "Quit",           "Return to READY mode"},
    // Menu 25: /Data
    { 25,  1,       0, "Fill",           "Fill a range with numbers"},
    { 25,  3,      23, "Table",          ":23"},
    { 25,  2,      13, "Sort",           ":13"},
    { 25,  4,      40, "Query",          ":40"},
    { 25,  8,      95, "Matrix",         ":95"},
    { 25,  5,       0, "Distribution",   "Calculate frequency distribution of a range"},
    { 25,  7,      14, "Regression",     ":14"},
    { 25,  6,      24, "Parse",          ":24"},
    // Menu 26: /Data Parse Format-Line
    { 26,  1,       0, "Create",         "Create format line at current cell"},
    { 26,  2,       0, "Edit",           "Edit Existing format line at current cell"},
    // Menu 27: /File Import
    { 27,  1,       0, "Text",           "Each line becomes a label cell"},
    { 27,  2,       0, "Numbers",        "Each line as numbers and quoted Labels"},
    // Menu 28: /Range
    { 28,  8,      20, "Format",         ":20"},
    { 28,  9,      19, "Label",          ":19"},
    { 28,  1,       0, "Erase",          "Erase a cell [range]"},
    { 28,  3,      29, "Name",           ":29"},
    { 28, 13,       0, "Just",           "Adjust width of a column of labels"},
    { 28,  6,       0, "Prot",           "Disallow changes to a cell [range]"},
    { 28,  7,       0, "Unprot",         "Allow changes to a cell [range]"},
    { 28,  2,       0, "Input",          "Input data into the input cells in a range"},
    { 28,  4,       0, "Val",            "Copy a range of calculated values"},
    { 28,  5,       0, "Trans",          "Copy and transpose a range"},
    { 28, 10,     101, "Srch",           ":101"},
    { 28, 11,       0, "DeOvr",          "Use formulas, not overrides, in this cell [range]"},
    { 28, 12,      18, "taB",            ":18"},
    { 28, 14,      16, "Mod",            ":16"},
    // Menu 29: /Range Name
    { 29,  1,       0, "Create",         "Create or modify a range name"},
    { 29,  2,       0, "Delete",         "Delete a range name"},
    { 29,  3,      30, "Labels",         ":30"},
    { 29,  4,       0, "Reset",          "Delete all range names"},
    { 29,  5,       0, "Show",           "List out all range names"},
    // Menu 30: /Range Name Labels
    { 30,  1,       0, "Right",          "Each label in range names cell to its right"},
    { 30,  2,       0, "Down",           "Each label in range names cell below it"},
    { 30,  3,       0, "Left",           "Each label in range names cell to its left"},
    { 30,  4,       0, "Up",             "Each label in range names cell above it"},
    // Menu 31: /Print Printer (also File)
    { 31,  1,       0, "Range",          "Specify a range to print"},
    { 31,  2,       0, "Line",           "Advance one line"},
    { 31,  3,       0, "Page",           "Advance to top of page"},
    { 31,  4,      32, "Options",        ":32"},
    { 31,  5,      33, "Clear",          ":33"},
    { 31,  6,       0, "Align",          "Paper has been set to top of page"},
    { 31,  7,       0, "Go",             "Go print selected range with options"},
    { 31,  8,       0, "Quit",           "Return to READY mode"},
    // Menu 32: /Print Printer Options
    { 32,  1,       0, "Header",         "Specify header line"},
    { 32,  2,       0, "Footer",         "Specify footer line"},
    { 32,  3,      35, "Margins",        ":35"},
    { 32,  4,      36, "Borders",        ":36"},
    { 32,  5,       0, "Setup",          "Specify special printer setup codes"},
    { 32,  6,       0, "Pg-Length",      "Set number of lines per page"},
    { 32,  7,      37, "Other",          ":37"},
    { 32,  8,       0, "Quit",           "Return to Print menu"},
    // Menu 33: /Print Printer Clear
    { 33,  1,       0, "All",            "Return all print settings to default values"},
    { 33,  2,       0, "Range",          "Cancel print range"},
    { 33,  3,       0, "Borders",        "Cancel border column and row ranges"},
    { 33,  4,       0, "Format",         "Return margins, page-length, and setup string to default settings"},
    // Menu 34: /Worksheet
    { 34,  1,       4, "Global",         ":4"},
    { 34,  6,       9, "Insert",         ":9"},
    { 34,  7,      10, "Delete",         ":10"},
    { 34,  2,      39, "Column",         ":39"},
    { 34,  3,       0, "Erase",          "Erase all input values or labels"},
    { 34,  4,       2, "Titles",         ":2"},
    { 34,  5,       3, "Windows",        ":3"},
    { 34,  8,       0, "Status",         "Display current worksheet status"},
    // Menu 35: /Print Printer Options Margins
    { 35,  1,       0, "Left",           "Set left margin"},
    { 35,  2,       0, "Right",          "Set right margin (paper width)"},
    { 35,  3,       0, "Top",            "Set top margin"},
    { 35,  4,       0, "Bottom",         "Set bottom margin"},
    { 35,  5,       0, "None",           "No margins"},
    // Menu 36: /Print Printer Options Borders
    { 36,  2,       0, "Cols",           "Set border columns"},
    { 36,  1,       0, "Rows",           "Set border rows"},
    { 36,  3,       0, "Both",           "Set border rows and columns at once"},
    // Menu 37: /Print Printer Options Other
    { 37,  1,       0, "Xtras",          "Extra spaces between columns"},
    { 37,  2,       0, "Double",         "Double space the output"},
    { 37,  3,       0, "Format",         "Print headers, footers, and page breaks"},
    { 37,  4,       0, "Unformat",       "Suppress headers, footers, and page breaks"},
    { 37,  5,       0, "Bold",           "Specify setup string to start Bold print"},
    { 37,  6,       0, "Normal",         "Specify setup string to start Normal print"},
    { 37,  7,       0, "HSetup",         "Header setup string"},
    { 37,  8,       0, "MBSetup",        "Setup string for Main Body of Report"},
    { 37,  9,       0, "SetupFoot",      "Footer setup string"},
    { 37, 10,       0, "Quit",           "Return to Option menu"},
    // Menu 38: /Worksheet Global Default Printer
    { 38, 10,      88, "Interface",      ":88"},
    { 38,  1,       0, "Auto-LF",        "Specify whether line feed after return"},
    { 38,  2,       0, "Left",           "Set default left margin"},
    { 38,  3,       0, "Right",          "Set default right margin"},
    { 38,  4,       0, "Top",            "Set default top margin"},
    { 38,  5,       0, "Bottom",         "Set default bottom margin"},
    { 38,  6,       0, "Pg-Length",      "Set page length"},
    { 38,  7,       0, "Wait",           "Wait for paper change at end of page"},
    { 38,  8,       0, "Setup",          "Change the default setup string"},
    { 38,  9,       0, "Quit",           "Return to Print menu"},
    // Menu 39: /Worksheet Column
    { 39,  1,       0, "Set-Width",      "Set width of current column"},
    { 39,  2,       0, "Reset-Width",    "Use global column width"},
    { 39,  3,       0, "Hide",           "Select columns to hide"},
    { 39,  4,       0, "Display",        "Select columns to display"},
    { 39,  5,     105, "Column-Range",   ":105"},
    // Menu 40: /Data Query
    { 40,  1,       0, "Input",          "Enter input (database) range"},
    { 40,  2,       0, "Criteria",       "Enter criterion range"},
    { 40,  3,       0, "Output",         "Enter output range"},
    { 40,  4,       0, "core::Find",           "Highlight records matching criteria"},
    { 40,  5,       0, "Extr",           "Put all matching records into the output range"},
    { 40,  6,       0, "Unique",         "Extract and eliminate duplicate output records"},
    { 40,  7,      41, "Del",            ":41"},
    { 40,  8,       0, "Reset",          "Cancel Input, Output, and Criteria ranges"},
    { 40,  9,       0, "Quit",           "Return to READY mode"},
    // Menu 41: /Data Query Del
    { 41,  1,       0, "Cancel",         "Don't delete the records"},
    { 41,  2,       0, "Delete",         "Proceed with the delete operation"},
    // Menu 42: /Worksheet Global Recalc
    { 42,  1,       0, "Auto",           "Recalculate every time the worksheet is changed"},
    { 42,  2,       0, "Manual",         "Recalculate only by command"},
    { 42,  3,       0, "Iteration",      "Set iteration count"},
    // Menu 43: /Worksheet Global Zero
    { 43,  1,       0, "No",             "Display zero values"},
    { 43,  2,       0, "Yes",            "Display blanks for zero values"},
    { 43,  3,       0, "Label",          "Display a specified label for zero values"},
    // Menu 44: /Worksheet Global Default
    { 44,  1,      38, "Printer",        ":38"},
    { 44,  2,       0, "Directory",      "Change default directory"},
    { 44,  3,      46, "Other",          ":46"},
    { 44,  4,       0, "Quit",           "Return to READY mode"},
    // Menu 45: /Worksheet Global Protect
    { 45,  1,       0, "Enable",         "Turn on global protection"},
    { 45,  2,       0, "Disable",        "Turn off global protection"},
    // Menu 46: /Worksheet Global Default Other
    { 46,  1,      47, "International",  ":47"},
    { 46,  2,       0, "Beep",           "Determine if error will cause bell to sound"},
    // Menu 47: /Worksheet Global Default Other International
    { 47,  1,      48, "Punctuation",    ":48"},
    { 47,  2,      51, "Currency",       ":51"},
    { 47,  3,      49, "Date",           ":49"},
    { 47,  4,      50, "Time",           ":50"},
    { 47,  6,     106, "Negative",       ":106"},
    { 47,  5,       0, "Quit",           "Return to previous menu"},
    // Menu 48: /Worksheet Global Default Other International Punctuation
    { 48,  1,       0, "A",              ".,,"},
    { 48,  2,       0, "B",              ",.."},
    { 48,  3,       0, "C",              ".;,"},
    { 48,  4,       0, "D",              ",;."},
    { 48,  5,       0, "E",              "., "},
    { 48,  6,       0, "F",              ",. "},
    { 48,  7,       0, "G",              ".; "},
    { 48,  8,       0, "H",              ",; "},
    // Menu 49: /Worksheet Global Default Other International Date
    { 49,  1,       0, "A",              "MM/DD/YY"},
    { 49,  2,       0, "B",              "DD/MM/YY"},
    { 49,  3,       0, "C",              "DD.MM.YY"},
    { 49,  4,       0, "D",              "YY-MM-DD"},
    // Menu 50: /Worksheet Global Default Other International Time
    { 50,  1,       0, "A",              "HH:MM:SS"},
    { 50,  2,       0, "B",              "HH.MM.SS"},
    { 50,  3,       0, "C",              "HH,MM,SS"},
    { 50,  4,       0, "D",              "HHhMMmSSs"},
    // Menu 51: /Worksheet Global Default Other International Currency
    { 51,  1,       0, "Prefix",         "Put indicator before number"},
    { 51,  2,       0, "Suffix",         "Put indicator after number"},
    // Menu 52: /File Xtract
    { 52,  1,       0, "Values",         "Only values may be saved"},
    // Menu 53: /File Comb
    { 53,  1,      54, "Copy",           ":54"},
    { 53,  2,      54, "Add",            ":54"},
    { 53,  3,      54, "Sub",            ":54"},
    // Menu 54: /File Comb Copy (also Add, Sub)
    { 54,  1,       0, "Entire-File",    "Combine the entire file"},
    { 54,  2,       0, "Named-Range",    "Combine data from a range in the file"},
    // Menu 55: /Graph
    { 55,  1,      56, "Type",           ":56"},
    { 55,  2,       0, "X",              "Select X range"},
    { 55,  3,       0, "A",              "Select A range"},
    { 55,  4,       0, "B",              "Select B range"},
    { 55,  5,       0, "C",              "Select C range"},
    { 55,  6,       0, "D",              "Select D range"},
    { 55,  7,       0, "E",              "Select E range"},
    { 55,  8,       0, "F",              "Select F range"},
    { 55,  9,      57, "Reset",          ":57"},
    { 55, 10,       0, "View",           "View the current graph"},
    { 55, 11,       0, "Save",           "Save the current graph into a file"},
    { 55, 12,      59, "Options",        ":59"},
    { 55, 13,      58, "Name",           ":58"},
    { 55, 15,       0, "Group",          "Set all data ranges at once"},
    { 55, 14,       0, "Quit",           "Return to READY mode"},
    // Menu 56: /Graph Type
    { 56,  1,       0, "Line",           "Line graph"},
    { 56,  2,       0, "Bar",            "Bar graph"},
    { 56,  3,       0, "XY",             "XY graph"},
    { 56,  4,       0, "Stacked-Bar",    "Stacked bar graph"},
    { 56,  5,       0, "Pie",            "Pie chart"},
    // Menu 57: /Graph Reset
    { 57,  1,       0, "Graph",          "Cancel all graph settings"},
    { 57,  2,       0, "X",              "Cancel the X Range"},
    { 57,  3,       0, "A",              "Cancel the A Range"},
    { 57,  4,       0, "B",              "Cancel the B Range"},
    { 57,  5,       0, "C",              "Cancel the C Range"},
    { 57,  6,       0, "D",              "Cancel the D Range"},
    { 57,  7,       0, "E",              "Cancel the E Range"},
    { 57,  8,       0, "F",              "Cancel the F Range"},
    { 57, 10,       0, "Ranges",         "Cancel A-F, X, and Group Ranges"},
    { 57, 11,       0, "Options",        "Cancel all /Graph Options settings"},
    { 57,  9,       0, "Quit",           "Return to Graph menu"},
    // Menu 58: /Graph Name
    { 58,  1,       0, "Use",            "Make a named graph the current graph"},
    { 58,  2,       0, "Create",         "Save the current graph as a named graph"},
    { 58,  3,       0, "Delete",         "Delete a named graph"},
    { 58,  4,       0, "Reset",          "Delete all named graphs"},
    // Menu 59: /Graph Options
    { 59,  1,      60, "Legend",         ":60"},
    { 59,  2,      63, "Format",         ":63"},
    { 59,  3,      65, "Titles",         ":65"},
    { 59,  4,      67, "Grid",           ":67"},
    { 59,  5,      61, "Scale",          ":61"},
    { 59,  6,       0, "Color",          "Display graph in color"},
    { 59,  7,       0, "B&W",            "Display graph in black and white"},
    { 59,  8,      62, "Data-Labels",    ":62"},
    { 59,  9,       0, "Quit",           "Return to Graph menu"},
    // Menu 60: /Graph Options Legend
    { 60,  1,       0, "A",              "Select legend for A range"},
    { 60,  2,       0, "B",              "Select legend for B range"},
    { 60,  3,       0, "C",              "Select legend for C range"},
    { 60,  4,       0, "D",              "Select legend for D range"},
    { 60,  5,       0, "E",              "Select legend for E range"},
    { 60,  6,       0, "F",              "Select legend for F range"},
    { 60,  7,       0, "Range",          "Specify range containing legends for all data ranges"},
    // Menu 61: /Graph Options Scale
    { 61,  1,      66, "Y-Scale",        ":66"},
    { 61,  2,      66, "X-Scale",        ":66"},
    { 61,  3,       0, "Skip",           "Display every nth cell in X range"},
    // Menu 62: /Graph Options Data-Labels
    { 62,  1,      68, "A",              ":68"},
    { 62,  2,      68, "B",              ":68"},
    { 62,  3,      68, "C",              ":68"},
    { 62,  4,      68, "D",              ":68"},
    { 62,  5,      68, "E",              ":68"},
    { 62,  6,      68, "F",              ":68"},
    { 62,  8,       0, "Group",          "Assign all data labels"},
    { 62,  7,       0, "Quit",           "Return to Graph Options menu"},
    // Menu 63: /Graph Options Format
    { 63,  1,      64, "Graph",          ":64"},
    { 63,  2,      64, "A",              ":64"},
    { 63,  3,      64, "B",              ":64"},
    { 63,  4,      64, "C",              ":64"},
    { 63,  5,      64, "D",              ":64"},
    { 63,  6,      64, "E",              ":64"},
    { 63,  7,      64, "F",              ":64"},
    { 63,  8,       0, "Quit",           "Return to Graph Options menu"},
    // Menu 64: /Graph Options Format Graph (also A, B, C, D, E, F)
    { 64,  1,       0, "Lines",          "Draw lines only"},
    { 64,  2,       0, "Symbols",        "Draw symbols only"},
    { 64,  3,       0, "Both",           "Draw both lines and symbols"},
    { 64,  4,       0, "Neither",        "Display data labels only"},
    // Menu 65: /Graph Options Titles
    { 65,  1,       0, "First",          "Specify first title line"},
    { 65,  2,       0, "Second",         "Specify second title line"},
    { 65,  3,       0, "X-Axis",         "Specify X axis title"},
    { 65,  4,       0, "Y-Axis",         "Specify Y axis title"},
    // Menu 66: /Graph Options Scale Y-Scale (also X-Scale)
    { 66,  1,       0, "Auto",           "Scale automatically based on data ranges"},
    { 66,  2,       0, "Manual",         "Scale manually to specified Lower and Upper limits"},
    { 66,  3,       0, "Lower",          "Set Lower limit for Manual scaling"},
    { 66,  4,       0, "Upper",          "Set Upper limit for Manual scaling"},
    { 66,  5,      20, "Format",         ":20"},
    { 66,  6,       0, "Indicator",      "Turn scale indicators on or off"},
    { 66,  7,       0, "Quit",           "Return to Graph Menu"},
    // Menu 67: /Graph Options Grid
    { 67,  1,       0, "Horizontal",     "Draw only horizontal grid lines"},
    { 67,  2,       0, "Vertical",       "Draw only vertical grid lines"},
    { 67,  3,       0, "Both",           "Draw both horizontal and vertical grid lines"},
    { 67,  4,       0, "Clear",          "Draw no grid lines"},
    // Menu 68: /Graph Options Data-Labels A (also B, C, D, E, F)
    { 68,  1,       0, "Center",         "Center label on data point"},
    { 68,  4,       0, "Left",           "Place label left of data point"},
    { 68,  5,       0, "Above",          "Place label above data point"},
    { 68,  2,       0, "Right",          "Place label right of data point"},
    { 68,  3,       0, "Below",          "Place label below data point"},
    { 68,  6,       0, "None",           "No label to be displayed"},
    // Menu 69: /Video Color Window
    { 69,  1,       0, "Normal",         "Normal Text (protected cells)"},
    { 69,  2,       0, "Bright",         "Bright Text (unprotected cells)"},
    { 69,  3,       0, "CellpointerN",   "Cell pointer over Normal Text"},
    { 69,  4,       0, "PointerB",       "Cell pointer over Bright Text"},
    { 69,  5,       0, "Overridden",     "Overridden formula cell"},
    { 69,  6,       0, "AllowOverride",  "Formula cell allows type-over"},
    { 69,  7,       0, "Drill-down",     "[Enter] at cell causes action"},
    // Menu 70: /Video Color Panel
    { 70,  1,       0, "Commands",       "Command Line or Pull-down box"},
    { 70,  2,       0, "Letter",         "Color of command selection letter"},
    { 70,  3,       0, "Selected",       "Selection pointer in a menu"},
    { 70,  4,       0, "Description",    "Description Line or box"},
    { 70,  5,       0, "Edit",           "Edit line or box"},
    { 70,  6,       0, "Titles",         "Title line {SETTITLE} text"},
    { 70,  7,       0, "PleaseWait",     "Startup message -- Loading Please Wait"},
    // Menu 71: /Video Color Bottom/Border
    { 71,  1,       0, "Frame",          "Top and left borders"},
    { 71,  2,       0, "BottomLine",     "Bottom line flags or {SETBOTLINE} text"},
    { 71,  3,       0, "Rows",           "Color code for rows 10000 to 32000"},
    // Menu 72: /Video Color Indicators
    { 72,  1,       0, "Indicate",       "Modes (like READY) or {INDICATE}"},
    { 72,  2,       0, "Warning",        "Error or warning messages, including WAIT"},
    // Menu 73: /Video Size
    { 73,  1,       0, "25-rows",        "Display 25 rows"},
    { 73,  2,       0, "43-rows",        "Display 43 rows"},
    { 73,  3,       0, "50-rows",        "Display 50 rows"},
    // Menu 74: /Video File
    { 74,  1,       0, "Load",           "Load color settings from .VID file"},
    { 74,  2,       0, "Save",           "Save color settings to .VID file"},
    // Menu 75: Save when the file exists: cancel, replace or back up
    { 75,  1,       0, "Cancel",         "Cancel command -- Leave existing file intact"},
    { 75,  2,       0, "Replace",        "Update the file on disk with the current file"},
    { 75,  3,       0, "Backup",         "Backup existing file (.BAK) before saving"},
    // Menu 76: absent entries only, never shown
    { 76,  1, kAbsent, "",               ""},
    { 76,  2, kAbsent, "",               ""},
    { 76,  3, kAbsent, "",               ""},
    { 76,  4, kAbsent, "",               ""},
    { 76,  5, kAbsent, "",               ""},
    // Menu 77: absent entries only, never shown
    { 77,  1, kAbsent, "",               ""},
    { 77,  2, kAbsent, "",               ""},
    { 77,  3, kAbsent, "",               ""},
    { 77,  4, kAbsent, "",               ""},
    { 77,  5, kAbsent, "",               ""},
    // Menu 78: absent entries only, never shown
    { 78,  1, kAbsent, "",               ""},
    { 78,  2, kAbsent, "",               ""},
    { 78,  3, kAbsent, "",               ""},
    { 78,  4, kAbsent, "",               ""},
    { 78,  5, kAbsent, "",               ""},
    // Menu 79: absent entries only, never shown
    { 79,  1, kAbsent, "",               ""},
    { 79,  2, kAbsent, "",               ""},
    { 79,  3, kAbsent, "",               ""},
    { 79,  4, kAbsent, "",               ""},
    { 79,  5, kAbsent, "",               ""},
    // Menu 80: absent entries only, never shown
    { 80,  1, kAbsent, "",               ""},
    { 80,  2, kAbsent, "",               ""},
    { 80,  3, kAbsent, "",               ""},
    { 80,  4, kAbsent, "",               ""},
    { 80,  5, kAbsent, "",               ""},
    // Menu 81: absent entries only, never shown
    { 81,  1, kAbsent, "",               ""},
    { 81,  2, kAbsent, "",               ""},
    { 81,  3, kAbsent, "",               ""},
    { 81,  4, kAbsent, "",               ""},
    { 81,  5, kAbsent, "",               ""},
    // Menu 82: absent entries only, never shown
    { 82,  1, kAbsent, "",               ""},
    { 82,  2, kAbsent, "",               ""},
    { 82,  3, kAbsent, "",               ""},
    { 82,  4, kAbsent, "",               ""},
    { 82,  5, kAbsent, "",               ""},
    // Menu 83: absent entries only, never shown
    { 83,  1, kAbsent, "",               ""},
    { 83,  2, kAbsent, "",               ""},
    { 83,  3, kAbsent, "",               ""},
    { 83,  4, kAbsent, "",               ""},
    // Menu 84: absent entries only, never shown
    { 84,  1, kAbsent, "",               ""},
    { 84,  2, kAbsent, "",               ""},
    { 84,  3, kAbsent, "",               ""},
    { 84,  4, kAbsent, "",               ""},
    // Menu 85: /Video Color Help
    { 85,  1,       0, "Normal",         "Normal Help Text"},
    { 85,  2,       0, "Bright",         "Bright Help Text"},
    { 85,  3,       0, "Selection",      "Selection Pointer for Help Text"},
    // Menu 86: absent entries only, never shown
    { 86,  1, kAbsent, "",               ""},
    { 86,  2, kAbsent, "",               ""},
    { 86,  3, kAbsent, "",               ""},
    { 86,  4, kAbsent, "",               ""},
    // Menu 87: absent entries only, never shown
    { 87,  1, kAbsent, "",               ""},
    { 87,  2, kAbsent, "",               ""},
    { 87,  3, kAbsent, "",               ""},
    { 87,  4, kAbsent, "",               ""},
    // Menu 88: /Worksheet Global Default Printer Interface
    { 88,  1,       0, "1 LPT1:",        "Parallel 1"},
    { 88,  2,      89, "2 COM1:",        ":89"},
    { 88,  3,       0, "3 LPT2:",        "Parallel 2"},
    { 88,  4,      89, "4 COM2:",        ":89"},
    { 88,  5,       0, "5 LPT1",         "DOS Device LPT1"},
    { 88,  6,       0, "6 LPT2",         "DOS Device LPT2"},
    { 88,  7,       0, "7 LPT3",         "DOS Device LPT3"},
    { 88,  8,       0, "8 LPT4",         "DOS Device LPT4"},
    // Menu 89: /Worksheet Global Default Printer Interface 2 COM1: (also 4 COM2:)
    { 89,  1,       0, "1",              "110 Baud"},
    { 89,  2,       0, "2",              "150 Baud"},
    { 89,  3,       0, "3",              "300 Baud"},
    { 89,  4,       0, "4",              "600 Baud"},
    { 89,  5,       0, "5",              "1200 Baud"},
    { 89,  6,       0, "6",              "2400 Baud"},
    { 89,  7,       0, "7",              "4800 Baud"},
    { 89,  8,       0, "8",              "9600 Baud"},
    { 89,  9,       0, "9",              "19200 Baud"},
    { 89, 10,      90, "Parity",         ":90"},
    { 89, 11,      91, "Data",           ":91"},
    { 89, 12,      92, "Stop",           ":92"},
    // Menu 90: /Worksheet Global Default Printer Interface 2 COM1: Parity
    { 90,  1,       0, "N",              "None"},
    { 90,  2,       0, "E",              "Even"},
    { 90,  3,       0, "O",              "Odd"},
    { 90,  4,       0, "S",              "Space"},
    { 90,  5,       0, "M",              "Mark"},
    // Menu 91: /Worksheet Global Default Printer Interface 2 COM1: Data
    { 91,  1,       0, "5",              "5 Data Bits"},
    { 91,  2,       0, "6",              "6 Data Bits"},
    { 91,  3,       0, "7",              "7 Data Bits"},
    { 91,  4,       0, "8",              "8 Data Bits"},
    // Menu 92: /Worksheet Global Default Printer Interface 2 COM1: Stop
    { 92,  1,       0, "1",              "1 Stop Bit"},
    { 92,  2,       0, "2",              "2 Stop Bits"},
    { 92,  3,       0, "Half",           "1.5 Stop Bits"},
    // Menu 93: /Range Format Other
    { 93,  5,       0, "Plus",           "Display plus sign on positive numbers"},
    { 93,  6,       0, "Sign",           "Display sign only on negative numbers"},
    { 93,  7,       0, "(",              "Parenthesize negative numbers"},
    { 93,  8,       0, "Accounting",     "Display Debit/Credit indicator"},
    { 93, 10,       0, ".",              "Always display decimal point"},
    { 93, 11,       0, "ZeroSuppress",   "Suppress trailing zeroes"},
    { 93, 21,       0, "Logical",        "Yes/No logical cell"},
    { 93, 31,       0, "Blank",          "Display blank for zero value"},
    // Menu 94: absent entries only, never shown
    { 94,  1, kAbsent, "",               ""},
    { 94,  2, kAbsent, "",               ""},
    { 94,  3, kAbsent, "",               ""},
    { 94,  4, kAbsent, "",               ""},
    // Menu 95: /Data Matrix
    { 95,  1,       0, "Invert",         "Invert matrix"},
    { 95,  2,       0, "Multiply",       "Multiply two matrices"},
    // Menu 96: /File Admin
    { 96,  1,      97, "Reservation",    ":97"},
    { 96,  2,       0, "Link-Refresh",   "Update linked formulas"},
    // Menu 97: /File Admin Reservation
    { 97,  1,       0, "Get",            "Reserve the file for saving"},
    { 97,  2,       0, "Release",        "Release the file-saving reservation"},
    // Menu 98: /File Erase
    { 98,  1,       0, "WK?",            "Erase a .WK? file"},
    { 98,  2,       0, "PRN",            "Erase a .PRN file"},
    { 98,  3,       0, "Graph",          "Erase a .PIC file"},
    { 98,  4,       0, "Other",          "Erase any file"},
    // Menu 99: /File List
    { 99,  1,       0, "WK?",            "List .WK? files"},
    { 99,  2,       0, "PRN",            "List .PRN files"},
    { 99,  3,       0, "Graph",          "List .PIC files"},
    { 99,  4,       0, "Other",          "List all files"},
    { 99,  5,       0, "Linked",         "List all files linked to formulas"},
    // Menu 100: /Graph Group: columns or rows as the data ranges
    {100,  1,       0, "Columnwise",     "Use columns as data ranges"},
    {100,  2,       0, "Rowwise",        "Use rows as data ranges"},
    // Menu 101: /Range Srch
    {101,  1,     102, "Labels",         ":102"},
    // Menu 102: /Range Srch Labels
    {102,  1,     103, "core::Find",           ":103"},
    {102,  2,     104, "Replace",        ":104"},
    // Menu 103: /Range Srch Labels Find
    {103,  1,       0, "Next",           "core::Find next match"},
    {103,  2,       0, "Quit",           "Return to READY mode"},
    // Menu 104: /Range Srch Labels Replace
    {104,  1,       0, "Replace",        "Replace this occurrence and find the next one"},
    {104,  2,       0, "All",            "Replace all remaining occurrences"},
    {104,  3,       0, "Next",           "Don't replace this occurrence -- find the next one"},
    {104,  4,       0, "Quit",           "Don't replace this occurrence -- return to READY mode"},
    // Menu 105: /Worksheet Column Column-Range
    {105,  1,       0, "Set-Width",      "Set the width of a range of columns"},
    {105,  2,       0, "Reset-Width",    "Reset a range of columns to global column width"},
    // Menu 106: /Worksheet Global Default Other International Negative
    {106,  1,       0, "Parentheses",    "Display parentheses around negative numbers"},
    {106,  2,       0, "Sign",           "Display minus sign in front of negative numbers"},
    // Menu 107: absent entries only, never shown
    {107,  1, kAbsent, "",               ""},
    {107,  2, kAbsent, "",               ""},
    {107,  3, kAbsent, "",               ""},
    {107,  4, kAbsent, "",               ""},
    // Menu 108: absent entries only, never shown
    {108,  1, kAbsent, "",               ""},
    {108,  2, kAbsent, "",               ""},
    {108,  3, kAbsent, "",               ""},
    {108,  4, kAbsent, "",               ""},
    // Menu 109: absent entries only, never shown
    {109,  1, kAbsent, "",               ""},
    {109,  2, kAbsent, "",               ""},
    {109,  3, kAbsent, "",               ""},
    {109,  4, kAbsent, "",               ""},
    // Menu 110: absent entries only, never shown
    {110,  1, kAbsent, "",               ""},
    {110,  2, kAbsent, "",               ""},
    {110,  3, kAbsent, "",               ""},
    {110,  4, kAbsent, "",               ""},
    // Menu 111: absent entries only, never shown
    {111,  1, kAbsent, "",               ""},
    {111,  2, kAbsent, "",               ""},
    {111,  3, kAbsent, "",               ""},
    {111,  4, kAbsent, "",               ""},
    // Menu 112: absent entries only, never shown
    {112,  1, kAbsent, "",               ""},
    {112,  2, kAbsent, "",               ""},
    {112,  3, kAbsent, "",               ""},
    {112,  4, kAbsent, "",               ""},
    // Menu 113: absent entries only, never shown
    {113,  1, kAbsent, "",               ""},
    {113,  2, kAbsent, "",               ""},
    {113,  3, kAbsent, "",               ""},
    {113,  4, kAbsent, "",               ""},
    // Menu 114: absent entries only, never shown
    {114,  1, kAbsent, "",               ""},
    {114,  2, kAbsent, "",               ""},
    {114,  3, kAbsent, "",               ""},
    {114,  4, kAbsent, "",               ""},
    // Menu 115: absent entries only, never shown
    {115,  1, kAbsent, "",               ""},
    {115,  2, kAbsent, "",               ""},
    {115,  3, kAbsent, "",               ""},
    {115,  4, kAbsent, "",               ""},
};
// clang-format on

static_assert(std::size(kTree) == kMenuTreeEntries, "the block holds 560 entries");

// Every menu owns a contiguous run of at least one row, menus in order; absent
// rows carry no text; an item's status and its ":N" description agree.
constexpr bool descriptionNamesMenu(std::string_view description, int menu) {
  // Tests whether a description is a colon followed by nothing but decimal digits that spell the
  // given menu number. For ":34" and 34 it returns true; for ":34" and 28, or for ordinary text
  // such as "Copy a cell [range]", it returns false. The length test comes first so that an empty
  // description is turned away before its first character is read. It also rejects a lone ":",
  // which would otherwise pass through the loop without a digit and count as menu 0.
  if (description.size() < 2 || description[0] != ':') return false;
  int n = 0;
  // Starts at 1 to step over the colon and runs to the very end, because the whole remainder has
  // to be the number, not just its beginning.
  for (std::size_t i = 1; i < description.size(); ++i) {
    char c = description[i];
    // One character outside 0 to 9 rejects the whole description, so ":5a" or ":5 " with a
    // trailing space does not name menu 5. Testing before the conversion below also keeps c - '0'
    // within 0 to 9.
    if (c < '0' || c > '9') return false;
    // Each new digit moves the earlier ones up a decimal place: ":101" goes through 1, 10 and 101.
    // Leading zeros do not change the result, so ":05" would match menu 5 as ":5" does. A run of
    // digits too long for an int cannot wrap round unnoticed in the static_assert below, because
    // signed overflow is not allowed in a constant expression and the build would stop.
    n = n * 10 + (c - '0');
  }
  // A properly written number can still be the wrong one. This is what catches a row whose status
  // was changed from 34 to 35 while its description kept ":34".
  return n == menu;
}

// Walks the table once and returns false at the first row that breaks a rule. The tests build on
// each other: the menu numbering is checked for every row, absent rows are then judged and left,
// and what remains is held to the rules for items. Being constexpr, it can run inside the
// static_assert that follows, which is its only caller. It remembers nothing but the menu of the
// row before, so codes are not compared with each other.
constexpr bool treeIsWellFormed() {
  // The menu number of the previous row. Starting from 0 lets the first row open menu 1, as a step
  // of one is allowed.
  int menu = 0;
  for (const MenuTreeEntry& e : kTree) {
    // A row may stay in the current menu or open the next one. After menu 4, a row for menu 6
    // fails because menu 5 would have no rows, and a row for menu 3 fails because that menu's rows
    // would no longer lie together. The directory depends on this: it stores only where each menu
    // starts and takes the next start as the end, so a stray row would be counted to whichever
    // menu it sits in.
    if (e.menu != menu && e.menu != menu + 1) return false;
    menu = e.menu;
    // Absent rows have to be dealt with before the item tests, since their empty names would fail
    // there. Both texts must be empty because the body leaves out the text of an absent entry;
    // words typed into such a row would otherwise vanish from the block without notice. The code
    // of an absent row is not tested.
    if (e.absent()) {
      if (!e.name.empty() || !e.description.empty()) return false;
      continue;
    }
    // An item needs a name and a code other than 0. Codes need not follow the display order or be
    // without gaps: the third row of menu 1 carries code 10, and menu 93 jumps from 11 to 21 and
    // then 31. A row can therefore be moved within its menu without changing its code, although
    // its entry number changes.
    if (e.name.empty() || e.code == 0) return false;
    // The highest status accepted for an item is the number of the last menu, 115. A mistyped 116
    // fails here even if its description says ":116" as well, and it must, because word 116 of the
    // directory is an end mark and not the start of a menu.
    if (e.status > kMenuTreeMenus) return false;
    // The two arms cover the two kinds of item. With a submenu, the description must spell its
    // number, as in "File" with status 5 and ":5". Without one, it must be real text that does not
    // begin with a colon, as in "Copy" with status 0. So a row whose status went back to 0 while
    // ":5" stayed behind is rejected. The || binds tighter than the ?:, which puts both of the
    // last tests in the status 0 arm. Several items may open the same submenu: menus 4, 28 and 66
    // all lead to menu 20.
    if (e.status != 0 ? !descriptionNamesMenu(e.description, e.status)
                      : e.description.empty() || e.description[0] == ':') {
      return false;
    }
  }
  // The numbering test has ruled out gaps, so the last row's menu number is also the number of
  // menus. Comparing it here catches menus cut off the end of the table, which no test on a single
  // row could notice: without the four rows of menu 115 the loop would finish at 114 with every
  // row in order.
  return menu == kMenuTreeMenus;
}
// Works together with the count assertion after the table. An added row must be balanced by a
// removed one, or kMenuTreeEntries must change with it. Where the row goes matters too, because
// every later row gets a new entry number: one more row in menu 2 would turn the first row of menu
// 3 from entry 17 into entry 18, and anything indexed by entry number would have to follow.
static_assert(treeIsWellFormed(), "menu rows out of order, or status and description disagree");

// Gives for each menu number the number of its first entry, counting entries from 1. Menu 1 has 12
// rows, so menu 2 starts at entry 13; menu 2 has 4, so menu 3 starts at entry 17. The entries of
// menu m run from word m up to, but not including, word m + 1, and the difference of the two words
// is the number of rows. Entry n is row n - 1 of kTree, so code that indexes the table with these
// values has to subtract one.
constexpr std::array<std::uint16_t, kMenuDirectoryWords> kDirectory = [] {
  std::array<std::uint16_t, kMenuDirectoryWords> d{};
  // Word 0 belongs to no menu, and the loop below leaves it alone because it raises menu before
  // storing. Setting it to 1, the same as word 1, keeps the words from decreasing anywhere up to
  // the end mark and makes "menu 0" an empty run.
  d[0] = 1;
  int menu = 0;
  // On the first row of menu m, menu still holds m - 1, so the inner loop runs once and stores
  // this row's entry number; on the other rows of that menu it does not run. Row 0 sets word 1 to
  // 1, row 12 sets word 2 to 13, and rows 13 to 15 change nothing. The inner loop relies on rows
  // that ascend by menu: it moves forward only, and a row with a lower menu number would leave no
  // trace here.
  for (std::size_t i = 0; i < std::size(kTree); ++i) {
    while (menu < kTree[i].menu) d[++menu] = static_cast<std::uint16_t>(i + 1);
  }
  // One word past the last menu holds the number after the last entry, 561. With it the last menu
  // is measured like the others: menu 115 starts at 557, and 561 - 557 gives its four rows.
  // Without it each reader would need a special case there. The array must have room for index
  // 116, and a smaller one would stop the build, because an index out of range cannot be part of a
  // constant expression.
  d[kMenuTreeMenus + 1] = static_cast<std::uint16_t>(std::size(kTree) + 1);
  return d;
}();

// Counts the text bytes of an entry: name and description, each with a zero byte after it.
// "Worksheet" and ":34" give 9 + 1 + 3 + 1 = 14. The result is used twice, by bodySize to reserve
// room and by kBody as the length stored in the entry, so it has to match what putText writes byte
// for byte. An absent entry gives 0 and not 2, because even the two zero bytes are left out.
constexpr std::size_t textLength(const MenuTreeEntry& e) {
  return e.absent() ? 0 : e.name.size() + 1 + e.description.size() + 1;
}

// Measures the body before it is written. The length of a std::array is part of its type, so it
// must be known before the array can be declared, and this separate pass supplies it. The sum has
// to cover exactly what kBody writes: the directory and all the entries.
constexpr std::size_t bodySize() {
  // The directory's share, two bytes for each word. It is written last in the body, but for the
  // sum the order makes no difference.
  std::size_t size = 2 * kMenuDirectoryWords;
  // The 4 is the fixed part of an entry: one byte of code, one of status and two of text length.
  // An absent row adds just these 4 bytes, while the Worksheet row adds 4 + 14 = 18. A field added
  // to the entry in kBody has to be added to this number too.
  for (const MenuTreeEntry& e : kTree) size += 4 + textLength(e);
  return size;
}

// The finished body: the entries in table order, each with its text directly behind its fixed
// part, and then the directory. The lambda runs in the compiler, so there is no work at start-up
// and no dependence on the order in which globals are initialised. Entries differ in length, and
// the directory holds entry numbers, not byte offsets. To reach entry 13, a reader of the raw
// bytes has to step over the 12 entries before it.
constexpr auto kBody = [] {
  // Measuring and filling have to agree, and the two ways of getting it wrong behave differently.
  // Writing more than bodySize() indexes past the end, which the compiler rejects in a constant
  // expression. Writing less gives no error: the braces have set every byte to 0, so the body
  // would simply end in extra zeros. At the return, at should equal the size of b.
  std::array<std::uint8_t, bodySize()> b{};
  // The write position, shared by the loops and, through capture by reference, by both lambdas.
  // Each byte written moves it on by one, so the order of the statements below is the layout of
  // the block.
  std::size_t at = 0;
  // Stores a 16-bit value low byte first, whatever the byte order of the machine that compiles it.
  // The directory's end mark 561 is 0x0231 and becomes 0x31, 0x02. A value above 65535 would lose
  // its upper bits in the second cast without an error; the text lengths and entry numbers passed
  // here go no higher than 561.
  auto put16 = [&](std::size_t v) {
    b[at++] = static_cast<std::uint8_t>(v & 0xFF);
    b[at++] = static_cast<std::uint8_t>(v >> 8);
  };
  // Copies the characters and closes them with a zero byte, so ":5" takes three bytes. The zero
  // has to be written separately because the size of a string_view does not include a terminator.
  // An empty string would still take one byte, which is why absent entries must not come through
  // here. A name or description must not contain a zero byte itself, or a reader that stops at the
  // first one would see the text end early.
  auto putText = [&](std::string_view s) {
    for (char c : s) b[at++] = static_cast<std::uint8_t>(c);
    b[at++] = 0;
  };
  // Keeps the order of the table, because the directory counts entries in that order; skipping or
  // sorting rows here would make its starts refer to other entries. The menu number is not written
  // into the entry. A reader gets it from the directory instead: entry 14 belongs to menu 2, since
  // it lies between word 2, which is 13, and word 3, which is 17.
  for (const MenuTreeEntry& e : kTree) {
    // The first row shows the fixed part in full: code 1, status 34, then 14 and 0 for the text
    // length, followed by the 14 bytes of "Worksheet" and ":34" with their zeros. Code and status
    // take one byte each, so menu numbers in the status must stay within a byte, as 115 does.
    b[at++] = e.code;
    b[at++] = e.status;
    // The length is written for absent entries as well, as 0, so that the fixed part is four bytes
    // throughout. It counts only the text after it. A reader can add it to the position behind the
    // length field and land on the next entry without searching for zero bytes.
    put16(textLength(e));
    // Has to make the same choice as textLength. If the two empty strings of an absent row were
    // written, they would add two zero bytes that neither the length field nor bodySize counts,
    // and a reader would take them for the start of the next entry.
    if (!e.absent()) {
      putText(e.name);
      putText(e.description);
    }
  }
  // The directory goes in word by word, starting with the unused word 0, so that word m stays at 2
  // * m bytes from the directory's start. Since it has a fixed size and ends the body, it can be
  // found by counting back 2 * kMenuDirectoryWords bytes from the end, without walking the
  // entries.
  for (std::uint16_t word : kDirectory) put16(word);
  return b;
}();

}  // namespace

// Returns a view of the table itself, not a copy. The table is a constant that lives as long as
// the program, so the span may be kept. Row index and entry number differ by one: entry 1 is
// element 0. Absent rows are included, so a caller that lists a menu's items has to pass over
// those for which absent() is true; menu 1 has 12 rows but only 11 items.
std::span<const MenuTreeEntry> menuTree() { return kTree; }

// With d as this directory, the rows of menu m are menuTree().subspan(d[m] - 1, d[m + 1] - d[m]).
// For menu 2 that is subspan(12, 4), the rows Both, Horiz, Vert and Clear. This holds for m from 1
// to 115; word 116 serves only as the end of menu 115. The number of words is part of the span's
// type, so a caller can rely on it at compile time. The words are views of a constant and stay
// valid for the whole run.
std::span<const std::uint16_t, kMenuDirectoryWords> menuTreeDirectory() { return kDirectory; }

// Builds the header afresh on each call and returns it by value, so the caller owns its copy and
// may change it without touching anything here.
std::array<std::uint8_t, kMenuHeaderSize> menuBlockHeader() {
  // The order of the initialisers is the layout: four bytes of magic, two of entry count and two
  // of menu count, each low byte first on any machine. The 560 entries are 0x0230 and give 0x30,
  // 0x02; the 115 menus give 0x73, 0x00. Both counts are the constants that the assertions hold
  // the table to, so they cannot drift from what the body contains. A kMenuHeaderSize below eight
  // would not compile, and bytes beyond the eighth would be 0.
  return {static_cast<std::uint8_t>(kMenuBlockMagic & 0xFF),
          static_cast<std::uint8_t>((kMenuBlockMagic >> 8) & 0xFF),
          static_cast<std::uint8_t>((kMenuBlockMagic >> 16) & 0xFF),
          static_cast<std::uint8_t>(kMenuBlockMagic >> 24),
          static_cast<std::uint8_t>(kMenuTreeEntries & 0xFF),
          static_cast<std::uint8_t>(kMenuTreeEntries >> 8),
          static_cast<std::uint8_t>(kMenuTreeMenus & 0xFF),
          static_cast<std::uint8_t>(kMenuTreeMenus >> 8)};
}

// The span starts at the code byte of the first entry and ends with the last directory word; the
// header is not part of it and has to be fetched with menuBlockHeader. Its length is exactly
// bodySize(). Like the other views it refers to a constant, so nothing needs to be freed and
// repeated calls return the same bytes.
std::span<const std::uint8_t> menuBlockBody() { return kBody; }

}  // namespace shell
