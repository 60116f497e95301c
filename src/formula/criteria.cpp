// criteria.cpp: compiling a criteria range into a criteria program, running
// it record by record, and the four criteria steps the program is made of.
#include "formula/criteria.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/coding.h"
#include "core/string_stack.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/values.h"
#include "store/cell_store.h"
#include "store/range_address.h"
#include "store/virtual_memory.h"

namespace formula {

CriteriaState gCriteria = {0, 0, 1, false, 0};

namespace {

using core::get16;
using core::put16;

using core::gStack;
using store::RangeAddress;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// {==== The criteria steps ======================================================

// The truth of a test's value: a number that is not zero, and NA.
bool testTruth(int level) {
  std::int16_t kind = kindAt(level);
  if (kind == kNa) return true;
  return isNumber(kind) && realAt(level) != 0.0;
}

// Pushes INT v; on a full stack the top becomes ERR instead.
void pushInt(std::int32_t v) {
  if (gStack.level >= core::kStackLevels) {
    setKind(gStack.level, kErr);
    return;
  }
  setInt(++gStack.level, v);
}

int takeDistance() {
  int distance = get16(gEval.pc);
  gEval.pc += 2;
  return distance;
}

// Values the current run has on the stack.
int valuesOfRun() { return topLevel() - gEval.baseLevel; }

// }====

// {==== Building the program ======================================================

// The program as it is appended to the compile buffer.
struct Program {
  std::uint8_t* bytes;  // gCompiler.buffer + the start position
  int room;             // bytes available there
  int length;
  bool overflow;        // something did not fit

  void put(const void* from, int n) {
    if (overflow || n > room - length) {
      overflow = true;
      return;
    }
    std::memcpy(bytes + length, from, static_cast<std::size_t>(n));
    length += n;
  }
  void word(unsigned w) {
    std::uint8_t b[2] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)};
    put(b, 2);
  }
  void cellItem(std::uint16_t code, int column, int row) {
    word(code);
    std::uint8_t c = static_cast<std::uint8_t>(column - 1);
    put(&c, 1);
    word(static_cast<unsigned>(row));
  }
  // A step with a distance to fill in later: the operand's offset, or -1.
  int step(std::uint16_t code) {
    word(code);
    int at = length;
    word(0);
    return overflow ? -1 : at;
  }
  // Makes the step whose operand is at `at` lead to `target`.
  void aim(int at, int target) {
    if (at >= 0 && !overflow) put16(bytes + at, static_cast<unsigned>(target - (at + 2)));
  }
};

bool validRange(const RangeAddress& r) {
  return r.firstColumn >= 1 && r.firstColumn <= r.lastColumn && r.lastColumn <= store::kSheetColumns &&
         r.firstRow >= 1 && r.firstRow <= r.lastRow;
}

// A reference the database window makes record-relative (the rule of the
// compiler): inside the window, or in the row just below its first row.
bool windowCell(int column, int row) {
  const RangeAddress& w = gCompiler.dbWindow;
  if (w.firstColumn == 0 || row > kMaxDeletedRow) return false;
  bool inside = column >= w.firstColumn && column <= w.lastColumn && row >= w.firstRow && row <= w.lastRow;
  return inside || row == w.firstRow + 1;
}

// The unlinked form of a linked cell code, or 0.
std::uint16_t unlinkedCode(std::uint16_t code) {
  switch (code) {
    case op::CellLinked: return op::Cell;
    case op::CellNumLinked: return op::CellNum;
    case op::CellTruthLinked: return op::CellTruth;
    case 0x1f7: return 0x12b;
    case 0x137: return 0x133;
    case 0x139: return 0x135;
    case 0x13a: return 0x136;
    default: return code >= 0x1e7 && code <= 0x1f5 ? static_cast<std::uint16_t>(code - 0x1e7 + 0x11b) : 0;
  }
}

