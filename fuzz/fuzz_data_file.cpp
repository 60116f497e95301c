// Fuzz target: any bytes as a data file, loaded by Get, by Combine of the
// whole file and of a named range at a cell pointer, and by a link refresh
// with the work cell, end in a load or in a message, never in a crash, a hang
// or a broken cell store, and leave the string stack as they found it (one
// value more after the refresh of the work cell). Error boxes are dismissed
// with Esc. The first byte chooses the compressed-data-files flag so that both
// readers are reached.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/string_stack.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/program_file.h"
#include "files/lzw_stream.h"
#include "formula/evaluator.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "shell/batch_start.h"
#include "shell/startup.h"
#include "store/cell_store.h"

namespace {

std::string gHostPath;                     // the file the input is written to
char gDosName[platform::kDosPathMax];      // and its DOS name

bool setUp() {
  char pattern[] = "/tmp/run-fuzz-data-file-XXXXXX";
  const char* directory = mkdtemp(pattern);
  std::filesystem::current_path(directory);
  // Drive D: is the directory itself, so that finding the file's name does
  // not list the crowded /tmp at every open.
  setenv("RUN_DRIVE_D", directory, 1);
  shell::StartWorksheetWithoutTerminal([] {
    constexpr std::uint16_t kEscape[] = {0x011B};
    platform::keyboardAddScript(kEscape);
  });
  gHostPath = std::filesystem::current_path().string() + "/INPUT.DAT";
  if (std::FILE* f = std::fopen(gHostPath.c_str(), "wb")) std::fclose(f);
  if (platform::dosNameForHostPath(gHostPath.c_str(), gDosName) != platform::kDosOk) std::abort();
  return true;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// A link in the work cell to B2 of the input file.
void linkWorkCell() {
  std::string text = {2, 0, 2, 0, 0, 0, 0, 0};
  text += gDosName;
  text.push_back(static_cast<char>(std::char_traits<char>::length(gDosName)));
  text.push_back(0);
  store::FindCell(files::kLinkColumn, files::kLinkWorkRow);
  if (!store::CellFound()) {
    store::CreateCells(files::kLinkColumn, files::kLinkWorkRow, files::kLinkColumn, files::kLinkWorkRow,
                       store::kKindSpecial);
    store::FindCell(files::kLinkColumn, files::kLinkWorkRow);
  }
  store::StoreText(text.data(), static_cast<int>(text.size()), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = setUp();
  (void)ready;
  std::FILE* f = std::fopen(gHostPath.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  shell::ResetRunTime();
  files::setSettingsWord(files::settings::CompressedData, size > 0 && data[0] == files::kCompressedFirstByte ? -1 : 0);
  display::gWorksheet.pointerColumn = 2;
  display::gWorksheet.pointerRow = 3;
  int before = core::StackLevel();

  files::LoadDataFile(gDosName, files::kLoadGet, nullptr);
  check(store::CheckCellStore() == 0 && core::StackLevel() == before && !files::gLzw.decoder.active);
  files::SetCombineMode(size > 1 ? static_cast<std::int16_t>(data[1] % 3 - 1) : files::kCombineCopy);
  files::LoadDataFile(gDosName, files::kLoadCombine, nullptr);
  files::LoadDataFile(gDosName, files::kLoadCombine, "A");
  check(store::CheckCellStore() == 0 && core::StackLevel() == before && !files::gLzw.decoder.active);

  linkWorkCell();
  files::gDataFile.linkFirstRow = files::kLinkWorkRow;
  files::gDataFile.linkLastRow = files::kLinkWorkRow;
  files::LoadDataFile(gDosName, files::kLoadLinks, nullptr);
  check(core::StackLevel() == before + 1 && !files::gLzw.decoder.active);
  core::Pop();
  files::ReleaseHeldDataFile();
  return 0;
}
