// The data-file loader: Get of every record type, the special reals, the
// sheet's extent, Combine in its three modes with and without a named range,
// link refresh, the open modes and reservations, and every failure with the
// message the user sees. Files are built by data_file_writer.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "core/saved_state.h"
#include "core/string_stack.h"
#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/data_file_writer.h"
#include "files/file_stream.h"
#include "files/lzw_stream.h"
#include "files/program_file.h"
#include "formula/code_writer.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/formula_fixture.h"
#include "formula/recalculation.h"
#include "formula/value_text.h"
#include "harness/headless_fixture.h"
#include "harness/headless_platform.h"
#include "platform/dos_files.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/ranges.h"

namespace {

using namespace files;
using files::DataFileWriter;

// Builds small data files with DataFileWriter, loads them through LoadDataFile and compares the
// cells, their flags, the held file and the message on the screen. Addresses in a file count from
// 0, column first, while the store counts from 1, so the record at (0, 0) is A1. The cell helper
// turns a stored value into text, so that one comparison covers both type and value. The loader
// keeps its state in globals, which SetUp and TearDown clear around each test. DataFileLinks adds
// link records, kept as labels in the store, that the loader reads and updates during a refresh.
class DataFile : public harness::Headless<formulatest::FormulaTest> {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    ResetDataFile();
    ResetProgramFile();  // the settings switches the loader follows: all off
  }
  // A Get leaves its file open and reserved, so the loader's state and the streams are cleared
  // here, while the run-time they belong to is still up.
  void TearDown() override {
    ResetDataFile();
    closeAllStreams();
    FormulaTest::TearDown();
  }

  // Writes a file into the test directory; its DOS name.
  std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string host = directory_ + "/" + name;
    EXPECT_TRUE(files::WriteHostFile(host, bytes));
    return dosName(name);
  }
  // Translates the path only, so it also serves for names with no file behind them, such as
  // NONE.DAT and GONE.DAT, which tests want to be missing.
  std::string dosName(const std::string& name) {
    char dos[platform::kDosPathMax];
    EXPECT_EQ(platform::dosNameForHostPath((directory_ + "/" + name).c_str(), dos), platform::kDosOk);
    return dos;
  }

  // Loads and expects one error box: its text (the box is dismissed).
  std::string failingLoad(const std::string& name, int mode, const char* range = nullptr) {
    std::string shown = "(no message)";
    // The error box waits for a key inside LoadDataFile, so its text has to be read from this
    // hook, before the key takes the box away. If the loader fails without a box the hook does not
    // run and the text stays "(no message)".
    harness::onWait([&shown] {
      shown = harness::screenRow(1);
      harness::typeKeys("~");
    });
    EXPECT_NE(LoadDataFile(name.c_str(), mode, range), 0);
    return shown;
  }

  // A cell as the user sees its value: "LONG 3", "REAL 2.5", "STRING "a"", "NA",
  // "ERR", "EMPTY" (value state empty), or "none" (no record).
  static std::string cell(int column, int row) {
    // The empty state is tested before the value is pushed, so that an empty cell is told apart
    // from one holding a value. The push goes onto the evaluation stack the loader also uses; the
    // Pop restores its level, which several tests expect to be 0.
    store::FindCell(column, row);
    if (!store::CellFound()) return "none";
    if ((store::gCurrentCell.flags & store::kValueStateMask) == store::kStateEmpty) return "EMPTY";
    formula::PushCellValue(column, row);
    std::string out = formula::DescribeValue(core::StackLevel());
    core::Pop();
    return out;
  }
  static std::uint16_t flags(int column, int row) {
    // A missing cell gives 0, the same as a cell with no flag set, so a test for a clear bit
    // proves something only where the cell is known to exist.
    store::FindCell(column, row);
    return store::CellFound() ? store::gCurrentCell.flags : 0;
  }

  // A formula cell, as the program file brings it.
  static void formulaCell(int column, int row, const std::string& text) {
    formulatest::linkFormulaCell(column, row, text);
  }

  // A number in a fixed cell (no input fill).
  static void fixedNumber(int column, int row, double value) {
    storetest::putReal(column, row, value);
    // The style differs from the one in inputLabel by the 0x2000 in its first word. Without it a
    // blank record of a Get leaves the cell's value alone; with it the blank empties the cell.
    store::gStyles.working = {0, 0x4200, 0};
    store::SetCellStyle();
  }

  // An input cell holding a label, with a blank input fill.
  static void inputLabel(int column, int row, const std::string& text) {
    // The order matters: the cell must exist before FindCell can make it current, and the style
    // and the text then both go to the current cell.
    store::CreateCells(column, row, column, row, store::kKindLabel);
    store::FindCell(column, row);
    store::gStyles.working = {0x2000, 0x4200, 0};
    store::SetCellStyle();
    store::StoreText(text.data(), static_cast<int>(text.size()), 0);
  }
};