// The record-relative form of a cell or range code, or 0 for one without.
std::uint16_t relativeCode(std::uint16_t code) {
  switch (code) {
    case op::Cell: return op::CellRel;
    case 0x12b: return 0x1c1;
    case 0x133: return 0x1ad;
    case 0x135: return 0x1af;
    case 0x136: return 0x1b0;
    case op::Range: return op::RangeRel;
    case op::DbRange: return op::DbRangeRel;
    case op::CritRange: return op::CritRangeRel;
    default: return code >= 0x11b && code <= 0x129 ? static_cast<std::uint16_t>(code - 0x11b + 0x1b1) : 0;
  }
}

// A linked operand (page bits 0-7, then offset * 4 + page bits 8-11) back to
// the column byte and row of its cell; false when it names no sheet cell.
bool unlinkOperand(std::uint8_t* operand) {
  std::uint16_t w = get16(operand + 1);
  store::CellPosition p{static_cast<std::int16_t>(operand[0] | (w & 0x0F) << 8),
                        static_cast<std::int16_t>((w & 0xFFF0) >> 2)};
  if (p.offset > store::kLastRecordOffset) return false;
  int column = store::ColumnOfPosition(p);
  if (column < 1 || column > store::kSheetColumns) return false;
  int row = get16(store::RecordForReading(p) + store::kRowOffset);
  operand[0] = static_cast<std::uint8_t>(column - 1);
  put16(operand + 1, static_cast<unsigned>(row));
  return true;
}

// A condition cell's formula: the code of its cell block, copied with every
// operand unlinked and the references the window covers made
// record-relative. False when the cell has no usable formula record.
constexpr int kMaxBlock = kCompileBufferSize;

bool readFormulaBlock(int column, int row, std::uint8_t* block, int* length) {
  store::FindCell(formulaColumn(column), row);
  if (!store::CellFound() || !store::isLongData(store::gCurrentCell.flags)) return false;
  const std::uint8_t* rec = store::gCurrentCell.record;
  int n = get16(rec + store::kLengthOffset);
  int offset = get16(rec + store::kChunkOffsetField);
  int page = get16(rec + store::kChunkPageField);
  if (n < 7 || n > kMaxBlock || offset + n > store::kPageUsable) return false;
  std::memcpy(block, store::GetPageForReading(page) + offset, static_cast<std::size_t>(n));
  *length = n;
  return true;
}

bool appendFormula(Program& program, int column, int row) {
  std::uint8_t block[kMaxBlock];
  int length = 0;
  if (!readFormulaBlock(column, row, block, &length)) return false;
  std::uint16_t header = codeAt(block);
  if (header != op::CellBegin && header != op::CellBeginInt && header != op::CellBeginLinked &&
      header != op::CellBeginIntLinked) {
    return false;
  }
  std::uint16_t w = get16(block + 5);
  int at = 7;
  if (w & 0x8000) {  // the first operand, a cell, folded into the header
    if ((w & 0x4000) && !unlinkOperand(block + 7)) return false;
    int c = block[7] + 1, r = get16(block + 8);
    program.cellItem(windowCell(c, r) ? op::CellRel : op::Cell, c, r);
    at = 10;
  }
  const int end = at + (w & 0x3FFF);
  if (end > length || (end == at && !(w & 0x8000))) return false;  // no code at all
  while (at < end) {
    std::uint8_t* item = block + at;
    if (end - at < 2) return false;
    std::uint16_t code = codeAt(item);
    if (opInfo(code).operands == Operands::CellBegin || code == op::ChainEnd || code == op::Eof ||
        code == op::Fend) {
      return false;  // no formula's code holds these
    }
    int n = itemLength(item);
    if (n > end - at) return false;
    if (std::uint16_t plain = unlinkedCode(code)) {
      if (!unlinkOperand(item + 2)) return false;
      code = plain;
    }
    std::uint16_t relative = relativeCode(code);
    if (relative != 0) {
      bool qualifies = false;
      if (opInfo(code).operands == Operands::Cell) {
        qualifies = windowCell(item[2] + 1, get16(item + 3));
      } else {
        int lastRow = static_cast<std::int16_t>(get16(item + 6));
        qualifies = lastRow > 0 && windowCell(item[2] + 1, get16(item + 4)) && windowCell(item[3] + 1, lastRow);
      }
      if (qualifies) code = relative;
    }
    put16(item, code);
    program.put(item, n);
    at += n;
  }
  return true;
}

