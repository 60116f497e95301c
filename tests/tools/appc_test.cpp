// `appc` as an author uses it: sources compiled by the real tool, the program
// file loaded back into this process by the run-time's own loader (in bound
// mode, behind the built-in menu block, as a bound executable holds it), the
// data file's values stored as a Get would store them, and then the cells,
// styles, names, widths, settings and recalculated values checked as a user
// of the application would meet them. Then the loan example end to end, the
// error messages of broken sources, and bound executables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/coding.h"
#include "core/international_settings.h"
#include "core/string_stack.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/window_layout.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/file_stream.h"
#include "files/lzw_stream.h"
#include "files/program_file.h"
#include "formula/changed_cells.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "harness/command_output.h"
#include "harness/headless_fixture.h"
#include "harness/headless_platform.h"
#include "platform/dos_files.h"
#include "shell/menu_block.h"
#include "shell/menu_tree.h"
#include "shell/slash_menu.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/store_fixture.h"

namespace {

using core::get16;

using Bytes = std::vector<std::uint8_t>;

using Output = harness::CommandOutput;
using harness::runCommand;

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}



// An example's source, "loan/loan.app".
std::string examplePath(const std::string& source) {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples" / source).string();
}

class Appc : public harness::Headless<storetest::StoreTest> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();  // the whole run-time, fresh (harness::Headless)
  }

  std::string path(const std::string& name) const { return directory_ + "/" + name; }

  // Runs appc on a source text: app.app -> APP.OVR and APP.WK1.
  Output compile(const std::string& source) {
    std::ofstream(path("app.app"), std::ios::binary) << source;
    return compileFile(path("app.app"));
  }
  Output compileFile(const std::string& source) {
    return runCommand(std::string(APPC_BINARY) + " " + source + " -o " + path("APP.OVR") + " --data " + path("APP.WK1"));
  }

  // Loads a file whose application data ends it and has a menu block before
  // it (a bound executable), as the run-time's bound mode does.
  void loadBound(const std::string& hostPath) {
    char dosName[platform::kDosPathMax];
    ASSERT_EQ(platform::dosNameForHostPath(hostPath.c_str(), dosName), platform::kDosOk);
    std::snprintf(shell::gStartup.programFileName, sizeof shell::gStartup.programFileName, "%s", dosName);
    shell::gStartup.programNameSwitch = 0;
    ASSERT_TRUE(shell::OpenProgramFile(0));
    files::LoadProgramFile();
  }

  // APP.OVR behind the built-in menu block, loaded; then APP.WK1 through the
  // data-file loader (a Get) and a recalculation.
  void load(bool withData = true) {
    Bytes file;
    auto header = shell::menuBlockHeader();
    file.insert(file.end(), header.begin(), header.end());
    Bytes coded;
    ASSERT_TRUE(files::EncodeLzw(shell::menuBlockBody(), files::LzwEnding::Plain, &coded));
    file.insert(file.end(), coded.begin(), coded.end());
    core::append32(file, static_cast<std::uint32_t>(file.size()));
    core::append32(file, shell::kTrailerMagic);
    Bytes program = readBytes(path("APP.OVR"));
    ASSERT_FALSE(program.empty());
    file.insert(file.end(), program.begin(), program.end());
    std::ofstream(path("APP.EXE"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                          static_cast<std::streamsize>(file.size()));
    loadBound(path("APP.EXE"));
    if (withData) {
      char dosName[platform::kDosPathMax];
      ASSERT_EQ(platform::dosNameForHostPath(path("APP.WK1").c_str(), dosName), platform::kDosOk);
      ASSERT_EQ(files::LoadDataFile(dosName, files::kLoadGet, nullptr), 0);
    }
    formula::RequestFullRecalc();
    formula::Recalculate();
  }

  // What the cell shows in its column of the single window.
  static std::string shown(int column, int row) {
    display::DisplayText t;
    display::formatCellForDisplay(column, row, display::columnWidth(column, 0), 0, &t);
    return std::string(t.text, static_cast<std::size_t>(t.length));
  }

  static double valueAt(int column, int row) {
    store::FindCell(column, row);
    EXPECT_TRUE(store::CellFound());
    return store::ReadReal();
  }

  static std::uint16_t flagsAt(int column, int row) {
    store::FindCell(column, row);
    return store::CellFound() ? store::gCurrentCell.flags : 0;
  }

  static store::CellStyle styleAt(int column, int row) {
    store::FindCell(column, row);
    store::LoadCellStyle();
    return store::gStyles.working;
  }

  static bool nameIs(const std::string& name, store::RangeAddress range) {
    core::PushText(name);
    if (store::FindRangeName() <= 0) return false;
    const store::RangeAddress& r = store::gCurrentRange;
    return r.firstColumn == range.firstColumn && r.firstRow == range.firstRow && r.lastColumn == range.lastColumn &&
           r.lastRow == range.lastRow;
  }
};

// {==== Round trips ================================================================

