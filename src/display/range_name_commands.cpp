// range_name_commands.cpp: the Range Name commands.
#include "display/range_name_commands.h"

#include <string>
#include <vector>

#include "core/string_stack.h"
#include "display/name_chooser.h"
#include "display/range_prompt.h"
#include "shell/prompts.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace display {

namespace {

// A chosen name longer than this is cut before the lookup, so the error message repeats the same
// cut text.
constexpr std::size_t kMaxDeleteName = 80;

// The top string, popped.
std::string popText() {
  // TopText gives a view, not a string of its own, so the bytes are copied before Pop takes the
  // entry away.
  std::string text(core::TopText());
  core::Pop();
  return text;
}

// Labels: every label cell of the accepted range names its neighbour
// (dc, dr) away. False when the range prompt was not accepted.
bool labelsNameNeighbours(int dc, int dr) {
  if (PromptRange() != kRangeAccepted) return false;
  struct Label {
    int column, row;
    std::string text;
  };
  // The labels are read first: creating names changes the store under a scan.
  std::vector<Label> labels;
  // Kept because naming the neighbours overwrites the current range; the copy also bounds the rows
  // taken from runs and is put back at the end.
  store::RangeAddress range = store::gCurrentRange;
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    std::uint16_t flags = store::gCurrentCell.flags;
    // A text cell whose value state is empty, such as the blank labels PrepareStyledRange makes,
    // has no name to give.
    if (!store::isTextKind(flags) || (flags & store::kValueStateMask) == store::kStateEmpty) continue;
    char text[store::kMaxStoredText];
    int n = store::CopyText(text);
    if (n <= 0) continue;
    // A run record stands for several rows with one text, and it can reach past the range at
    // either end. A run of 5 from row 3 covers rows 3 to 7; a range of rows 5 to 6 takes only
    // those two.
    int first = store::gCurrentCell.row, last = store::isRunRecord(flags) ? first + store::ReadRunCount() - 1 : first;
    for (int row = first < range.firstRow ? range.firstRow : first; row <= last && row <= range.lastRow; ++row) {
      labels.push_back({store::gCurrentCell.column, row, std::string(text, static_cast<std::size_t>(n))});
    }
  }
  for (const Label& l : labels) {
    int column = l.column + dc, row = l.row + dr;
    // Columns and rows count from 1, so a label in column 1 has no left neighbour (column 0): it
    // beeps and the remaining labels are still handled.
    if (column < 1 || column > store::gCellStore.sheetLastColumn || row < 1 || row > store::gCellStore.sheetLastRow) {
      shell::Beep();
      continue;
    }
    store::gCurrentRange = {static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
                     static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
    core::PushText(std::string_view(l.text).substr(0, store::kMaxRangeNameLength));
    store::CreateRangeName();
  }
  store::gCurrentRange = range;
  return true;
}

}  // namespace

bool RangeNameCreate() {
  // Only a cancelled range prompt comes round again to the name prompt; any other refusal leaves
  // the command with false.
  for (;;) {
    if (ChooseName(static_cast<core::MessageId>(core::Msg::EnterRangeName), store::kRangeNameColumn) == 0) return false;
    std::string name = popText();
    // A name that already denotes a range (an address, or a name that exists)
    // offers that range.
    std::string offered;
    // The name is tried in full here and cut to the stored length only when it is created. When it
    // does not parse, the range prompt starts with no offer.
    core::PushText(name);
    if (store::ParseRangeQuiet()) {
      store::PushRangeText();
      offered = popText();
    }
    gRangePrompt.prompt = static_cast<core::MessageId>(core::Msg::EnterRange);
    std::int16_t status = PromptRange(offered);
    if (status == kRangeCancelled) continue;
    if (status != kRangeAccepted) return false;
    core::PushText(std::string_view(name).substr(0, store::kMaxRangeNameLength));
    store::CreateRangeName();
    return true;
  }
}

bool RangeNameDelete() {
  if (ChooseName(static_cast<core::MessageId>(core::Msg::EnterRangeNameToDelete), store::kRangeNameColumn) == 0) {
    return false;
  }
  std::string name = popText().substr(0, kMaxDeleteName);
  core::PushText(name);
  // Zero means the name was deleted. An unknown name shows an error yet still returns true, since
  // false is kept for leaving the name prompt.
  if (store::DeleteRangeName() == 0) return true;
  core::PushMessage(core::Msg::RangeNameDoesNotExist);
  core::AppendColonBlank();
  core::AppendText(name);
  core::ShowError();
  return true;
}

// The arguments are the column and row steps from label to named cell: here a label in column 2,
// row 5 names column 3, row 5.
bool RangeNameLabelsRight() { return labelsNameNeighbours(1, 0); }
bool RangeNameLabelsDown() { return labelsNameNeighbours(0, 1); }
bool RangeNameLabelsLeft() { return labelsNameNeighbours(-1, 0); }
bool RangeNameLabelsUp() { return labelsNameNeighbours(0, -1); }

void RangeNameReset() {
  // Names fill rows 1 to nameCount of their column, so the count is needed as the last row and is
  // zeroed only afterwards.
  if (store::gRanges.nameCount > 0) store::DeleteCells(store::kRangeNameColumn, 1, store::kRangeNameColumn, store::gRanges.nameCount);
  store::gRanges.nameCount = 0;
}

void RangeNameShow() {
  if (store::gRanges.nameCount <= 0) {
    core::ShowMessageError(core::Msg::NoRangeNamesAreDefined);
    return;
  }
  // Each name padded to 16, its range text padded to 16, two names a line.
  store::RangeAddress saved = store::gCurrentRange;
  ClearListColumn();
  std::string line;
  int lines = 0;
  for (int i = 1; i <= store::gRanges.nameCount; ++i) {
    store::FindCell(store::kRangeNameColumn, i);
    if (!store::CellFound()) continue;
    char text[store::kMaxStoredText];
    int n = store::CopyText(text);
    // The record holds the name followed by a fixed number of other bytes, which are dropped; a
    // record no longer than those gives an empty name.
    std::string name(text, static_cast<std::size_t>(n > store::kNameTrailingBytes ? n - store::kNameTrailingBytes : 0));
    core::PushText(name);
    store::FindRangeName();
    store::PushRangeText();
    std::string range = popText();
    // resize cuts as well as pads, so an overlong name or range text cannot push the later fields
    // out of line.
    name.resize(kNameFieldWidth, ' ');
    range.resize(kNameFieldWidth, ' ');
    line += name + range;
    if (i % 2 == 0 || i == store::gRanges.nameCount) {
      StoreListLine(++lines, line);
      line.clear();
    }
  }
  store::gCurrentRange = saved;
  ViewList(core::Msg::UsePgDnArrowsOrEscape, lines);
}

}  // namespace display