// {==== Get ===========================================================================

TEST_F(DataFile, GetStoresEveryRecordType) {
  // These formulas have to be in place before the load, because the same record ends differently
  // without them: the formula record for F1 updates a formula's value, the one for E1 finds no
  // formula and becomes plain input.
  formulaCell(6, 1, "1+1");  // F1 .. I1 hold formulas
  formulaCell(7, 1, "1+1");
  formulaCell(8, 1, "1+1");
  formulaCell(9, 1, "1+1");
  inputLabel(1, 3, "old");  // A3: an input cell the file empties
  fixedNumber(2, 3, 4);  // B3: a fixed cell (no input fill): a blank leaves it
  storetest::putLabel(3, 3, "program label");  // C3: a program label the file overwrites
  // Protection is on before the load, so that the check afterwards can show that the loader puts
  // it back.
  display::gWorksheet.protectionOn = true;
  // G1 takes two records: its formula record carries kFormulaTextBits in place of a number, and
  // the text itself follows in the next one. H1 also takes two: the override record marks the
  // formula as typed over, and the number record brings the value.
  std::string name = file("VALUES.DAT", DataFileWriter()
                                            .range(0, 0, 8, 2)
                                            .name("IGNORED", 0, 0, 0, 0)
                                            .integer(0, 0, -7)
                                            .number(1, 0, 2.5)
                                            .label(2, 0, "'left")
                                            .label(3, 0, "\"right")
                                            .formula(4, 0, 42)  // E1: no formula here: stored as input
                                            .formula(5, 0, 9)
                                            .formulaBits(6, 0, files::kFormulaTextBits)
                                            .formulaText(6, 0, "text")
                                            .override(7, 0)
                                            .number(7, 0, 5)
                                            .label(8, 0, "'a label")
                                            .blank(0, 2)
                                            .blank(1, 2)
                                            .integer(2, 2, 12)
                                            .blank(9, 9)  // no cell there: nothing is made
                                            .record(99, {1, 2, 3})  // a record the loader does not use
                                            .end()
                                            .bytes());
  ASSERT_EQ(LoadDataFile(name.c_str(), kLoadGet, nullptr), 0);

  EXPECT_EQ(cell(1, 1), "LONG -7");
  EXPECT_EQ(cell(2, 1), "REAL 2.5");
  EXPECT_EQ(cell(3, 1), "STRING \"left\"");
  EXPECT_EQ(cell(4, 1), "STRING \"right\"");
  store::FindCell(4, 1);
  EXPECT_EQ(store::LabelAlignment(), store::kAlignRight) << "the prefix becomes the alignment";
  EXPECT_EQ(cell(5, 1), "REAL 42");
  EXPECT_EQ(flags(5, 1) & store::kCalculatedBit, 0) << "a value, not a formula";
  EXPECT_EQ(flags(5, 1) & store::kProtectedBit, store::kProtectedBit) << "a new cell as a typed entry makes it";
  store::FindCell(5, 1);
  store::LoadCellStyle();
  EXPECT_EQ(store::gStyles.working.attributes & 0x6000, 0x2000) << "blank input fill";

  EXPECT_EQ(cell(6, 1), "REAL 9");
  // Both bits are masked together, so this also proves that the override bit of F1 is clear. H1,
  // which had an override record, has it set.
  EXPECT_EQ(flags(6, 1) & (store::kCalculatedBit | store::kOverrideBit), store::kCalculatedBit);
  EXPECT_EQ(cell(7, 1), "STRING \"text\"") << "the formula's text comes in its type 51 record";
  EXPECT_EQ(flags(7, 1) & store::kCalculatedBit, store::kCalculatedBit);
  EXPECT_EQ(cell(8, 1), "REAL 5");
  EXPECT_EQ(flags(8, 1) & store::kOverrideBit, store::kOverrideBit) << "typed over the formula";
  EXPECT_EQ(cell(9, 1), "STRING \"a label\"") << "a label into a formula cell loses its prefix";

  EXPECT_EQ(cell(1, 3), "EMPTY");
  EXPECT_EQ(cell(2, 3), "REAL 4");
  EXPECT_EQ(cell(3, 3), "LONG 12");
  // The kind has to change along with the value: C3 was a label, and flags left from that time
  // would make the number 12 pass for text.
  EXPECT_FALSE(store::isSpecialKind(flags(3, 3)));
  EXPECT_EQ(cell(10, 10), "none");
  EXPECT_EQ(store::CheckCellStore(), 0);

  EXPECT_TRUE(display::gWorksheet.protectionOn) << "protection comes back after loading";
  EXPECT_EQ(std::string(core::gRun.dataFileName), name);
  ASSERT_NE(gDataFile.held, nullptr);
  EXPECT_TRUE(gDataFile.reserved);
  EXPECT_EQ(updateOpen(name.c_str()), nullptr) << "another program cannot open it for writing";
}