TEST_F(Appc, LabelsKeepTheirAlignmentAndRepeatedLabelsBecomeOneRun) {
  ASSERT_EQ(compile("[columns]\ndefault width=9\n[cells]\n"
                    "A1 label = plain\nA2 label = ^mid\nA3 label = \"right\nA4 label = \\-=\nA5 label = |hidden macro\n"
                    "B1..B4 label = '*\nB6 label = *\nC1 label highlight = Total\nC2 label secured = secret\n")
                .exitCode,
            0);
  load();
  EXPECT_EQ(shown(1, 1), "plain    ");
  EXPECT_EQ(shown(1, 2), "   mid   ");
  EXPECT_EQ(shown(1, 3), "   right ");
  EXPECT_EQ(shown(1, 4), "-=-=-=-=-");
  EXPECT_EQ(storetest::textAt(1, 5), "hidden macro");
  EXPECT_EQ(flagsAt(1, 5) & store::kAlignmentMask, store::kAlignHidden);
  // B1..B4: one run record at B1; B5 has no record; B6 a label of its own.
  EXPECT_EQ(storetest::foundRow(2, 3), 1);
  store::FindCell(2, 1);
  EXPECT_TRUE(store::isRunRecord(store::gCurrentCell.flags));
  EXPECT_EQ(store::ReadRunCount(), 4);
  EXPECT_EQ(shown(2, 4), "*        ");
  EXPECT_EQ(storetest::foundRow(2, 5), 0);
  EXPECT_FALSE(store::isRunRecord(flagsAt(2, 6)));
  // A highlighted label has a style of its own; a secured one shows blank.
  EXPECT_EQ(flagsAt(3, 1) & store::kKindMask, store::kKindLabel);
  EXPECT_TRUE(styleAt(3, 1).attributes & display::attr::Highlight);
  EXPECT_EQ(shown(3, 2), "         ");
  EXPECT_EQ(store::CheckCellStore(), 0);
}

TEST_F(Appc, InputCellsStylesWidthsAndNamesComeBack) {
  ASSERT_EQ(compile("[settings]\ncurrency = $\ncurrency-position = before\nprotect = on\n"
                    "[columns]\ndefault width=11 fixed:1\nA width=4\nC..D hidden\n"
                    "[names]\nprice = B2\nTable = A5..B9\nEntries = C5..B*\n"
                    "[cells]\nB2 input fill=underscore currency:2 = 1250\nB3 input fill=period\n"
                    "B4 input = Smith\nB5 formula = +PRICE*2\nB6 input = @NA\nB7 input = @err\nB8 formula = +B6+1\n")
                .exitCode,
            0);
  load();
  EXPECT_EQ(shown(2, 2), " $1,250.00 ");
  EXPECT_EQ(shown(2, 3), " ......... ") << "an empty input cell shows its fill";
  EXPECT_EQ(storetest::textAt(2, 4), "Smith");
  EXPECT_EQ(shown(2, 5), "    2500.0 ") << "the window default, fixed:1";
  EXPECT_EQ(shown(2, 6), "        NA ") << "a starting value of @NA";
  EXPECT_EQ(shown(2, 7), "       ERR ");
  EXPECT_EQ(shown(2, 8), "        NA ") << "and a formula that reads it";
  EXPECT_EQ(flagsAt(2, 2) & store::kProtectedBit, 0) << "input cells are unprotected";
  EXPECT_NE(flagsAt(2, 5) & store::kProtectedBit, 0);
  EXPECT_EQ(styleAt(2, 2).attributes & display::attr::FillMask, display::attr::FillUnderscore);
  EXPECT_EQ(display::columnWidth(1, 0), 4);
  EXPECT_EQ(display::columnWidth(2, 0), 11);
  EXPECT_TRUE(display::isHidden(3));
  EXPECT_TRUE(display::isHidden(4));
  EXPECT_FALSE(display::isHidden(5));
  EXPECT_TRUE(display::gWorksheet.protectionOn);
  EXPECT_TRUE(nameIs("PRICE", {2, 2, 2, 2}));
  EXPECT_TRUE(nameIs("TABLE", {1, 5, 2, 9}));
  // A name to the sheet's last row follows the sheet.
  EXPECT_TRUE(nameIs("ENTRIES", {2, 5, 3, 32000}));
  store::gCellStore.sheetLastRow = 500;
  EXPECT_TRUE(nameIs("ENTRIES", {2, 5, 3, 500}));
}

TEST_F(Appc, EveryFormatChoiceByNameShowsAsTheRunTimeFormatsIt) {
  struct Case {
    const char* format;
    const char* value;
    const char* shown;  // in a column of width 12
  } cases[] = {
      {"fixed:2", "1234.5", "    1234.50 "}, {"fixed:0", "2.5", "          3 "},
      {"scientific:2", "12345", "   1.23E+04 "}, {"currency:2", "-12", "    ($12.00)"},
      {"comma:0", "1234567", "  1,234,567 "}, {"percent:1", "0.125", "       12.5%"},
      {"general", "0.5", "        0.5 "}, {"bar", "3.9", "+++         "},
      {"date:1", "32874", "  01-Jan-90 "}, {"date:3", "32874", "     Jan-90 "},
      {"time:4", "0.75", "      18:00 "}, {"yesno", "2", "          Y "},
      {"hidden", "7", "            "}, {"fixed:1 plus-sign", "4", "       +4.0 "},
      {"fixed:2 credit-debit", "-5", "     5.00CR "}, {"fixed:2 blank-zero", "0", "            "},
      {"integer", "7.6", "          8 "},
  };
  std::string source = "[settings]\ncurrency = $\ncurrency-position = before\nnegatives = parentheses\n"
                       "[columns]\ndefault width=12\n[cells]\n";
  int row = 1;
  for (const Case& c : cases) source += "A" + std::to_string(row++) + " number " + c.format + " = " + c.value + "\n";
  Output out = compile(source);
  ASSERT_EQ(out.exitCode, 0) << out.text;
  load();
  row = 1;
  for (const Case& c : cases) EXPECT_EQ(shown(1, row++), c.shown) << c.format << " of " << c.value;
}

