// range_name_commands.cpp: the Range Name commands.
#include "store/range_name_commands.h"

#include <string>
#include <vector>

#include "shell/prompts.h"
#include "shell/string_stack.h"
#include "store/cell_store.h"
#include "store/name_chooser.h"
#include "store/range_prompt.h"
#include "store/ranges.h"

namespace store {

namespace {

// Runs the commands that create, delete, reset and list range names. Names travel on the string
// stack and ranges in gCurrentRange: a command pushes a name and calls CreateRangeName,
// DeleteRangeName or FindRangeName, which pop it. The label commands and the listing use
// gCurrentRange as a work register and restore it before they end.
constexpr std::size_t kMaxDeleteName = 80;

// The top string, popped.
std::string popText() {
  std::string text(shell::TopText());
  shell::Pop();
  return text;
}

// Labels: every label cell of the accepted range names its neighbour
// (dc, dr) away.
void labelsNameNeighbours(int dc, int dr) {
  if (PromptRange() != kRangeAccepted) return;
  struct Label {
    int column, row;
    std::string text;
  };
  // The labels are read first: creating names changes the store under a scan.
  std::vector<Label> labels;
  RangeAddress range = gCurrentRange;
  BeginRangeScan();
  while (NextRangeCell()) {
    std::uint16_t flags = gCurrentCell.flags;
    if (!isTextKind(flags) || (flags & kValueStateMask) == kStateEmpty) continue;
    char text[kMaxStoredText];
    int n = CopyText(text);
    if (n <= 0) continue;
    // A run record stands for several rows with the same text, so each row gets its own entry,
    // clipped to the accepted range. A run at row 3 with count 5 covers rows 3 to 7; a range of
    // rows 5 to 6 takes only 5 and 6.
    int first = gCurrentCell.row, last = isRunRecord(flags) ? first + ReadRunCount() - 1 : first;
    for (int row = first < range.firstRow ? range.firstRow : first; row <= last && row <= range.lastRow; ++row) {
      labels.push_back({gCurrentCell.column, row, std::string(text, static_cast<std::size_t>(n))});
    }
  }
  // CreateRangeName overwrites the range of a name that exists, so of two equal labels the one
  // read later wins.
  for (const Label& l : labels) {
    // With dc 1 and dr 0 a label in A5 names B5..B5.
    int column = l.column + dc, row = l.row + dr;
    if (column < 1 || column > gCellStore.sheetLastColumn || row < 1 || row > gCellStore.sheetLastRow) {
      shell::Beep();
      continue;
    }
    gCurrentRange = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
                     static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
    shell::PushText(std::string_view(l.text).substr(0, kMaxRangeNameLength));
    CreateRangeName();
  }
  gCurrentRange = range;
}

}  // namespace

void RangeNameCreate() {
  for (;;) {
    if (ChooseName(static_cast<shell::MessageId>(shell::Msg::EnterRangeName), kRangeNameColumn) == 0) return;
    std::string name = popText();
    // A name that already denotes a range (an address, or a name that exists)
    // offers that range.
    std::string offered;
    shell::PushText(name);
    if (ParseRangeQuiet()) {
      PushRangeText();
      offered = popText();
    }
    gRangePrompt.prompt = static_cast<shell::MessageId>(shell::Msg::EnterRange);
    std::int16_t status = PromptRange(offered);
    // Cancelling the range goes back to the choice of a name; any other status but acceptance ends
    // the command.
    if (status == kRangeCancelled) continue;
    if (status != kRangeAccepted) return;
    shell::PushText(std::string_view(name).substr(0, kMaxRangeNameLength));
    CreateRangeName();
    return;
  }
}

void RangeNameDelete() {
  if (ChooseName(static_cast<shell::MessageId>(shell::Msg::EnterRangeNameToDelete), kRangeNameColumn) == 0) return;
  std::string name = popText().substr(0, kMaxDeleteName);
  shell::PushText(name);
  // Zero means deleted; a name not found gives a negative row. The search has popped the pushed
  // name by then, so the message uses the copy.
  if (DeleteRangeName() == 0) return;
  shell::PushMessage(shell::Msg::RangeNameDoesNotExist);
  shell::AppendColonBlank();
  shell::AppendText(name);
  shell::ShowError();
}

void RangeNameLabelsRight() { labelsNameNeighbours(1, 0); }
void RangeNameLabelsDown() { labelsNameNeighbours(0, 1); }
void RangeNameLabelsLeft() { labelsNameNeighbours(-1, 0); }
void RangeNameLabelsUp() { labelsNameNeighbours(0, -1); }

void RangeNameReset() {
  if (gRanges.nameCount > 0) DeleteCells(kRangeNameColumn, 1, kRangeNameColumn, gRanges.nameCount);
  gRanges.nameCount = 0;
}

void RangeNameShow() {
  if (gRanges.nameCount <= 0) {
    shell::ShowMessageError(shell::Msg::NoRangeNamesAreDefined);
    return;
  }
  // Each name padded to 16, its range text padded to 16, two names a line.
  RangeAddress saved = gCurrentRange;
  ClearListColumn();
  std::string line;
  int lines = 0;
  for (int i = 1; i <= gRanges.nameCount; ++i) {
    FindCell(kRangeNameColumn, i);
    if (!CellFound()) continue;
    char text[kMaxStoredText];
    int n = CopyText(text);
    // The stored text ends in the packed range, which is cut off here.
    std::string name(text, static_cast<std::size_t>(n > kNameTrailingBytes ? n - kNameTrailingBytes : 0));
    shell::PushText(name);
    FindRangeName();
    PushRangeText();
    std::string range = popText();
    name.resize(kNameFieldWidth, ' ');
    range.resize(kNameFieldWidth, ' ');
    line += name + range;
    // A line is stored after every second name and after the last: 5 names fill lines at 2, 4 and
    // 5.
    if (i % 2 == 0 || i == gRanges.nameCount) {
      StoreListLine(++lines, line);
      line.clear();
    }
  }
  gCurrentRange = saved;
  ViewList(shell::Msg::UsePgDnArrowsOrEscape, lines);
}

}  // namespace store
