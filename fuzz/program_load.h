// program_load.h: what the program-file fuzz targets share: the seed
// application built here, the reset between inputs, and one load of a
// bound-style file in this process with the checks that follow it.
//
// Ending the program: the loader's failures end in shell::EndProgram, which
// runs the end actions, closes every stream and handle, and calls hostExit.
// The exit hook longjmps from there back into loadFile. That skips the
// frames in between without running their destructors, which is safe only
// because none of them has one that matters: the loader (program_file.cpp,
// menu_block.cpp, lzw_stream.cpp) and the paths it ends through
// (core::ShowError, core::Fail and the shell's presenters, EndProgram, hostExit,
// the virtual memory's failures) keep their buffers in static or fixed-size
// arrays and hold no std::string, vector or other owning object on the stack
// while they can end the program. The one exception, the host path that
// store::createSwapFile holds while it can fail for want of buffers, is not
// reached here: VM.TMP is a directory, so no swap file is ever made. What the
// program's end would leave to the process's exit, the next input's reset
// starts over (shell::ResetRunTime).
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/international_settings.h"
#include "core/string_stack.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "files/file_stream.h"
#include "files/lzw_stream.h"
#include "files/program_file.h"
#include "formula/code_writer.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/recalculation.h"
#include "fuzz_support.h"
#include "macro/macro_engine.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "shell/menu_block.h"
#include "shell/prompts.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/virtual_memory.h"

namespace programload {


struct LoadState {
  std::vector<std::uint8_t> menuBlock;  // a valid menu block and its trailer: what precedes S
  std::string dosName;                  // FUZZ.EXE, the file each input is written to
  std::jmp_buf ended;                   // where the exit hook comes back to
  bool loading;                         // the program may end now (otherwise ending is a fault)
};
inline LoadState gTarget;

inline void check(bool condition) {
  if (!condition) std::abort();
}

[[noreturn]] inline void onProgramEnd(int) {
  check(gTarget.loading);  // only the loader may end the program
  gTarget.loading = false;
  // The end actions ran and are gone; the next store registers its own again,
  // as in a new process.
  store::gCellStore.shutdownRegistered = false;
  std::longjmp(gTarget.ended, 1);
}

// Everything a load sets, back to how a new process has it.
inline void resetRunTime() {
  platform::keyboardReset(true);
  platform::gKeyboard.exhaustedHandler = fuzzsupport::typeEnter;
  shell::ResetRunTime();
  shell::gStartup.programFile = nullptr;
  shell::gStartup.programFileState = shell::kProgramFileClosed;
  shell::gStartup.programNameSwitch = 0;  // bound: the menu block lies before the application
  std::snprintf(shell::gStartup.runtimeBaseName, sizeof shell::gStartup.runtimeBaseName, "RUN");
  std::snprintf(shell::gStartup.programFileName, sizeof shell::gStartup.programFileName, "%s",
                gTarget.dosName.c_str());
}

// ---- The seed application -----------------------------------------------------------

inline void putLabel(int column, int row, const char* text, int runCount = 0) {
  store::CreateCells(column, row, column, row,
                     static_cast<std::uint16_t>(store::kKindSpecial | (runCount != 0 ? store::kRunBit : 0)));
  store::FindCell(column, row);
  store::StoreText(text, static_cast<int>(std::strlen(text)), runCount);
}

inline void putNumber(int column, int row, double value) {
  store::CreateCells(column, row, column, row, store::kKindReal);
  store::FindCell(column, row);
  store::WriteReal(value);
}

// A cell block as the compiler strings it into the chain: CELLBEGIN, the
// cell it belongs to, then the source cell times `factor` plus `addend`.
inline void putFormula(int column, int row, int sourceColumn, int sourceRow, int factor, int addend) {
  constexpr std::uint16_t kIntMultiply = 0x116, kIntAdd = 0x110;
  formula::CodeWriter body;
  body.cell(sourceColumn, sourceRow).code(kIntMultiply).word(static_cast<unsigned>(factor));
  body.code(kIntAdd).word(static_cast<unsigned>(addend));
  std::vector<std::uint8_t> b = formula::CellBlock(column, row, body);
  check(formula::CheckFormulaBlock(b.data(), static_cast<int>(b.size()), column, row));
  formula::LinkLoadedFormula(b.data(), static_cast<int>(b.size()), column, row);
}

inline void buildApplication() {
  putLabel(1, 1, "Loan");
  store::FindCell(1, 1);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kAlignCentre));
  putLabel(1, 3, "-", 4);  // A3..A6, one run record
  putLabel(3, 1, "styled");
  store::gStyles.working = {store::kAlignRight, 0, 0};
  store::SetCellStyle();
  putNumber(2, 1, 5);
  putNumber(3, 2, -2.5);
  putFormula(2, 2, 2, 1, 2, 1);  // B2 = B1*2+1
  putFormula(2, 3, 2, 2, 3, 0);  // B3 = B2*3
  store::gCurrentRange = {2, 1, 2, 3};
  core::PushText("AMOUNTS");
  store::CreateRangeName();
  display::gWindows.columnWidth[3] = 14;
  display::setHidden(4, true);
  std::memcpy(files::gProgram.strings[core::savedstring::ZeroLabel], "nil", 3);
  files::gProgram.stringLength[core::savedstring::ZeroLabel] = 3;
}

