// The text file commands on real files in the test's directory, run through
// the main loop: where the macro goes on after each, what they read and
// write, and what other programs may do with a file a macro holds open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "macro/macro_fixture.h"
#include "macro/text_file_commands.h"
#include "platform/dos_files.h"
#include "shell/startup.h"

namespace {

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TextFileCommands : public macrotest::MacroTest {
 protected:
  // Runs the macro of `cells` at K1; the text of an error box it shows
  // (answered with Enter), or "" when it shows none.
  static std::string runShowing(const std::vector<std::string>& cells) {
    store::DeleteCells(11, 1, 11, 40);
    column(11, 1, cells);
    std::string shown;
    harness::onWait([&shown] {
      shown = harness::screenRow(1);
      harness::typeKeys("~");
    });
    run(11, 1);
    harness::onWait(nullptr);
    return shown;
  }

  // Where the macro goes on after `command`: "same" when with the rest of
  // its cell, "next" when in the cell below.
  static std::string flowAfter(const std::string& command) {
    store::DeleteCells(12, 1, 12, 1);
    EXPECT_EQ(runShowing({command + "{LET L1, \"same\"}{QUIT}", "{LET L1, \"next\"}"}), "") << command;
    return cellText(12, 1);
  }

  // A number a command stored.
  static double number(int column, int row) {
    store::FindCell(column, row);
    return store::CellFound() ? store::ReadReal() : -1;
  }
};

TEST_F(TextFileCommands, OpenGoesOnBelowOnlyWhenTheFileOpened) {
  writeFile("data.txt", "some text");
  ASSERT_EQ(mkdir("sub", 0777), 0);
  struct Case {
    const char* open;
    const char* flow;
  } cases[] = {
      {"{OPEN \"missing.txt\", \"R\"}", "same"},
      {"{OPEN \"data.txt\", \"r\"}", "next"},
      {"{OPEN data.txt, R}", "next"},  // texts that do not evaluate are taken as written
      {"{OPEN \"DATA.TXT\", \"Read\"}", "next"},
      {"{OPEN \"data.txt\", \"M\"}", "next"},
      {"{OPEN \"missing.txt\", \"M\"}", "same"},
      {"{OPEN \"data.txt\", \"a\"}", "next"},
      {"{OPEN \"missing.txt\", \"A\"}", "same"},
      {"{OPEN \"new.txt\", \"W\"}", "next"},
      {"{OPEN \"sub\", \"R\"}", "same"},  // a directory
      {"{OPEN \"sub\", \"W\"}", "same"},
      {"{OPEN \"nodir\\new.txt\", \"W\"}", "same"},
      {"{OPEN \"\", \"R\"}", "same"},
      {"{OPEN \"Q:\\x.txt\", \"W\"}", "same"},  // a drive that is not mapped
      {"{CLOSE}", "next"},  // with the file open
      {"{CLOSE}", "next"},  // and with none
  };
  for (const Case& c : cases) EXPECT_EQ(flowAfter(c.open), c.flow) << c.open;
  std::ifstream made("NEW.TXT");
  EXPECT_TRUE(made.good()) << "W made the file, its name upper case as every file name";
}

// Whatever the access, a name that is a directory, or whose directory is
// missing, opens nothing, makes nothing, and leaves no file open: the file
// the macro had open before is closed all the same.
TEST_F(TextFileCommands, AnOpenThatFailsMakesNothingAndLeavesNoFileOpen) {
  writeFile("data.txt", "a line\n");
  ASSERT_EQ(mkdir("sub", 0777), 0);
  auto entries = [] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(".")) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = entries();
  for (const char* name : {"sub", "nodir\\new.txt", "sub\\nodir\\new.txt", "data.txt\\new.txt"}) {
    for (const char* access : {"R", "W", "M", "A"}) {
      const std::string open = std::string("{OPEN \"") + name + "\", \"" + access + "\"}";
      ASSERT_EQ(flowAfter("{OPEN \"data.txt\", \"R\"}"), "next");
      EXPECT_EQ(flowAfter(open), "same") << open;
      EXPECT_EQ(flowAfter("{READLN L2}"), "same") << "no file is open after " << open;
      EXPECT_EQ(entries(), before) << open;
    }
  }
}

TEST_F(TextFileCommands, WrongArgumentsStopTheMacro) {
  struct Case {
    const char* macro;
    const char* shown;
  } cases[] = {
      {"{OPEN \"data.txt\", \"X\"}", "Error in macro command: K1: {OPEN \"data.txt\", \"X\"}"},
      {"{OPEN \"data.txt\"}", "Error in macro command: K1: {OPEN \"data.txt\"}"},
      {"{READ \"x\", L1}", "Error in macro command: K1: {READ \"x\", L1}"},
      {"{READLN}", "Error in macro command: K1: {READLN}"},
      {"{SETPOS}", "Error in macro command: K1: {SETPOS}"},
      {"{CLOSE now}", "Error in macro command: K1: {CLOSE now}"},
  };
  for (const Case& c : cases) {
    display::gWorksheet.pointerRow = 1;
    EXPECT_EQ(runShowing({c.macro, "{DOWN}"}), c.shown) << c.macro;
    EXPECT_EQ(pointerRow(), 1) << "the macro stopped: " << c.macro;
  }
}

TEST_F(TextFileCommands, WithNoFileOpenTheCommandsFail) {
  for (const char* command : {"{READ 5, L2}", "{READLN L2}", "{WRITE \"x\"}", "{WRITELN \"x\"}", "{SETPOS 0}",
                              "{GETPOS L2}", "{FILESIZE L2}"}) {
    EXPECT_EQ(flowAfter(command), "same") << command;
  }
  EXPECT_EQ(cellText(12, 2), "") << "nothing was stored";
}

