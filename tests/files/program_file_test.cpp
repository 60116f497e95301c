// Program files: an application written from the store loads back with its
// cells, texts, styles, names, layout, settings and formulas; broken files end
// the real program with their message and never crash it.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/string_stack.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "files/lzw_stream.h"
#include "files/program_file.h"
#include "files/program_fixture.h"
#include "formula/code_writer.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/recalculation.h"
#include "harness/headless_fixture.h"
#include "harness/headless_platform.h"
#include "harness/run_session.h"
#include "platform/host.h"
#include "shell/menu_block.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/store_fixture.h"
#include "store/virtual_memory.h"

namespace {

using namespace store;

constexpr std::uint16_t kIntMultiply = 0x116, kIntAdd = 0x110;

// A cell block as the compiler strings it into the chain: CELLBEGIN, the
// source cell, then operators fused with their constants.
std::vector<std::uint8_t> block(int column, int row, int sourceColumn, int sourceRow,
                                std::initializer_list<std::pair<std::uint16_t, int>> steps) {
  formula::CodeWriter body;
  body.cell(sourceColumn, sourceRow);
  for (auto [code, constant] : steps) body.code(code).word(static_cast<unsigned>(constant));
  return formula::CellBlock(column, row, body);
}

double valueOf(int column, int row) {
  FindCell(column, row);
  return ReadReal();
}

class ProgramFile : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();  // the whole run-time, fresh (harness::Headless)
  }

  // A small application: labels of each kind, a number, a chain of two
  // formulas, a style, a range name, widths, settings and strings.
  void buildApplication() {
    storetest::putLabel(1, 1, "Loan");
    FindCell(1, 1);
    WriteFlags(static_cast<std::uint16_t>(gCurrentCell.flags | kAlignCentre));
    storetest::putLabel(1, 3, "-", 4);  // A3..A6, one run record
    CreateCells(3, 1, 3, 1, kKindLabel);
    FindCell(3, 1);
    StoreText("styled", 6, 0);
    gStyles.working = {kAlignRight, 0, 0};
    SetCellStyle();
    storetest::putReal(2, 1, 5);
    FindCell(2, 1);
    WriteFlags(static_cast<std::uint16_t>(gCurrentCell.flags & ~kProtectedBit));  // an input cell
    gStyles.working = {display::attr::FillUnderscore, 0, 2 | display::nf::Point};
    SetCellStyle();
    std::vector<std::uint8_t> b2 = block(2, 2, 2, 1, {{kIntMultiply, 2}, {kIntAdd, 1}});  // B2 = B1*2+1
    std::vector<std::uint8_t> b3 = block(2, 3, 2, 2, {{kIntMultiply, 3}});                // B3 = B2*3
    formula::LinkLoadedFormula(b2.data(), static_cast<int>(b2.size()), 2, 2);
    formula::LinkLoadedFormula(b3.data(), static_cast<int>(b3.size()), 2, 3);
    gCurrentRange = {2, 1, 2, 3};
    core::PushText("AMOUNTS");
    CreateRangeName();
    display::gWindows.columnWidth[3] = 14;
    display::setHidden(4, true);
    display::windowRecord(0).defaultColumnWidth = 11;
    formula::gRecalc.automatic = false;
    files::gProgram.settings[files::settings::StartPause] = 0;
    std::memcpy(files::gProgram.settings + files::settings::DataExtension, "DAT ", 4);
    std::memcpy(files::gProgram.strings[core::savedstring::HelpFileName], "LOAN.HLP", 8);
    files::gProgram.stringLength[core::savedstring::HelpFileName] = 8;
  }

  std::string path(const std::string& name) const { return directory_ + "/" + name; }
};

TEST_F(ProgramFile, AnApplicationLoadsBackAsItWasWritten) {
  buildApplication();
  programfixture::writeApplication(path("APP.EXE"), true);

  // Another application meanwhile, so that nothing is left over by chance.
  shell::ResetRunTime();
  programfixture::loadBoundApplication(path("APP.EXE"));

  EXPECT_EQ(storetest::textAt(1, 1), "Loan");
  FindCell(1, 1);
  EXPECT_EQ(gCurrentCell.flags & kAlignmentMask, kAlignCentre);
  for (int row = 3; row <= 6; ++row) EXPECT_EQ(storetest::textAt(1, row), "-") << row;
  EXPECT_EQ(storetest::textAt(1, 7), "");
  EXPECT_EQ(storetest::textAt(3, 1), "styled") << "a label with a style keeps its text";
  display::DisplayText t;
  display::formatCellForDisplay(3, 1, 9, 0, &t);
  EXPECT_EQ(std::string(t.text, static_cast<std::size_t>(t.length)), "  styled ");
  FindCell(2, 1);
  EXPECT_EQ(gCurrentCell.flags & kProtectedBit, 0) << "B1 is still an input cell";

  // Numbers come from the data file; the formulas are in the chain.
  FindCell(2, 1);
  WriteReal(5);
  formula::RequestFullRecalc();
  formula::Recalculate();
  EXPECT_EQ(valueOf(2, 2), 11);
  EXPECT_EQ(valueOf(2, 3), 33);
  display::formatCellForDisplay(2, 1, 9, 0, &t);
  EXPECT_EQ(std::string(t.text, static_cast<std::size_t>(t.length)), "    5.00 ");

  core::PushText("AMOUNTS");
  EXPECT_GT(FindRangeName(), 0);
  EXPECT_EQ(gCurrentRange.lastRow, 3);
  EXPECT_EQ(display::columnWidth(3, 0), 14);
  EXPECT_EQ(display::columnWidth(2, 0), 11);
  EXPECT_TRUE(display::isHidden(4));
  EXPECT_FALSE(formula::gRecalc.automatic);
  char extension[4];
  files::dataFileExtension(extension);
  EXPECT_STREQ(extension, "DAT");
  EXPECT_EQ(std::string(files::gProgram.strings[core::savedstring::HelpFileName], 8), "LOAN.HLP");
  EXPECT_EQ(shell::gMenus.entryCount, 560) << "the menu block before the application";
  EXPECT_EQ(shell::menuEntryAvailability(1), shell::kShownAlways) << "the application's availability table";
  EXPECT_EQ(shell::menuEntryAvailability(12), shell::kShownNever) << "menu 1's absent entry";
  EXPECT_EQ(CheckCellStore(), 0);
}

