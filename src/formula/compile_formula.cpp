// compile_formula.cpp: CompileFormula, the compiler's entry for typed text:
// a number, a formula compiled and evaluated once, or a file link. The parser
// (compiler.cpp) knows nothing of the evaluator; this is where they meet.
#include <string>

#include "core/string_stack.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/number_text.h"
#include "store/cell_store.h"

namespace formula {

namespace {

// The link text into the work cell, a special-kind label like the link rows.
void storeLinkText(const std::uint8_t* text, int length) {
  store::FindCell(kLinkWorkColumn, kLinkWorkRow);
  if (!store::CellFound()) {
    store::CreateCells(kLinkWorkColumn, kLinkWorkRow, kLinkWorkColumn, kLinkWorkRow, store::kKindSpecial);
    store::FindCell(kLinkWorkColumn, kLinkWorkRow);
  }
  store::StoreText(reinterpret_cast<const char*>(text), length, 0);
}

}  // namespace

CompileResult CompileFormula() {
  gCompiler.errorPosition = 0;
  if (core::TopKind() != core::kKindString) return {EntryKind::Number, 0, true};  // a value already
  std::string text(core::TopText());
  TextToNumber();
  if (core::TopKind() != core::kKindErr) return {EntryKind::Number, 0, true};
  core::Pop();  // the ERR that stood for the text

  std::uint8_t* code = gCompiler.buffer + gCompiler.bufferPosition;
  const auto room = static_cast<std::size_t>(kCompileBufferSize - gCompiler.bufferPosition);
  const int length = ParseFormula(text, {code, room});
  if (length > 0) {
    // The code stays where it is while it runs: whatever is compiled
    // meanwhile (a criteria program) goes after it.
    const int position = gCompiler.bufferPosition;
    gCompiler.bufferPosition = position + length;
    RunStandalone(code);
    gCompiler.bufferPosition = position;
    Spill();  // the result into memory: kind 8 becomes 6
    return {EntryKind::Formula, length, true};
  }

  std::uint8_t link[kMaxLinkText];
  const int errorPosition = gCompiler.errorPosition;
  const int linkLength = BuildLinkText(text, link);
  if (linkLength == 0) {
    gCompiler.errorPosition = errorPosition;
    return {EntryKind::Error, 0, false};
  }
  gCompiler.errorPosition = 0;
  storeLinkText(link, linkLength);
  if (gCompiler.linkRefresh == nullptr) return {EntryKind::Link, 0, false};  // no data-file loader yet
  const int fileLength = link[linkLength - 2] | link[linkLength - 1] << 8;
  std::string_view file(reinterpret_cast<const char*>(link) + linkLength - 2 - fileLength,
                        static_cast<std::size_t>(fileLength));
  gCompiler.linkRefresh(file, kLinkWorkRow, kLinkWorkRow);
  return {EntryKind::Link, 0, true};
}

}  // namespace formula