TEST_F(Appc, FormulasAreChainedAfterTheCellsTheyReadWhateverTheSourceOrder) {
  // Written backwards: one pass of the chain must still leave every value right.
  ASSERT_EQ(compile("[cells]\nD1 formula = @SUM(C1..C3)\nC3 formula = +C2*2\nC2 formula = +C1*2\n"
                    "C1 formula = +B1+1\nB1 input = 10\nE1 formula integer-mode = 7/2\nE2 formula = 7/2\n")
                .exitCode,
            0);
  load();
  EXPECT_EQ(valueAt(3, 1), 11);
  EXPECT_EQ(valueAt(3, 3), 44);
  EXPECT_EQ(valueAt(4, 1), 77);
  EXPECT_EQ(valueAt(5, 1), 3) << "integer mode truncates";
  EXPECT_EQ(valueAt(5, 2), 3.5);
  // A changed input recalculates its dependants in one selective pass.
  store::FindCell(2, 1);
  core::PushInteger(20);
  formula::StoreResult(2, 1);
  formula::NoteChangedCell(2, 1);
  formula::Recalculate();
  EXPECT_EQ(valueAt(4, 1), 147);
}

TEST_F(Appc, CircularReferencesAreReportedAndIteratedFromTheirFirstCell) {
  Output out = compile("[settings]\niteration = 20\n[cells]\nA1 number = 1\n"
                       "B1 formula = +A1+C1/2\nC1 formula = +B1/2\nD1 formula = +C1\n");
  ASSERT_EQ(out.exitCode, 0);
  EXPECT_NE(out.text.find("app.app:5: warning: circular reference among B1 C1"), std::string::npos) << out.text;
  load();
  EXPECT_TRUE(formula::gRecalc.circular);
  EXPECT_EQ(files::savedWord(core::SavedMember::CircularColumn), 2);
  EXPECT_EQ(files::savedWord(core::SavedMember::CircularRow), 1);
  // B = 1 + B/4 converges to 4/3 over the passes.
  EXPECT_NEAR(valueAt(2, 1), 4.0 / 3.0, 1e-6);
  EXPECT_NEAR(valueAt(4, 1), 2.0 / 3.0, 1e-6);
}

TEST_F(Appc, ARangeLineCopiesItsFormulaWithRelativeReferences) {
  ASSERT_EQ(compile("[cells]\nA1..A4 input = 3\nB1..B4 input = 5\nE1 number = 10\nC6 number = 100\nD6 number = 200\n"
                    "C1..D4 formula = +$E$1*A1+C$6\n")
                .exitCode,
            0);
  load();
  // C2 = E1*A2+C6, D3 = E1*B3+D6: the unmarked column and row move, the marked ones stay.
  EXPECT_EQ(valueAt(3, 2), 10 * 3 + 100);
  EXPECT_EQ(valueAt(4, 3), 10 * 5 + 200);
  EXPECT_EQ(valueAt(4, 4), 10 * 5 + 200);
}

TEST_F(Appc, SettingsGlobalSettingsStringsAndMenusReachTheRunTime) {
  ASSERT_EQ(compile("[settings]\nscreen-lines = 43\ncolour-set = black-and-white\nprotection = non-input typed-type-change\n"
                    "start-pause = yes\nloading-message = 20,12\nmessages = bottom\nmenus = pull-down\n"
                    "ask-on-quit = no\nsave-program = no\ndata-extension = dat\ndata-compression = yes\n"
                    "recalc = manual\nprotect = off\nzero = label\nbell = off\nsave-mode = all\n"
                    "decimal-point = ,\nthousands-separator = .\ndate-mode = 2\nlabel-prefix = centre\nextent = H100\n"
                    "fixed-top-rows = 3\n"
                    "[colours]\ncell = 17 70 07\nerror = 4F\n"
                    "[strings]\nhelp-file = LOAN.HLP\nzero-label = ^nil\nheader = Page #\n3 = third\n"
                    "[menus]\n/File/Save = never\n/Worksheet/Global/Protect/* = macro\n"
                    "[title]\n|{YELLOW}Welcome\n|\n|  line three\n"
                    "[cells]\nA1 number fixed:2 = 0\nA2 number fixed:2 = 1234,5\nA3 input fixed:3 = 1.234,5\n"
                    "A4 input fixed:3 = 0,375\n")
                .exitCode,
            0);
  load();
  using namespace files::settings;
  EXPECT_EQ(files::settingsWord(LastScreenLine), 42);
  EXPECT_EQ(files::settingsWord(ColourSet), 0);
  EXPECT_EQ(files::gProgram.settings[ProtectionByte], 0x84);
  EXPECT_EQ(files::settingsWord(StartPause), 2);
  EXPECT_EQ(files::settingsWord(MessageColumn), 20);
  EXPECT_EQ(files::settingsWord(MessagesOnBottom), 1);
  EXPECT_EQ(files::settingsWord(PullDownMenus), 1);
  EXPECT_EQ(files::settingsWord(AskUnsavedOnQuit), 0);
  EXPECT_EQ(files::settingsWord(SaveSwitch), -1);
  EXPECT_EQ(files::settingsWord(CompressedData), 1);
  char extension[4];
  files::dataFileExtension(extension);
  EXPECT_STREQ(extension, "DAT");
  // The black-and-white table is the one in use.
  EXPECT_EQ(display::gScreen.colours[0], 0x70);
  EXPECT_EQ(files::gProgram.settings[ColourTable], 0x17);
  EXPECT_EQ(files::gProgram.settings[MonochromeTable + 11], 0x4F);
  EXPECT_FALSE(formula::gRecalc.automatic);
  EXPECT_FALSE(display::gWorksheet.protectionOn);
  EXPECT_EQ(display::gWorksheet.indicators.saveMode, -1);
  EXPECT_EQ(files::savedWord(core::SavedMember::DefaultLabelPrefix), '^');
  EXPECT_EQ(store::gCellStore.sheetLastColumn, 8);
  EXPECT_EQ(store::gCellStore.sheetLastRow, 100);
  EXPECT_EQ(files::savedWord(core::SavedMember::FixedTopRows), 3) << "kept for the row commands";
  // Zero shows the zero label; the comma is the decimal point.
  EXPECT_EQ(shown(1, 1), "   nil   ");
  EXPECT_EQ(shown(1, 2), " 1234,50 ");
  EXPECT_EQ(shown(1, 3), "1234,500 ") << "\".\" groups the thousands where it cannot be a decimal point";
  EXPECT_EQ(shown(1, 4), "   0,375 ");
  EXPECT_EQ(std::string(files::gProgram.strings[core::savedstring::HelpFileName],
                        files::gProgram.stringLength[core::savedstring::HelpFileName]),
            "LOAN.HLP");
  EXPECT_EQ(std::string(files::gProgram.strings[2], files::gProgram.stringLength[2]), "third");
  EXPECT_EQ(std::string(files::gProgram.strings[17], files::gProgram.stringLength[17]), "Page #");
  EXPECT_STREQ(files::gProgram.titleScreen[0], "Welcome");
  EXPECT_STREQ(files::gProgram.titleScreen[2], "  line three");
  // /File/Save is entry 2 of menu 5; every item of menu 45 only in macros; the rest shown.
  auto directory = shell::menuTreeDirectory();
  int save = directory[5] + 2;
  EXPECT_EQ(shell::menuEntryName(save), "Save");
  EXPECT_EQ(shell::menuEntryAvailability(save), shell::kShownNever);
  EXPECT_EQ(shell::menuEntryAvailability(directory[45]), shell::kShownInMacro);
  EXPECT_EQ(shell::menuEntryAvailability(directory[5]), shell::kShownAlways);
}

