// compiler.cpp: the formula scanner and parser, and typed file link entries.
// CompileFormula, which runs the code, is in compile_formula.cpp; number text
// is read by number_text.cpp.
#include "formula/compiler.h"

#include <cstring>

#include "core/coding.h"
#include "core/string_stack.h"
#include "formula/formula_code.h"
#include "formula/number_text.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace formula {

CompilerState gCompiler = {0, {}, {}, 0, nullptr};

// It zeroes the buffer and moves bufferPosition back to 0, so it must not run while CompileFormula
// is evaluating: the code being run lies in that same buffer.
void ResetCompiler() {
  gCompiler.errorPosition = 0;
  gCompiler.dbWindow = store::RangeAddress{};
  std::memset(gCompiler.buffer, 0, sizeof gCompiler.buffer);
  gCompiler.bufferPosition = 0;
  gCompiler.linkRefresh = nullptr;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// {==== Operators =============================================================

constexpr std::uint16_t kNoOp = 0xFFFF;     // not allowed in this position
constexpr std::uint16_t kSkipOp = 0xFFFE;   // a prefix "+": nothing to do
// It has no row in kOperatorRules, so ruleOf gives null for it. Loops over the operator stack must
// test for this marker and for functions before they look up a precedence.
constexpr std::uint16_t kOpenParen = op::Paren;  // the "(" marker on the operator stack

// The operators in the order the scanner tries them: the code as a binary
// operator (after an operand) and where an operand is expected.
struct OperatorText {
  std::string_view text;
  std::uint16_t binary;
  std::uint16_t prefix;
};
// A longer text must stand before its own prefix. If "<" came before "<=", "A1<=5" would match "<"
// and then meet "=" where an operand is expected, which is an error.
constexpr OperatorText kOperatorTexts[] = {
    {"#NOT#", kNoOp, op::Not},         {"#AND#", op::And, kNoOp},       {"#OR#", op::Or, kNoOp},
    {"<>", op::NotEqual, kNoOp},       {"<=", op::LessEqual, kNoOp},    {"<", op::Less, kNoOp},
    {">=", op::GreaterEqual, kNoOp},   {">", op::Greater, kNoOp},       {"+", op::Add, kSkipOp},
    {"-", op::Subtract, op::Negate},   {"*", op::Multiply, kNoOp},      {"/", op::Divide, kNoOp},
    {"^", op::Power, kNoOp},           {"=", op::Equal, kNoOp},         {"&", op::Concat, kNoOp},
    {"(", kNoOp, kOpenParen},
};

// Precedence (higher binds tighter), operand count, and the mirror used when
// the right operand's code comes first (kNoOp: the order is always kept).
// This table is the only place that defines precedence.
struct OperatorRule {
  std::uint16_t code;
  std::uint8_t precedence;
  std::uint8_t operands;
  // Example: a-b with b's code first leaves the operands swapped, so ReverseSubtract is written
  // instead of Subtract. For the same reason a<b becomes Greater.
  std::uint16_t mirror;
};
// Negate binds tighter than Power, so -2^2 is (-2)^2 = 4. Not binds looser than the comparisons,
// so #NOT#A1=1 negates the whole comparison. And and Or share one level and group from left to
// right, and Concat comes before all arithmetic: 1+2&3 joins 2 and 3 first.
constexpr OperatorRule kOperatorRules[] = {
    {op::And, 1, 2, op::And},
    {op::Or, 1, 2, op::Or},
    {op::Not, 2, 1, kNoOp},
    {op::Equal, 3, 2, op::Equal},
    {op::NotEqual, 3, 2, op::NotEqual},
    {op::LessEqual, 3, 2, op::GreaterEqual},
    {op::GreaterEqual, 3, 2, op::LessEqual},
    {op::Less, 3, 2, op::Greater},
    {op::Greater, 3, 2, op::Less},
    {op::Add, 4, 2, op::Add},
    {op::Subtract, 4, 2, op::ReverseSubtract},
    {op::Multiply, 5, 2, op::Multiply},
    {op::Divide, 5, 2, op::ReverseDivide},
    {op::Power, 6, 2, op::ReversePower},
    {op::Negate, 7, 1, kNoOp},
    {op::Concat, 8, 2, kNoOp},
};

// Null means the code is not an operator. reduceOperator and the precedence loop in parse
// dereference the result unchecked, so an operator added to kOperatorTexts needs a row here too.
const OperatorRule* ruleOf(std::uint16_t code) {
  for (const OperatorRule& rule : kOperatorRules) {
    if (rule.code == code) return &rule;
  }
  return nullptr;
}

bool isFunction(std::uint16_t code) { return code >= op::FirstFunction && code <= op::LastFunction; }

// The word operators, matched without regard to case.
bool wordAt(std::string_view s, std::size_t i, std::string_view word) {
  // The subtraction is unsigned, so i must not be past the end of s. Only the text is folded to
  // upper case; `word` has to be given in capitals.
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (upper(s[i + k]) != word[k]) return false;
  }
  return true;
}