TEST_F(DataFile, NaAndErrReals) {
  // The bits are the raw 8 bytes of the real, since NA and ERR are bit patterns that ordinary
  // arithmetic does not produce. The low bits tried here, 0x1234 and 1, do not change what is
  // recognised, but 0x10000 in a formula record announces a text. No text record follows it in
  // this file.
  struct Case {
    const char* what;
    bool formula;
    std::uint64_t bits;
    const char* expected;
  } cases[] = {
      {"NA", false, kNaBits, "NA"},
      {"NA with low bits", false, kNaBits | 0x1234, "NA"},
      {"ERR", false, kErrBits, "ERR"},
      {"ERR with low bits, number", false, kErrBits | 1, "ERR"},
      {"NA formula", true, kNaBits, "NA"},
      {"ERR formula", true, kErrBits, "ERR"},
      {"text formula", true, kErrBits | 0x10000, "REAL 3"},  // skipped: the cell keeps its value
      {"negative zero", false, 0x8000000000000000, "REAL -0"},
      {"infinity's neighbour", false, 0x7FEFFFFFFFFFFFFF, "REAL 1.7976931348623157e+308"},
  };
  int row = 0;
  DataFileWriter w;
  for (const Case& c : cases) {
    // Each cell starts as 3, so a skipped record shows up as REAL 3 and not as a missing cell. Row
    // 0 of the file is row 1 of the store, hence the + 1.
    storetest::putReal(1, row + 1, 3);
    if (c.formula) {
      w.formulaBits(0, row, c.bits);
    } else {
      w.numberBits(0, row, c.bits);
    }
    ++row;
  }
  std::string name = file("REALS.DAT", w.end().bytes());
  ASSERT_EQ(LoadDataFile(name.c_str(), kLoadGet, nullptr), 0);
  row = 1;
  for (const Case& c : cases) EXPECT_EQ(cell(1, row++), c.expected) << c.what;
}

TEST_F(DataFile, CellsBeyondTheSheetAreIgnored) {
  // With 5 columns and 20 rows the last address a file may use is (4, 19). The 0xFFFF addresses
  // try the far end of the 16-bit range: adding 1 in 16 bits would turn them into 0, which is no
  // cell either.
  store::gCellStore.sheetLastColumn = 5;
  store::gCellStore.sheetLastRow = 20;
  std::string name = file("EDGE.DAT", DataFileWriter()
                                          .integer(4, 19, 1)      // E20: the last cell
                                          .integer(4, 20, 2)      // E21
                                          .integer(5, 0, 3)       // F1
                                          .integer(0xFFFF, 0xFFFF, 4)
                                          .label(0, 0xFFFF, "'far")
                                          .end()
                                          .bytes());
  ASSERT_EQ(LoadDataFile(name.c_str(), kLoadGet, nullptr), 0);
  EXPECT_EQ(cell(5, 20), "LONG 1");
  EXPECT_EQ(cell(5, 21), "none");
  EXPECT_EQ(cell(6, 1), "none");
  EXPECT_EQ(store::CheckCellStore(), 0);
}

TEST_F(DataFile, CompressedGet) {
  setSettingsWord(settings::CompressedData, -1);
  DataFileWriter w;
  // Row 299 of the file is row 300 of the sheet and holds 299 * 0.5 = 149.5. Checking the first
  // and the last row shows that the decoder kept in step through all 600 cell records.
  for (int row = 0; row < 300; ++row) w.number(0, row, row * 0.5).label(1, row, "'row " + std::to_string(row));
  std::string name = file("PACKED.DAT", w.end().compressed());
  ASSERT_EQ(LoadDataFile(name.c_str(), kLoadGet, nullptr), 0);
  EXPECT_EQ(cell(1, 1), "REAL 0");
  EXPECT_EQ(cell(1, 300), "REAL 149.5");
  EXPECT_EQ(cell(2, 300), "STRING \"row 299\"");
  EXPECT_FALSE(gLzw.decoder.active) << "the decoder's page is given back";
}