TEST_F(Appc, FileLinksBecomeLinkRecordsGroupedByFile) {
  ASSERT_EQ(compile("[cells]\nB1 link percent:1 = <<RATES.WK1>>A1\nB2 link = <<OTHER.WK1>>TOTAL\n"
                    "B3 link = +<<RATES.WK1>>C7\n")
                .exitCode,
            0);
  load(false);
  EXPECT_EQ(files::savedWord(core::SavedMember::LastLinkRow), 102);
  auto link = [](int row) {
    std::string t = storetest::textAt(formula::formulaColumn(0), row);
    const auto* b = reinterpret_cast<const std::uint8_t*>(t.data());
    std::size_t n = get16(b + t.size() - 2);
    return std::to_string(get16(b)) + "," + std::to_string(get16(b + 2)) + " -> " + std::to_string(get16(b + 4)) + "," +
           std::to_string(get16(b + 6)) + " " + t.substr(8, t.size() - 10 - n) + "|" + t.substr(t.size() - 2 - n, n);
  };
  EXPECT_EQ(link(100), "0,0 -> 2,2 TOTAL|OTHER.WK1");
  EXPECT_EQ(link(101), "1,1 -> 2,1 |RATES.WK1");
  EXPECT_EQ(link(102), "3,7 -> 2,3 |RATES.WK1");
  EXPECT_TRUE(styleAt(2, 1).numberFormat & display::nf::Percent);
}

// Format words apply in the order written: one that a later word of its line
// undoes is warned about, and the program file is written.
TEST_F(Appc, AFormatWordThatALaterWordUndoesIsWarnedAbout) {
  struct Case {
    const char* line;
    const char* warning;  // nullptr: no warning
  } cases[] = {
      {"[cells]\nA1 number credit-debit fixed:2 = -5\n",
       "app.app:2: warning: format fixed:2 undoes credit-debit, written before it: write credit-debit after fixed:2"},
      {"[cells]\nA1..A3 number blank-zero percent:1 = 0\n", "app.app:2: warning: format percent:1 undoes blank-zero"},
      {"[cells]\nA1 input date:1 hidden = 1\n",
       "app.app:2: warning: format hidden undoes date:1, written before it: only one of the two holds"},
      {"[cells]\nA1 number fixed:1 fixed:1 = 1\n", "app.app:2: warning: format fixed:1 is written twice"},
      {"[columns]\ndefault width=10 credit-debit comma:0\n", "app.app:2: warning: format comma:0 undoes credit-debit"},
      {"[cells]\nA1 number fixed:2 credit-debit blank-zero point = -5\nA2 number plus-sign fixed:2 = 1\n", nullptr},
  };
  for (const Case& c : cases) {
    Output out = compile(c.line);
    EXPECT_EQ(out.exitCode, 0) << c.line << out.text;
    if (c.warning == nullptr) {
      EXPECT_EQ(out.text, "") << c.line;
    } else {
      EXPECT_NE(out.text.find(c.warning), std::string::npos) << c.line << "\ngot: " << out.text;
      EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 1) << "one warning a line: " << out.text;
    }
  }
  // As the warning says, the earlier word is lost.
  ASSERT_EQ(compile("[cells]\nA1 number credit-debit fixed:2 = -5\n").exitCode, 0);
  load(false);
  formula::Recalculate();
  EXPECT_EQ(shown(1, 1), "   -5.00 ");
}