// The length of the delimiter at s[i], or 0.
std::size_t delimiterAt(std::string_view s, std::size_t i) {
  switch (s[i]) {
    case '+': case '-': case '*': case '/': case '^': case '(': case ')': case '<': case '=': case '>': case '&':
      return 1;
    default: break;
  }
  // A "#" that does not begin one of these three words gives 0 and so remains part of a name.
  for (std::string_view word : {"#AND#", "#NOT#", "#OR#"}) {
    if (wordAt(s, i, word)) return word.size();
  }
  return 0;
}

// A blank does not end an item, so a name may contain blanks: "SALES TAX+1" yields the name "SALES
// TAX".
bool endsItem(std::string_view s, std::size_t i) { return s[i] == ',' || s[i] == ';' || delimiterAt(s, i) != 0; }

// Where a name, reference or @function name starting at i ends.
std::size_t nameEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && !endsItem(s, i)) ++i;
  return i;
}

// Where a number starting at i ends: a sign after E or D belongs to it.
std::size_t numberEnd(std::string_view s, std::size_t start) {
  std::size_t i = start;
  while (i < s.size()) {
    char c = s[i];
    // "1E+5" is one number because the "+" follows an E, while "1+5" stops after the 1. The test i
    // > start keeps s[i - 1] inside the token.
    bool exponentSign = (c == '+' || c == '-') && i > start && (upper(s[i - 1]) == 'E' || upper(s[i - 1]) == 'D');
    if (!exponentSign && endsItem(s, i)) break;
    ++i;
  }
  return i;
}

// }====
// {==== Parser ================================================================

// What an operand is: a value, a reference written in the text (code: one
// RANGE item), or the result of @@ (code ending with the @@ operation).
enum class Kind : std::int8_t { Value = 0, Reference = -1, Indirect = -2 };

// One operand's code, without FEND. For a Reference the layout is fixed: bytes 0-1 the code, 2 and
// 3 the first and last column (0-based), 4-5 the first row, 6-7 the last row. toValue, toRange and
// the @APP branch read these offsets directly, so pushReference must keep to them.
struct Fragment {
  int length;
  int weight;
  Kind kind;
  std::uint8_t bytes[kMaxFragment];
};

struct Pending {
  std::uint16_t code;  // an operator, an @function, or the "(" marker
  int budget;          // separators still allowed: "(" -1, n arguments n-1, any number kAnyBudget
  // reduceCall gets the number of arguments from it. In 1+@SUM(2,3) the mark is 1 and three
  // operands are pending at the ")", so the call has two arguments.
  int mark;            // operands pending when it was pushed
};

// Larger than the number of separators a text of kMaxSourceLength characters can hold, so the
// budget of such a function never reaches 0.
constexpr int kAnyBudget = 32000;
// Each entry on either stack uses up at least one character of the text, and an empty text pushes
// one operand. The pushes therefore need no bounds check, provided parse rejects longer texts
// first.
constexpr int kStackRoom = kMaxSourceLength + 1;

// The forms of a range argument: the plain code, the record-relative one used
// inside the database window, and the code that replaces a final @@.
struct RangeForm {
  std::uint16_t plain;
  std::uint16_t relative;
  std::uint16_t indirect;
};
constexpr RangeForm kRangeForm = {op::Range, op::RangeRel, op::RefRange};
constexpr RangeForm kDbRangeForm = {op::DbRange, op::DbRangeRel, op::RefDbRange};
constexpr RangeForm kCritRangeForm = {op::CritRange, op::CritRangeRel, op::RefCritRange};