// What a condition cell holds.
enum class Condition { Ignored, Number, Na, Err, Label, Formula };

struct ConditionCell {
  Condition kind;
  bool isLong;
  std::int32_t longValue;
  double realValue;
  std::string text;  // a label's
};

ConditionCell readCondition(int column, int row) {
  ConditionCell c{Condition::Ignored, false, 0, 0.0, {}};
  store::FindCell(column, row);
  if (!store::CellFound()) return c;
  std::uint16_t flags = store::gCurrentCell.flags;
  if ((flags & store::kCalculatedBit) && !(flags & store::kOverrideBit)) {
    c.kind = Condition::Formula;
    return c;
  }
  switch (flags & store::kValueStateMask) {
    case store::kStateEmpty: return c;
    case store::kStateNa: c.kind = Condition::Na; return c;
    case store::kStateErr: c.kind = Condition::Err; return c;
    default: break;
  }
  if (store::isTextKind(flags)) {
    char text[store::kMaxStoredText];
    int n = store::CopyText(text);
    if (n == 0) return c;  // an empty label is ignored
    c.kind = Condition::Label;
    c.text.assign(text, static_cast<std::size_t>(n));
    return c;
  }
  c.kind = Condition::Number;
  c.isLong = (flags & store::kKindMask) == store::kKindLong;
  if (c.isLong) {
    c.longValue = store::ReadLong();
  } else {
    c.realValue = store::ReadReal();
  }
  return c;
}

// The database column whose field name equals the criteria field name above
// `column` ("=" of the evaluator, letters in either case), or 0.
int fieldColumn(int column, const RangeAddress& criteria, const RangeAddress& db) {
  store::FindCell(column, criteria.firstRow);
  if (!store::CellFound() || (store::gCurrentCell.flags & store::kValueStateMask) == store::kStateEmpty) return 0;
  for (int c = db.firstColumn; c <= db.lastColumn; ++c) {
    PushCellValue(column, criteria.firstRow);
    PushCellValue(c, db.firstRow);
    ApplyOperator(op::Equal);
    bool equal = kindAt(topLevel()) == kInt && gStack.word[topLevel()] == 1;
    core::Pop();
    if (equal) return c;
  }
  return 0;
}

// Field columns found for the criteria columns: 0 not looked up, -1 none.
struct FieldCache {
  int column[store::kSheetColumns + 1];
};

int cachedField(FieldCache& cache, int column, const RangeAddress& criteria, const RangeAddress& db) {
  int& f = cache.column[column];
  if (f == 0) {
    int found = fieldColumn(column, criteria, db);
    f = found == 0 ? -1 : found;
  }
  return f;
}

bool isLabelCell(int column, int row) {
  store::FindCell(column, row);
  if (!store::CellFound()) return false;
  std::uint16_t flags = store::gCurrentCell.flags;
  return store::isTextKind(flags) && (flags & store::kValueStateMask) == store::kStateValue;
}