// }====

// {==== Macros and macro menus ===========================================================

TEST_F(Appc, MacroLinesBecomeLabelsAsWrittenDownTheColumnAndTheirNamesNameTheCells) {
  Output out = compile("[cells]\nB2 input\n[macros]\n\\0 at J1\n|{GOTO}B2~\n|'/RE~\n|\n|\"right\n|^centre\n|\\-\n||bar\n"
                       "|  two before, one after \nLOOP:\n|{BRANCH LOOP}\n\nat K20\n|{RETURN}\n");
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(out.text, "");
  load(false);
  // No prefix character is taken off: each cell holds its line, left-aligned.
  const char* lines[] = {"{GOTO}B2~", "'/RE~", "", "\"right", "^centre", "\\-", "|bar", "  two before, one after ",
                         "{BRANCH LOOP}"};
  int row = 1;
  for (const char* line : lines) {
    EXPECT_EQ(storetest::textAt(10, row), line) << "J" << row;
    EXPECT_EQ(flagsAt(10, row) & store::kAlignmentMask, store::kAlignLeft) << "J" << row;
    ++row;
  }
  EXPECT_NE(flagsAt(10, 3) & store::kTextKindBit, 0) << "an empty line is an empty label";
  EXPECT_EQ(flagsAt(10, 10), 0) << "the macro ends with its last line";
  EXPECT_TRUE(nameIs("\\0", {10, 1, 10, 1}));
  EXPECT_TRUE(nameIs("LOOP", {10, 9, 10, 9})) << "a place name names the line after it";
  EXPECT_EQ(storetest::textAt(11, 20), "{RETURN}") << "a macro without a name";
  EXPECT_EQ(store::CheckCellStore(), 0);
}

// The compiled macro as the engine reads it: keys typed from each line in
// turn, the empty label passed over, the prefix characters typed as keys.
TEST_F(Appc, ACompiledMacroRunsItsLinesAsTyped) {
  ASSERT_EQ(compile("[cells]\nB2 input\nB3 input\n[macros]\nTYPE at J1\n|{GOTO}B2~\n|'quoted~\n|\n|{DOWN}^\n|mid~\n").exitCode, 0);
  load(false);
  harness::runAsMacro("{TYPE}");
  EXPECT_EQ(storetest::textAt(2, 2), "quoted");
  EXPECT_EQ(storetest::textAt(2, 3), "mid");
  store::FindCell(2, 3);
  EXPECT_EQ(store::LabelAlignment(), store::kAlignCentre);
}

TEST_F(Appc, AMenuBlockLaysItsItemsAlongARowWithTheirMacrosTwoRowsBelow) {
  Output out = compile("[names]\nTOTAL = B9\n[menu MAIN at L1]\nAdd = Add one to the total\n|{LET TOTAL,TOTAL+1}\n"
                       "|{BRANCH MAIN}\nnoW = \"Now\", at once\n|'{QUIT}\nQuit =\n|{QUIT}\n");
  ASSERT_EQ(out.exitCode, 0) << out.text;
  load(false);
  struct Cell {
    int column, row;
    const char* text;
  } cells[] = {
      {12, 1, "Add"}, {12, 2, "Add one to the total"}, {12, 3, "{LET TOTAL,TOTAL+1}"}, {12, 4, "{BRANCH MAIN}"},
      {13, 1, "noW"}, {13, 2, "\"Now\", at once"},     {13, 3, "'{QUIT}"},             {14, 1, "Quit"},
      {14, 2, ""},    {14, 3, "{QUIT}"},
  };
  for (const Cell& c : cells) EXPECT_EQ(storetest::textAt(c.column, c.row), c.text) << c.column << "," << c.row;
  EXPECT_EQ(flagsAt(15, 1), 0) << "nothing right of the last item";
  EXPECT_TRUE(nameIs("MAIN", {12, 1, 12, 1}));
}

