// entry_template.h: entry templates: pictures that shape what may be typed
// into a cell, and validation formulas that must accept the entry.
//
// A template comes from the template table ({TEMPLATETABLE}), a range of at
// least four columns, one row per template:
//
//   COLUMN  CONTENTS
//   first   a number: the help topic shown when an entry is rejected
//   second  a label holding a range address: the cells the template applies to
//   third   a label: the picture
//   fourth  the validation: a label holding a formula, or ":" and a range
//
// The cell in the table's first column one row above the table is the
// transfer cell: it receives the typed value before the validation runs, so
// that validation formulas can read it. A cell without a picture of its own
// takes one from its style: "L" for the yes/no format, a date or time picture
// for the date and time formats (a date's year has four places, "99-AAA-9999":
// a cell's edit text shows a year outside 1900 to 1999 with four digits).
//
// Picture placeholders:
//
//   !  any character, letters made upper case    A  a letter
//   #  a digit, blank, "+" or "-"                 L  T, F, Y or N (upper-cased)
//   9  a digit                                    N  a letter or a digit
//   X  any character                              Y  Y or N (upper-cased)
//
// Every other character is a literal: shown, and skipped by the cursor. The
// edit line of a template is always the picture's length; the cursor stands
// on a placeholder, or just after the last one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/saved_state.h"
#include "display/line_editor.h"
#include "store/range_address.h"

namespace display {

// Template types.
namespace tpl {
constexpr int Text = 0;
constexpr int Numeric = 1;
constexpr int Logical = 2;
constexpr int Date = 3;
constexpr int Time = 4;
}  // namespace tpl

struct TemplateState {
  // The setting, kept with the application.
  store::RangeAddress table;     // the template table; firstColumn 0 = none
  // The template of the cell being entered (FindTemplate).
  bool active;                   // a picture applies
  int tableRow;                  // the sheet row of its table row, 0 none
  char picture[kEditLineMax + 1];
  int length;                    // of the picture
  int type;                      // tpl::Text .. tpl::Time
  int firstPlaceholder;          // 1-based positions, 0 when there is none
  int lastPlaceholder;
  // Shows a help topic after a rejected entry (the help screens); null: none.
  void (*showHelp)(int topic);
};
extern TemplateState gTemplate;

// No table, no template, no help hook.
void ResetTemplates();

// The template table as a member of the saved state (core/saved_state.h).
std::span<const core::SavedField> templateSavedFields();

// Sets the template state for a cell: the smallest range of the table that
// holds it (the upper row on a tie) gives its picture, else its style.
void FindTemplate(int column, int row);

// Forgets the cell's template (the end of an entry).
void EndTemplate();

// Runs the template's validation on the value on top of the string stack
// (which stays there): true when the entry is accepted. The value goes into
// the transfer cell first. Shows 331 for an invalid validation and 332 for a
// table in row 1; shows the row's help topic after a rejection.
bool ValidateEntry(int column, int row);

// ---- Editing a template line -------------------------------------------------------
// `line` holds the picture's length of characters; `cursor` is 1-based. The
// functions that answer false have changed nothing: the caller beeps.

// The picture with its placeholders blank; the answer is the first cursor
// position (the first placeholder, or 1).
int StartTemplateLine(char* line);

// Types a start text into a fresh template line: the picture's literals are
// taken out of it (not a numeric template's decimal point, nor a date's
// separators, which end a short field as typed ones do), a numeric text gets
// a decimal point when it has none, and its characters are typed one by one
// up to the last placeholder; a refused blank skips a placeholder.
void MergeIntoTemplate(char* line, std::string_view text, int* cursor);

// A character typed at the cursor.
bool TemplateType(char* line, int* cursor, char c);

// Left, Right: to the previous or next placeholder (Right from the last one
// goes just after it).
bool TemplateLeft(int* cursor);
bool TemplateRight(int* cursor);

// Del: the placeholders after the cursor move one placeholder left, the
// last becomes blank.
bool TemplateDelete(char* line, int cursor);

// Whether a picture character is a placeholder.
bool isPlaceholder(char c);

}  // namespace display
