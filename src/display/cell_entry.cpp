// cell_entry.cpp: EnterCell, the write permission, and storing entered values.
#include "display/cell_entry.h"

#include <cstring>

#include "core/coding.h"
#include "core/international_settings.h"
#include "core/string_stack.h"
#include "display/entry_template.h"
#include "display/line_editor.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/changed_cells.h"
#include "formula/compiler.h"
#include "formula/date_time.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "macro/macro_engine.h"
#include "shell/prompts.h"
#include "store/cell_store.h"
#include "store/structural_edits.h"

namespace display {

// Takes an entry for the cell under the pointer from permission check through editing, compiling
// and validation to the cell store; the check and the store can also be used without the editor.
// Values travel on the string stack: EnterCell keeps the edit line there through all retries, and
// each pass puts its value above it. Success or refusal is left in status, with a message for a
// refusal. The helpers work on the store's current cell, so FindCell has to come before them, and
// again after the record has been created or split.
CellEntryState gCellEntry;

namespace {

enum class CellKind { None, Numeric, Text };

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A macro with a pause bit set does not count, so the secured permissions apply again while the
// user answers it.
bool macroRunsFreely() { return macro::gMacro.level > 0 && macro::gMacro.pauseBits == 0; }

// Only records the refusal; the caller still has to pop its value and return.
void refuse(core::Msg message) {
  gCellEntry.status = -1;
  gCellEntry.message = message;
}

// Whether the current cell's style has the yes/no format (a number cell that
// follows the window default takes the default's).
bool hasYesNoFormat() {
  // Loading the style overwrites gStyles.working, so a caller that has prepared a style there
  // would lose it.
  if (!store::CellFound() || store::isSpecialKind(store::gCurrentCell.flags)) return false;
  store::LoadCellStyle();
  std::uint16_t kind = store::gStyles.working.formatKind;
  if (!store::isTextKind(store::gCurrentCell.flags) && (kind & fk::FollowDefault)) {
    kind = windowRecord(currentWindow()).defaultStyle.formatKind;
  }
  return (kind & fk::YesNo) != 0;
}

// The text a cell starts its edit with, pushed: for a number, what the cell
// shows when a logical, date or time template applies, else its plain text.
void pushStartText(int column, int row, std::int16_t startMode) {
  // The value state is tested ahead of the kind, so a text cell in the ERR state also starts as
  // @ERR. The leading @ makes startsValue take the text back as a value, not a label.
  store::FindCell(column, row);
  std::uint16_t flags = store::gCurrentCell.flags;
  switch (flags & store::kValueStateMask) {
    case store::kStateErr: core::PushText("@ERR"); return;
    case store::kStateNa: core::PushText("@NA"); return;
    default: break;
  }
  if (store::isTextKind(flags)) {
    // In every mode but kStartEditText, EnterCell expects a label's text to begin with its prefix
    // character.
    if (startMode == kStartEditText) {
      store::PushCellText();
    } else {
      store::PushCellEditText();
    }
    return;
  }
  if ((flags & store::kValueStateMask) == store::kStateEmpty) {
    core::PushEmpty();
    return;
  }
  if (gTemplate.active && (gTemplate.type == tpl::Logical || gTemplate.type == tpl::Date || gTemplate.type == tpl::Time)) {
    // As the cell shows in a column wide enough for it: a narrow column's
    // asterisks are no date.
    DisplayText shown;
    formatCellForDisplay(column, row, kMaxDisplayText, currentWindow(), &shown);
    core::PushText(std::string_view(shown.text, static_cast<std::size_t>(shown.length)));
    core::Trim();
    return;
  }
  store::PushValueAt();
  ValueToEditText();
}

// The edited text as a template type reads it: a numeric template drops its
// thousands separators and blanks.
int numericText(char* text, int n) {
  // Compacts in place and writes no closing zero, so only the returned count is valid afterwards:
  // "1,234 " with a comma as separator becomes "1234" and returns 4.
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (text[i] != ' ' && text[i] != core::gInternational.thousandsSeparatorChar) text[kept++] = text[i];
  }
  return kept;
}

// Makes the current record a label holding the string on top (popped).
void storeTopAsLabel() {
  std::uint16_t flags = store::gCurrentCell.flags;
  if (!store::isTextKind(flags)) {
    store::WriteReal(0.0);  // a number's payload is no stored text
    flags = static_cast<std::uint16_t>((flags & ~store::kKindMask) | store::kKindLabel);
  }
  // Clears an earlier ERR or NA state, which pushStartText would otherwise show in place of the
  // new label.
  store::WriteFlags(static_cast<std::uint16_t>(flags & ~store::kValueStateMask));
  store::StoreTopLabel(0);
  core::Pop();
}

}  // namespace

