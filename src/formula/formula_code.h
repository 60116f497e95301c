// formula_code.h: `FormulaCode`, the compiled form of every formula, as data.
//
// Code is a byte string of items: a 16-bit operation code (little-endian)
// followed by its operands. A column operand is one byte, the store's column
// less one (column A is 0, IV 255); rows are 16-bit store rows, and a row
// above 32000 in a cell operand marks a deleted reference. A linked operand
// (a location) is three bytes: page bits 0-7, then a word holding the record's
// byte offset * 4 + page bits 8-11.
//
// Operand layouts:
//
//   Real      8-byte IEEE double            Cell      column (1), row (2)
//   Int       16-bit integer                Location  linked cell (3)
//   Long      32-bit integer                Range     first col (1), last col (1),
//   String    length (2), characters                  first row (2), last row (2)
//   Page      page number (2)               Distance  bytes to jump (2)
//   CellBegin column (1), row (2), word W, and column (1) and row (2) more
//             when W has bit 15 (the formula's first reference, folded)
//   Choose    k (2), k words of start offsets, the total length (2)
//   AppCount  one byte: the argument count - 1
//   Filler3   three bytes that are not used
//
// The operation table gives every code 0x000 to 0x1FF its name, operand
// layout, argument count (255 = any number), string-argument mask (bit 0 =
// first argument), whether SPILL comes before it, and the evaluator's handler
// that runs it; code can be walked with it without running. It is one
// constant table, defined beside the handlers in evaluator.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/coding.h"