// The test of one condition against field column `field`.
bool appendTest(Program& program, const ConditionCell& c, int column, int row, int field, const RangeAddress& db) {
  const int recordRow = db.firstRow + 1;
  switch (c.kind) {
    case Condition::Formula: return appendFormula(program, column, row);
    case Condition::Label: {
      if (!isLabelCell(field, recordRow)) {
        std::uint8_t code[kMaxFormulaCode];
        int n = ParseFormula(c.text, code);
        if (n > 0) {
          program.put(code, n - 2);  // without its FEND
          return true;
        }
      }
      std::string pattern(c.text);
      for (char& ch : pattern) ch = upper(ch);
      program.cellItem(op::CellRel, field, recordRow);
      program.word(op::Str);
      program.word(static_cast<unsigned>(pattern.size()));
      program.put(pattern.data(), static_cast<int>(pattern.size()));
      program.word(op::CritLabel);
      return true;
    }
    default: break;
  }
  program.cellItem(op::CellRel, field, recordRow);
  if (c.kind == Condition::Na) {
    program.word(fn::Na);
  } else if (c.kind == Condition::Err) {
    program.word(fn::Err);
  } else if (c.isLong && c.longValue >= -32768 && c.longValue <= 32767) {
    program.word(op::Int);
    program.word(static_cast<unsigned>(c.longValue));
  } else if (c.isLong) {
    program.word(op::Long);
    program.word(static_cast<unsigned>(c.longValue) & 0xFFFF);
    program.word(static_cast<unsigned>(c.longValue) >> 16);
  } else {
    program.word(op::Real);
    program.put(&c.realValue, 8);
  }
  program.word(op::Equal);
  return true;
}

// After a row that matches every record the program's answer is settled;
// the conditions of the rows below still need field names in the database.
bool checkRemainingFields(FieldCache& cache, int firstRow, const RangeAddress& criteria, const RangeAddress& db) {
  if (firstRow > criteria.lastRow) return true;
  bool used[store::kSheetColumns + 1] = {};
  RangeAddress saved = store::gCurrentRange;
  store::gCurrentRange = {criteria.firstColumn, static_cast<std::int16_t>(firstRow), criteria.lastColumn,
                          criteria.lastRow};
  store::BeginRangeScan();
  while (store::NextRangeCell()) {
    int column = store::gCurrentCell.column;
    if (column < 1 || column > store::kSheetColumns) continue;
    std::uint16_t flags = store::gCurrentCell.flags;
    bool formula = (flags & store::kCalculatedBit) && !(flags & store::kOverrideBit);
    if (!formula && (flags & store::kValueStateMask) == store::kStateEmpty) continue;
    if (!formula && store::isTextKind(flags) && (flags & store::kValueStateMask) == store::kStateValue &&
        store::TextLength() == 0) {
      continue;  // an empty label
    }
    used[column] = true;
  }
  store::gCurrentRange = saved;
  for (int column = criteria.firstColumn; column <= criteria.lastColumn; ++column) {
    if (used[column] && cachedField(cache, column, criteria, db) < 0) return false;
  }
  return true;
}

// }====

}  // namespace

// {==== Interfaces ===================================================================

int CompileCriteria() {
  const RangeAddress criteria = gEval.criteriaRange;
  const RangeAddress db = gEval.dbRange;
  if (!validRange(criteria) || !validRange(db)) return 0;
  gCompiler.dbWindow = db;
  const int start = gCompiler.bufferPosition;
  if (start < 0 || start > kCompileBufferSize) return 0;
  Program program{gCompiler.buffer + start, kCompileBufferSize - start, 0, false};

  if (criteria.lastRow == criteria.firstRow) {
    program.word(op::Int);
    program.word(1);
  } else {
    FieldCache cache{};
    // The CRITOR steps, aimed at CRITTRUTH at the end (a row takes at least
    // six bytes of the buffer).
    int orSteps[kCompileBufferSize / 6 + 1];
    int rows = 0;
    for (int row = criteria.firstRow + 1; row <= criteria.lastRow && !program.overflow; ++row) {
      if (rows == static_cast<int>(std::size(orSteps))) return 0;
      int andSteps[store::kSheetColumns];
      int tests = 0;
      for (int column = criteria.firstColumn; column <= criteria.lastColumn; ++column) {
        ConditionCell c = readCondition(column, row);
        if (c.kind == Condition::Ignored) continue;
        int field = cachedField(cache, column, criteria, db);
        if (field < 0) return 0;
        if (tests > 0) andSteps[tests - 1] = program.step(op::CritAnd);
        if (!appendTest(program, c, column, row, field, db)) return 0;
        ++tests;
      }
      if (tests == 0) {
        // Nothing but ignored cells: this row matches every record.
        program.word(op::Int);
        program.word(1);
        orSteps[rows++] = program.step(op::CritOr);
        if (!checkRemainingFields(cache, row + 1, criteria, db)) return 0;
        break;
      }
      int orStep = program.step(op::CritOr);
      for (int i = 0; i < tests - 1; ++i) program.aim(andSteps[i], orStep - 2);
      orSteps[rows++] = orStep;
    }
    int truth = program.length;
    for (int i = 0; i < rows; ++i) program.aim(orSteps[i], truth);
    program.word(op::CritTruth);
  }
  program.word(op::Fend);
  if (program.overflow) return 0;
  gCriteria.programStart = start;
  gCriteria.programLength = program.length;
  return program.length;
}

