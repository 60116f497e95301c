// The evaluator on hand-written code: value types and their promotion, the
// error values, strings in arithmetic, the comparison tolerance, @CHOOSE, and
// the recalculation chain with its faults, linking and row renumbering.
#include <gtest/gtest.h>
#include <cmath>
#include <string>

#include "core/string_stack.h"
#include "formula/chain.h"
#include "formula/code_writer.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/formula_fixture.h"
#include "formula/value_text.h"
#include "formula/values.h"
#include "store/cell_store.h"
#include "store/store_fixture.h"
#include "store/structural_edits.h"

namespace {

using namespace formula;
using Code = formula::CodeWriter;

class Evaluator : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetEvaluator();
  }
};

// The value on top as text ("INT 3", "REAL 0.25" ...), popped.
std::string result() {
  std::string out = DescribeValue(topLevel());
  core::Pop();
  return out;
}

std::string run(Code c) {
  c.fend();
  int before = core::StackLevel();
  RunStandalone(c.data());
  EXPECT_EQ(core::StackLevel(), before + 1);
  return result();
}

TEST_F(Evaluator, ArithmeticTypes) {
  struct Case {
    Code code;
    const char* expected;
  } cases[] = {
      {Code().integer(32767).integer(1).code(op::Add), "LONG 32768"},
      {Code().integer(-32768).code(op::Negate), "LONG 32768"},
      {Code().integer(200).integer(300).code(op::Multiply), "LONG 60000"},
      {Code().longValue(2147483647).integer(1).code(op::Add), "REAL 2147483648"},
      {Code().integer(7).integer(2).code(op::Divide), "REAL 3.5"},
      {Code().integer(2).integer(10).code(op::Power), "INT 1024"},
      {Code().integer(2).integer(-1).code(op::Power), "REAL 0.5"},
      {Code().integer(1).integer(0).code(op::Divide), "ERR"},
      {Code().integer(1).real(0.0).code(op::Divide), "ERR"},
      {Code().real(1e308).real(10).code(op::Multiply), "ERR"},
      {Code().integer(10).integer(3).code(op::ReverseSubtract), "INT -7"},
      {Code().integer(8).integer(2).code(op::ReverseDivide), "REAL 0.25"},
      {Code().code(op::Na).code(op::Err).code(op::Add), "ERR"},
      {Code().code(op::Err).code(op::Na).code(op::Add), "ERR"},
      {Code().code(op::Na).integer(1).code(op::Add), "NA"},
      {Code().text("abc").integer(1).code(op::Add), "INT 1"},
      {Code().integer(5).text("abc").code(op::Divide), "ERR"},
      {Code().text("ab").integer(1).code(op::Concat), "ERR"},
      {Code().text("a\"b").text("c").code(op::Concat), "STRING \"a\"\"bc\""},
      {Code().text("abc").text("ABC").code(op::Equal), "INT 1"},
      {Code().text("ab").text("abc").code(op::Less), "INT 1"},
      {Code().text("x").integer(0).code(op::Equal), "INT 1"},
      {Code().integer(3).integer(0).code(op::And), "INT 0"},
      {Code().integer(3).code(op::Na).code(op::Or), "NA"},
      {Code().integer(0).code(op::Not), "INT 1"},
      {Code().integer(4).code(0x110).word(5), "INT 9"},  // fused: push INT 5, then "+"
  };
  for (Case& c : cases) EXPECT_EQ(run(c.code), c.expected);
}

// The dispatch loop calls the handler of whatever code it meets: every code
// has one, and its row is its own.
TEST(OperationTable, EveryCodeHasItsRowAndAHandler) {
  for (int code = 0; code < kOpCount; ++code) {
    const OpInfo& info = opInfo(static_cast<std::uint16_t>(code));
    EXPECT_EQ(info.code, code);
    EXPECT_NE(info.handler, nullptr) << "code " << code;
  }
}