TEST_F(ProgramFile, FormulaBlocksAreCheckedBeforeLinking) {
  std::vector<std::uint8_t> good = block(2, 2, 2, 1, {{kIntAdd, 1}});
  EXPECT_TRUE(formula::CheckFormulaBlock(good.data(), static_cast<int>(good.size()), 2, 2));
  EXPECT_FALSE(formula::CheckFormulaBlock(good.data(), static_cast<int>(good.size()), 3, 2)) << "another cell's";
  EXPECT_FALSE(formula::CheckFormulaBlock(good.data(), static_cast<int>(good.size()) - 1, 2, 2)) << "cut";
  std::vector<std::uint8_t> zeroRow = block(2, 2, 2, 0, {});
  EXPECT_FALSE(formula::CheckFormulaBlock(zeroRow.data(), static_cast<int>(zeroRow.size()), 2, 2));
  std::vector<std::uint8_t> jump = good;
  jump.insert(jump.end(), {0xc4, 0x01, 0x40, 0x00});  // JUMP +64, out of the block
  EXPECT_FALSE(formula::CheckFormulaBlock(jump.data(), static_cast<int>(jump.size()), 2, 2));
  std::vector<std::uint8_t> end = good;
  end.insert(end.end(), {0x03, 0x01});  // CHAINEND inside a block
  EXPECT_FALSE(formula::CheckFormulaBlock(end.data(), static_cast<int>(end.size()), 2, 2));
}

// The real program on broken copies of a good file.
TEST_F(ProgramFile, BrokenFilesEndTheProgramWithTheirMessage) {
  buildApplication();
  harness::RunSession session;
  std::string good = session.directory() + "/GOOD.OVR";
  programfixture::writeApplication(good, false);
  session.writeDataFile("GOOD.DAT");
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 600u);

  harness::RunResult r = session.run({"GOOD"});
  EXPECT_EQ(r.row(1).substr(0, 3), "A1:") << r.text();

  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"CUT", bytes.substr(0, 700) + harness::programTrailer(700), "FILE LOADING ERROR -- "},
      {"GARBLED", bytes.substr(0, 512) + std::string(bytes.size() - 520, '\xA5') + bytes.substr(bytes.size() - 8),
       "FILE LOADING ERROR -- "},
      {"MAGIC", bytes.substr(0, bytes.size() - 1) + "X", "Found Improper Version of "},
      {"SHORT", bytes.substr(0, 100) + harness::programTrailer(100), "Input past end of file"},
  };
  for (const Case& c : cases) {
    session.writeFile(std::string(c.name) + ".OVR", c.bytes);
    harness::RunResult broken = session.run({c.name});
    EXPECT_FALSE(broken.timedOut) << c.name;
    EXPECT_EQ(broken.exitCode, 0) << c.name;
    EXPECT_NE(broken.text().find(c.message), std::string::npos) << c.name << "\n" << broken.text();
  }
}

// At program end: the screen's text, and whether an LZW stream still held its
// working page or any page stayed locked, to standard error for death tests.
[[noreturn]] void reportPagesAndExit(int code) {
  std::string screen;
  for (int r = 1; r <= 25; ++r) screen += harness::screenRow(r) + "|";
  int locked = 0;
  for (int p = 0; p <= kLastPage; ++p) locked += (gVm.flags[p] & kPageLocked) != 0;
  std::fprintf(stderr, "%s\nLZW %s, %d pages locked\n", screen.c_str(),
               files::gLzw.decoder.active ? "page borrowed" : "idle", locked);
  std::_Exit(code);
}

// The memory runs out while the texts are read (the second chunk page): the
// program ends with its message, and the decoder has given its page back, so
// that a run-time that goes on in the same process (tests, the fuzz targets)
// finds no stale stream.
TEST_F(ProgramFile, RunningOutOfMemoryInsideAStreamReleasesItsPage) {
  const std::string text(240, 'x');
  for (int row = 1; row <= 100; ++row) storetest::putLabel(1, row, text);  // about 2,000 chunks
  programfixture::writeApplication(path("BIG.EXE"), true);
  EXPECT_EXIT(
      {
        start({.conventionalKb = 64, .expandedPages = 0});  // four pages
        std::filesystem::create_directory("VM.TMP");            // and no swap file
        harness::typeKeys("~~~~");
        platform::hostSetExitHook(reportPagesAndExit);
        programfixture::loadBoundApplication(path("BIG.EXE"));
      },
      ::testing::ExitedWithCode(0), "Out of memory.*\nLZW idle, 0 pages locked");
}

}  // namespace