TEST_F(Appc, BrokenMacrosAndMenusAreReportedWithTheirLine) {
  std::string items;
  for (int i = 0; i < shell::kMaxMenuItems + 1; ++i) {
    items += std::string(1, static_cast<char>(i < 26 ? 'A' + i : '0' + i - 26)) + "item =\n|{QUIT}\n";
  }
  struct Case {
    std::string source;
    const char* message;
  } cases[] = {
      {"[macros]\n\\0 at J1\n|{LET A1,2\n", "app.app:3: the brace at character 1 does not close in its line"},
      {"[macros]\n\\0 at J1\n|x{LET A1,\"}\n", "app.app:3: the brace at character 2 has a double quote that is not closed"},
      {"[macros]\n\\0 at J1\n|{;note\n", "app.app:3: the comment at character 1 does not close in its line"},
      {"[macros]\n\\0 at J1\n|{LET A1,{DOWN}}\n",
       "app.app:3: the \"{\" at character 9 stands inside the brace that opens at character 1: braces do not nest"},
      {"[macros]\n|{QUIT}\n", "app.app:2: a macro line belongs to a macro: begin it with NAME at CELL"},
      {"[macros]\n\\0 = J1\n|{QUIT}\n", "app.app:2: a macro begins with NAME at CELL"},
      {"[macros]\n\\0 at J1\n\\1 at J5\n|{QUIT}\n", "app.app:2: macro \\0 has no lines"},
      {"[macros]\n\\0 at J1\n|{QUIT}\nEND:\n", "app.app:4: a place name (NAME:) needs a macro line after it"},
      {"[names]\nMAIN = A1\n[macros]\nMAIN at J1\n|{QUIT}\n", "app.app:4: range name MAIN is already defined on line 2"},
      {"[macros]\nB7 at J1\n|{QUIT}\n", "app.app:2: range name B7 reads as an address"},
      {"[cells]\nJ2 number = 1\n[macros]\n\\0 at J1\n|{HOME}\n|{QUIT}\n", "app.app:6: cell J2 is already defined on line 2"},
      {"[macros]\n\\0 at K2\n|{QUIT}\n[menu M at J1]\nGo =\n|{HOME}\nKeep =\n",
       "app.app:7: cell K2 is already defined on line 3"},
      {"[settings]\nextent = P20\n[macros]\n\\0 at J20\n|{HOME}\n|{QUIT}\n", "app.app:6: cell J21 lies outside the sheet"},
      {"[menu MAIN]\nGo =\n", "app.app:1: a macro menu begins with [menu NAME at CELL]"},
      {"[menu MAIN at J1]\n|{QUIT}\n", "app.app:2: a macro line belongs to an item: begin it with NAME = DESCRIPTION"},
      {"[menu MAIN at J1]\n{QUIT}\n", "app.app:2: a menu item is written NAME = DESCRIPTION"},
      {"[menu MAIN at J1]\n[cells]\n", "app.app:1: menu MAIN has no items"},
      {"[menu MAIN at J1]\nSave = Save it\n|{QUIT}\nsort = Sort it\n|{QUIT}\n",
       "app.app:4: menu MAIN: items Save (line 2) and sort are both chosen with the letter S"},
      {"[menu MAIN at J1]\nGo =\n|{QUIT}\naGain =\n|{QUIT}\n",
       "app.app:4: menu MAIN: items Go (line 2) and aGain are both chosen with the letter G"},
      {"[menu MAIN at J1]\n" + items, "app.app:66: menu MAIN has more items than the 32 a menu shows"},
      {"[menu MAIN at J1]\n" + std::string(41, 'x') + " =\n", "app.app:2: a menu item's name has at most 40 characters"},
      {"[menu MAIN at J1]\nGo =\n|{QUIT}\n[cells]\nK1 label = more\n",
       "app.app:1: menu MAIN: the cell right of its last item, K1 (line 5), would read as one more item"},
  };
  for (const Case& c : cases) {
    Output out = compile(c.source);
    EXPECT_EQ(out.exitCode, 1) << c.source;
    EXPECT_NE(out.text.find(c.message), std::string::npos) << c.source << "\ngot: " << out.text;
  }
}

// Macro text that runs, but rarely as the author meant: a warning with the
// line, and the program file is written.
TEST_F(Appc, DoubtfulMacroTextIsWarnedAbout) {
  struct Case {
    const char* lines;
    const char* warning;  // nullptr: no warning at all
  } cases[] = {
      {"|{SHOWME}\n", "app.app:3: warning: {SHOWME}: SHOWME is no macro command, nor a range name or a cell"},
      {"|{K5 1,2}\n", "app.app:3: warning: {K5 1,2}: K5 is no macro command"},
      {"|{ DOWN}\n", "app.app:3: warning: { DOWN}: the name must follow the \"{\" at once"},
      {"|{HOME}}\n", "app.app:3: warning: a \"}\" with no \"{\" before it types the key }"},
      {"|/XZ\n", "app.app:3: warning: /XZ is no classic command"},
      {"|\t{HOME}\n", "app.app:3: warning: a tab in a macro line is a control character"},
      {"|{HOME}\n[cells]\nJ2 label = Totals\n",
       "app.app:2: warning: macro \\0 runs on into the label at J2 (line 5): a macro reads down to the first cell that "
       "is no label"},
      // Keys in any case, one-letter key names, the braces that are no
      // command, names and cells of the application, the classic commands.
      {"|{down 2}{l}{R}{{}{~}{}{?}{;note}{BEEP}\n|{SUB}{sub 1,2}{J3}{$B$2}/XGSUB~/xq\n|{SUB}\n"
       "[names]\nSUB = J1\n[cells]\nB2 number = 1\nJ4 number = 0\n",
       nullptr},
  };
  for (const Case& c : cases) {
    Output out = compile(std::string("[macros]\n\\0 at J1\n") + c.lines);
    EXPECT_EQ(out.exitCode, 0) << c.lines << "\ngot: " << out.text;
    if (c.warning == nullptr) {
      EXPECT_EQ(out.text, "") << c.lines;
    } else {
      EXPECT_NE(out.text.find(c.warning), std::string::npos) << c.lines << "\ngot: " << out.text;
    }
  }
  Output out = compile("[menu MAIN at J1]\nGo = Go on\nStop = Stop\n|{QUIT}\n");
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_NE(out.text.find("app.app:2: warning: item Go of menu MAIN has no macro lines: choosing it ends the macro"),
            std::string::npos)
      << out.text;
}

// }====

// {==== The examples ================================================================

