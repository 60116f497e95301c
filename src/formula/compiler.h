// compiler.h: the formula compiler. Typed formula text becomes formula code
// (formula_code.h), which is evaluated once; it also decides whether an entry
// is a plain number (the conversion of number text is number_text.h).
//
// The parser is an operator-precedence parser with two stacks: an operator
// stack (operators, @functions with their separator budgets, "(" markers) and
// an operand stack of code fragments, each with a kind (value, reference
// written in the text, result of @@) and a weight (the values pending while
// it is computed; the heavier operand of a binary operator is computed first,
// the operator mirrored when that is the right one).
//
// Code layouts the compiler produces and the evaluator reads:
//   @CHOOSE  selector, @CHOOSE, k, k start offsets, total length, then the k
//            choices; the offsets and the total count bytes from the start of
//            the first choice; every choice but the last ends with JUMP whose
//            distance counts from the end of the JUMP item to the end of the
//            choices.
//   @APP     the arguments, @APP, one byte = argument count - 1.
//   Aggregates: AGGINIT (AGGINITMAX, AGGINITMIN), per argument RANGE +
//            AGGRANGE form or value + AGGVALUE form, the function. An @@
//            argument is a value here (AGGVALUE): only arguments that must be
//            ranges turn @@ into REFRANGE.
//
// With a database window set, a cell is record-relative (CELLREL) when it lies
// inside the window or in the row just below the window's first row; a range
// (RANGEREL, DBRANGEREL, CRITRANGEREL) when both its corners are.
//
// An operand directly after an operand ("(1)2", "1(2)") is an error where it
// stands, and a number in a formula must not contain a blank ("1 +2").
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "store/range_address.h"

namespace formula {

constexpr int kMaxSourceLength = 240;                 // characters of a formula text
constexpr int kMaxFragment = 240;                     // bytes of any operand's code
constexpr int kMaxFormulaCode = kMaxFragment + 2;     // a whole formula: its operand and FEND
constexpr int kCompileBufferSize = 4096;              // room for a criteria program of many tests
constexpr int kLinkWorkColumn = 536;                  // the work cell of a typed file link
constexpr int kLinkWorkRow = 99;
constexpr int kMaxLinkText = kMaxSourceLength + 10;   // a link text's fields around the typed names

struct CompilerState {
  int errorPosition;         // 0 after success, else the characters consumed when the error was found
  store::RangeAddress dbWindow;  // set by the /Data commands; firstColumn 0 = no window
  std::uint8_t buffer[kCompileBufferSize];  // the compile buffer
  int bufferPosition;        // where CompileFormula appends; it leaves it unchanged
  // Refreshes the link rows first .. last from a worksheet file (the data-file
  // loader's link-refresh mode); it leaves the work cell's value on the string
  // stack and answers 0, or non-zero on failure (a value is still left). The
  // data-file loader does not exist yet: null, and a typed link is not read.
  int (*linkRefresh)(std::string_view fileName, int firstRow, int lastRow);
};
extern CompilerState gCompiler;

// No window, an empty buffer, no link hook. (Number text follows the
// international settings, core/international_settings.h.)
void ResetCompiler();

// Compiles `text` into `code`: the length of the code, which ends with FEND,
// or 0 with gCompiler.errorPosition set (nothing useful in `code`). An empty
// text compiles to INT 0. Code longer than `code` holds is an error too.
// Reference parsing and name lookup report no messages; the current range is
// left as it was.
int ParseFormula(std::string_view text, std::span<std::uint8_t> code);

enum class EntryKind : std::uint8_t {
  Number,   // the text was a number: it replaced the text, no code
  Formula,  // code at gCompiler.buffer + bufferPosition, evaluated once
  Link,     // a file link: its text is in the work cell; read when `valueLeft`
  Error,    // gCompiler.errorPosition set; the text is gone, nothing evaluated
};

struct CompileResult {
  EntryKind kind;
  int codeLength;   // Formula: the bytes appended, FEND included; else 0
  bool valueLeft;   // one value replaced the text on the stack
};

// Compiles and evaluates the text on top of the string stack: a number
// replaces it; a formula's code goes to the compile buffer and is run once,
// its single value (never a pending REAL) replacing the text; a file link
// (+<<FILE>>A1, <<FILE>>NAME) is written into the work cell and refreshed
// through gCompiler.linkRefresh, whose value replaces the text (no hook: the
// text is dropped and no value left); after an error the stack is back at its
// level before the text.
CompileResult CompileFormula();

// A typed link entry: optional "+", "<<", a file name, ">>", a cell address
// or a range name. Writes its link text into `out` (the layout of the link
// records: source column and row, 1-based, or 0 0 for a range name; target
// column and row 0 0; the range name, empty for an address; the file name; the
// file name's length as a word) and answers its length, or 0 when `text` is
// no link entry. Addresses are not limited to this sheet's extent.
int BuildLinkText(std::string_view text, std::span<std::uint8_t> out);

}  // namespace formula
