// chain.cpp: the upkeep of the recalculation chain between runs: appending
// a loaded formula's cell block, linking cell operands to their records and
// back, renumbering rows after rows are inserted or deleted, and storing the
// values the chain (and STORECOPY) gives into their cells. Running the chain's
// cell blocks is the evaluator's (evaluator.cpp).
#include <cstring>

#include "core/coding.h"
#include "core/string_stack.h"
#include "formula/chain.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/values.h"
#include "store/cell_store.h"
#include "store/structural_edits.h"
#include "store/virtual_memory.h"

namespace formula {

using core::get16;
using core::put16;
using core::gStack;
using store::CellPosition;

// {==== Storing results ==============================================================

namespace {

// The default style of a cell a formula creates.
constexpr store::CellStyle kNewCellStyle = {0, 0x4200, 0};

// Pops the top value into the current record, which is (column, row).
void storeTopInCurrent(int column, int row) {
  int l = topLevel();
  std::int16_t kind = kindAt(l);
  std::uint16_t flags = store::gCurrentCell.flags;
  std::uint16_t kept = static_cast<std::uint16_t>(flags & ~(store::kValueStateMask));
  bool text = store::isTextKind(flags);
  auto numberKind = [&](std::uint16_t kindBits) {
    if (text) store::DropText();
    std::uint16_t f = static_cast<std::uint16_t>((kept & ~store::kKindMask) | kindBits);
    if (store::isSpecialKind(flags)) f = static_cast<std::uint16_t>(f & ~store::kStyleMask);
    store::WriteFlags(f);
  };
  switch (kind) {
    case kInt:
    case kLong:
      numberKind(store::kKindLong);
      store::WriteReal(0.0);
      store::WriteLong(kind == kInt ? static_cast<std::int16_t>(gStack.word[l]) : gStack.longValue[l]);
      break;
    case kReal:
    case kPending:
      numberKind(store::kKindReal);
      store::WriteReal(gStack.realValue[l]);
      break;
    case kString: {
      if (!text) {
        store::WriteReal(0.0);  // the payload held a number: no old text to give back
        store::WriteFlags(static_cast<std::uint16_t>((kept & ~store::kKindMask) | store::kKindLabel));
      } else {
        store::WriteFlags(kept);
      }
      std::string_view value = stringAt(l);
      store::StoreText(value.data(), static_cast<int>(value.size()), 0);
      break;
    }
    case kNa:
      store::WriteFlags(static_cast<std::uint16_t>(kept | store::kStateNa));
      break;
    default:  // ERR, and anything that is no value
      store::WriteFlags(static_cast<std::uint16_t>(kept | store::kStateErr));
      break;
  }
  core::Pop();
  if (gEval.cellStored != nullptr) gEval.cellStored(column, row);
}

}  // namespace

void StoreResultAt(CellPosition position, int column, int row) {
  int l = topLevel();
  std::int16_t kind = kindAt(l);
  // Numbers into number cells, the common case, straight into the record.
  if (kind == kReal || kind == kPending || kind == kInt || kind == kLong) {
    bool isLong = kind == kInt || kind == kLong;
    std::int32_t v = kind == kInt ? static_cast<std::int16_t>(gStack.word[l]) : gStack.longValue[l];
    if (store::StoreNumberAt(position, isLong, v, gStack.realValue[l])) {
      core::Pop();
      if (gEval.cellStored != nullptr) gEval.cellStored(column, row);
      return;
    }
  }
  store::MakeCurrentAt(position);
  storeTopInCurrent(column, row);
}

void StoreResult(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) {
    store::CreateCells(column, row, column, row, store::kKindReal);
    store::FindCell(column, row);
    store::gStyles.working = kNewCellStyle;
    store::SetCellStyle();
  }
  storeTopInCurrent(column, row);
}

// }====

// {==== Linking ======================================================================

