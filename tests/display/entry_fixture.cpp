// entry_fixture.cpp: the worksheet and helpers of the entry tests.
#include "display/entry_fixture.h"

#include "core/international_settings.h"
#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/entry_template.h"
#include "display/range_commands.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "formula/code_writer.h"
#include "formula/formula_fixture.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "formula/value_text.h"
#include "harness/headless_platform.h"
#include "shell/main_loop.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace entrytest {

// Prepares a fresh run-time with a drawn screen, builds cells directly in the store, types keys
// through the main loop and reads cells back as text. The helpers share the store's current cell,
// which FindCell selects, and the working style, so calling one of them moves what later code sees
// in both.
void EntryTest::SetUp() {
  StoreTest::SetUp();  // the whole run-time, fresh (harness::Headless)
  display::redrawAll();
}

// The virtual memory of the running test is shut down before SetUp builds everything again.
void EntryTest::fresh() {
  store::VirtualMemoryShutdown();
  SetUp();
}

// Keys that an onWait callback adds during a turn are used up by the same loop. The stack check
// then catches an entry that left a value behind and names the keys that did it.
void EntryTest::typeAt(int column, int row, const std::string& keys) {
  pointerAt(column, row);
  harness::typeKeys(keys);
  while (harness::keysLeft()) shell::MainLoopTurn();
  EXPECT_EQ(core::StackLevel(), 0) << keys;
}

void EntryTest::pointerAt(int column, int row) {
  display::gWorksheet.pointerColumn = static_cast<std::int16_t>(column);
  display::gWorksheet.pointerRow = static_cast<std::int16_t>(row);
  display::redrawAll();
}

// The value state is tested before the kind, so an error or NA is reported as such whatever kind
// the cell has. Text and values pass over the stack and are popped again, which leaves its level
// unchanged.
std::string EntryTest::cell(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) return "none";
  std::uint16_t flags = store::gCurrentCell.flags;
  switch (flags & store::kValueStateMask) {
    case store::kStateEmpty: return "empty";
    case store::kStateErr: return "ERR";
    case store::kStateNa: return "NA";
    default: break;
  }
  if (store::isTextKind(flags)) {
    store::PushCellEditText();
    std::string text(core::TopText());
    core::Pop();
    return text;
  }
  formula::PushCellValue(column, row);
  std::string out = formula::DescribeValue(core::StackLevel());
  core::Pop();
  return out;
}

std::uint16_t EntryTest::flagsAt(int column, int row) {
  store::FindCell(column, row);
  return store::CellFound() ? store::gCurrentCell.flags : 0;
}

void EntryTest::formulaCell(int column, int row, const std::string& text) {
  formulatest::linkFormulaCell(column, row, text);
  formula::RequestFullRecalc();
  formula::Recalculate();
}

// A new cell gets its style interned first, because the style's number is part of the flag word
// given to CreateCells. A cell that already exists keeps its style and only gets the new text.
void EntryTest::styledLabel(int column, int row, const std::string& textWithPrefix) {
  store::FindCell(column, row);
  if (!store::CellFound()) {
    store::gStyles.working = {display::attr::FillBlank, display::fk::NewCell, 0};
    int style = store::InternStyle();
    store::CreateCells(column, row, column, row,
                       static_cast<std::uint16_t>(store::kKindLabel | store::kProtectedBit | style));
    store::FindCell(column, row);
  }
  store::StoreLabel(textWithPrefix.data(), static_cast<int>(textWithPrefix.size()), 0);
}

// The flags are read after SetCellStyle, since the style number shares their word: flags read
// earlier would put the old style back when the protected bit is written.
void EntryTest::numberCell(int column, int row, double value, std::uint16_t attributes, std::uint16_t formatKind,
                           std::uint16_t numberFormat, bool isProtected) {
  storetest::putReal(column, row, value);
  store::FindCell(column, row);
  store::gStyles.working = {attributes, formatKind, numberFormat};
  store::SetCellStyle();
  std::uint16_t flags = store::gCurrentCell.flags;
  store::WriteFlags(static_cast<std::uint16_t>(isProtected ? flags | store::kProtectedBit : flags & ~store::kProtectedBit));
}

void EntryTest::rangeIs(int c1, int r1, int c2, int r2) {
  store::gCurrentRange = {static_cast<std::int16_t>(c1), static_cast<std::int16_t>(r1), static_cast<std::int16_t>(c2),
                          static_cast<std::int16_t>(r2)};
}

std::uint16_t EntryTest::attributesAt(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) return 0;
  store::LoadCellStyle();
  return store::gStyles.working.attributes;
}

}  // namespace entrytest