// Every fused code of the operation table ("CELL +", "INT <=", "LCELL RSUB"
// ...) gives what its push followed by its plain operator gives, for left
// values and operands that tell the operators apart.
TEST_F(Evaluator, EveryFusedCodeIsItsPushThenItsOperator) {
  storetest::putReal(1, 1, 2);
  storetest::putReal(1, 2, 0);
  storetest::putReal(1, 3, 2);
  gEval.recordOffset = 1;  // CELLREL reads the row below
  store::FindCell(1, 1);
  const store::CellPosition two = store::gCurrentCell.position;
  store::FindCell(1, 2);
  const store::CellPosition zero = store::gCurrentCell.position;
  // The push item of each prefix, its operand 2 or 0 (the text "cd" for STR).
  auto push = [&](std::string_view prefix, bool isTwo) {
    Code c;
    if (prefix == "REAL#") c.real(isTwo ? 2.0 : 0.0);
    if (prefix == "LONG") c.longValue(isTwo ? 2 : 0);
    if (prefix == "INT") c.integer(isTwo ? 2 : 0);
    if (prefix == "STR") c.text("cd");
    if (prefix == "CELL") c.cell(1, isTwo ? 1 : 2);
    if (prefix == "CELLREL") c.cell(1, isTwo ? 2 : 1, op::CellRel);
    if (prefix == "LCELL") {
      c.code(op::CellLinked).cellOperand(1, 1);
      PutLocation(c.bytes.data() + 2, isTwo ? two : zero);
    }
    return c;
  };
  // The plain operator a fused name ends in: "NEG" is the negation, and a
  // binary one takes one value more than its fused form.
  auto plainCode = [](std::string_view name, int fusedArgs) -> int {
    if (name == "NEG") return op::Negate;
    for (int code : {0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x18,
                     0x10a, 0x10c, 0x10d}) {
      const OpInfo& info = opInfo(static_cast<std::uint16_t>(code));
      if (info.name == name && info.argCount == fusedArgs + 1) return code;
    }
    return -1;
  };
  int fused = 0;
  for (const OpInfo& info : opTable()) {
    std::size_t blank = info.name.find(' ');
    if (blank == std::string_view::npos || info.name.starts_with("AGG")) continue;
    std::string_view prefix = info.name.substr(0, blank);
    int plain = plainCode(info.name.substr(blank + 1), info.argCount);
    ASSERT_GE(plain, 0) << info.name;
    ++fused;
    for (Code left : {Code().integer(2), Code().integer(7), Code().integer(0), Code().text("ab")}) {
      for (bool isTwo : {true, false}) {
        if (info.argCount == 0) left = Code();  // NEG, #NOT#: the pushed value alone
        Code sequence = left, single = left;
        Code item = push(prefix, isTwo);
        sequence.bytes.insert(sequence.bytes.end(), item.bytes.begin(), item.bytes.end());
        sequence.code(static_cast<std::uint16_t>(plain));
        item.bytes[0] = static_cast<std::uint8_t>(info.code);
        item.bytes[1] = static_cast<std::uint8_t>(info.code >> 8);
        single.bytes.insert(single.bytes.end(), item.bytes.begin(), item.bytes.end());
        std::string expected = run(sequence);
        EXPECT_EQ(run(single), expected) << info.name << " operand " << (isTwo ? 2 : 0);
      }
    }
  }
  EXPECT_GT(fused, 100) << "the table's fused codes were found";
}

TEST_F(Evaluator, ComparisonToleranceForStoredReals) {
  storetest::putReal(1, 1, 0.1 + 0.2);
  storetest::putReal(2, 1, 0.3);
  storetest::putReal(1, 2, -(0.1 + 0.2));
  storetest::putReal(2, 2, -0.3);
  storetest::putReal(3, 1, -0.0);
  storetest::putReal(4, 1, 0.0);
  EXPECT_EQ(run(Code().cell(1, 1).cell(2, 1).code(op::Equal)), "INT 1") << "stored values differ in the last bit";
  EXPECT_EQ(run(Code().cell(1, 2).cell(2, 2).code(op::Equal)), "INT 0") << "negative: only identical";
  EXPECT_EQ(run(Code().cell(3, 1).cell(4, 1).code(op::Equal)), "INT 1") << "-0 equals 0";
  // Pending results compare exactly.
  EXPECT_EQ(run(Code().real(0.1).real(0.2).code(op::Add).real(0.3).code(op::Equal)), "INT 0");
  EXPECT_EQ(run(Code().real(0.1).real(0.2).code(op::Add).code(op::Spill).real(0.3).code(op::Equal)), "INT 1");
}