TEST_F(TextFileCommands, WriteThenReadLinesBack) {
  EXPECT_EQ(runShowing({"{OPEN \"out.txt\", \"W\"}", "{WRITE \"ab\"}", "{WRITELN \"cd\"}", "{WRITELN \"\"}",
                        "{WRITELN \"line \"&\"three\"}", "{WRITE \"last\"}", "{CLOSE}"}),
            "");
  EXPECT_EQ(fileBytes("OUT.TXT"), "abcd\r\n\r\nline three\r\nlast");

  EXPECT_EQ(runShowing({"{OPEN \"out.txt\", \"R\"}", "{READLN L1}", "{READLN L2}", "{READLN L3}", "{READLN L4}",
                        "{READLN L5}{LET L6, \"at the end\"}{QUIT}", "{LET L6, \"not at the end\"}"}),
            "");
  EXPECT_EQ(cellText(12, 1), "abcd");
  EXPECT_EQ(cellText(12, 2), "");
  EXPECT_EQ(cellText(12, 3), "line three");
  EXPECT_EQ(cellText(12, 4), "last") << "a last line without its line end";
  EXPECT_EQ(cellText(12, 5), "") << "nothing was left to read";
  EXPECT_EQ(cellText(12, 6), "at the end");
}

TEST_F(TextFileCommands, ReadCountsPositionsAndSize) {
  std::string bytes(300, 'x');
  bytes.replace(0, 3, "abc");
  writeFile("data.txt", bytes);
  EXPECT_EQ(runShowing({"{OPEN \"data.txt\", \"R\"}", "{READ 500, L1}", "{GETPOS L2}", "{FILESIZE L3}",
                        "{GETPOS L4}", "{SETPOS -5}", "{READ 3, L5}", "{SETPOS 299}", "{READ 0, L6}",
                        "{READ 5, L7}", "{READ 5, L8}{LET L9, \"at the end\"}{QUIT}", "{LET L9, \"not at the end\"}"}),
            "");
  EXPECT_EQ(cellText(12, 1).size(), 240u) << "a count above 240 reads 240";
  EXPECT_EQ(number(12, 2), 240);
  EXPECT_EQ(number(12, 3), 300);
  EXPECT_EQ(number(12, 4), 240) << "FILESIZE leaves the position as it was";
  EXPECT_EQ(cellText(12, 5), "abc") << "a negative offset is 0";
  EXPECT_EQ(cellText(12, 6), "");
  EXPECT_EQ(cellText(12, 7), "x") << "what is left";
  EXPECT_EQ(cellText(12, 8), "");
  EXPECT_EQ(cellText(12, 9), "at the end");
}

TEST_F(TextFileCommands, ReadLineTakesAtMost240Bytes) {
  writeFile("data.txt", std::string(250, 'y') + "\r\nz\n");
  EXPECT_EQ(runShowing({"{OPEN \"data.txt\", \"R\"}", "{READLN L1}", "{READLN L2}", "{READLN L3}"}), "");
  EXPECT_EQ(cellText(12, 1), std::string(240, 'y'));
  EXPECT_EQ(cellText(12, 2), std::string(10, 'y')) << "the rest of the line";
  EXPECT_EQ(cellText(12, 3), "z");
}

TEST_F(TextFileCommands, AccessDecidesWhereWritingGoesAndWhatItKeeps) {
  struct Case {
    char access;
    const char* flowOfWrite;
    const char* after;  // the file afterwards
  } cases[] = {
      {'W', "next", "new"},         // emptied first
      {'M', "next", "new content"},  // written over from the start
      {'A', "next", "old contentnew"},
      {'R', "same", "old content"},  // read only: the write fails
  };
  for (const Case& c : cases) {
    writeFile("data.txt", "old content");
    EXPECT_EQ(flowAfter(std::string("{OPEN \"data.txt\", \"") + c.access + "\"}"), "next") << c.access;
    EXPECT_EQ(flowAfter("{WRITE \"new\"}"), c.flowOfWrite) << c.access;
    EXPECT_EQ(flowAfter("{CLOSE}"), "next");
    EXPECT_EQ(fileBytes("data.txt"), c.after) << c.access;
  }
}

TEST_F(TextFileCommands, OtherProgramsMayDoWhatTheAccessAllows) {
  writeFile("data.txt", "text");
  char name[platform::kDosPathMax];
  ASSERT_TRUE(macro::fileNameArgument("\"data.txt\"", name));
  // Whether another open of the file succeeds while the macro holds it.
  auto othersMay = [&name](std::uint8_t mode) {
    int handle = 0;
    if (platform::dosOpen(name, mode, &handle) != platform::kDosOk) return false;
    platform::dosClose(handle);
    return true;
  };
  struct Case {
    char access;
    bool read, write;  // what another program may do
  } cases[] = {{'R', true, true}, {'M', true, false}, {'A', true, false}, {'W', false, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(flowAfter(std::string("{OPEN \"data.txt\", \"") + c.access + "\"}"), "next") << c.access;
    EXPECT_EQ(othersMay(platform::kAccessRead | platform::kShareDenyNone), c.read) << c.access;
    EXPECT_EQ(othersMay(platform::kAccessReadWrite | platform::kShareDenyNone), c.write) << c.access;
  }
  // A new application starts with the file closed.
  shell::ResetRunTime();
  EXPECT_EQ(macro::gTextFile.handle, 0);
  EXPECT_TRUE(othersMay(platform::kAccessReadWrite | platform::kShareDenyAll));
}

}  // namespace