bool startsValue(std::string_view text) {
  // Only the first character decides: -5 and (A1) are values, 'x and Total are labels, and "3
  // apples" goes to the compiler. A currency character of 0 means there is none to compare.
  if (text.empty()) return false;
  char c = text[0];
  if (c >= '0' && c <= '9') return true;
  if (core::gInternational.currencyChar != 0 && c == core::gInternational.currencyChar) return true;
  return std::string_view(".+-$(,#@").find(c) != std::string_view::npos;
}

void ResetCellEntry() {
  gCellEntry = CellEntryState{};
  // Must not stay 0: EnterCell adds no prefix when the one it has chosen is 0.
  gCellEntry.defaultPrefix = '\'';
}

bool PairRefuses(std::uint8_t pair) {
  // The byte holds each permission twice. The bit in its own place refuses everybody; the same bit
  // moved up by SecuredShift refuses unless a macro is running freely.
  std::uint8_t bits = gCellEntry.protectionByte;
  if (bits & pair) return true;
  return (bits & (pair << perm::SecuredShift)) != 0 && !macroRunsFreely();
}

bool IsInputCell() {
  if (!store::CellFound()) return false;
  std::uint16_t flags = store::gCurrentCell.flags;
  if (store::isSpecialKind(flags)) return false;
  // A calculated cell is answered before its style is loaded, so gStyles.working may still hold
  // another cell's style on return.
  if (flags & store::kCalculatedBit) return true;
  store::LoadCellStyle();
  return (store::gStyles.working.attributes & attr::FillMask) != 0;
}

// Judges the store's current cell, so the caller must have looked it up. On success the message
// keeps its old text; only status tells the outcome.
void CheckWritePermission() {
  gCellEntry.status = 0;
  bool exists = store::CellFound();
  std::uint16_t flags = exists ? store::gCurrentCell.flags : 0;
  bool input = IsInputCell();
  if (!exists) {
    if (PairRefuses(perm::NoCell)) refuse(core::Msg::SecuredCell);
  } else {
    if (!input && PairRefuses(perm::NotInput)) refuse(core::Msg::SecuredCell);
    // Needed although IsInputCell loads styles too, because that returns early for calculated
    // cells, the very ones whose highlight is tested next.
    store::LoadCellStyle();
    bool highlighted = (store::gStyles.working.attributes & attr::Highlight) != 0;
    if ((flags & store::kCalculatedBit) && !highlighted && PairRefuses(perm::Calculated)) {
      refuse(core::Msg::SecuredCell);
    }
  }
  // Worksheet protection is a second barrier that does not go through PairRefuses, so a running
  // macro is bound by it as well. It lets through only an existing input cell without the
  // protected bit.
  if (gCellEntry.status == 0 && gWorksheet.protectionOn) {
    if (!exists || !input || (flags & store::kProtectedBit)) refuse(core::Msg::ProtectedCell);
  }
}