TEST_F(DataFile, AGetReplacesTheHeldFile) {
  std::string first = file("FIRST.DAT", DataFileWriter().integer(0, 0, 1).end().bytes());
  std::string second = file("SECOND.DAT", DataFileWriter().integer(0, 0, 2).end().bytes());
  ASSERT_EQ(LoadDataFile(first.c_str(), kLoadGet, nullptr), 0);
  // If the loader opened the file before releasing the one it holds, its own reservation would
  // stand in the way and raise the question, for which no key is typed here.
  ASSERT_EQ(LoadDataFile(first.c_str(), kLoadGet, nullptr), 0) << "the held file is released first: no question";
  ASSERT_EQ(LoadDataFile(second.c_str(), kLoadGet, nullptr), 0);
  EXPECT_EQ(cell(1, 1), "LONG 2");
  EXPECT_EQ(std::string(core::gRun.dataFileName), second);
  Stream* s = updateOpen(first.c_str());
  EXPECT_NE(s, nullptr) << "the first file is no longer reserved";
  streamClose(s);
  EXPECT_EQ(updateOpen(second.c_str()), nullptr);
}

// }====

// {==== Open modes ====================================================================

TEST_F(DataFile, AReadOnlyFileIsLoadedWithoutAReservationWhenTheUserSaysYes) {
  std::string name = file("RO.DAT", DataFileWriter().integer(0, 0, 5).end().bytes());
  ASSERT_EQ(platform::dosSetAttributes(name.c_str(), platform::kAttrReadOnly), platform::kDosOk);
  std::string asked;
  // The screen is read before the key is typed, so the Y at the end of the question is the answer
  // already on offer and not the y sent from here.
  harness::onWait([&asked] {
    asked = harness::screenRow(2);
    harness::typeKeys("y");
  });
  ASSERT_EQ(LoadDataFile(name.c_str(), kLoadGet, nullptr), 0);
  EXPECT_EQ(asked, "File is read-only. Load it without a reservation (Y/N)? Y");
  EXPECT_EQ(harness::beepCount(), 1);
  EXPECT_EQ(cell(1, 1), "LONG 5");
  ASSERT_NE(gDataFile.held, nullptr) << "kept open all the same";
  // Held and reserved are separate states: held says that the file is kept open, reserved that
  // others cannot write to it. A file loaded after this question has the first without the second.
  EXPECT_FALSE(gDataFile.reserved);
}

TEST_F(DataFile, AFileReservedElsewhereIsNotLoadedWhenTheUserSaysNo) {
  std::string name = file("HELD.DAT", DataFileWriter().integer(0, 0, 5).end().bytes());
  Stream* other = updateOpen(name.c_str());  // another user's reservation
  ASSERT_NE(other, nullptr);
  // The answer is typed ahead. That no key is left afterwards proves that the question was asked
  // and took it.
  harness::typeKeys("n");
  EXPECT_NE(LoadDataFile(name.c_str(), kLoadGet, nullptr), 0);
  EXPECT_FALSE(harness::keysLeft());
  EXPECT_EQ(cell(1, 1), "none");
  EXPECT_EQ(gDataFile.held, nullptr);
  EXPECT_EQ(core::gRun.dataFileName[0], '\0');

  // The other stream still has its reservation, so the load now succeeds because of the setting
  // alone, and it does so without reserving the file.
  setSettingsWord(settings::LoadReservedSilently, -1);  // no question: straight in
  ASSERT_EQ(LoadDataFile(name.c_str(), kLoadGet, nullptr), 0);
  EXPECT_EQ(cell(1, 1), "LONG 5");
  EXPECT_FALSE(gDataFile.reserved);
  streamClose(other);
}

// }====

// {==== Failures ======================================================================