// Functions that take ranges: the arguments in code order, each a value
// (nullptr) or a range of a form.
struct RangePlan {
  // order[k] is the typed position of the argument written k-th, and form[k] belongs to that
  // written argument, not to the typed one. For Vlookup, {0, 2, 1} writes the first, third and
  // second typed arguments, and the second one, written last, must be a range.
  std::uint16_t code;
  int count;
  int order[3];
  const RangeForm* form[3];
};
constexpr RangePlan kRangePlans[] = {
    {op::Vlookup, 3, {0, 2, 1}, {nullptr, nullptr, &kRangeForm}},
    {op::Hlookup, 3, {0, 2, 1}, {nullptr, nullptr, &kRangeForm}},
    {op::Npv, 2, {0, 1}, {nullptr, &kRangeForm}},
    {op::Irr, 2, {0, 1}, {nullptr, &kRangeForm}},
    {op::CellAttribute, 2, {0, 1}, {nullptr, &kRangeForm}},
    {op::Index, 3, {1, 2, 0}, {nullptr, nullptr, &kRangeForm}},
    {op::Cols, 1, {0}, {&kRangeForm}},
    {op::Rows, 1, {0}, {&kRangeForm}},
    {op::S, 1, {0}, {&kRangeForm}},
    {op::N, 1, {0}, {&kRangeForm}},
};
// Its code field is not compared: rangePlanOf picks this plan for the whole run of codes from Dsum
// to Dstd. The second typed argument is written first, then the database range, then the criteria
// range.
constexpr RangePlan kDatabasePlan = {0, 3, {1, 0, 2}, {nullptr, &kDbRangeForm, &kCritRangeForm}};

const RangePlan* rangePlanOf(std::uint16_t code) {
  if (code >= op::Dsum && code <= op::Dstd) return &kDatabasePlan;
  for (const RangePlan& plan : kRangePlans) {
    if (plan.code == code) return &plan;
  }
  return nullptr;
}

// The accumulate form (offset from AGGRANGE, AGGVALUE) and the reset of the
// aggregates.
bool aggregateOf(std::uint16_t code, int& way, std::uint16_t& reset) {
  // `way` is meaningful only when the answer is true. Sum and Avg accumulate in the same way, as
  // do Var and Std; the function's own code written at the end tells them apart.
  reset = op::AggInit;
  switch (code) {
    case op::Sum: case op::Avg: way = op::kAggSum; return true;
    case op::Count: way = op::kAggCount; return true;
    case op::Max: way = op::kAggMax; reset = op::AggInitMax; return true;
    case op::Min: way = op::kAggMin; reset = op::AggInitMin; return true;
    case op::Var: case op::Std: way = op::kAggVariance; return true;
    default: return false;
  }
}

int word(const std::uint8_t* p) { return core::get16(p); }

// A reference that the database window makes record-relative: a cell inside
// it or in the row just below its first row (1-based columns).
bool windowCell(int column, int row) {
  const store::RangeAddress& w = gCompiler.dbWindow;
  if (w.firstColumn == 0) return false;
  bool inside = column >= w.firstColumn && column <= w.lastColumn && row >= w.firstRow && row <= w.lastRow;
  // The column does not matter for this row. With a window of columns 2 to 4 and rows 5 to 20,
  // column 9 of row 6 is relative, but column 9 of row 7 is not.
  return inside || row == w.firstRow + 1;
}

// Good for one text only: the counts start at 0 through their initializers, and a failed parse
// leaves both stacks half reduced.
struct Parser {
  std::string_view text;
  Fragment operands[kStackRoom];
  int operandCount = 0;
  Pending pending[kStackRoom];
  int pendingCount = 0;
  int position = 0;  // what an error reports: the characters consumed

  // The result is false in every case, so callers can write "return fail(...)". A later call
  // overwrites the position set by an earlier one.
  bool fail(std::size_t at) {
    gCompiler.errorPosition = static_cast<int>(at);
    return false;
  }

  // ---- Building code ----

  bool put(Fragment& f, const void* bytes, int n) {
    // Tested before the copy, so on overflow f stays as it was. The limit holds for every
    // intermediate operand, not just for the finished formula.
    if (f.length + n > kMaxFragment) return fail(static_cast<std::size_t>(position));
    std::memcpy(f.bytes + f.length, bytes, static_cast<std::size_t>(n));
    f.length += n;
    return true;
  }
  bool putWord(Fragment& f, int value) {
    std::uint8_t b[2];
    core::put16(b, static_cast<unsigned>(value));
    return put(f, b, 2);
  }
  bool putCode(Fragment& f, std::uint16_t code) { return putWord(f, code); }
  // The operation, after SPILL when the operation asks for it.
  bool putOperation(Fragment& f, std::uint16_t code) {
    if (opInfo(code).spill && !putCode(f, op::Spill)) return false;
    return putCode(f, code);
  }
  bool putFragment(Fragment& f, const Fragment& from) { return put(f, from.bytes, from.length); }