TEST_F(Appc, LoanExamplePaysOffItsLoanToTheCent) {
  Output out = compileFile(examplePath("loan/loan.app"));
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(out.text, "") << "the example compiles without warnings";
  load();
  // 150,000 at 6.5% for 360 months.
  EXPECT_NEAR(valueAt(2, 9), 948.10, 0.005);
  EXPECT_EQ(shown(2, 9), "      $948.10 ");
  EXPECT_NEAR(valueAt(2, 10), 360 * valueAt(2, 9), 1e-6);
  EXPECT_NEAR(valueAt(2, 11), 360 * valueAt(2, 9) - 150000, 1e-6);
  EXPECT_NEAR(valueAt(5, 375), 0, 1e-6) << "the balance after the last payment";
  EXPECT_NEAR(valueAt(3, 16), 150000 * 0.065 / 12, 1e-9) << "the first month's interest";
  EXPECT_NEAR(valueAt(5, 16), 150000 - (valueAt(2, 9) - 812.5), 1e-9);
  EXPECT_EQ(shown(1, 13), "        Month         ");
  EXPECT_EQ(shown(2, 5), "  $150,000.00 ");
  EXPECT_EQ(shown(2, 6), "        6.500%") << "a percentage uses the margin";

  // A shorter term: the schedule ends there and the rows after it show blank.
  store::FindCell(2, 7);
  core::PushInteger(120);
  formula::StoreResult(2, 7);
  formula::NoteChangedCell(2, 7);
  formula::Recalculate();
  EXPECT_NEAR(valueAt(5, 15 + 120), 0, 1e-6);
  EXPECT_EQ(valueAt(1, 15 + 121), 0);
  EXPECT_EQ(shown(2, 15 + 121), std::string(14, ' '));
  EXPECT_NEAR(valueAt(2, 10), 120 * valueAt(2, 9), 1e-6);
}

// The savings planner's macros and menu stand where its source puts them (its
// behaviour is tests/shell/savings_example_test.cpp).
TEST_F(Appc, SavingsExampleHasItsStartMacrosAndItsMenuInPlace) {
  Output out = compileFile(examplePath("savings/savings.app"));
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(out.text, "") << "the example compiles without warnings";
  load();
  EXPECT_NEAR(valueAt(2, 8), 13259.80, 0.005) << "200 a month at 4% for 5 years";
  EXPECT_EQ(shown(2, 8), "   $13,259.80 ");
  constexpr int J = 10;
  EXPECT_TRUE(nameIs("\\0", {J, 1, J, 1}));
  EXPECT_TRUE(nameIs("\\1", {J, 5, J, 5}));
  EXPECT_EQ(storetest::textAt(J, 1), "{GOTO}SAVER~");
  EXPECT_TRUE(nameIs("MAINMENU", {J, 8, J, 8}));
  const char* items[] = {"Name", "Deposit", "Interest", "Years", "Edit", "Report", "Summary"};
  int column = J;
  for (const char* item : items) EXPECT_EQ(storetest::textAt(column++, 8), item);
  EXPECT_EQ(flagsAt(column, 8), 0) << "the menu's row ends after its last item";
  EXPECT_EQ(storetest::textAt(J + 5, 9), "Write the plan year by year to PLAN.TXT (F7)");
  EXPECT_EQ(storetest::textAt(J + 5, 10), "{REPORT}");
  EXPECT_TRUE(nameIs("READLOOP", {J, 34, J, 34}));
  EXPECT_EQ(storetest::textAt(J, 34), "{READLN LASTREAD}{BRANCH READDONE}");
}

// }====

// {==== Broken sources ================================================================