namespace {

// The linked form of each code that has one, and back.
struct LinkTable {
  std::uint16_t linked[kOpCount];    // 0: the code has no linked form
  std::uint16_t unlinked[kOpCount];  // 0: the code is no linked form
};

constexpr LinkTable buildLinkTable() {
  LinkTable t{};
  auto pair = [&t](int code, int linkedCode) {
    t.linked[code] = static_cast<std::uint16_t>(linkedCode);
    t.unlinked[linkedCode] = static_cast<std::uint16_t>(code);
  };
  pair(op::Cell, op::CellLinked);
  pair(op::CellNum, op::CellNumLinked);
  pair(op::CellTruth, op::CellTruthLinked);
  pair(op::CellBegin, op::CellBeginLinked);
  pair(op::CellBeginInt, op::CellBeginIntLinked);
  pair(0x133, 0x137);
  pair(0x135, 0x139);
  pair(0x136, 0x13a);
  for (int i = 0; i < 15; ++i) pair(0x11b + i, 0x1e7 + i);
  pair(0x12b, 0x1f7);
  return t;
}
constexpr LinkTable kLinks = buildLinkTable();

// The place of an existing cell that is no run record, or offset -1.
CellPosition placeOf(int column, int row) {
  if (row > kMaxDeletedRow) return {0, -1};
  store::FindCell(column, row);
  if (!store::CellFound() || store::isRunRecord(store::gCurrentCell.flags)) return {0, -1};
  return store::gCurrentCell.position;
}

// Links one item in place (its cell operand, and a cell block's folded one).
void linkItem(std::uint8_t* item) {
  std::uint16_t code = codeAt(item);
  std::uint16_t linked = kLinks.linked[code];
  if (opInfo(code).operands == Operands::CellBegin && (item[6] & 0x80) && !(item[6] & 0x40)) {
    CellPosition p = placeOf(item[7] + 1, get16(item + 8));
    if (p.offset >= 0) {
      PutLocation(item + 7, p);
      item[6] |= 0x40;
    }
  }
  if (linked == 0) return;
  CellPosition p = placeOf(item[2] + 1, get16(item + 3));
  if (p.offset < 0) return;
  PutLocation(item + 2, p);
  put16(item, linked);
}

// The column and row a location stands for.
void cellOfLocation(const std::uint8_t* operand, int* column, int* row) {
  CellPosition p = LocationAt(operand);
  *column = store::ColumnOfPosition(p);
  *row = get16(store::GetPageForReading(p.page) + p.offset + store::kRowOffset);
}

void unlinkItem(std::uint8_t* item) {
  std::uint16_t code = codeAt(item);
  if (opInfo(code).operands == Operands::CellBegin && (item[6] & 0xC0) == 0xC0) {
    int column, row;
    cellOfLocation(item + 7, &column, &row);
    item[7] = static_cast<std::uint8_t>(column - 1);
    put16(item + 8, static_cast<unsigned>(row));
    item[6] &= static_cast<std::uint8_t>(~0x40);
  }
  std::uint16_t unlinked = kLinks.unlinked[code];
  if (unlinked == 0) return;
  int column, row;
  cellOfLocation(item + 2, &column, &row);
  item[2] = static_cast<std::uint8_t>(column - 1);
  put16(item + 3, static_cast<unsigned>(row));
  put16(item, unlinked);
}

// Visits every item of the chain, in place. The page being walked is locked:
// the visit may look cells up.
template <typename Visit>
void walkChain(Visit visit) {
  int page = gEval.chainFirstPage;
  int offset = gEval.chainFirstOffset;
  store::LockPage(page);
  for (;;) {
    std::uint8_t* item = store::GetPageForUpdate(page) + offset;
    std::uint16_t code = codeAt(item);
    if (code == op::ChainEnd) break;
    if (code == op::Eof) {
      store::UnlockPage(page);
      page = get16(item + 2);
      offset = 0;
      store::LockPage(page);
      continue;
    }
    int length = itemLength(item);
    visit(item);
    offset += length;
  }
  store::UnlockPage(page);
}

void linkBlock(std::uint8_t* block, int length) {
  for (int at = 0; at < length;) {
    int n = itemLength(block + at);
    linkItem(block + at);
    at += n;
  }
}

}  // namespace

void LinkChain() {
  walkChain(linkItem);
  gEval.chainLinked = true;
}

void UnlinkChain() {
  if (!gEval.chainLinked) return;
  gEval.chainLinked = false;  // first: looking cells up here must not come back
  walkChain(unlinkItem);
}