  // Slots are used again after reductions and are not cleared when the Parser is created, so
  // length, weight and kind must be set here. Weight 1 is the single value a leaf leaves.
  Fragment* newOperand() {
    Fragment& f = operands[operandCount++];
    f.length = 0;
    f.weight = 1;
    f.kind = Kind::Value;
    return &f;
  }

  // ---- Operand conversions ----

  // A reference used as a value: CELL (or CELLREL) of its first corner.
  void toValue(Fragment& f) {
    // The 8-byte range item shrinks to 5 bytes: code, column, first row. The last corner is
    // dropped. An Indirect operand keeps its code and only changes kind, so its @@ yields a value.
    if (f.kind == Kind::Reference) {
      int column = f.bytes[2] + 1;
      int row = word(f.bytes + 4);
      std::uint16_t code = windowCell(column, row) ? op::CellRel : op::Cell;
      f.bytes[0] = static_cast<std::uint8_t>(code & 0xFF);
      f.bytes[1] = static_cast<std::uint8_t>(code >> 8);
      // The row moves down one byte over the last column. The lower byte has to go first, or the
      // second copy would destroy it.
      f.bytes[3] = f.bytes[4];
      f.bytes[4] = f.bytes[5];
      f.length = 5;
    }
    f.kind = Kind::Value;
  }

  // Overwrites a code in place and leaves the length alone. `at` is 0 for a written reference,
  // which is a single item, and length - 2 for code that ends with @@.
  void setLastCode(Fragment& f, int at, std::uint16_t code) {
    f.bytes[at] = static_cast<std::uint8_t>(code & 0xFF);
    f.bytes[at + 1] = static_cast<std::uint8_t>(code >> 8);
  }

  // An argument required to be a range; false for a value.
  bool toRange(Fragment& f, const RangeForm& form) {
    if (f.kind == Kind::Reference) {
      bool relative = windowCell(f.bytes[2] + 1, word(f.bytes + 4)) && windowCell(f.bytes[3] + 1, word(f.bytes + 6));
      setLastCode(f, 0, relative ? form.relative : form.plain);
    } else if (f.kind == Kind::Indirect) {
      setLastCode(f, f.length - 2, form.indirect);
    } else {
      return false;
    }
    // The code is now final. If the kind stayed Reference, a later toValue would cut the range
    // down to one cell.
    f.kind = Kind::Value;
    return true;
  }

  // ---- Reductions ----

  bool reduceOperator(std::uint16_t code) {
    // The caller must already have taken the operator off the stack and made sure it is not a
    // marker, since the rule is dereferenced without a test.
    const OperatorRule& rule = *ruleOf(code);
    if (rule.operands == 1) {
      Fragment& x = operands[operandCount - 1];
      toValue(x);
      return putOperation(x, code);
    }
    Fragment& left = operands[operandCount - 2];
    Fragment& right = operands[operandCount - 1];
    toValue(left);
    toValue(right);
    // On equal weights the typed order is kept. For A1-(B1+C1) the weights are 1 and 2, so the
    // code is B1, C1, Add, A1, ReverseSubtract, and the result weighs 3.
    if (rule.mirror == kNoOp || left.weight >= right.weight) {
      if (!putFragment(left, right) || !putOperation(left, code)) return false;
      left.weight += 1;
    } else {
      // The heavier right operand first, and the operator mirrored.
      int weight = right.weight + 1;
      if (!putFragment(right, left) || !putOperation(right, rule.mirror)) return false;
      // The result was built in the right operand's slot, but it must end up in the left one,
      // because the right slot is dropped just below.
      std::memcpy(left.bytes, right.bytes, static_cast<std::size_t>(right.length));
      left.length = right.length;
      left.weight = weight;
    }
    --operandCount;
    return true;
  }

