// Macro menus in a real application: the settings block's box style shows
// the menus macros build in the pop-up box from the start.
#include <gtest/gtest.h>

#include <string>

#include "harness/command_output.h"
#include "harness/run_session.h"

namespace {

TEST(MacroMenuProgram, TheApplicationsBoxStyleShowsMacroMenusInTheBox) {
  harness::RunSession session;
  struct Case {
    const char* style;
    bool box;
  } cases[] = {{"0", false}, {"1", true}};
  for (const Case& c : cases) {
    session.writeFile("app.app", std::string("[settings]\nmacro-menu-style = ") + c.style +
                                     "\n[names]\n\\0 = K1\n[cells]\n"
                                     "K1 label = {MENUBRANCH M1}\n"
                                     "M1 label = First\nN1 label = Second\n"
                                     "M2 label = the first item\nN2 label = the second item\n"
                                     "M3 label = {QUIT}\nN3 label = {QUIT}\n");
    harness::CommandOutput out =
        harness::runCommand(std::string(APPC_BINARY) + " " + session.directory() + "/app.app -o " +
                            session.directory() + "/APP.OVR --data " + session.directory() + "/APP.WK1");
    ASSERT_EQ(out.exitCode, 0) << out.text;
    // The menu waits for its choice when the keys run out: the last screen shows it.
    harness::RunResult r = session.run({"APP"});
    std::string screen = r.text();
    if (c.box) {
      EXPECT_NE(screen.find("\u2502 First"), std::string::npos) << screen;  // an item inside the frame
      EXPECT_EQ(r.row(2).find("First"), std::string::npos) << screen;
    } else {
      EXPECT_EQ(r.row(2).substr(0, 12), "First Second") << screen;
    }
  }
}

}  // namespace