// Expects the value on top of the stack and the write permission already checked; of the
// permissions it tests only the one for a change of type. The refusals pop the value, as storing a
// label does.
void StoreEnteredValue(int column, int row) {
  gCellEntry.status = 0;
  formula::NoteChangedCell(column, row);
  bool isString = core::TopKind() == core::kKindString;
  store::FindCell(column, row);
  if (!store::CellFound()) {
    store::gStyles.working = {attr::FillBlank, fk::NewCell, 0};
    int style = store::InternStyle();
    // Without a style index no cell can be created, so the value is dropped and the entry refused.
    if (style < 0) {
      core::Pop();
      refuse(core::Msg::SecuredCell);
      return;
    }
    // The style index shares the flag word with the kind. A new cell starts with the protected
    // bit, so once worksheet protection is on it refuses further entries.
    std::uint16_t flags = static_cast<std::uint16_t>((isString ? store::kKindLabel : store::kKindReal) |
                                                     store::kProtectedBit | style);
    store::CreateCells(column, row, column, row, flags);
    // storeTopAsLabel reads the flags of the current cell, which must now be the new record.
    store::FindCell(column, row);
    if (isString) {
      storeTopAsLabel();
    } else {
      formula::StoreResult(column, row);
    }
    return;
  }

  std::uint16_t flags = store::gCurrentCell.flags;
  bool typeFixed = PairRefuses(perm::TypeChange);
  if (store::isSpecialKind(flags)) {
    // Where the type is fixed, a special record still accepts a string but no value.
    if (!isString && typeFixed) {
      core::Pop();
      refuse(core::Msg::SecuredCell);
      return;
    }
    store::SplitRunAt(column, row);
    // The split changes the records, so the cell is looked up again before anything is written to
    // it.
    store::FindCell(column, row);
  } else if (typeFixed && store::isTextKind(flags) != isString) {
    core::Pop();
    refuse(core::Msg::SecuredCell);
    return;
  }
  if (isString) {
    storeTopAsLabel();
  } else {
    formula::StoreResult(column, row);
  }
  // Whatever was typed over a formula, label or number, now overrides it:
  // otherwise the next recalculation would put the formula's value back.
  if (flags & store::kCalculatedBit) {
    // Storing has rewritten the flags, so they are read afresh; the copy taken above only tells
    // that the cell was calculated.
    store::FindCell(column, row);
    store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kOverrideBit));
  }
}

// Shows no message and starts no recalculation, unlike EnterCell; the caller reads
// gCellEntry.status and does both if it wants them.
void StoreValueChecked(int column, int row) {
  store::FindCell(column, row);
  CheckWritePermission();
  if (gCellEntry.status != 0) {
    core::Pop();
    return;
  }
  StoreEnteredValue(column, row);
}

void StoreLabelChecked(int column, int row) {
  if (core::TopKind() == core::kKindString) {
    // The stack has no way to put a character in front, so the text goes through a buffer that
    // starts with the prefix. It is cut to kEditLineMax characters and ends at a zero byte; values
    // other than strings pass unchanged.
    char text[kEditLineMax + 2];
    text[0] = '\'';
    core::PopOut(std::span<char>(text + 1, sizeof text - 1));
    core::PushText(std::string_view(text, std::strlen(text)));
  }
  StoreValueChecked(column, row);
}

