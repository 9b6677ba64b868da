/*
 * Checks how the platform helpers map each HomePlace to real folders under the home: from the four
 * XDG variables when they hold usable absolute paths, from the Linux defaults otherwise, and from
 * a macOS ~/Library folder only when it exists. WhereEachPlaceLives runs a table of cases, each
 * with a new FixtureHome, its own variable values and its own macOS folders, and compares the
 * folder list that homeFolders returns in order. PathsTextsAndStandIns covers the helpers built on
 * that mapping: joining a name onto each folder, the macOS folder, the folder shown to the user,
 * and the base folders listed in place of ~/Library.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "fixtures/Fixtures.h"
#include "platform/HomeLayout.h"

using namespace orvane;
using namespace orvane::testing;
using platform::HomePlace;

namespace {

// Every case sets or clears all four, so no value from an earlier case or from the shell running
// the tests reaches homeFolders.
const char* const kVariables[] = {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};

// "~/x" in a case stands for the fixture home's x; "~" for the home itself.
std::string inHome(const std::string& home, const std::string& path) {
  if (path == "~") return home;
  return path.rfind("~/", 0) == 0 ? home + path.substr(1) : path;
}

// Keeps the order of the input, since the expected lists are compared element by element.
std::vector<std::string> inHome(const std::string& home, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& path : paths) out.push_back(inHome(home, path));
  return out;
}

struct Case {
  std::string label;
  std::map<std::string, std::string> env;  // XDG variables set; the others are unset
  // Created before the call, so a macOS folder is expected only in the cases that make it.
  std::vector<std::string> macFolders;     // created below the home folder
  HomePlace place;
  // The expected result in order, written with "~"; the system's folder comes before the macOS
  // one, and an empty list means nothing may be offered.
  std::vector<std::string> folders;
};

}  // namespace

TEST(HomeLayout, WhereEachPlaceLives) {
  const Case cases[] = {
      {"defaults", {}, {}, HomePlace::caches, {"~/.cache"}},
      {"defaults", {}, {}, HomePlace::applicationSupport, {"~/.config", "~/.local/share"}},
      {"defaults", {}, {}, HomePlace::preferences, {"~/.config"}},
      {"defaults", {}, {}, HomePlace::logs, {"~/.local/state"}},
      {"defaults", {}, {}, HomePlace::pnpm, {"~/.local/share/pnpm"}},
      {"defaults", {}, {}, HomePlace::androidSdk, {"~/Android/Sdk"}},
      {"macOS only, absent", {}, {}, HomePlace::containers, {}},
      {"variables", {{"XDG_CACHE_HOME", "~/c"}, {"XDG_CONFIG_HOME", "~/conf"}, {"XDG_DATA_HOME", "/srv/data"}},
       {}, HomePlace::applicationSupport, {"~/conf", "/srv/data"}},
      {"variables", {{"XDG_CACHE_HOME", "~/c"}}, {}, HomePlace::caches, {"~/c"}},
      {"tidied", {{"XDG_CACHE_HOME", "~//c/./"}}, {}, HomePlace::caches, {"~/c"}},
      {"a relative value counts as unset", {{"XDG_STATE_HOME", "state"}}, {}, HomePlace::logs, {"~/.local/state"}},
      {"the macOS folder after this system's", {}, {"Library/Caches"}, HomePlace::caches,
       {"~/.cache", "~/Library/Caches"}},
      {"the macOS folder alone", {}, {"Library/Containers"}, HomePlace::containers, {"~/Library/Containers"}},
      {"never twice", {{"XDG_CACHE_HOME", "~/Library/Caches"}}, {"Library/Caches"}, HomePlace::caches,
       {"~/Library/Caches"}},
      // Folders whose entries would be offered for deletion whole must hold nothing else.
      {"the home folder is no cache folder", {{"XDG_CACHE_HOME", "~"}}, {}, HomePlace::caches, {}},
      {"nor what holds it", {{"XDG_CACHE_HOME", "/"}}, {}, HomePlace::caches, {}},
      {"nor the settings folder", {{"XDG_CONFIG_HOME", "~"}}, {}, HomePlace::preferences, {}},
      {"a cache folder inside the settings", {{"XDG_CACHE_HOME", "~/.config/cache"}}, {}, HomePlace::caches, {}},
      {"a settings folder inside the cache", {{"XDG_CONFIG_HOME", "~/.cache/config"}}, {}, HomePlace::caches, {}},
      {"the settings stay", {{"XDG_CACHE_HOME", "~/.config/cache"}}, {}, HomePlace::preferences, {"~/.config"}},
      {"state and cache in one", {{"XDG_STATE_HOME", "~/.cache"}}, {}, HomePlace::logs, {}},
      {"state and cache in one", {{"XDG_STATE_HOME", "~/.cache"}}, {"Library/Logs"}, HomePlace::logs,
       {"~/Library/Logs"}},
  };
  for (const auto& c : cases) {
    FixtureHome home;
    // The ScopedEnv objects live in this vector until the end of the iteration, so the variables
    // hold their values for the homeFolders call. Each value goes through inHome, so "~//c/./"
    // reaches homeFolders as the home followed by "//c/./", and the case expects it back as the
    // tidied "~/c".
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const char* name : kVariables) {
      auto value = c.env.find(name);
      env.push_back(std::make_unique<ScopedEnv>(
          name, value == c.env.end() ? std::nullopt : std::optional(inHome(home.path(), value->second))));
    }
    // A macOS folder counts only if it exists, so these are made before the lookup.
    for (const auto& folder : c.macFolders) makeDirs(home / folder);
    EXPECT_EQ(platform::homeFolders(c.place), inHome(home.path(), c.folders)) << c.label;
  }
}

TEST(HomeLayout, PathsTextsAndStandIns) {
  FixtureHome home;
  // Joins the name onto each applicationSupport folder, in the same order that homeFolders returns
  // them.
  EXPECT_EQ(platform::homePaths(HomePlace::applicationSupport, "JetBrains"),
            (std::vector<std::string>{home / ".config/JetBrains", home / ".local/share/JetBrains"}));
  EXPECT_EQ(platform::macFolder(HomePlace::logs), home / "Library/Logs");
  EXPECT_EQ(platform::shownFolder(HomePlace::caches), home / ".cache");
  // Developer has no Linux folder, so the macOS path is shown.
  EXPECT_EQ(platform::shownFolder(HomePlace::developer), home / "Library/Developer") << "no counterpart here";
  // One entry per base folder, in the order cache, config, data, state; .config appears once even
  // though two places use it.
  EXPECT_EQ(platform::libraryStandIns(),
            (std::vector<std::string>{home / ".cache", home / ".config", home / ".local/share",
                                      home / ".local/state"}));

  ScopedEnv cache("XDG_CACHE_HOME", home.path());
  EXPECT_EQ(platform::shownFolder(HomePlace::caches), home / "Library/Caches") << "no usable folder here";
  EXPECT_EQ(platform::libraryStandIns(),
            (std::vector<std::string>{home / ".config", home / ".local/share", home / ".local/state"}));
}
