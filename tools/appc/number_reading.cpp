// number_reading.cpp: a text read twice, by the application's punctuation and
// with "." as the decimal point, through the run-time's own number reader and
// formula compiler.
#include "number_reading.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/international_settings.h"
#include "core/string_stack.h"
#include "formula/compiler.h"
#include "formula/number_text.h"

namespace appc {
namespace {

struct Reading {
  bool isNumber = false;       // the whole text is a number
  formula::NumberValue value{};
  bool compiles = false;       // else: the text as a formula
  int length = 0;
  std::uint8_t code[formula::kCompileBufferSize];
};

double valueOf(const formula::NumberValue& v) {
  return v.kind == core::kKindReal ? v.real : static_cast<double>(v.whole);
}

void read(std::string_view text, Reading* r) {
  r->isNumber = formula::ConvertNumber(text, r->value);
  r->compiles = false;
  if (r->isNumber) return;
  r->length = formula::ParseFormula(text, std::span<std::uint8_t>(r->code, sizeof r->code));
  r->compiles = r->length > 0;
}

}  // namespace

bool ReadsOtherwiseWithPoint(std::string_view text, std::string* asRead) {
  core::InternationalSettings& i = core::gInternational;
  if (i.decimalPointChar == '.') return false;
  static Reading own, withPoint;  // compile buffers: too large for the stack
  read(text, &own);
  char point = i.decimalPointChar, separator = i.thousandsSeparatorChar;
  i.decimalPointChar = '.';
  i.thousandsSeparatorChar = 0;
  read(text, &withPoint);
  i.decimalPointChar = point;
  i.thousandsSeparatorChar = separator;
  if (own.isNumber && withPoint.isNumber) {
    if (valueOf(own.value) == valueOf(withPoint.value)) return false;
    if (asRead != nullptr) {
      char digits[32];
      auto end = std::to_chars(digits, digits + sizeof digits, valueOf(own.value)).ptr;
      asRead->assign(digits, end);
      for (char& c : *asRead) c = c == '.' ? point : c;
    }
    return true;
  }
  if (!own.compiles || !withPoint.compiles) return false;
  if (asRead != nullptr) asRead->clear();
  return own.length != withPoint.length || std::memcmp(own.code, withPoint.code, static_cast<std::size_t>(own.length)) != 0;
}

}  // namespace appc
