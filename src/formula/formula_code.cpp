// formula_code.cpp: the operation table of `FormulaCode`, built at compile time.
#include "formula/formula_code.h"

#include <cstring>

#include "core/coding.h"

namespace formula {
namespace {

using O = Operands;

struct Builder {
  std::array<OpInfo, kOpCount> ops{};

  constexpr void set(int code, std::string_view name, O operands, int args = 0, int mask = 0, bool spill = false) {
    ops[static_cast<std::size_t>(code)] = {name, operands, static_cast<std::uint8_t>(args),
                                            static_cast<std::uint8_t>(mask), spill, 0, false, fixedBytes(operands)};
  }
  static constexpr std::int8_t fixedBytes(O operands) {
    switch (operands) {
      case O::None: return 0;
      case O::Real: return 8;
      case O::Int: return 2;
      case O::Long: return 4;
      case O::Cell: return 3;
      case O::Location: return 3;
      case O::Range: return 6;
      case O::Page: return 2;
      case O::AppCount: return 1;
      case O::Distance: return 2;
      case O::Filler3: return 3;
      case O::String:
      case O::CellBegin:
      case O::Choose: return -1;
    }
    return -1;
  }
  constexpr void ranges(int code, int count) { ops[static_cast<std::size_t>(code)].rangeArgs = static_cast<std::uint8_t>(count); }
};

// The @functions from 0x1f on: name, argument count, string-argument mask, spill.
struct FunctionRow {
  std::string_view name;
  int args;
  int mask;
  bool spill;
};
constexpr int kAny = kAnyArgs;
constexpr FunctionRow kFunctions[] = {
    {"@NA", 0, 0, false},       {"@ERR", 0, 0, false},      {"@ABS", 1, 0, false},
    {"@INT", 1, 0, false},      {"@SQRT", 1, 0, false},     {"@LOG", 1, 0, false},
    {"@LN", 1, 0, false},       {"@PI", 0, 0, false},       {"@SIN", 1, 0, true},
    {"@COS", 1, 0, true},       {"@TAN", 1, 0, true},       {"@ATAN2", 2, 0, false},
    {"@ATAN", 1, 0, true},      {"@ASIN", 1, 0, true},      {"@ACOS", 1, 0, true},
    {"@EXP", 1, 0, true},       {"@MOD", 2, 0, false},      {"@CHOOSE", kAny, 0, false},
    {"@ISNA", 1, 0, true},      {"@ISERR", 1, 0, true},     {"@FALSE", 0, 0, false},
    {"@TRUE", 0, 0, false},     {"@RAND", 0, 0, false},     {"@DATE", 3, 0, false},
    {"@NOW", 0, 0, false},      {"@PMT", 3, 0, false},      {"@PV", 3, 0, false},
    {"@FV", 3, 0, false},       {"@IF", 3, 0, false},       {"@DAY", 1, 0, false},
    {"@MONTH", 1, 0, false},    {"@YEAR", 1, 0, false},     {"@ROUND", 2, 0, false},
    {"@TIME", 3, 0, false},     {"@HOUR", 1, 0, true},      {"@MINUTE", 1, 0, true},
    {"@SECOND", 1, 0, true},    {"@ISNUMBER", 1, 0, true},  {"@ISSTRING", 1, 0, true},
    {"@LENGTH", 1, 1, false},   {"@VALUE", 1, 1, false},    {"@STRING", 2, 0, false},
    {"@MID", 3, 1, false},      {"@CHAR", 1, 0, false},     {"@CODE", 1, 1, false},
    {"@FIND", 3, 3, false},     {"@DATEVALUE", 1, 1, false}, {"@TIMEVALUE", 1, 1, false},
    {"@CELLPOINTER", 1, 1, false}, {"@SUM", kAny, 0, false}, {"@AVG", kAny, 0, false},
    {"@COUNT", kAny, 0, false}, {"@MIN", kAny, 0, false},   {"@MAX", kAny, 0, false},
    {"@VLOOKUP", 3, 0, false},  {"@NPV", 2, 0, false},      {"@VAR", kAny, 0, false},
    {"@STD", kAny, 0, false},   {"@IRR", 2, 0, false},      {"@HLOOKUP", 3, 0, false},
    {"@DSUM", 3, 0, false},     {"@DAVG", 3, 0, false},     {"@DCOUNT", 3, 0, false},
    {"@DMIN", 3, 0, false},     {"@DMAX", 3, 0, false},     {"@DVAR", 3, 0, false},
    {"@DSTD", 3, 0, false},     {"@INDEX", 3, 0, false},    {"@COLS", 1, 0, false},
    {"@ROWS", 1, 0, false},     {"@REPEAT", 2, 1, false},   {"@UPPER", 1, 1, false},
    {"@LOWER", 1, 1, false},    {"@LEFT", 2, 1, false},     {"@RIGHT", 2, 1, false},
    {"@REPLACE", 4, 9, false},  {"@PROPER", 1, 1, false},   {"@CELL", 2, 1, false},
    {"@TRIM", 1, 1, false},     {"@CLEAN", 1, 1, false},    {"@S", 1, 0, false},
    {"@N", 1, 0, false},        {"@EXACT", 2, 3, false},    {"@APP", kAny, 0, false},
    {"@@", 1, 1, false},        {"@RATE", 3, 0, false},     {"@TERM", 3, 0, false},
    {"@CTERM", 3, 0, false},    {"@SLN", 3, 0, false},      {"@SYD", 4, 0, false},
    {"@DDB", 4, 0, false},
};
static_assert(std::size(kFunctions) == op::LastFunction - op::FirstFunction + 1, "91 @functions");

// The operators that the fused cell forms apply after pushing the cell, in
// the order of 0x11b .. 0x129 (then "&" at 0x12b).
constexpr std::string_view kFusedCellNames[] = {
    "CELL NEG", "CELL +", "CELL -", "CELL *", "CELL /", "CELL ^", "CELL =", "CELL <>",
    "CELL <=", "CELL >=", "CELL <", "CELL >", "CELL #AND#", "CELL #OR#", "CELL #NOT#"};
constexpr std::string_view kLinkedCellNames[] = {
    "LCELL NEG", "LCELL +", "LCELL -", "LCELL *", "LCELL /", "LCELL ^", "LCELL =", "LCELL <>",
    "LCELL <=", "LCELL >=", "LCELL <", "LCELL >", "LCELL #AND#", "LCELL #OR#", "LCELL #NOT#"};
constexpr std::string_view kRelCellNames[] = {
    "CELLREL NEG", "CELLREL +", "CELLREL -", "CELLREL *", "CELLREL /", "CELLREL ^", "CELLREL =",
    "CELLREL <>", "CELLREL <=", "CELLREL >=", "CELLREL <", "CELLREL >", "CELLREL #AND#", "CELLREL #OR#",
    "CELLREL #NOT#"};

constexpr std::array<OpInfo, kOpCount> build() {
  Builder b;
  for (int code = 0; code < kOpCount; ++code) b.set(code, "", O::None);

  b.set(0x00, "REAL#", O::Real);
  b.set(0x01, "CELL", O::Cell);
  b.set(0x02, "RANGE", O::Range);
  b.set(0x03, "EOF", O::Page);
  b.set(0x04, ")", O::None);
  b.set(0x05, "INT", O::Int);
  b.set(0x06, "STR", O::String);
  b.set(0x07, "LONG", O::Long);
  b.set(0x08, "-", O::None, 1);
  b.set(0x09, "+", O::None, 2);
  b.set(0x0a, "-", O::None, 2);
  b.set(0x0b, "*", O::None, 2);
  b.set(0x0c, "/", O::None, 2);
  b.set(0x0d, "^", O::None, 2, 0, true);
  b.set(0x0e, "=", O::None, 2);
  b.set(0x0f, "<>", O::None, 2);
  b.set(0x10, "<=", O::None, 2);
  b.set(0x11, ">=", O::None, 2);
  b.set(0x12, "<", O::None, 2);
  b.set(0x13, ">", O::None, 2);
  b.set(0x14, "#AND#", O::None, 2);
  b.set(0x15, "#OR#", O::None, 2);
  b.set(0x16, "#NOT#", O::None, 1);
  b.set(0x17, "+", O::None, 1);
  b.set(0x18, "&", O::None, 2);
  for (std::size_t i = 0; i < std::size(kFunctions); ++i) {
    const FunctionRow& f = kFunctions[i];
    int code = op::FirstFunction + static_cast<int>(i);
    O operands = code == op::Choose ? O::Choose : code == op::App ? O::AppCount : O::None;
    b.set(code, f.name, operands, f.args, f.mask, f.spill);
  }
  // Range arguments: one (the table, the cash flows, the cell ...), two for
  // the database functions (the input range and the criteria range).
  for (int code : {op::Vlookup, op::Hlookup, op::Npv, op::Irr, op::CellAttribute, op::Index, op::Cols, op::Rows,
                   op::S, op::N}) {
    b.ranges(code, 1);
  }
  for (int code = op::Dsum; code <= op::Dstd; ++code) b.ranges(code, 2);
  // What these give depends on more than their arguments: the clock, the
  // generator, the cell pointer, a cell's attributes, the routine called.
  for (int code : {fn::Rand, fn::Now, fn::Value, fn::String, fn::DateValue, fn::TimeValue, fn::Cell, fn::CellPointer,
                   fn::App}) {
    b.ops[static_cast<std::size_t>(code)].isVolatile = true;
  }

  b.set(0x100, "CELLTRUTH", O::Cell);
  b.set(0x101, "CELLBEGIN", O::CellBegin);
  b.set(0x102, "CELLBEGININT", O::CellBegin);
  b.set(0x103, "CHAINEND", O::None);
  b.set(0x104, "CELLREL", O::Cell);
  b.set(0x105, "LCELLBEGIN", O::CellBegin);
  b.set(0x106, "LCELLBEGININT", O::CellBegin);
  b.set(0x107, "LCELL", O::Location);
  b.set(0x108, "LCELLNUM", O::Location);
  b.set(0x109, "CELLNUM", O::Cell);
  b.set(0x10a, "RSUB", O::None, 2);
  b.set(0x10b, "LCELLTRUTH", O::Location);
  b.set(0x10c, "RDIV", O::None, 2);
  b.set(0x10d, "RPOW", O::None, 2, 0, true);
  b.set(0x10e, "REAL# +", O::Real, 1);
  b.set(0x10f, "LONG +", O::Long, 1);
  b.set(0x110, "INT +", O::Int, 1);
  b.set(0x111, "REAL# -", O::Real, 1);
  b.set(0x112, "LONG -", O::Long, 1);
  b.set(0x113, "INT -", O::Int, 1);
  b.set(0x114, "REAL# *", O::Real, 1);
  b.set(0x115, "LONG *", O::Long, 1);
  b.set(0x116, "INT *", O::Int, 1);
  b.set(0x117, "STR &", O::String, 1);
  b.set(0x119, "INT #AND#", O::Int, 1);
  b.set(0x11a, "INT #OR#", O::Int, 1);
  for (int i = 0; i < 15; ++i) {
    int args = i == 0 || i == 14 ? 0 : 1;  // the unary ones take nothing below the cell
    b.set(0x11b + i, kFusedCellNames[i], O::Cell, args);
    b.set(0x1e7 + i, kLinkedCellNames[i], O::Location, args);
    b.set(0x1b1 + i, kRelCellNames[i], O::Cell, args);
  }
  b.set(0x12b, "CELL &", O::Cell, 1);
  b.set(0x1f7, "LCELL &", O::Location, 1);
  b.set(0x1c1, "CELLREL &", O::Cell, 1);
  b.set(0x12e, "CELLERR", O::Filler3);
  b.set(0x130, "REFRANGE", O::None, 1);
  b.set(0x131, "REFDBRANGE", O::None, 1);
  b.set(0x132, "REFCRITRANGE", O::None, 1);
  b.set(0x133, "CELL RSUB", O::Cell, 1);
  b.set(0x134, "REFVALUE", O::None, 1);
  b.set(0x135, "CELL RDIV", O::Cell, 1);
  b.set(0x136, "CELL RPOW", O::Cell, 1);
  b.set(0x137, "LCELL RSUB", O::Location, 1);
  b.set(0x139, "LCELL RDIV", O::Location, 1);
  b.set(0x13a, "LCELL RPOW", O::Location, 1);
  b.set(0x13b, "INT RSUB", O::Int, 1);
  b.set(0x13d, "INT RDIV", O::Int, 1);
  b.set(0x13e, "INT RPOW", O::Int, 1);
  b.set(0x140, "LONG RSUB", O::Long, 1);
  b.set(0x142, "LONG RDIV", O::Long, 1);
  b.set(0x143, "LONG RPOW", O::Long, 1);
  b.set(0x144, "REAL# RSUB", O::Real, 1);
  b.set(0x146, "REAL# RDIV", O::Real, 1);
  b.set(0x147, "REAL# RPOW", O::Real, 1);
  constexpr std::string_view kConstantOps[][3] = {
      {"REAL# /", "LONG /", "INT /"},     {"REAL# ^", "LONG ^", "INT ^"},     {"REAL# =", "LONG =", "INT ="},
      {"REAL# <>", "LONG <>", "INT <>"},  {"REAL# <=", "LONG <=", "INT <="},  {"REAL# >=", "LONG >=", "INT >="},
      {"REAL# <", "LONG <", "INT <"},     {"REAL# >", "LONG >", "INT >"}};
  constexpr int kConstantOpStarts[] = {0x149, 0x14c, 0x14f, 0x152, 0x15a, 0x15d, 0x160, 0x16d};
  for (int i = 0; i < 8; ++i) {
    b.set(kConstantOpStarts[i], kConstantOps[i][0], O::Real, 1);
    b.set(kConstantOpStarts[i] + 1, kConstantOps[i][1], O::Long, 1);
    b.set(kConstantOpStarts[i] + 2, kConstantOps[i][2], O::Int, 1);
  }
  b.set(0x1ad, "CELLREL RSUB", O::Cell, 1);
  b.set(0x1af, "CELLREL RDIV", O::Cell, 1);
  b.set(0x1b0, "CELLREL RPOW", O::Cell, 1);
  b.set(0x1c0, "APPRANGE", O::Range);
  b.set(0x1c2, "DBRANGE", O::Range);
  b.set(0x1c3, "CRITRANGE", O::Range);
  b.set(0x1c4, "JUMP", O::Distance);
  b.set(0x1c5, "JUMPBACK", O::Distance);
  b.set(0x1c6, "AGGINIT", O::None);
  b.set(0x1c7, "AGGINITMAX", O::None);
  b.set(0x1c8, "AGGINITMIN", O::None);
  constexpr std::string_view kAggNames[][3] = {
      {"AGGCELL SUM", "AGGRANGE SUM", "AGGVALUE SUM"},       {"AGGCELL COUNT", "AGGRANGE COUNT", "AGGVALUE COUNT"},
      {"AGGCELL MAX", "AGGRANGE MAX", "AGGVALUE MAX"},       {"AGGCELL MIN", "AGGRANGE MIN", "AGGVALUE MIN"},
      {"AGGCELL VAR", "AGGRANGE VAR", "AGGVALUE VAR"}};
  for (int i = 0; i < 5; ++i) {
    b.set(op::AggCell + i, kAggNames[i][0], O::Cell);
    b.set(op::AggRange + i, kAggNames[i][1], O::None);
    b.set(op::AggValue + i, kAggNames[i][2], O::None, 1);
  }
  b.set(0x1d8, "SKIPIFFALSE", O::Distance, 1);
  b.set(0x1d9, "CRITAND", O::Distance, 1);
  b.set(0x1da, "CRITOR", O::Distance, 1);
  b.set(0x1db, "CRITTRUTH", O::None, 1);
  b.set(0x1dc, "CRITLABEL", O::None, 2);  // the field value, then the pattern
  b.set(0x1dd, "RANGEREL", O::Range);
  b.set(0x1de, "DBRANGEREL", O::Range);
  b.set(0x1df, "CRITRANGEREL", O::Range);
  b.set(0x1f8, "NORMALISE", O::None, 1);
  b.set(0x1f9, "STORECOPY", O::Cell, 1);
  b.set(0x1fa, "SPILL", O::None);
  b.set(0x1fb, "TOTRUTH", O::None, 1);
  b.set(0x1fc, "FEND", O::None);
  b.set(0x1fd, "TOLONG", O::None, 1);
  b.set(0x1fe, "TOREAL", O::None, 1);
  b.set(0x1ff, "TOINT", O::None, 1);
  return b.ops;
}

constexpr std::array<OpInfo, kOpCount> kOps = build();

}  // namespace

extern const std::array<OpInfo, kOpCount> kOperationTable = kOps;

namespace {

static_assert(kOps[0x50].name == "@SUM" && kOps[0x79].name == "@DDB" && kOps[0x30].name == "@CHOOSE");
static_assert(kOps[0x1f].name == "@NA" && kOps[0x73].name == "@@" && kOps[0x40].name == "@TIME");

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace


int functionCode(std::string_view name) {
  for (int code = op::FirstFunction; code <= op::LastFunction; ++code) {
    std::string_view candidate = kOps[static_cast<std::size_t>(code)].name;
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = upper(name[i]) == candidate[i];
    if (same) return code;
  }
  return -1;
}

int operandLength(const std::uint8_t* item) {
  const std::uint8_t* operands = item + 2;
  switch (opInfo(codeAt(item)).operands) {
    case O::None: return 0;
    case O::Real: return 8;
    case O::Int: return 2;
    case O::Long: return 4;
    case O::String: return 2 + core::get16(operands);
    case O::Cell: return 3;
    case O::Location: return 3;
    case O::Range: return 6;
    case O::Page: return 2;
    case O::CellBegin: return (operands[4] & 0x80) != 0 ? 8 : 5;
    case O::Choose: return 2 + 2 * (core::get16(operands) + 1);
    case O::AppCount: return 1;
    case O::Distance: return 2;
    case O::Filler3: return 3;
  }
  return 0;
}

namespace {

// Bytes the operand length can be read from, for the layouts whose length
// depends on their first bytes.
int lengthBytesNeeded(Operands o) {
  switch (o) {
    case Operands::String:
    case Operands::Choose: return 2;
    case Operands::CellBegin: return 5;
    default: return 0;
  }
}

bool forbiddenInLoadedCode(std::uint16_t code) {
  return code == op::ChainEnd || code == op::CellBeginLinked || code == op::CellBeginIntLinked ||
         code == op::JumpBack || code == op::Eof;
}

}  // namespace

bool CheckFormulaBlock(const std::uint8_t* block, int length, int column, int row) {
  constexpr int kMaxItems = 8192;
  static std::uint8_t itemStart[16384];  // 1 where an item begins
  if (length < 7 || length > static_cast<int>(sizeof itemStart) - 1) return false;
  std::uint16_t first = codeAt(block);
  if ((first != op::CellBegin && first != op::CellBeginInt) || block[2] + 1 != column ||
      core::get16(block + 3) != row) {
    return false;
  }
  std::memset(itemStart, 0, static_cast<std::size_t>(length) + 1);
  // 1. The items tile the block.
  int items = 0;
  for (int at = 0; at < length; ++items) {
    if (items > kMaxItems || length - at < 2) return false;
    std::uint16_t code = codeAt(block + at);
    const OpInfo& info = opInfo(code);
    if (code >= kOpCount || info.name.empty() || forbiddenInLoadedCode(code)) return false;
    if (at > 0 && (info.operands == Operands::CellBegin || info.operands == Operands::Page ||
                   info.operands == Operands::Location)) {
      return false;
    }
    if (length - at - 2 < lengthBytesNeeded(info.operands)) return false;
    int n = itemLength(block + at);
    if (n < 2 || n > length - at) return false;
    itemStart[at] = 1;
    at += n;
  }
  itemStart[length] = 1;
  // 2. Operands in range, and every jump onto an item.
  for (int at = 0; at < length; at += itemLength(block + at)) {
    const std::uint8_t* o = block + at + 2;
    int next = at + itemLength(block + at);
    switch (opInfo(codeAt(block + at)).operands) {
      case Operands::Cell:
        if (core::get16(o + 1) < 1) return false;
        break;
      case Operands::Range:
        if (o[0] > o[1] || core::get16(o + 2) < 1 || core::get16(o + 2) > core::get16(o + 4)) return false;
        break;
      case Operands::Distance: {
        int target = next + core::get16(o);
        if (target > length || !itemStart[target]) return false;
        break;
      }
      case Operands::Choose: {
        int k = core::get16(o);
        int base = at + 4 + 2 * (k + 1);  // where the choices begin
        for (int i = 0; i <= k; ++i) {
          int target = base + core::get16(o + 2 + 2 * i);
          if (target > length || !itemStart[target]) return false;
        }
        break;
      }
      default: break;
    }
  }
  return true;
}

}  // namespace formula