void LinkLoadedFormula(const std::uint8_t* block, int length, int column, int row) {
  // The sheet cell is calculated; the formula record holds the block.
  store::FindCell(column, row);
  if (!store::CellFound()) {
    store::CreateCells(column, row, column, row, static_cast<std::uint16_t>(store::kKindReal | store::kStateEmpty));
    store::FindCell(column, row);
  }
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kCalculatedBit));
  int recordColumn = formulaColumn(column);
  store::FindCell(recordColumn, row);
  if (!store::CellFound()) {
    store::CreateCells(recordColumn, row, recordColumn, row,
                       static_cast<std::uint16_t>(store::kKindSpecial | store::kLongDataBit));
  }

  // The block goes where the chain ends, over its CHAINEND; a block that
  // does not fit the page (with room for an EOF) starts a new page.
  int page = store::gCellStore.chainWritePage;
  int offset = store::gCellStore.chainWriteOffset;
  constexpr int kContinuation = 4;
  if (offset + length + kContinuation > store::kPageUsable) {
    int next = store::AllocateHighPage();
    std::uint8_t* old = store::GetPageForUpdate(page) + offset;
    put16(old, op::Eof);
    put16(old + 2, static_cast<unsigned>(next));
    page = next;
    offset = 0;
  }
  std::uint8_t* bytes = store::GetPageForUpdate(page) + offset;
  std::memcpy(bytes, block, static_cast<std::size_t>(length));
  put16(bytes + length, op::ChainEnd);
  store::gCellStore.chainWritePage = page;
  store::gCellStore.chainWriteOffset = offset + length;
  gEval.chainEndPage = page;
  gEval.chainEndOffset = offset + length;
  gEval.restartPage = page;
  gEval.restartOffset = offset + length;
  ++gEval.blockCount;

  store::FindCell(recordColumn, row);
  store::SetLongData(length, offset, page);
  if (gEval.chainLinked) {
    store::LockPage(page);
    linkBlock(store::GetPageForUpdate(page) + offset, length);
    store::UnlockPage(page);
  }
}

// }====

// {==== Row renumbering ==============================================================

namespace {

bool isCellOperandCode(std::uint16_t code) {
  return code == op::Cell || code == op::CellTruth || code == op::CellNum || (code >= 0x11b && code <= 0x129) ||
         code == 0x12b || code == 0x133 || code == 0x135 || code == 0x136 ||
         (code >= op::AggCell && code <= op::AggCell + 4) || code == op::StoreCopy;
}

bool isRangeOperandCode(std::uint16_t code) {
  return code == op::Range || code == op::DbRange || code == op::CritRange || code == op::AppRange;
}

void adjustRange(std::uint8_t* operand, bool insert, int a, int b, int sheetLastRow) {
  int first = static_cast<std::int16_t>(get16(operand + 2));
  int last = static_cast<std::int16_t>(get16(operand + 4));
  if (insert) {
    store::AdjustSpanForInsert(first, last, a, b);
  } else {
    store::AdjustSpanForDelete(first, last, a, b, sheetLastRow);
  }
  put16(operand + 2, static_cast<unsigned>(first));
  put16(operand + 4, static_cast<unsigned>(last));
}

void renumber(bool insert, int a, int b) {
  UnlinkChain();
  int k = b - a + 1;
  int sheetLastRow = store::gCellStore.sheetLastRow;
  auto newRow = [&](int row, bool* gone) {
    *gone = false;
    if (row > kMaxDeletedRow) return row;
    if (insert) return row >= a ? row + k : row;
    if (row < a) return row;
    if (row <= b) {
      *gone = true;
      return row;
    }
    return row - k;
  };
  walkChain([&](std::uint8_t* item) {
    std::uint16_t code = codeAt(item);
    if (opInfo(code).operands == Operands::CellBegin && (item[6] & 0x80)) {
      bool gone = false;
      int row = newRow(get16(item + 8), &gone);
      put16(item + 8, static_cast<unsigned>(gone ? kMaxDeletedRow + 1 : row));
    } else if (isCellOperandCode(code)) {
      bool gone = false;
      int row = newRow(get16(item + 3), &gone);
      if (gone) {
        put16(item, op::CellErr);  // the reference was deleted: it gives ERR
      } else {
        put16(item + 3, static_cast<unsigned>(row));
      }
    } else if (isRangeOperandCode(code)) {
      adjustRange(item + 2, insert, a, b, sheetLastRow);
    }
  });
}

}  // namespace

void RenumberRowsForInsert(int a, int b) { renumber(true, a, b); }
void RenumberRowsForDelete(int a, int b) { renumber(false, a, b); }

// }====

}  // namespace formula