  // Reduces operators down to the nearest "(" or function.
  bool reduceToMarker() {
    // The marker itself stays on the stack. True with an empty stack means there was no marker, so
    // callers check pendingCount afterwards.
    while (pendingCount > 0) {
      std::uint16_t code = pending[pendingCount - 1].code;
      if (code == kOpenParen || isFunction(code)) return true;
      --pendingCount;
      if (!reduceOperator(code)) return false;
    }
    return true;
  }

  bool reduceCall(const Pending& call) {
    const std::uint16_t code = call.code;
    const OpInfo& info = opInfo(code);
    const int count = operandCount - call.mark;
    const std::size_t here = static_cast<std::size_t>(position);
    // Only too few arguments can show up here: the separator budget in parse has already stopped a
    // call with too many.
    if (info.argCount == kAnyArgs ? count < 1 : count != info.argCount) return fail(here);  // too few arguments
    Fragment* args = operands + call.mark;
    int heaviest = 0;
    for (int i = 0; i < count; ++i) heaviest = args[i].weight > heaviest ? args[i].weight : heaviest;

    Fragment out;
    out.length = 0;
    bool ok = true;
    int way = 0;
    std::uint16_t reset = 0;
    if (code == op::If) {
      // No jumps or offsets are written, unlike @CHOOSE: the code of all arguments stands in line
      // before the function.
      for (int i = 0; i < count && ok; ++i) {
        toValue(args[i]);
        ok = putCode(out, op::Spill) && putFragment(out, args[i]);
      }
      ok = ok && putOperation(out, code);
    } else if (code == op::Choose) {
      if (count < 2) return fail(here);
      for (int i = 0; i < count; ++i) toValue(args[i]);
      const int choices = count - 1;
      ok = putFragment(out, args[0]) && putCode(out, code) && putWord(out, choices);
      // Each choice but the last is followed by a 4-byte JUMP, which the offsets must include.
      // Three choices of 4 bytes each give offsets 0, 8 and 16 and a total of 20.
      int offset = 0;
      for (int i = 1; i <= choices && ok; ++i) {
        ok = putWord(out, offset);
        offset += args[i].length + (i < choices ? 4 : 0);
      }
      const int total = offset;
      ok = ok && putWord(out, total);
      offset = 0;
      for (int i = 1; i <= choices && ok; ++i) {
        ok = putFragment(out, args[i]);
        offset += args[i].length;
        if (ok && i < choices) {
          offset += 4;
          // `offset` already points past this JUMP item, so the distance is what remains. With
          // three 4-byte choices the jumps are 20 - 8 = 12 and 20 - 16 = 4.
          ok = putCode(out, op::Jump) && putWord(out, total - offset);
        }
      }
    } else if (aggregateOf(code, way, reset)) {
      ok = putCode(out, reset);
      for (int i = 0; i < count && ok; ++i) {
        // Must be noted before the conversion, because toRange sets the kind to Value. A single
        // written cell counts as a range here too.
        bool range = args[i].kind == Kind::Reference;
        if (range) {
          toRange(args[i], kRangeForm);
        } else {
          toValue(args[i]);
        }
        ok = putFragment(out, args[i]) &&
             putCode(out, static_cast<std::uint16_t>((range ? op::AggRange : op::AggValue) + way));
      }
      ok = ok && putOperation(out, code);
    } else if (const RangePlan* plan = rangePlanOf(code)) {
      // plan->count has to agree with the function's argCount in opInfo, the number checked above;
      // a mismatch would drop arguments or read slots beyond them.
      for (int k = 0; k < plan->count && ok; ++k) {
        Fragment& arg = args[plan->order[k]];
        if (plan->form[k] == nullptr) {
          toValue(arg);
        } else if (!toRange(arg, *plan->form[k])) {
          return fail(here);  // a value where a range is required
        }
        ok = putFragment(out, arg);
      }
      ok = ok && putOperation(out, code);
    } else if (code == op::App) {
      for (int i = 0; i < count && ok; ++i) {
        Fragment& arg = args[i];
        // Only a reference whose corners differ is passed as a range; a single cell falls through
        // to toValue and becomes an ordinary cell value.
        if (arg.kind == Kind::Reference && (arg.bytes[2] != arg.bytes[3] || word(arg.bytes + 4) != word(arg.bytes + 6))) {
          setLastCode(arg, 0, op::AppRange);
        } else if (arg.kind == Kind::Indirect) {
          setLastCode(arg, arg.length - 2, op::RefValue);
        } else {
          toValue(arg);
        }
        ok = putFragment(out, arg);
      }
      // Three arguments store 2. The source length limit keeps the count small enough for one
      // byte.
      const std::uint8_t countByte = static_cast<std::uint8_t>(count - 1);
      ok = ok && putOperation(out, code) && put(out, &countByte, 1);
    } else {
      for (int i = 0; i < count && ok; ++i) {
        toValue(args[i]);
        ok = putFragment(out, args[i]);
      }
      ok = ok && putOperation(out, code);
    }
    if (!ok) return false;

    // The result takes the slot of the first argument. It was assembled in `out` because the
    // arguments may be written in another order and with codes between them.
    operandCount = call.mark;
    Fragment& result = operands[operandCount++];
    std::memcpy(result.bytes, out.bytes, static_cast<std::size_t>(out.length));
    result.length = out.length;
    // While the last argument is computed, count - 1 earlier values can be waiting. Three
    // arguments with a heaviest weight of 2 give 4; a single argument passes its weight on
    // unchanged.
    result.weight = heaviest + count - 1;
    result.kind = code == op::Indirect ? Kind::Indirect : Kind::Value;
    return true;
  }

