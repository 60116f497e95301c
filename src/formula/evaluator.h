// evaluator.h: the evaluator of formula code, and the recalculation chain it
// runs.
//
// Values live on the string stack, with the evaluator's own kinds added: 8 a
// pending REAL (an arithmetic result not yet moved to memory; it compares
// exactly), 10 NA, 12 ERR, 14 a reference (a range held in the real's bytes).
// Logical results are INT 1 and INT 0; a blank cell or a label read as a
// number is INT 0.
//
// The recalculation chain is every formula of the sheet in calculation order,
// one cell block each (CELLBEGIN, the cell's column and row, a word W, the
// code), strung through the chain's pages with EOF and ended by CHAINEND.
// Before it runs, cell operands are linked: replaced by the record's place in
// the cell array, so that reading a cell needs no lookup. Anything that moves
// records of sheet columns unlinks the chain first.
//
// A floating-point fault or a division by zero gives ERR to the operation (and
// every pending REAL on the stack becomes ERR); the chain goes on.
#pragma once

#include <cstdint>

#include "store/cell_store.h"
#include "store/range_address.h"

namespace formula {

constexpr int kMaxDeletedRow = 32000;  // a row above this in a cell operand is a deleted reference

// How the chain runs its cell blocks: every one, or (scan) only those that
// refer to a changed cell or call a volatile function (changed_cells.h).
enum class CalcMode : std::uint8_t { Full, Scan };

// The value of the cell block last begun, stored into its cell when the next
// block begins or the chain ends.
struct PendingCell {
  bool set;                      // a block's value waits to be stored
  int column, row;               // its cell
  store::CellPosition position;  // the cell's record: from the header when linked, else once stored
  bool linked;                   // the block's header was linked
};

struct EvaluatorState {
  const std::uint8_t* pc;          // the next item to run
  int page;                        // the chain page pc lies in, -1 for standalone code
  std::int16_t baseLevel;          // string-stack level when the run began
  bool integerMode;                // the current cell block began with CELLBEGININT
  int cellColumn;                  // the cell whose formula runs (chain), 0 none
  int cellRow;
  store::RangeAddress dbRange;     // database input range of the database functions
  store::RangeAddress criteriaRange;
  int recordOffset;                // rows added to record-relative references
  bool faulted;                    // a floating-point fault happened in this run
  int nesting;                     // standalone runs in progress
  // The chain.
  bool chainLinked;                // cell operands hold record places
  int chainFirstPage;              // where the chain starts
  int chainFirstOffset;
  int chainEndPage;                // where its final CHAINEND lies (new blocks go there)
  int chainEndOffset;
  int blockCount;                  // cell blocks in the chain
  int restartPage;                 // the iteration restart point (CHAINEND when none)
  int restartOffset;
  CalcMode mode;                   // full outside a recalculation
  bool stopRequested;              // ends the pass once the current cell's value is stored
  long blocksEvaluated;            // cell blocks evaluated (not skipped) since the reset
  const std::uint8_t* pageBase;    // the start of the chain page being run
  int lockedPage;                  // the chain page locked while it runs, -1 outside a chain run
  PendingCell pending;             // the block begun last, whose value is not stored yet
  void (*cellStored)(int column, int row);  // told of every value the chain stores
};
extern EvaluatorState gEval;

// An empty chain (a lone CHAINEND at the chain's write position), no ranges,
// no run in progress; the accumulators and the @functions are reset too.
void ResetEvaluator();

// Runs standalone code that ends with FEND, above the current stack top; on
// return exactly one value more is on the stack (ERR when the code left none
// or several).
void RunStandalone(const std::uint8_t* code);

// Runs the recalculation chain from its start to CHAINEND in the current
// mode, storing the value of every block it evaluates.
void RunChain();

// The same from the cell block of the formula cell (column, row), found
// through its formula record; nothing when the cell has no formula.
void RunChainFrom(int column, int row);

// Pops the top value into a cell through the cell store: the cell's value
// type follows the value's (a pending REAL is moved to memory first); a string
// makes the cell a label. An address without a record gets one.
void StoreResult(int column, int row);

// Pushes a cell's value: a number as stored (LONG or REAL), a label's text, NA,
// ERR; a blank or missing cell gives INT 0.
void PushCellValue(int column, int row);

// The top value as an INT (0 to 32767, or ERR/NA kept: see the conversions),
// as a REAL, as a truth value; the top item is converted in place.
void ConvertTopToInt();
void ConvertTopToReal();
void ConvertTopToLong();    // rounding halves away from zero
void ConvertTopToTruth();   // INT 1 or 0; a string is 0

// Moves every pending REAL on the stack to memory.
void Spill();

// Runs one operator on the top values (the macro and /Data commands compare
// two values with "=" this way).
void ApplyOperator(std::uint16_t code);

// ---- The chain's upkeep (chain.cpp) ------------------------------------------------

// Appends one cell block (CELLBEGIN header and code) to the chain as the
// formula record of (column, row) of a sheet cell, linking its operands.
void LinkLoadedFormula(const std::uint8_t* block, int length, int column, int row);

void LinkChain();
void UnlinkChain();

// Row renumbering of the unlinked chain after rows a .. b were inserted or
// deleted.
void RenumberRowsForInsert(int a, int b);
void RenumberRowsForDelete(int a, int b);

// The column of the formula record of sheet column c.
constexpr int formulaColumn(int sheetColumn) { return sheetColumn + 536; }

}  // namespace formula
