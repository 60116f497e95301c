// The interaction primitives driven by scripted keys: the error box, the Y/N
// confirmation, the one-line prompt and the number prompt; and where the
// prompts show in the real program when its panel is one line.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/failure.h"
#include "core/string_stack.h"
#include "display/screen_output.h"
#include "display/worksheet_display.h"
#include "harness/command_output.h"
#include "harness/headless_platform.h"
#include "harness/run_session.h"
#include "platform/host.h"
#include "shell/prompts.h"

namespace {

using namespace core;
using namespace shell;

TEST(ErrorBox, WaitsForEnterOrEscAndIgnoresLetters) {
  harness::startHeadless("xy~z");
  core::PushText("Something failed");
  core::ShowError();
  EXPECT_EQ(harness::screenRow(1), "Something failed");
  EXPECT_EQ(harness::screenAttribute(1, 1), 0x70) << "error colour";
  EXPECT_EQ(harness::screenAttribute(1, 80), 0x70) << "the box takes the screen width";
  EXPECT_EQ(harness::beepCount(), 3) << "a beep on showing, one for each refused key";
  EXPECT_TRUE(harness::keysLeft()) << "the box stops at Enter";
  EXPECT_EQ(core::StackLevel(), 0);

  harness::startHeadless("{ESC}");
  core::ShowMessageError(Msg::ProtectedCell);
  EXPECT_EQ(harness::screenRow(1), "Protected cell");
  EXPECT_FALSE(harness::keysLeft());
}

TEST(ErrorBox, OnTheBottomLineWhenTheApplicationAsks) {
  harness::startHeadless("~");
  gPrompts.messagesOnBottomLine = true;
  core::ShowMessageError(Msg::SecuredCell);
  EXPECT_EQ(harness::screenRow(25), "Secured cell");
  EXPECT_EQ(harness::screenRow(1), "");
}

TEST(ErrorBox, BellOffIsSilent) {
  harness::startHeadless("x~");
  gPrompts.bellOff = true;
  core::ShowMessageError(Msg::SecuredCell);
  EXPECT_EQ(harness::beepCount(), 0);
}

struct ConfirmCase {
  const char* keys;
  std::int16_t before;  // -1 default No, 1 default Yes, 0 no default
  std::int16_t after;   // -1 Yes, 0 No
  bool keysLeft;
};

TEST(ConfirmYN, AnswersAndDefaults) {
  ConfirmCase cases[] = {
      {"~", -1, 0, false},        // default No: Enter answers No
      {"y", -1, -1, false},       // lower case counts
      {"N", 1, 0, false},
      {"{ESC}", 1, -1, false},    // default Yes: Esc answers Yes
      {"~n", 0, 0, false},        // no default: Enter beeps and waits
      {"{ESC}", 0, 7, false},     // no default: Esc leaves the answer
      {"{BREAK}", 0, 7, false},   // ... and so does Ctrl-Break
      {"q{DOWN}Yn", -1, -1, true},  // other keys beep; Y ends it
  };
  for (const ConfirmCase& c : cases) {
    harness::startHeadless(c.keys);
    std::int16_t answer = c.before == 0 ? 7 : c.before;
    ConfirmYN(Msg::Quit, answer);
    EXPECT_EQ(answer, c.after) << c.keys << " default " << c.before;
    EXPECT_EQ(harness::keysLeft(), c.keysLeft) << c.keys;
    EXPECT_EQ(core::StackLevel(), 0);
  }
}

TEST(ConfirmYN, ShowsQuestionAndDefaultWhileItWaits) {
  harness::startHeadless();
  display::redrawAll();
  std::string shown, modeShown;
  harness::onWait([&] {
    shown = harness::screenRow(2);
    modeShown = harness::screenRow(25).substr(76);
    harness::typeKeys("y");
  });
  std::int16_t answer = -1;
  ConfirmYN(Msg::ChangesNotSavedEndProgram, answer);
  EXPECT_EQ(shown, "Changes not saved! End program anyway (Y/N)? N");
  EXPECT_EQ(modeShown, "MENU");
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(harness::screenRow(25).substr(75), "READY") << "the mode indicator is put back";
  EXPECT_EQ(harness::screenRow(2), "") << "the panel is put back";
}

TEST(PromptLine, AcceptedEmptiedCancelled) {
  struct Case {
    const char* keys;
    const char* start;
    const char* value;
    std::int16_t result;
  } cases[] = {
      {"~", "default", "default", 0},
      {"  new name  ~", "default", "new name", 0},   // the first key replaces; trimmed
      {"{END}{BS}{BS}x~", "default", "defaux", 0},   // editing keeps the text
      {"{ESC}{ESC}", "default", "default", -1},      // Esc empties, a second cancels
      {"{ESC}~", "default", "", 1},                  // an emptied line is accepted empty
      {"{HOME}{DEL}{RIGHT}X~", "abc", "bXc", 0},
      {"{INS}{HOME}xy~", "abc", "xyc", 0},           // overwrite mode
      {"{BREAK}", "abc", "abc", -1},
  };
  for (const Case& c : cases) {
    harness::startHeadless(c.keys);
    char value[241];
    std::strcpy(value, c.start);
    PromptLine(Msg::EnterRangeName, value);
    EXPECT_STREQ(value, c.value) << c.keys;
    EXPECT_EQ(gPrompts.promptResult, c.result) << c.keys;
    EXPECT_FALSE(harness::keysLeft()) << c.keys;
    EXPECT_EQ(core::StackLevel(), 0);
  }
}

TEST(PromptLine, ShowsPromptAndTextOnThePanel) {
  harness::startHeadless("ab{LEFT}");
  std::string shown;
  harness::onWait([&] {
    shown = harness::screenRow(2);
    harness::typeKeys("~");
  });
  char value[241] = "old";
  PromptLine(Msg::EnterRangeName, value);
  EXPECT_EQ(shown, "Enter Range Name: ab");
  EXPECT_STREQ(value, "ab");

  harness::startHeadless();
  harness::onWait([&] {
    shown = harness::screenRow(2);
    harness::typeKeys("~");
  });
  PromptLine(Msg::EnterLabel, value);
  EXPECT_EQ(shown, "Enter label: ab") << "a prompt that ends in a blank keeps its own layout";
}

TEST(PromptLine, ALineHoldsAtMost240Characters) {
  harness::startHeadless(std::string(245, 'x') + "~");
  char value[300] = "";
  PromptLine(Msg::EnterRangeName, value);
  EXPECT_EQ(std::strlen(value), 240u);
  EXPECT_EQ(harness::beepCount(), 5);
}

TEST(PromptNumber, BoundsStepsAndCancel) {
  struct Case {
    const char* keys;
    std::int16_t value;
    int beeps;
  } cases[] = {
      {"~", 9, 0},                    // the offered value is accepted
      {"12~", 12, 0},
      {"300~~", 240, 1},              // above the maximum: beep, the maximum offered
      {"0~~", 1, 1},                  // below the minimum: beep, the minimum offered
      {"abc~~", 9, 1},                // no number: beep, offered again
      {"{RIGHT}{RIGHT}{LEFT}~", 10, 0},  // Left and Right step without a beep
      {"{ESC}{ESC}", 9, 0},           // Esc empties the line, a second cancels: unchanged
  };
  for (const Case& c : cases) {
    harness::startHeadless(c.keys);
    std::int16_t value = 9;
    core::PushMessage(Msg::EnterColumnWidth);
    PromptNumber(value, 1, 240);
    EXPECT_EQ(value, c.value) << c.keys;
    EXPECT_EQ(harness::beepCount(), c.beeps) << c.keys;
    EXPECT_FALSE(harness::keysLeft()) << c.keys;
    EXPECT_EQ(core::StackLevel(), 0);
  }
}

TEST(MemoryErrorReport, NumberTenGoesOn) {
  harness::startHeadless("~");
  core::ReportMemoryError(10);
  EXPECT_EQ(harness::screenRow(1), " -- Invalid Coordinate");
}

// At program end, the first screen row goes to standard error, where a death
// test can see what the error box showed.
[[noreturn]] void printTopRowAndExit(int code) {
  std::fprintf(stderr, "%s\n", harness::screenRow(1).c_str());
  std::_Exit(code);
}

// A failure of any floor reaches the error box through the shell's presenter
// and ends the program after Enter.
TEST(FailureDeathTest, TheErrorBoxShowsTheFailureThenTheProgramEnds) {
  struct FailureCase {
    core::Failure failure;
    const char* shown;
  } cases[] = {
      {{core::FailureKind::Memory, "", 0, 9}, "Attribute Table overflow"},
      {{core::FailureKind::Memory, "", 0, 5}, "Out of memory. Press \\[Enter\\] and save your data"},
      {{core::FailureKind::Internal, "CELLFUNC", 717, 0}, "Unexpected error: CELLFUNC 717"},
      {{core::FailureKind::Trap, "errortrapon()", 0, 0}, "Internal error: errortrapon\\(\\)"},
  };
  for (const FailureCase& c : cases) {
    EXPECT_EXIT(
        {
          harness::startHeadless("~");
          platform::hostSetExitHook(printTopRowAndExit);
          core::Fail(c.failure);
        },
        ::testing::ExitedWithCode(0), c.shown);
  }
}

// With pull-down menus the panel is one line and the column border is row 2:
// the line editor, the Y/N question, the range prompt and the list viewer
// show on row 1, and the panel line comes back after them; the border stays.
TEST(PullDownLayout, PromptsTakeThePanelLineAndLeaveTheBorder) {
  harness::RunSession session;
  session.writeFile("pd.app", "[settings]\nmenus = pull-down\n[names]\nTOTAL = A1\n"
                              "[cells]\nA1 number = 5\nB1 input = 7\n");
  const std::string dir = session.directory();
  harness::CommandOutput built =
      harness::runCommand(std::string(APPC_BINARY) + " " + dir + "/pd.app -o " + dir + "/PD.OVR --data " + dir + "/PD.WK1");
  ASSERT_EQ(built.exitCode, 0) << built.text;
  harness::RunResult ready = session.run({"PD"});
  const std::string cellLine = ready.row(1), border = ready.row(2);
  ASSERT_EQ(border.substr(0, 14), "    A        B") << ready.text();
  struct Case {
    const char* keys;
    std::string row1;
    std::string row2;
  } cases[] = {
      {"{GOTO}", "Enter address to go to:", border},
      {"{GOTO}{ESC}", cellLine, border},
      {"{GOTO}B1~", "B1: U (V) 7", border},
      {"{RIGHT}8", "8", border},                           // cell entry
      {"/RFF2~{RIGHT}", "Enter Range: A1..B1", border},    // after the number prompt
      {"/Q", "Quit (Y/N)? N", border},
      {"/RND", "Enter Range Name to Delete:", border},    // the names in their box below
      {"/RNS", "Use PgDn, Arrows, or Escape", "TOTAL           A1..A1"},
      {"/RNS{ESC}", cellLine, border},
  };
  for (const Case& c : cases) {
    harness::RunResult r = session.run({"PD"}, c.keys);
    EXPECT_EQ(r.row(1), c.row1) << c.keys << "\n" << r.text();
    EXPECT_EQ(r.row(2), c.row2) << c.keys << "\n" << r.text();
  }
}

}  // namespace