  // ---- Leaves ----

  bool pushReference(std::string_view name) {
    // ParseRangeQuiet delivers its answer in gCurrentRange, so the caller's range is put back as
    // soon as the result has been copied.
    store::RangeAddress saved = store::gCurrentRange;
    core::PushText(name);
    bool valid = store::ParseRangeQuiet();
    store::RangeAddress r = store::gCurrentRange;
    store::gCurrentRange = saved;
    // The columns are stored 0-based in one byte each, so column 0 has to be refused: less 1 it
    // would wrap to 255.
    if (!valid || r.firstColumn < 1 || r.lastColumn > store::kSheetColumns || r.firstColumn > r.lastColumn) {
      return fail(static_cast<std::size_t>(position));
    }
    Fragment& f = *newOperand();
    f.kind = Kind::Reference;
    std::uint8_t columns[2] = {static_cast<std::uint8_t>(r.firstColumn - 1), static_cast<std::uint8_t>(r.lastColumn - 1)};
    return putCode(f, op::Range) && put(f, columns, 2) && putWord(f, r.firstRow) && putWord(f, r.lastRow);
  }

  bool pushNumber(std::string_view token) {
    NumberValue n{};
    // A token that is no number is tried as a reference, which lets a range name begin with a
    // digit.
    if (token.find(' ') != std::string_view::npos || !ConvertNumber(token, n)) return pushReference(token);
    Fragment& f = *newOperand();
    if (n.kind == core::kKindInteger) return putCode(f, op::Int) && putWord(f, n.whole);
    if (n.kind == core::kKindLong) {
      auto v = static_cast<std::uint32_t>(n.whole);
      std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
      return putCode(f, op::Long) && put(f, b, 4);
    }
    // The eight bytes of the double are copied as they lie in memory, unlike the LONG above, which
    // is written low byte first.
    return putCode(f, op::Real) && put(f, &n.real, 8);
  }

  // ---- The text ----

