// Fuzz target: any text typed as an entry is compiled and evaluated over a
// small worksheet without crashing, and leaves exactly one value, or nothing
// after an error, on the string stack. Error boxes are dismissed with Esc.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/string_stack.h"
#include "formula/compiler.h"
#include "platform/keyboard.h"
#include "shell/batch_start.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace {

void putNumber(int column, int row, double value) {
  store::CreateCells(column, row, column, row, store::kKindReal);
  store::FindCell(column, row);
  store::WriteReal(value);
}

void putLabel(int column, int row, const char* text) {
  store::CreateCells(column, row, column, row, store::kKindSpecial);
  store::FindCell(column, row);
  store::StoreText(text, static_cast<int>(std::char_traits<char>::length(text)), 0);
}

bool setUp() {
  char pattern[] = "/tmp/run-fuzz-formula-XXXXXX";
  std::filesystem::current_path(mkdtemp(pattern));
  // An error box (@APP's routines show one) waits for a key: Esc, each time.
  shell::StartWorksheetWithoutTerminal([] {
    constexpr std::uint16_t kEscape[] = {0x011B};
    platform::keyboardAddScript(kEscape);
  });
  putNumber(1, 1, 10);
  putNumber(1, 2, -2.5);
  putLabel(2, 1, "ab");
  putLabel(2, 2, "A1");
  store::gCurrentRange = {1, 1, 2, 2};
  core::PushText("block");
  store::CreateRangeName();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = setUp();
  (void)ready;
  if (size > static_cast<std::size_t>(formula::kMaxSourceLength)) return 0;  // the edit line holds no more
  int before = core::StackLevel();
  core::PushText(std::string(reinterpret_cast<const char*>(data), size));
  formula::CompileResult r = formula::CompileFormula();
  int left = core::StackLevel() - before;
  if (left != (r.valueLeft ? 1 : 0)) std::abort();
  while (core::StackLevel() > before) core::Pop();
  return 0;
}