// Returns 0 when the entry was stored and -1 when it was refused or cancelled. The end key is set
// only after a successful store and is None otherwise.
int EnterCell(std::int16_t startMode, core::KeyCode typed) {
  const int column = gWorksheet.pointerColumn, row = gWorksheet.pointerRow;
  gCellEntry.endKey = core::key::None;

  // 1. The template, and whether the cell may be written.
  FindTemplate(column, row);
  store::FindCell(column, row);
  CheckWritePermission();
  if (gCellEntry.status != 0) {
    EndTemplate();
    core::ShowMessageError(gCellEntry.message);
    return gCellEntry.status;
  }

  // 2. What may change, and what the cell is.
  bool typeChangesAllowed = gTemplate.active || !PairRefuses(perm::TypeChange);
  store::FindCell(column, row);
  bool exists = store::CellFound();
  CellKind kind = !exists ? CellKind::None
                  : store::isTextKind(store::gCurrentCell.flags) ? CellKind::Text
                                                                  : CellKind::Numeric;
  bool yesNo = hasYesNoFormat();
  bool inCell = gCellEntry.inCellEditing;

  // 3. The text the edit starts with.
  char setAside = 0;
  int cursor = 0;
  if (startMode == kStartNewEntry || !exists) {
    core::PushEmpty();
  } else {
    pushStartText(column, row, startMode);
    bool prefixed = kind == CellKind::Text && startMode != kStartEditText && core::TopKind() == core::kKindString;
    // The prefix is hidden from the user under a template or while editing in the cell by hand. A
    // cell holding ^Total is then edited as Total, and step 10 puts the ^ back.
    if (prefixed && (gTemplate.active || (inCell && !macroRunsFreely()))) {
      setAside = static_cast<char>(core::TakeFirstChar());
    }
  }
  if (gTemplate.active) {
    char line[kEditLineMax + 1];
    cursor = StartTemplateLine(line);
    // An empty start text leaves the cursor where StartTemplateLine put it. The merged line then
    // replaces the start text as the one item that serves as edit line.
    if (core::TopLength() > 0) MergeIntoTemplate(line, core::TopText(), &cursor);
    core::Pop();
    core::PushText(std::string_view(line, static_cast<std::size_t>(gTemplate.length)));
  }

  std::int16_t savedMode = gWorksheet.mode;
  if (startMode == kStartEditCell || startMode == kStartEditText) setMode(kModeEdit);
  setEditPrompt("");
  std::int16_t mode = startMode;
  // The key that began a new entry is handed to the editor as its first input, or the first
  // character typed would be lost.
  gLineEditor.firstKey = startMode == kStartNewEntry ? typed : core::key::None;
  bool stored = false;

  // Each "continue" below means a refused entry: the edit line is still on the stack and is edited
  // again with the cursor, mode and place of editing carried over.
  for (bool again = false;; again = true) {
    // 4. Edit. After a refused entry the line is edited as a cell is (-44),
    // so that the movement keys move in it instead of ending it again.
    if (again && mode == kStartNewEntry) mode = kStartEditCell;
    gLineEditor.inCell = inCell;
    gLineEditor.withTemplate = gTemplate.active;
    gLineEditor.startCursor = cursor;
    int result = EditLine(mode);
    mode = gLineEditor.startMode;
    inCell = gLineEditor.inCell;
    cursor = gLineEditor.cursor;
    if (result == kEditCancelled) {
      gCellEntry.status = -1;
      break;
    }
    char text[kEditLineMax + 2];
    // A copy, so that the changes made to text in the next steps never reach the edit line and a
    // retry shows what the user typed.
    core::CopyOut(std::span<char>(text, kEditLineMax + 1));
    int n = static_cast<int>(std::strlen(text));

    // 5. A logical entry: Y or T is 1, N or F is 0.
    bool logical = yesNo || (gTemplate.active && gTemplate.type == tpl::Logical);
    // A text cell whose type is fixed keeps its Yes as text. Elsewhere only the first letter
    // counts: "yes" becomes "1" and "False" becomes "0", which then pass as values.
    if (logical && (typeChangesAllowed || kind != CellKind::Text) && n > 0) {
      char c = upper(text[0]);
      if (c == 'Y' || c == 'T' || c == 'N' || c == 'F') {
        text[0] = c == 'Y' || c == 'T' ? '1' : '0';
        n = 1;
      }
    }

    // 6. Numeric, date and time templates.
    bool isText = true;
    if (gTemplate.active && gTemplate.type == tpl::Numeric) {
      n = numericText(text, n);
      // Nothing but blanks and separators was entered, so the user is put back on the first place
      // to fill.
      if (n == 0) {
        mode = kStartEditCell;
        cursor = gTemplate.firstPlaceholder;
        continue;
      }
    } else if (gTemplate.active && (gTemplate.type == tpl::Date || gTemplate.type == tpl::Time)) {
      std::string_view t(text, static_cast<std::size_t>(n));
      std::int32_t v = gTemplate.type == tpl::Date ? formula::DateFromText(t) : formula::TimeFromText(t);
      // A negative result means the text is no date or time. Valid ones are pushed directly, a
      // date as a long and a time as a real, and skip the compiler.
      if (v < 0) {
        shell::Beep();
        continue;
      }
      if (gTemplate.type == tpl::Date) {
        core::PushLong(v);
      } else {
        core::PushReal(formula::SecondsToFraction(v));
      }
      isText = false;
    }

    // 7. A label, or a value compiled and evaluated once.
    bool label = false;
    bool labelFromFormula = false;
    if (isText) {
      bool value;
      // A numeric template always compiles. A text cell under another template, or with a fixed
      // type, always takes a label, so 123 is stored there as text. In the remaining cases the
      // first character decides.
      if (gTemplate.active && gTemplate.type == tpl::Numeric) {
        value = true;
      } else if (kind == CellKind::Text && (gTemplate.active || !typeChangesAllowed)) {
        value = false;
      } else {
        value = startsValue(std::string_view(text, static_cast<std::size_t>(n)));
      }
      core::PushText(std::string_view(text, static_cast<std::size_t>(n)));
      if (value) {
        formula::CompileResult r = formula::CompileFormula();
        if (r.kind == formula::EntryKind::Error || !r.valueLeft) {
          shell::Beep();
          // The cursor goes to the error, at most one place behind the text: with 5 characters and
          // an error position of 7, 8 is cut to 6. Under a template the cursor stays, since the
          // compiled text may have lost separators and its positions would not match the line.
          if (r.kind == formula::EntryKind::Error && !gTemplate.active) {
            int at = formula::gCompiler.errorPosition + 1;
            cursor = at > n + 1 ? n + 1 : at;
          }
          continue;
        }
        // A formula that yields a string is stored as a label. It gets its prefix here, and
        // labelFromFormula keeps step 10 from adding a second one.
        if (core::TopKind() == core::kKindString) {
          char quoted[kEditLineMax + 2];
          quoted[0] = '\'';
          core::PopOut(std::span<char>(quoted + 1, sizeof quoted - 1));
          core::PushText(std::string_view(quoted, std::strlen(quoted)));
          label = labelFromFormula = true;
        }
      } else {
        label = true;
      }
    }

    // 8. The template's validation.
    if (gTemplate.active && !ValidateEntry(column, row)) {
      // Takes the refused value off, so that the edit line is on top again for EditLine.
      core::Pop();
      continue;
    }

    // 9. A change of type where none is allowed.
    if (!gTemplate.active && !typeChangesAllowed &&
        ((label && kind == CellKind::Numeric) || (!label && kind == CellKind::Text))) {
      // StoreEnteredValue would refuse this too, but that ends the entry; caught here, the line
      // can still be corrected.
      shell::Beep();
      core::Pop();
      continue;
    }

    // 10. The prefix of a typed label.
    if (label && !labelFromFormula) {
      char prefix = 0;
      if (mode == kStartEditCell && setAside != 0) {
        prefix = setAside;
      } else if (setAside != 0 || n == 0 || store::AlignmentOfPrefix(text[0]) < 0) {
        prefix = gCellEntry.defaultPrefix;
      }
      if (prefix != 0) {
        core::Pop();
        core::PushEmpty();
        core::AppendChar(static_cast<std::uint8_t>(prefix));
        // Prefix and text together stay within kEditLineMax, so a completely full line loses its
        // last character.
        core::AppendBytes(text, n < kEditLineMax ? n : kEditLineMax - 1);
      }
    }

    // 11. Store.
    StoreEnteredValue(column, row);
    if (gCellEntry.status != 0) {
      core::ShowMessageError(gCellEntry.message);
    } else {
      stored = true;
      gCellEntry.endKey = gLineEditor.endKey;
    }
    break;
  }

  // Cancelled and stored entries both leave through here, so the stack, template, editor flags and
  // mode are restored either way.
  core::Pop();  // the edit line
  EndTemplate();
  gLineEditor.inCell = false;
  gLineEditor.withTemplate = false;
  if (gWorksheet.mode != savedMode) setMode(savedMode);
  if (gScreen.worksheetShown) {
    drawPanel();
    redrawRows(row);
  }
  if (stored) formula::RecalcIfAutomatic();
  return gCellEntry.status;
}

// {==== The saved state ============================================================

namespace {

// The default label prefix is one of ' ^ "; anything else loads as '.
bool loadDefaultPrefix(std::span<const std::uint8_t> member, core::SavedStrings) {
  std::int16_t prefix = core::getSigned16(member.data());
  gCellEntry.defaultPrefix = prefix == '^' || prefix == '"' ? static_cast<char>(prefix) : '\'';
  // Always true: an unknown prefix is replaced, since answering false would refuse the whole
  // program file.
  return true;
}
void saveDefaultPrefix(std::span<std::uint8_t> member, core::SavedStrings) {
  core::put16(member.data(), static_cast<unsigned>(gCellEntry.defaultPrefix));
}

// InCellEditing lies in the room of the image that is read only when the image carries
// kOwnMembersMark; the prefix is read from any image.
constexpr core::SavedField kSavedFields[] = {
    core::customField<core::SavedMember::DefaultLabelPrefix>(loadDefaultPrefix, saveDefaultPrefix),
    core::flagField<core::SavedMember::InCellEditing>(&gCellEntry.inCellEditing),
};

}  // namespace

std::span<const core::SavedField> cellEntrySavedFields() { return kSavedFields; }

// }====

}  // namespace display