TEST_F(DataFile, FailuresShowTheirMessageAndLoadNothingFurther) {
  DataFileWriter good;
  good.integer(0, 0, 1).integer(0, 1, 2).end();
  std::vector<std::uint8_t> truncated(good.bytes().begin(), good.bytes().end() - 7);
  std::vector<std::uint8_t> notStarted = DataFileWriter().bytes();
  notStarted[0] = 2;  // the first record is not the beginning of file
  // Complete records but no end record: the loader must take the end of such a file as a failure,
  // not as a regular finish.
  std::vector<std::uint8_t> unended = DataFileWriter().integer(0, 0, 1).bytes();
  DataFileWriter many;
  for (int row = 0; row < 200; ++row) many.integer(0, row, static_cast<std::int16_t>(row));
  std::vector<std::uint8_t> packedCut = many.end().compressed();
  packedCut.resize(packedCut.size() / 2);
  // The number record has 6 bytes of data, fewer than an 8-byte real needs, so it is refused by
  // its length, although the record itself is complete and an end record follows.
  std::vector<std::uint8_t> shortRecord = DataFileWriter().record(kRecordNumber, {0, 0, 0, 0, 0, 1}).end().bytes();
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    // The setting for compressed data during the load. It has to agree with the file: compressed
    // bytes with the setting off and plain bytes with it on give the same message. PACKED.WK1
    // fails with the setting on because that extension is read as plain in either case.
    bool compressedFlag;
    const char* message;
  } cases[] = {
      {"START.DAT", notStarted, false, "Not a valid input file"},
      {"EMPTY.DAT", {}, false, "Not a valid input file"},
      {"TEXT.DAT", {'h', 'e', 'l', 'l', 'o'}, false, "Not a valid input file"},
      {"PACKED.DAT", good.compressed(), false, "Compatibility mode does not match file"},
      {"PLAIN.DAT", good.bytes(), true, "Compatibility mode does not match file"},
      {"PACKED.WK1", good.compressed(), true, "Compatibility mode does not match file"},
      {"CUT.DAT", truncated, false, "Input past end of file"},
      {"UNENDED.DAT", unended, false, "Input past end of file"},
      {"PACKCUT.DAT", packedCut, true, "Input past end of file"},
      {"SHORT.DAT", shortRecord, false, "Not a valid input file"},
  };
  for (const Case& c : cases) {
    formula::ResetFormulaFloor();
    setSettingsWord(settings::CompressedData, c.compressedFlag ? -1 : 0);
    std::string name = file(c.file, c.bytes);
    EXPECT_EQ(failingLoad(name, kLoadGet), std::string(c.message) + ": " + name) << c.file;
    // A failure must leave nothing behind: no held file, no file name, an empty stack and no
    // active decoder. The store is not reset between the cases, so it too has to be sound after
    // each of them. Cells stored before the failure are not looked at.
    EXPECT_EQ(gDataFile.held, nullptr) << c.file;
    EXPECT_EQ(core::gRun.dataFileName[0], '\0') << c.file;
    EXPECT_EQ(store::CheckCellStore(), 0) << c.file;
    EXPECT_EQ(core::StackLevel(), 0) << c.file;
    EXPECT_FALSE(gLzw.decoder.active) << c.file;
  }
  std::string missing = dosName("NONE.DAT");
  EXPECT_EQ(failingLoad(missing, kLoadGet), "File does not exist: " + missing);
  EXPECT_EQ(failingLoad(missing, kLoadCombine), "File does not exist: " + missing);
}

TEST_F(DataFile, WorksheetExtensionsAreReadPlainWhenDataFilesAreCompressed) {
  setSettingsWord(settings::CompressedData, -1);
  // The lower-case wrk is there to show that the extension is recognised whatever its case.
  for (const char* ext : {"WKS", "WK1", "wrk", "WR1"}) {
    std::string name = file(std::string("SHEET.") + ext, DataFileWriter().integer(0, 0, 8).end().bytes());
    // A1 goes back to 0 before each load, so that the 8 of the previous extension cannot pass for
    // this one's.
    storetest::putReal(1, 1, 0);
    EXPECT_EQ(LoadDataFile(name.c_str(), kLoadGet, nullptr), 0) << ext;
    EXPECT_EQ(cell(1, 1), "LONG 8") << ext;
  }
}

// }====

// {==== Combine =======================================================================

TEST_F(DataFile, CombineCopiesTheFileToTheCellPointer) {
  display::gWorksheet.pointerColumn = 3;  // C5
  display::gWorksheet.pointerRow = 5;
  storetest::putReal(3, 5, 99);
  // E6 is where the blank record lands: (3, 2) is D3 in the file, and the way from B2 to C5 is one
  // column right and three rows down. A Get would empty an input cell like this one, Combine has
  // to leave it.
  inputLabel(5, 6, "kept");
  std::string name = file("PART.DAT", DataFileWriter()
                                          .range(1, 1, 3, 3)  // the file's cells start at B2
                                          .integer(1, 1, 1)   // B2 -> C5
                                          .label(2, 2, "'x")  // C3 -> D6
                                          .blank(3, 2)        // skipped
                                          .number(3, 3, 0.5)  // D4 -> E7
                                          .end()
                                          .bytes());
  ASSERT_EQ(LoadDataFile(name.c_str(), kLoadCombine, nullptr), 0);
  EXPECT_EQ(cell(3, 5), "LONG 1");
  EXPECT_EQ(cell(4, 6), "STRING \"x\"");
  EXPECT_EQ(cell(5, 7), "REAL 0.5");
  EXPECT_EQ(cell(5, 6), "STRING \"kept\"") << "Combine skips empty cells";
  EXPECT_EQ(cell(2, 2), "none") << "nothing at the file's own addresses";
  EXPECT_EQ(gDataFile.held, nullptr) << "a combined file is not held";
  EXPECT_EQ(core::gRun.dataFileName[0], '\0');
}