namespace formula {

enum class Operands : std::uint8_t {
  None, Real, Int, Long, String, Cell, Location, Range, Page, CellBegin, Choose, AppCount, Distance, Filler3,
};

// Runs one operation, the evaluator's code pointer just past its code (it
// takes the operands); false ends the run.
using OpHandler = bool (*)();

// One row of the operation table. The rows are written with the first
// columns up to the last that is not 0; operandBytes is worked out from the
// layout.
struct OpInfo {
  std::uint16_t code;             // the row's own code: row i is code i
  std::string_view name;          // "+", "CELL", "@SUM" ...; empty for codes without a name
  Operands operands;              // what follows the code
  OpHandler handler;              // what runs it
  std::uint8_t argCount = 0;      // values taken from the stack (functions: as written), 255 any
  std::uint8_t stringArgs = 0;    // arguments that must be strings
  bool spill = false;             // SPILL is emitted before it
  std::uint8_t rangeArgs = 0;     // of the arguments, those passed in the range registers, not the stack
  bool isVolatile = false;        // a formula holding it is evaluated in every recalculation
  std::int8_t operandBytes = 0;   // the operands' length when fixed, else -1
};

constexpr int kOpCount = 0x200;
constexpr std::uint8_t kAnyArgs = 255;

// Operation codes by name (the ones code refers to; the table holds them all).
namespace op {
constexpr std::uint16_t Real = 0x00, Cell = 0x01, Range = 0x02, Eof = 0x03, Paren = 0x04, Int = 0x05,
                        Str = 0x06, Long = 0x07, Negate = 0x08, Add = 0x09, Subtract = 0x0a, Multiply = 0x0b,
                        Divide = 0x0c, Power = 0x0d, Equal = 0x0e, NotEqual = 0x0f, LessEqual = 0x10,
                        GreaterEqual = 0x11, Less = 0x12, Greater = 0x13, And = 0x14, Or = 0x15, Not = 0x16,
                        Plus = 0x17, Concat = 0x18;
constexpr std::uint16_t FirstFunction = 0x1f, Na = 0x1f, Err = 0x20, Choose = 0x30, If = 0x3b, Sum = 0x50,
                        Avg = 0x51, Count = 0x52, Min = 0x53, Max = 0x54, Vlookup = 0x55, Npv = 0x56, Var = 0x57,
                        Std = 0x58, Irr = 0x59, Hlookup = 0x5a, Dsum = 0x5b, Dstd = 0x61, Index = 0x62, Cols = 0x63,
                        Rows = 0x64, CellAttribute = 0x6c, S = 0x6f, N = 0x70, App = 0x72, Indirect = 0x73,
                        LastFunction = 0x79;
constexpr std::uint16_t CellTruth = 0x100, CellBegin = 0x101, CellBeginInt = 0x102, ChainEnd = 0x103,
                        CellRel = 0x104, CellBeginLinked = 0x105, CellBeginIntLinked = 0x106, CellLinked = 0x107,
                        CellNumLinked = 0x108, CellNum = 0x109, ReverseSubtract = 0x10a, CellTruthLinked = 0x10b,
                        ReverseDivide = 0x10c, ReversePower = 0x10d, CellErr = 0x12e, RefRange = 0x130,
                        RefDbRange = 0x131, RefCritRange = 0x132, RefValue = 0x134, AppRange = 0x1c0,
                        DbRange = 0x1c2, CritRange = 0x1c3, Jump = 0x1c4, JumpBack = 0x1c5, AggInit = 0x1c6,
                        AggInitMax = 0x1c7, AggInitMin = 0x1c8, AggCell = 0x1c9, AggRange = 0x1ce,
                        AggValue = 0x1d3, SkipIfFalse = 0x1d8, CritAnd = 0x1d9, CritOr = 0x1da,
                        CritTruth = 0x1db, CritLabel = 0x1dc, RangeRel = 0x1dd, DbRangeRel = 0x1de,
                        CritRangeRel = 0x1df, Normalise = 0x1f8, StoreCopy = 0x1f9, Spill = 0x1fa,
                        ToTruth = 0x1fb, Fend = 0x1fc, ToLong = 0x1fd, ToReal = 0x1fe, ToInt = 0x1ff;
// The five ways of accumulating, as offsets from AggCell, AggRange, AggValue.
constexpr int kAggSum = 0, kAggCount = 1, kAggMax = 2, kAggMin = 3, kAggVariance = 4;
}  // namespace op

// The @functions by name (@INT is fn::Int, @@ fn::Indirect).
namespace fn {
constexpr std::uint16_t Na = 0x1f, Err = 0x20, Abs = 0x21, Int = 0x22, Sqrt = 0x23, Log = 0x24, Ln = 0x25,
                        Pi = 0x26, Sin = 0x27, Cos = 0x28, Tan = 0x29, Atan2 = 0x2a, Atan = 0x2b,
                        Asin = 0x2c, Acos = 0x2d, Exp = 0x2e, Mod = 0x2f, Choose = 0x30, IsNa = 0x31,
                        IsErr = 0x32, False = 0x33, True = 0x34, Rand = 0x35, Date = 0x36, Now = 0x37,
                        Pmt = 0x38, Pv = 0x39, Fv = 0x3a, If = 0x3b, Day = 0x3c, Month = 0x3d, Year = 0x3e,
                        Round = 0x3f, Time = 0x40, Hour = 0x41, Minute = 0x42, Second = 0x43,
                        IsNumber = 0x44, IsString = 0x45, Length = 0x46, Value = 0x47, String = 0x48,
                        Mid = 0x49, Char = 0x4a, Code = 0x4b, Find = 0x4c, DateValue = 0x4d,
                        TimeValue = 0x4e, CellPointer = 0x4f, Sum = 0x50, Avg = 0x51, Count = 0x52,
                        Min = 0x53, Max = 0x54, Vlookup = 0x55, Npv = 0x56, Var = 0x57, Std = 0x58,
                        Irr = 0x59, Hlookup = 0x5a, Dsum = 0x5b, Davg = 0x5c, Dcount = 0x5d, Dmin = 0x5e,
                        Dmax = 0x5f, Dvar = 0x60, Dstd = 0x61, Index = 0x62, Cols = 0x63, Rows = 0x64,
                        Repeat = 0x65, Upper = 0x66, Lower = 0x67, Left = 0x68, Right = 0x69, Replace = 0x6a,
                        Proper = 0x6b, Cell = 0x6c, Trim = 0x6d, Clean = 0x6e, S = 0x6f, N = 0x70,
                        Exact = 0x71, App = 0x72, Indirect = 0x73, Rate = 0x74, Term = 0x75, Cterm = 0x76,
                        Sln = 0x77, Syd = 0x78, Ddb = 0x79;
}  // namespace fn

// The table, indexed by code (evaluator.cpp).
extern const std::array<OpInfo, kOpCount> kOperationTable;
inline const std::array<OpInfo, kOpCount>& opTable() { return kOperationTable; }
inline const OpInfo& opInfo(std::uint16_t code) { return kOperationTable[code & 0x1FF]; }

// The @function whose name equals `name` (letters in either case, with the
// "@"), or -1.
int functionCode(std::string_view name);

// Bytes of an item's operands, read from the item at `item` (its code first).
int operandLength(const std::uint8_t* item);

// The code of an item.
inline std::uint16_t codeAt(const std::uint8_t* item) {
  return core::get16(item);
}

// Bytes of the whole item.
inline int itemLength(const std::uint8_t* item) {
  int fixed = opInfo(codeAt(item)).operandBytes;
  return 2 + (fixed >= 0 ? fixed : operandLength(item));
}

// Whether a loaded cell block (CELLBEGIN for the sheet cell at column, row,
// then its code) can be linked and run: its items lie inside the block, every
// code has a name, operands are in range, jumps and @CHOOSE land on items of
// the block, and it holds nothing that only linking or the chain writes
// (linked operands, chain pages and ends, backward jumps).
bool CheckFormulaBlock(const std::uint8_t* block, int length, int column, int row);

// The longest block CheckFormulaBlock takes.
constexpr int kMaxCheckedBlock = 16383;

// What CheckFormulaBlock works with. It keeps nothing from one check to the
// next: the marks are cleared for each block, so there is nothing to reset.
struct CodeCheckState {
  std::uint8_t itemStart[kMaxCheckedBlock + 1];  // 1 where an item of the block being checked begins
};
extern CodeCheckState gCodeCheck;

}  // namespace formula