TEST_F(Appc, BrokenSourcesAreReportedWithTheirLineAndNothingIsWritten) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"[cells]\nA1 number = 1\n[sheet]\nx = 1\n", "app.app:3: unknown section [sheet]"},
      {"[cells]\nA0 number = 1\n", "app.app:2: \"A0\" is not a cell address"},
      {"[cells]\nIW1 number = 1\n", "app.app:2: \"IW1\" is not a cell address"},
      {"[cells]\n\nB2 formula = @SUM(A1..A3\n",
       "app.app:3: the formula of B2 does not compile: the error is at character 11 of \"@SUM(A1..A3\""},
      {"[cells]\nB2 formula = 2*@PMT(1,2)\n", "app.app:2: the formula of B2 does not compile: the error is at character 11"},
      {"[cells]\nA1 label = x\nA1 number = 2\n", "app.app:3: cell A1 is already defined on line 2"},
      {"[cells]\nA1..A3 label = x\nA2 number = 2\n", "app.app:3: cell A2 is already defined on line 2"},
      {"[cells]\nA1 number money:2 = 1\n", "app.app:2: unknown option money:2 for a number cell"},
      {"[cells]\nA1 number fixed:16 = 1\n", "app.app:2: bad format fixed:16"},
      {"[cells]\nA1 number = 1+2\n", "app.app:2: \"1+2\" is not a number"},
      {"[cells]\nA1 gadget = 1\n", "app.app:2: unknown cell kind gadget"},
      {"[settings]\nextent = D10\n[cells]\nE5 number = 1\n", "app.app:4: cell E5 lies outside the sheet, which ends at D10"},
      {"[settings]\nrecalc = sometimes\n", "app.app:2: setting recalc: \"sometimes\" is not one of automatic, manual"},
      {"[menus]\n/File/Sve = never\n", "app.app:2: menu /File has no item \"Sve\"; its items: Get Retr Save"},
      {"[names]\nA1 = B2\n", "app.app:2: range name A1 reads as an address"},
      {"[title]\n{PURPLE}x\n", "app.app:2: a title line begins with \"|\""},
      {"[title]\n|{PURPLE}x\n", "app.app:2: unknown colour {PURPLE}"},
      {"[cells]\nB2..B3 formula = +B1+B32000\n", "app.app:2: copied to B3, a reference of the formula leaves the sheet"},
      {"[cells]\nA1 link = <<X.WK1>>\n", "app.app:2: \"<<X.WK1>>\" is not a link"},
      {"A1 number = 1\n", "app.app:1: a line outside any section"},
      // A number that reads otherwise than an author who writes "." as the
      // decimal point means, and punctuation that cannot tell.
      {"[settings]\ndecimal-point = ,\nthousands-separator = .\n[cells]\nA1 number = 0.375\n",
       "app.app:5: the number of A1, \"0.375\", reads as 375: with decimal-point = , the \".\" separates thousands "
       "(write 375, or 0,375 for the fraction)"},
      {"[settings]\ndecimal-point = ,\nthousands-separator = .\n[cells]\nB2 input = 12.500%\n",
       "app.app:5: the starting value of B2, \"12.500%\", reads as 125"},
      {"[settings]\ndecimal-point = ,\nthousands-separator = .\n[cells]\nA1 formula = +B1*1.125\n",
       "app.app:5: the formula of A1 holds a number that reads otherwise than written"},
      {"[settings]\ndecimal-point = ,\n[cells]\nA1 number = 1\n",
       "app.app:2: the decimal point and the thousands separator are both \",\""},
      {"[cells]\nA1 input = 12 Main Street\n",
       "app.app:2: the starting value of A1, \"12 Main Street\", begins as a value does but is no number, nor @NA or @ERR"},
      // Windows, tables and the texts of the screen.
      {"[window 2]\ntitle-rows = 1\n", "app.app:1: window 2 comes from a split"},
      {"[window 1]\nsplit = vertical C\n", "app.app:2: unknown window setting split (split and synchronised are window 2's)"},
      {"[window 2]\nsplit = horizontal 40\n", "app.app:2: split: row 40 is not on window 1's screen as the application starts"},
      {"[window 2]\nsplit = sideways\n", "app.app:2: window 2 split: \"sideways\" is not horizontal ROW"},
      {"[window 1]\ntitle-rows = 1..30\n", "app.app:2: window 1's titles leave it no room for the rest of the sheet"},
      {"[columns]\nB hidden\n[window 1]\ntitle-columns = A..C\n", "app.app:4: window 1's title columns hold a hidden column"},
      {"[settings]\nextent = H20\n[window 1]\nmovement-area = A1..J5\n",
       "app.app:4: window 1's movement area reaches outside the sheet, which ends at H20"},
      {"[settings]\ntemplate-table = A1..C5\n", "app.app:2: the template table needs at least 4 columns"},
      {"[settings]\ndrill-down-table = nowhere\n", "app.app:2: setting drill-down-table: \"nowhere\" is not a range"},
      {"[strings]\nstatus = 0123456789012345678901234567890123456789012345678901234567890123456789012345678901\n",
       "app.app:2: a text of the screen (strings 1 to 7) has at most 80 characters"},
      {"[names]\nALL = A5..B*7\n", "app.app:2: \"A5..B*7\" is not a range"},
      {"[settings]\nfixed-top-rows = 30\nextent = D20\n", "app.app:2: fixed-top-rows reaches below the sheet's last row"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path("APP.OVR"));
    std::filesystem::remove(path("APP.WK1"));
    Output out = compile(c.source);
    EXPECT_EQ(out.exitCode, 1) << c.source;
    EXPECT_NE(out.text.find(c.message), std::string::npos) << c.source << "\ngot: " << out.text;
    EXPECT_FALSE(std::filesystem::exists(path("APP.OVR"))) << c.source;
    EXPECT_FALSE(std::filesystem::exists(path("APP.WK1"))) << c.source;
  }
}

// }====

// {==== Bound executables ================================================================

TEST_F(Appc, ABoundExecutableIsTheRunTimeInBoundModeCarryingTheApplication) {
  std::ofstream(path("app.app")) << "[cells]\nA1 label = bound\nB1 number = 41\nB2 formula = +B1+1\n";
  Output out = runCommand(std::string(APPC_BINARY) + " --bind " + path("BOUND.EXE") + " " + path("app.app") +
                          " --runtime " + RUN_BINARY);
  ASSERT_EQ(out.exitCode, 0) << out.text;
  struct stat st {};
  ASSERT_EQ(stat(path("BOUND.EXE").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  Bytes run = readBytes(RUN_BINARY), bound = readBytes(path("BOUND.EXE"));
  ASSERT_GT(bound.size(), run.size());
  // The identity record, with the copy's name and the bound-mode switch, is
  // all that differs in the run-time's part (one record; an unoptimised build
  // keeps a second copy of it, and a third in its debug information that is
  // never read and stays as it was).
  const std::string tag = "RUNIDENT";
  int switched = 0;
  for (std::size_t i = 0; i + 17 <= run.size(); ++i) {
    if (std::memcmp(run.data() + i, tag.data(), tag.size()) != 0 || run[i + 16] != '1') continue;
    std::string record(reinterpret_cast<const char*>(bound.data() + i), 17);
    if (record == "RUNIDENTRUN+++++1") continue;
    EXPECT_EQ(record, "RUNIDENTBOUND+++0");
    ++switched;
    std::memcpy(bound.data() + i, run.data() + i, 17);  // so that the rest can be compared
  }
  EXPECT_GE(switched, 1);
  EXPECT_LE(switched, 2);
  EXPECT_TRUE(std::equal(run.begin(), run.end(), bound.begin())) << "nothing else of the run-time changes";
  loadBound(path("BOUND.EXE"));
  formula::RequestFullRecalc();
  formula::Recalculate();
  EXPECT_EQ(storetest::textAt(1, 1), "bound");
  EXPECT_EQ(valueAt(2, 2), 42);
}

// }====

}  // namespace