TEST_F(DataFile, CombineAddsAndSubtractsNumbersOnly) {
  // In the two arithmetic modes a label or a missing cell counts as 0, so subtracting 4 from the
  // label gives -4, and NA stays NA. The result is real when either side is real: 10 - 3 gives
  // REAL 7. Label records are passed over in these modes. Copy replaces whatever is there,
  // including NA and labels.
  struct Case {
    std::int16_t mode;
    const char* a1;  // the real 10 combined with the integer 3
    const char* a2;  // a label combined with 4
    const char* a3;  // no cell combined with 2.5
    const char* a4;  // NA combined with 1
    const char* b1;  // a label record
  } cases[] = {
      {kCombineAdd, "REAL 13", "LONG 4", "REAL 2.5", "NA", "STRING \"old\""},
      {kCombineSubtract, "REAL 7", "LONG -4", "REAL -2.5", "NA", "STRING \"old\""},
      {kCombineCopy, "LONG 3", "LONG 4", "REAL 2.5", "LONG 1", "STRING \"new\""},
  };
  std::string name = file("ADD.DAT", DataFileWriter()
                                         .integer(0, 0, 3)
                                         .integer(0, 1, 4)
                                         .number(0, 2, 2.5)
                                         .integer(0, 3, 1)
                                         .label(1, 0, "'new")
                                         .end()
                                         .bytes());
  for (const Case& c : cases) {
    formula::ResetFormulaFloor();
    display::gWorksheet.pointerColumn = 1;
    display::gWorksheet.pointerRow = 1;
    // The targets are built anew for each mode, because the previous round has changed them. A3
    // has a value from the second round on, yet only the first round expects it to start without a
    // cell.
    storetest::putReal(1, 1, 10);
    inputLabel(1, 2, "text");
    store::CreateCells(1, 4, 1, 4, store::kKindReal | store::kStateNa);
    inputLabel(2, 1, "old");
    SetCombineMode(c.mode);
    ASSERT_EQ(LoadDataFile(name.c_str(), kLoadCombine, ""), 0) << c.mode;
    EXPECT_EQ(cell(1, 1), c.a1) << c.mode;
    EXPECT_EQ(cell(1, 2), c.a2) << c.mode;
    EXPECT_EQ(cell(1, 3), c.a3) << c.mode;
    EXPECT_EQ(cell(1, 4), c.a4) << c.mode;
    EXPECT_EQ(cell(2, 1), c.b1) << c.mode;
    EXPECT_EQ(core::StackLevel(), 0);
  }
}

// The mode an application brings in its saved state is the one File Combine
// uses, and the one the status line shows.
TEST_F(DataFile, TheCombineModeOfTheApplicationIsTheOneCombineUses) {
  std::string name = file("ADD.DAT", DataFileWriter().integer(0, 0, 3).end().bytes());
  files::setSavedWord(core::SavedMember::CombineMode, kCombineAdd);
  // Setting the saved word alone changes nothing the loader looks at; ApplySavedState carries it
  // over, and then 10 and 3 give 13 as in the Add mode set by hand.
  ASSERT_TRUE(files::ApplySavedState());
  display::gWorksheet.pointerColumn = 1;
  display::gWorksheet.pointerRow = 1;
  storetest::putReal(1, 1, 10);
  ASSERT_EQ(LoadDataFile(name.c_str(), kLoadCombine, nullptr), 0);
  EXPECT_EQ(cell(1, 1), "REAL 13");
  display::redrawAll();
  // The geometry counts screen rows from 0 and screenRow counts from 1, hence the + 1.
  EXPECT_EQ(harness::screenRow(display::gScreen.geometry.statusRow + 1).substr(15, 3), "ADD");
}