// The application of the store as a bound file; the part from S on.
inline std::vector<std::uint8_t> writeApplication(const char* const title[25], std::vector<std::uint8_t>* menuBlock) {
  files::Stream* out = files::createBinary(gTarget.dosName.c_str());
  check(out != nullptr);
  check(files::WriteMenuBlock(out));
  std::uint32_t start = files::streamTell(out);
  check(files::WriteProgramFile(out, title));
  check(files::streamClose(out));
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen("FUZZ.EXE", "rb");
  check(f != nullptr);
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  check(bytes.size() > start);
  if (menuBlock != nullptr) menuBlock->assign(bytes.begin(), bytes.begin() + start);
  return std::vector<std::uint8_t>(bytes.begin() + start, bytes.end());
}

inline bool anyPageLocked() {
  for (int p = 0; p <= store::kLastPage; ++p) {
    if ((store::gVm.flags[p] & store::kPageLocked) != 0) return true;
  }
  return false;
}

// Loads the application data of a program file (from S to its trailer),
// bound-style behind the menu block, and checks what the load left; true when
// it loaded.
inline bool loadFile(std::span<const std::uint8_t> file) {
  resetRunTime();
  fuzzsupport::writeHostFile("FUZZ.EXE", gTarget.menuBlock, file);
  static bool loaded;  // static: read after a longjmp
  loaded = false;
  if (setjmp(gTarget.ended) == 0) {
    gTarget.loading = true;
    if (shell::OpenProgramFile(0)) {
      files::LoadProgramFile();
      loaded = true;
    }
    gTarget.loading = false;
  }
  if (loaded) {
    // A loaded application is a worksheet like any other.
    formula::RequestFullRecalc();
    formula::Recalculate();
    check(store::CheckCellStore() == 0);
    check(store::CheckVirtualMemory() == 0);
    files::closeAllStreams();
  }
  check(!files::gLzw.decoder.active && !files::gLzw.encoder.active);
  check(!anyPageLocked());
  // The end actions of an ended program shut the virtual memory down: a new
  // run-time at once, before anything (the next input's encoding) uses it.
  if (!loaded) resetRunTime();
  return loaded;
}

// The seed applications as program files, from S on.
struct Seeds {
  std::vector<std::uint8_t> loan;   // the application of buildApplication
  std::vector<std::uint8_t> empty;  // an empty worksheet with the default settings
};

// Brings the run-time up for loading, once.
inline Seeds setUp() {
  // Little memory and no swap file: an input that asks for many pages runs
  // out of memory (and ends the program) soon, through the same paths a
  // full machine takes.
  setenv("RUN_CONVENTIONAL_KB", "256", 1);
  setenv("RUN_EXPANDED_PAGES", "64", 1);
  fuzzsupport::startInTemporaryDirectory("run-fuzz-program");
  std::filesystem::create_directory("VM.TMP");  // where the swap file would go
  gTarget.dosName = fuzzsupport::dosName("FUZZ.EXE");
  resetRunTime();
  buildApplication();
  const char* title[25] = {"{YELLOW}Loan calculator", "", "{112}  press a key"};
  Seeds seeds;
  seeds.loan = writeApplication(title, &gTarget.menuBlock);
  resetRunTime();
  seeds.empty = writeApplication(nullptr, nullptr);
  platform::hostSetExitHook(onProgramEnd);
  // The seed loads and computes, or the target tests nothing. (Numbers come
  // with the data file: B1 is given here.)
  check(loadFile(seeds.loan));
  store::FindCell(2, 1);
  store::WriteReal(5);
  formula::RequestFullRecalc();
  formula::Recalculate();
  store::FindCell(2, 3);
  check(store::ReadReal() == 33);
  return seeds;
}

}  // namespace programload