bool NextMatchingRecord() {
  const CriteriaState saved = gCriteria;
  const RangeAddress db = gEval.dbRange;
  const RangeAddress criteria = gEval.criteriaRange;
  const int step = saved.direction < 0 ? -1 : 1;
  const int records = db.lastRow - db.firstRow;
  int offset = gEval.recordOffset;
  if (saved.programStart < 0 || saved.programLength <= 0 ||
      saved.programStart + saved.programLength > kCompileBufferSize) {
    gCriteria.atEnd = true;  // no program
    return false;
  }
  for (;;) {
    offset += step;
    if (offset < 0 || offset >= records) {
      gEval.recordOffset = offset < 0 ? -1 : records;
      gCriteria.atEnd = true;
      return false;
    }
    gEval.recordOffset = offset;
    RunStandalone(gCompiler.buffer + saved.programStart);
    // A database function in a condition sets the registers for itself.
    gEval.dbRange = db;
    gEval.criteriaRange = criteria;
    gEval.recordOffset = offset;
    gCriteria = saved;
    int level = topLevel();
    bool match = isNumber(kindAt(level)) && realAt(level) != 0.0;
    core::Pop();
    if (match) {
      gCriteria.atEnd = false;
      return true;
    }
  }
}

bool LabelMatches(std::string_view field, std::string_view pattern) {
  if (field.empty() || pattern.empty()) return false;
  bool negated = pattern.front() == '~';
  if (negated) pattern.remove_prefix(1);
  auto matches = [&]() {
    std::size_t i = 0;
    for (char p : pattern) {
      if (p == '*') return true;
      if (i >= field.size()) return false;
      if (p != '?' && upper(field[i]) != p) return false;
      ++i;
    }
    return i == field.size();
  };
  return matches() != negated;
}

// CRITAND distance: a true test is dropped; a false one stays, and execution
// skips the row's remaining tests.
bool RunCritAnd() {
  int distance = takeDistance();
  if (valuesOfRun() < 1) pushInt(0);
  if (testTruth(topLevel())) {
    core::Pop();
  } else {
    gEval.pc += distance;
  }
  return true;
}

// CRITOR distance: the row matched: the value stays, and execution skips to
// CRITTRUTH; otherwise it is dropped and the next row is tested.
bool RunCritOr() {
  int distance = takeDistance();
  if (valuesOfRun() < 1) return true;
  if (testTruth(topLevel())) {
    gEval.pc += distance;
  } else {
    core::Pop();
  }
  return true;
}

// CRITTRUTH: the program's answer, INT 1 or 0; no value means no row matched.
bool RunCritTruth() {
  if (valuesOfRun() < 1) {
    pushInt(0);
  } else {
    setInt(topLevel(), testTruth(topLevel()) ? 1 : 0);
  }
  return true;
}

// CRITLABEL: the field value below the pattern, matched.
bool RunCritLabel() {
  if (valuesOfRun() < 2) {
    while (valuesOfRun() > 0) core::Pop();
    pushInt(0);
    return true;
  }
  int pattern = topLevel(), field = pattern - 1;
  bool match = kindAt(pattern) == kString && kindAt(field) == kString &&
               LabelMatches(stringAt(field), stringAt(pattern));
  core::Pop();
  setInt(field, match ? 1 : 0);
  return true;
}

// }====

}  // namespace formula