TEST_F(DataFile, CombineANamedRange) {
  for (int type : {kRecordName, kRecordName2}) {
    // The second record type expects the same cells as the first, so what the first round loaded
    // has to go, or it could hide a failure.
    store::ResetCellStore();
    display::gWorksheet.pointerColumn = 5;  // E10
    display::gWorksheet.pointerRow = 10;
    // The range is looked up without regard to case, and OTHER, which comes first and covers all
    // the cells, must not be taken for it. B2 goes to E10, a shift of 3 columns and 8 rows, so A1
    // would land in D9 and D3 in G11 if the limits were ignored. Both must stay without a cell.
    std::string name = file("NAMED.DAT", DataFileWriter()
                                             .name("OTHER", 0, 0, 9, 9, type)
                                             .name("Block", 1, 1, 2, 2, type)  // B2..C3
                                             .integer(0, 0, 1)                 // outside
                                             .integer(1, 1, 2)                 // B2 -> E10
                                             .integer(2, 2, 3)                 // C3 -> F11
                                             .integer(3, 2, 4)                 // outside
                                             .end()
                                             .bytes());
    ASSERT_EQ(LoadDataFile(name.c_str(), kLoadCombine, "block"), 0) << type;
    EXPECT_EQ(cell(5, 10), "LONG 2") << type;
    EXPECT_EQ(cell(6, 11), "LONG 3") << type;
    EXPECT_EQ(cell(4, 9), "none") << type;
    EXPECT_EQ(cell(7, 11), "none") << type;
  }
}

TEST_F(DataFile, CombineOfAMissingRangeName) {
  std::string name = file("NONAME.DAT", DataFileWriter().name("THERE", 0, 0, 1, 1).integer(0, 0, 1).end().bytes());
  // An unknown name must stop the load. Falling back to the whole file would bring in cells the
  // user did not ask for.
  EXPECT_EQ(failingLoad(name, kLoadCombine, "absent"), "Range not found: absent");
  EXPECT_EQ(cell(1, 1), "none");
}

// }====

// {==== Link refresh ==================================================================