TEST_F(Evaluator, CellsAndReferences) {
  storetest::putReal(1, 1, 2.5);
  storetest::putLabel(2, 1, "text");
  EXPECT_EQ(run(Code().cell(1, 1)), "REAL 2.5");
  EXPECT_EQ(run(Code().cell(2, 1)), "STRING \"text\"");
  EXPECT_EQ(run(Code().cell(3, 1)), "INT 0") << "a missing cell";
  EXPECT_EQ(run(Code().cell(2, 1, op::CellNum)), "INT 0") << "a label as a number";
  EXPECT_EQ(run(Code().cell(1, 1, op::CellTruth)), "INT 1");
  EXPECT_EQ(run(Code().cell(1, 32001)), "ERR") << "a deleted row";
  EXPECT_EQ(run(Code().code(op::CellErr).cellOperand(1, 1)), "ERR") << "a reference whose row was deleted";
}

// @CHOOSE(selector, choices...): offsets from the first choice, each choice
// but the last ending in a JUMP past the others.
Code choose(Code selector, std::vector<int> values) {
  Code c = selector;
  c.code(op::Choose).word(static_cast<unsigned>(values.size()));
  int offset = 0;
  std::vector<int> offsets;
  for (std::size_t i = 0; i < values.size(); ++i) {
    offsets.push_back(offset);
    offset += 4 + (i + 1 < values.size() ? 4 : 0);
  }
  for (int o : offsets) c.word(static_cast<unsigned>(o));
  c.word(static_cast<unsigned>(offset));
  for (std::size_t i = 0; i < values.size(); ++i) {
    c.integer(values[i]);
    if (i + 1 < values.size()) c.code(op::Jump).word(static_cast<unsigned>(offset - (offsets[i] + 8)));
  }
  return c;
}

TEST_F(Evaluator, ChooseRunsOnlyTheChosenItem) {
  EXPECT_EQ(run(choose(Code().integer(0), {10, 20, 30})), "INT 10");
  EXPECT_EQ(run(choose(Code().integer(2), {10, 20, 30})), "INT 30");
  EXPECT_EQ(run(choose(Code().integer(3), {1, 2, 3})), "ERR");
  EXPECT_EQ(run(choose(Code().integer(-1), {1, 2})), "ERR");
  EXPECT_EQ(run(choose(Code().real(1.7), {10, 20})), "INT 20") << "the selector is truncated";
  EXPECT_EQ(run(choose(Code().text("x"), {10, 20})), "INT 10") << "a string selects 0";
}

TEST_F(Evaluator, AggregatesOverRanges) {
  storetest::putReal(1, 1, 2);
  storetest::putLabel(1, 2, "label");
  store::CreateCells(1, 3, 1, 3, store::kKindReal | store::kStateEmpty);  // blank
  storetest::putReal(1, 4, 4);
  auto aggregate = [](std::uint16_t init, int way, std::uint16_t function) {
    return Code().code(init).range(1, 1, 1, 5).code(static_cast<std::uint16_t>(op::AggRange + way)).code(function);
  };
  EXPECT_EQ(run(aggregate(op::AggInit, op::kAggSum, op::Sum)), "REAL 6");
  EXPECT_EQ(run(aggregate(op::AggInit, op::kAggSum, op::Avg)), "REAL 2") << "the label counts";
  EXPECT_EQ(run(aggregate(op::AggInit, op::kAggCount, op::Count)), "LONG 3");
  EXPECT_EQ(run(aggregate(op::AggInitMax, op::kAggMax, op::Max)), "REAL 4");
  EXPECT_EQ(run(aggregate(op::AggInitMin, op::kAggMin, op::Min)), "REAL 0") << "the label compares as 0";
  EXPECT_EQ(run(Code().code(op::AggInit).integer(3).code(op::AggValue).longValue(4).code(op::AggValue).code(op::Sum)),
            "LONG 7");
  EXPECT_EQ(run(Code().code(op::AggInit).range(5, 1, 5, 9).code(op::AggRange).code(op::Avg)), "ERR");
  store::FindCell(1, 4);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kStateErr));
  EXPECT_EQ(run(aggregate(op::AggInit, op::kAggSum, op::Sum)), "ERR");
  EXPECT_EQ(run(aggregate(op::AggInit, op::kAggCount, op::Count)), "LONG 3") << "an ERR cell is counted";
}

// A chain of cell blocks for sheet cells, each with its code.
void addBlock(int column, int row, Code body, bool integer = false) {
  formulatest::linkCell(column, row, body, integer);
}

std::string cellValue(int column, int row) {
  PushCellValue(column, row);
  return result();
}