  bool parse(std::span<std::uint8_t> code, int& length) {
    const std::size_t n = text.size();
    // This must come first: the sizes of both stacks and of the string literal's scratch space
    // depend on it.
    if (n > static_cast<std::size_t>(kMaxSourceLength)) return fail(kMaxSourceLength + 1);
    // True at the start and after an operator, a separator or an opening parenthesis; false after
    // an operand or ")". This alternation is what rejects "(1)2" and "1+*2".
    bool expectOperand = true;
    std::size_t i = 0;
    while (i < n) {
      const char c = text[i];
      if (c == '@') {
        std::size_t end = nameEnd(text, i + 1);
        position = static_cast<int>(end);
        int function = functionCode(text.substr(i, end - i));
        if (function < 0 || !expectOperand) return fail(end);
        auto f = static_cast<std::uint16_t>(function);
        int args = opInfo(f).argCount;
        bool paren = end < n && text[end] == '(';
        if (args == 0) {
          if (paren) return fail(end + 1);
          if (!putCode(*newOperand(), f)) return false;
          expectOperand = false;
          i = end;
        } else {
          if (!paren) return fail(end);
          // Three arguments allow two separators. The function entry also serves as the marker for
          // its own "(", so no separate parenthesis is pushed.
          pending[pendingCount++] = {f, args == kAnyArgs ? kAnyBudget : args - 1, operandCount};
          i = end + 1;
        }
      } else if (c == ',' || c == ';') {
        position = static_cast<int>(i + 1);
        // The finished argument is reduced first, so that the entry on top is the enclosing call.
        // A separator at the top level or directly inside plain parentheses is an error.
        if (expectOperand || !reduceToMarker()) return fail(i + 1);
        if (pendingCount == 0) return fail(i + 1);
        Pending& p = pending[pendingCount - 1];
        if (p.code == kOpenParen || p.budget == 0) return fail(i + 1);
        --p.budget;
        expectOperand = true;
        ++i;
      } else if (c == '"') {
        Fragment literal;
        literal.length = 0;
        std::size_t k = i + 1;
        for (;;) {
          if (k >= n) return fail(n);  // no closing quote
          if (text[k] == '"') {
            // A doubled quote stands for one: "a""b" gives the three characters a"b.
            if (k + 1 < n && text[k + 1] == '"') {
              literal.bytes[literal.length++] = '"';
              k += 2;
              continue;
            }
            ++k;
            break;
          }
          literal.bytes[literal.length++] = static_cast<std::uint8_t>(text[k++]);
        }
        position = static_cast<int>(k);
        if (!expectOperand) return fail(k);
        Fragment& f = *newOperand();
        // The code and the length word take 4 of the 240 bytes, so a literal of more than 236
        // characters fails here although it fits the scratch fragment.
        if (!putCode(f, op::Str) || !putWord(f, literal.length) || !put(f, literal.bytes, literal.length)) return false;
        expectOperand = false;
        i = k;
      } else if (isDigit(c) || c == '.') {
        std::size_t end = numberEnd(text, i);
        position = static_cast<int>(end);
        if (!expectOperand || !pushNumber(text.substr(i, end - i))) return fail(end);
        expectOperand = false;
        i = end;
      } else if (c == ')') {
        position = static_cast<int>(i + 1);
        if (expectOperand || !reduceToMarker() || pendingCount == 0) return fail(i + 1);
        Pending p = pending[--pendingCount];
        // A plain "(" disappears without writing code and leaves the operand's kind alone, so a
        // reference in parentheses can still serve as a range argument.
        if (p.code != kOpenParen && !reduceCall(p)) return false;
        ++i;
      } else if (delimiterAt(text, i) == 0) {
        std::size_t end = nameEnd(text, i);
        position = static_cast<int>(end);
        if (!expectOperand || !pushReference(text.substr(i, end - i))) return fail(end);
        expectOperand = false;
        i = end;
      } else {
        const OperatorText* o = nullptr;
        for (const OperatorText& candidate : kOperatorTexts) {
          if (wordAt(text, i, candidate.text)) {
            o = &candidate;
            break;
          }
        }
        // The search cannot come up empty: every delimiter that delimiterAt knows, apart from the
        // ")" handled above, has an entry in the table.
        std::size_t end = i + o->text.size();
        position = static_cast<int>(end);
        if (expectOperand) {
          if (o->prefix == kNoOp) return fail(end);  // an operator where an operand is expected
          // A prefix operator reduces nothing, since the operators before it still lack their
          // right operand. In 2*-3 both wait, and Negate is reduced first.
          if (o->prefix != kSkipOp) pending[pendingCount++] = {o->prefix, -1, operandCount};
        } else {
          if (o->binary == kNoOp) return fail(end);
          const int precedence = ruleOf(o->binary)->precedence;
          while (pendingCount > 0) {
            std::uint16_t top = pending[pendingCount - 1].code;
            // Equal precedence does not stop the loop, so operators group from the left: 10-4-3 is
            // 3, and 2^3^2 is 8^2 = 64.
            if (top == kOpenParen || isFunction(top) || ruleOf(top)->precedence < precedence) break;
            --pendingCount;
            if (!reduceOperator(top)) return false;
          }
          pending[pendingCount++] = {o->binary, -1, operandCount};
          expectOperand = true;
        }
        i = end;
      }
    }

    position = static_cast<int>(n);
    if (n == 0) {
      if (!putCode(*newOperand(), op::Int) || !putWord(operands[0], 0)) return false;
    } else if (expectOperand) {
      return fail(n);  // the text ends where an operand is expected
    }
    while (pendingCount > 0) {
      std::uint16_t top = pending[--pendingCount].code;
      if (top == kOpenParen || isFunction(top)) return fail(n);  // not closed
      if (!reduceOperator(top)) return false;
    }
    if (operandCount != 1) return fail(n);
    Fragment& result = operands[0];
    // A formula that is just a range yields the value of its first corner.
    toValue(result);
    // FEND follows the operand's code (at most 240 bytes) in the output.
    const auto total = static_cast<std::size_t>(result.length + 2);
    // Checked before anything is copied, so with too little room `code` is left untouched.
    if (total > code.size()) return fail(n);
    std::memcpy(code.data(), result.bytes, static_cast<std::size_t>(result.length));
    code[total - 2] = static_cast<std::uint8_t>(op::Fend & 0xFF);
    code[total - 1] = static_cast<std::uint8_t>(op::Fend >> 8);
    length = static_cast<int>(total);
    return true;
  }
};