class DataFileLinks : public DataFile {
 protected:
  // A link record: source address (or 0, 0 and a range name), target, file.
  static void link(int row, int sourceColumn, int sourceRow, int targetColumn, int targetRow,
                   const std::string& rangeName, const std::string& fileName) {
    // The record is four 16-bit words, low byte first, then the range name, the file name and the
    // length of the file name as one more word. The range name has no length of its own; it is
    // what remains. With a 12-character file name, TOTAL makes 8 + 5 + 12 + 2 = 27 bytes, and 27 -
    // 8 - 12 - 2 gives back 5.
    std::string text;
    for (int v : {sourceColumn, sourceRow, targetColumn, targetRow}) {
      text.push_back(static_cast<char>(v & 0xFF));
      text.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    text += rangeName + fileName;
    text.push_back(static_cast<char>(fileName.size()));
    // The high byte of the length is fixed at 0, so the file name must be shorter than 256
    // characters.
    text.push_back(0);
    storetest::putLabel(kLinkColumn, row, text);
  }
  // The source column and row a link record holds now.
  static std::pair<int, int> source(int row) {
    std::string text = storetest::textAt(kLinkColumn, row);
    // The words are read as signed, so that a source left negative by the refresh would be seen as
    // such: 0xFFFE comes out as -2, not as 65534.
    auto word = [&](int i) {
      return static_cast<int>(static_cast<std::int16_t>(static_cast<unsigned char>(text[i]) |
                                                        static_cast<unsigned char>(text[i + 1]) << 8));
    };
    return {word(0), word(2)};
  }
  int refresh(const std::string& name, int first, int last) {
    // The loader takes the link rows from these globals and not from its arguments, so they have
    // to be set before the call. Both ends are included.
    gDataFile.linkFirstRow = static_cast<std::int16_t>(first);
    gDataFile.linkLastRow = static_cast<std::int16_t>(last);
    return LoadDataFile(name.c_str(), kLoadLinks, nullptr);
  }
  // The override record belongs to the source sheet's own B2. It does not keep the 11 from being
  // delivered; only an override on the target does that.
  std::vector<std::uint8_t> source_ = DataFileWriter()
                                          .name("TOTAL", 3, 4, 3, 4)  // D5
                                          .integer(1, 1, 11)          // B2
                                          .label(2, 2, "^centred")    // C3
                                          .number(3, 4, 7.5)          // D5
                                          .override(1, 1)
                                          .end()
                                          .bytes();
};

TEST_F(DataFileLinks, RefreshByAddressAndByRangeName) {
  std::string name = file("SOURCE.DAT", source_);
  // With -1 in every target, a link that was not delivered can be told from one that delivered 0,
  // as the link to the absent I9 does.
  for (int row = 1; row <= 5; ++row) storetest::putReal(1, row, -1);  // the targets A1..A5
  store::FindCell(1, 5);
  store::WriteFlags(static_cast<std::uint16_t>(store::gCurrentCell.flags | store::kOverrideBit));
  link(100, 2, 2, 1, 1, "", name);       // B2 -> A1
  link(101, 0, 0, 1, 2, "total", name);  // TOTAL -> A2
  link(102, 3, 3, 1, 3, "", name);       // C3 -> A3
  link(103, 9, 9, 1, 4, "", name);       // I9: no such cell in the file
  link(104, 2, 2, 1, 5, "", name);       // B2 -> A5, typed over
  link(105, 0, 0, 1, 6, "NOSUCH", name);  // an unknown name; A6 has no cell
  // TOTAL lies in D5, below this last row, and must still be delivered. A Get would ignore such a
  // cell.
  store::gCellStore.sheetLastRow = 3;  // link sources are not limited to the sheet
  // The result is 0 even though one link names an absent cell and another an unknown range:
  // neither makes the refresh as a whole fail.
  EXPECT_EQ(refresh(name, 100, 105), 0);
  EXPECT_EQ(cell(1, 1), "LONG 11");
  EXPECT_EQ(cell(1, 2), "REAL 7.5");
  EXPECT_EQ(cell(1, 3), "STRING \"centred\"") << "a label without its prefix";
  EXPECT_EQ(cell(1, 4), "LONG 0") << "the value of an empty source cell";
  EXPECT_EQ(cell(1, 5), "REAL -1") << "an override keeps its value";
  EXPECT_EQ(cell(1, 6), "none");
  EXPECT_EQ(source(100), std::make_pair(2, 2)) << "delivered, then made positive again";
  // Column 0 is what marks a link by name, so it has to be 0 again after the refresh. The row
  // keeps the 5 of D5, where TOTAL was found.
  EXPECT_EQ(source(101), std::make_pair(0, 5)) << "a link by name is resolved anew each time";
  EXPECT_EQ(source(103), std::make_pair(9, 9));
  EXPECT_EQ(core::StackLevel(), 0);
  EXPECT_EQ(gDataFile.held, nullptr);
}

TEST_F(DataFileLinks, AMissingFileGivesErrWithoutAMessage) {
  std::string name = dosName("GONE.DAT");
  storetest::putReal(1, 1, 1);
  storetest::putReal(1, 2, 1);
  link(100, 2, 2, 1, 1, "", name);
  link(101, 0, 0, 1, 2, "TOTAL", name);
  // The refresh fails as a whole, but both targets still get ERR in place of their old 1, and the
  // link's address stays as it was, so a later refresh can use it again.
  EXPECT_NE(refresh(name, 100, 101), 0);  // an error box would wait for a key that never comes
  EXPECT_EQ(cell(1, 1), "ERR");
  EXPECT_EQ(cell(1, 2), "ERR");
  EXPECT_EQ(source(100), std::make_pair(2, 2));
}

TEST_F(DataFileLinks, TheWorkCellLeavesItsValueOnTheStack) {
  std::string name = file("SOURCE.DAT", source_);
  struct Case {
    int column, row;
    const char* rangeName;
    const char* file;
    bool ok;
    // An absent source cell gives INT 0 here, yet the load reports a failure, unlike the refresh
    // of ordinary link rows, which returns 0 for it.
    const char* value;
  } cases[] = {
      {3, 3, "", "SOURCE.DAT", true, "STRING \"centred\""},
      {0, 0, "TOTAL", "SOURCE.DAT", true, "REAL 7.5"},
      {8, 8, "", "SOURCE.DAT", false, "INT 0"},
      {0, 0, "NONE", "SOURCE.DAT", false, "ERR"},
      {3, 3, "", "GONE.DAT", false, "ERR"},
  };
  for (const Case& c : cases) {
    std::string fileName = dosName(c.file);
    // The target is 0, 0 because the work row has no cell to fill: its value goes to the stack.
    // Each case overwrites the same record.
    link(kLinkWorkRow, c.column, c.row, 0, 0, c.rangeName, fileName);
    EXPECT_EQ(refresh(fileName, kLinkWorkRow, kLinkWorkRow) == 0, c.ok) << c.value;
    // Exactly one value is expected on failure too, since the caller takes one off in either case.
    // The Pop below brings the level back to 0 for the next case.
    ASSERT_EQ(core::StackLevel(), 1) << c.value;
    EXPECT_EQ(formula::DescribeValue(1), c.value);
    core::Pop();
  }
}

// }====

}  // namespace