TEST_F(Evaluator, TheChainStoresEveryCellAndAFaultStaysInItsCell) {
  storetest::putReal(1, 1, 10);
  addBlock(2, 1, Code().cell(1, 1).integer(2).code(op::Multiply));   // B1 = A1*2
  addBlock(3, 1, Code().integer(1).integer(0).code(op::Divide));     // C1 = 1/0
  addBlock(4, 1, Code().cell(2, 1).integer(1).code(op::Add));        // D1 = B1+1
  addBlock(5, 1, Code().text("a").text("b").code(op::Concat));       // E1 = "a"&"b"
  addBlock(6, 1, Code().integer(7).integer(2).code(op::Divide), true);  // integer mode
  addBlock(7, 1, Code().longValue(2147483647).integer(1).code(op::Add), true);
  RunChain();
  EXPECT_EQ(cellValue(2, 1), "REAL 20");
  EXPECT_EQ(cellValue(3, 1), "ERR");
  EXPECT_EQ(cellValue(4, 1), "REAL 21") << "the cells after a fault are calculated";
  EXPECT_EQ(cellValue(5, 1), "STRING \"ab\"");
  EXPECT_EQ(cellValue(6, 1), "LONG 3") << "integer division truncates in integer mode";
  EXPECT_EQ(cellValue(7, 1), "ERR") << "a 32-bit overflow in integer mode";
  EXPECT_EQ(core::StackLevel(), 0);
  // The results change with the input, through the linked chain.
  storetest::putReal(1, 1, 1);
  RunChain();
  EXPECT_EQ(cellValue(4, 1), "REAL 3");
}

TEST_F(Evaluator, LinkingSurvivesRecordsMoving) {
  storetest::putReal(2, 5, 3);
  addBlock(3, 5, Code().cell(2, 5).integer(1).code(op::Add));
  RunChain();
  EXPECT_EQ(cellValue(3, 5), "REAL 4");
  // New records before B5 move it: the chain unlinks, and links again to run.
  store::CreateCells(1, 1, 2, 4, store::kKindReal);
  EXPECT_FALSE(gEval.chainLinked);
  storetest::putReal(2, 5, 10);
  RunChain();
  EXPECT_TRUE(gEval.chainLinked);
  EXPECT_EQ(cellValue(3, 5), "REAL 11");
}

TEST_F(Evaluator, RowsDeletedAndInserted) {
  for (int row = 1; row <= 10; ++row) storetest::putReal(1, row, row);
  addBlock(2, 1, Code().cell(1, 3));                                              // =A3
  addBlock(2, 2, Code().cell(1, 8));                                              // =A8
  addBlock(2, 3, Code().code(op::AggInit).range(1, 2, 1, 9).code(op::AggRange).code(op::Sum));
  addBlock(2, 4, Code().code(op::AggInit).range(1, 4, 1, 5).code(op::AggRange).code(op::Sum));
  RunChain();
  EXPECT_EQ(cellValue(2, 3), "REAL 44");
  // Rows 4 .. 5 go: A8 becomes A6, the range 2 .. 9 shrinks to 2 .. 7, the
  // range 4 .. 5 is gone, A3 stays.
  RenumberRowsForDelete(4, 5);
  store::DeleteCells(1, 4, 1, 5);
  store::CloseRowGap(1, 4, 5);
  RunChain();
  EXPECT_EQ(cellValue(2, 1), "REAL 3");
  EXPECT_EQ(cellValue(2, 2), "REAL 8");
  EXPECT_EQ(cellValue(2, 3), "REAL 35") << "2+3+6+7+8+9";
  EXPECT_EQ(cellValue(2, 4), "ERR") << "the deleted range";
  // A reference into deleted rows gives ERR; a range losing its last row
  // shrinks (2 .. 7 becomes 2 .. 6).
  addBlock(2, 5, Code().cell(1, 7));
  RenumberRowsForDelete(7, 7);
  store::DeleteCells(1, 7, 1, 7);
  store::CloseRowGap(1, 7, 7);
  RunChain();
  EXPECT_EQ(cellValue(2, 5), "ERR");
  // Inserted rows push references and ranges down.
  RenumberRowsForInsert(1, 2);
  store::OpenRowGap(1, 1, 2);
  RunChain();
  EXPECT_EQ(cellValue(2, 1), "REAL 3") << "=A5 now, still the old A3";
  EXPECT_EQ(cellValue(2, 3), "REAL 26") << "2+3+6+7+8: the range moved with its rows";
}

}  // namespace