// }====

}  // namespace

int ParseFormula(std::string_view text, std::span<std::uint8_t> code) {
  gCompiler.errorPosition = 0;
  static_assert(sizeof(Parser) < 200000, "the parser's stacks live on the machine stack");
  // Each call has its own stacks, so a formula compiled while another one is being evaluated does
  // not disturb it.
  Parser parser;
  parser.text = text;
  int length = 0;
  store::RangeAddress saved = store::gCurrentRange;
  bool ok = parser.parse(code, length);
  store::gCurrentRange = saved;
  if (!ok) {
    // 0 means success to the callers, so a failure must report at least 1.
    if (gCompiler.errorPosition == 0) gCompiler.errorPosition = 1;
    return 0;
  }
  return length;
}

// {==== Link entries ==========================================================

int BuildLinkText(std::string_view text, std::span<std::uint8_t> out) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.substr(0, 2) != "<<") return 0;
  // For "+<<BUDGET>>B5" the file is "BUDGET" and the source "B5". The first ">>" ends the file
  // name.
  std::size_t close = s.find(">>", 2);
  if (close == std::string_view::npos) return 0;
  std::string_view file = s.substr(2, close - 2);
  std::string_view source = s.substr(close + 2);
  if (file.empty() || source.empty()) return 0;

  // A cell address of the other file, not limited to this sheet's extent.
  core::PushText(source);
  bool savedOverride = store::gRanges.extentOverride;
  store::gRanges.extentOverride = true;
  // Lowered and raised again by the same amount, so quiet levels set by callers further out are
  // kept.
  store::gRanges.quietLevel = static_cast<std::int16_t>(store::gRanges.quietLevel - store::kQuietLink);
  store::ParseCellAddress();
  store::gRanges.quietLevel = static_cast<std::int16_t>(store::gRanges.quietLevel + store::kQuietLink);
  store::gRanges.extentOverride = savedOverride;
  core::Pop();
  bool address = store::gRanges.parseStatus == store::kParseValid;
  int column = address ? store::gRanges.parsedColumn : 0;
  int row = address ? store::gRanges.parsedRow : 0;
  // Text that is not a cell address is taken as a range name as it stands; it is not looked up
  // here.
  std::string_view name = address ? std::string_view{} : source;

  // Four words in front and the length word at the end: "+<<BUDGET>>B5" takes 8 + 0 + 6 + 2 = 16
  // bytes. The writes below rely on this one check.
  std::size_t length = 8 + name.size() + file.size() + 2;
  if (length > out.size()) return 0;
  std::uint8_t* p = out.data();
  auto putWord = [&](int value) {
    *p++ = static_cast<std::uint8_t>(value & 0xFF);
    *p++ = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  };
  putWord(column);
  putWord(row);
  putWord(0);  // the target: the work cell has none
  putWord(0);
  // For an address the view is empty and its data pointer null, which must not be passed to memcpy
  // even for zero bytes.
  if (!name.empty()) std::memcpy(p, name.data(), name.size());
  p += name.size();
  std::memcpy(p, file.data(), file.size());
  p += file.size();
  // The length comes last so that the file name can be found from the end, as CompileFormula does:
  // in a 16-byte text with a 6-byte name it starts at 16 - 2 - 6 = 8.
  putWord(static_cast<int>(file.size()));
  return static_cast<int>(length);
}

// }====

}  // namespace formula
