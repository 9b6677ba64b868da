#include <gtest/gtest.h>

#include "entry/Launch.h"
#include "fixtures/Fixtures.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Environment entries that leave the child without any display to open.
const std::map<std::string, std::string> noDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};

}  // namespace

TEST(Launch, TheFirstWordAloneDecidesTheFace) {
  struct Case {
    std::vector<std::string> words;
    bool application;
  };
  const Case cases[] = {
      {{}, true},
      {{"-NSDocumentRevisionsDebugMode", "YES"}, true},
      {{"-AppleLanguages", "(en)"}, true},
      {{"-psn_0_4711"}, true},
      {{"--login"}, true},
      {{"-AppleLaunchedAsLoginItem"}, true},  // what autostart entries of earlier versions pass
      {{"--login=yes"}, false},
      {{"-login"}, false},
      {{"--Login"}, false},
      {{"status"}, false},
      {{"status", "--login"}, false},
      {{"-apple"}, false},  // the prefix test is case-sensitive
      {{"--help"}, false},
      {{"status", "-NSFoo"}, false},  // a second word is never looked at
      {{""}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Launch::isApplicationLaunch(c.words), c.application) << (c.words.empty() ? "(none)" : c.words.front());
}

TEST(Launch, OnlyTheAutostartWordIsALoginLaunch) {
  EXPECT_TRUE(Launch::isLoginLaunch({"--login"}));
  EXPECT_TRUE(Launch::isLoginLaunch({"-AppleLaunchedAsLoginItem"}));
  EXPECT_FALSE(Launch::isLoginLaunch({"-login"}));
  EXPECT_FALSE(Launch::isLoginLaunch({}));
  EXPECT_FALSE(Launch::isLoginLaunch({"-AppleLanguages"}));
  EXPECT_FALSE(Launch::isLoginLaunch({"status", std::string(Launch::loginArgument)}));
}

TEST(Launch, ADisplayIsAnyOfTheThreeVariablesWithAValue) {
  struct Case {
    Launch::DisplayEnvironment environment;
    bool display;
  };
  const Case cases[] = {
      {{}, false},
      {{"", "", ""}, false},
      {{":0", nullptr, nullptr}, true},
      {{nullptr, "wayland-0", nullptr}, true},
      {{nullptr, nullptr, "offscreen"}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Launch::hasDisplay(c.environment), c.display);
}

// Without a display Qt would abort the process; the application road says why and shows the
// command line's help instead.
TEST(Launch, NoDisplayPrintsALineAndTheHelp) {
  FixtureHome home;
  for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"-NSFoo"}, {"--login"}}) {
    RunResult run = runOrvane(words, noDisplay);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("orvane: no display to open the desktop application on"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: orvane <command>"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(Launch, TheCommandLineRunsWithoutADisplayAndWithoutQt) {
  FixtureHome home;
  RunResult run = runOrvane({"status"}, noDisplay);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Total"), std::string::npos);
  // The executable itself needs no Qt library: the desktop face is opened only on its own road.
  EXPECT_EQ(sh(std::string("ldd ") + ORVANE_BINARY + " | grep -c libQt6 || true"), "0\n");
}
