/*
 * Runs the orvane command line against a fixture home and checks what the large, apps and system
 * screens list as JSON and what their selected cleans do. Large lists a big file but pre-selects
 * nothing, so its clean leaves the file in place. System's dry run only describes its plan, while
 * the real run moves the file to the Trash and files one history entry.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/History.h"
#include "fixtures/Fixtures.h"

using namespace orvane::testing;

TEST(GeneralScreensCommandLine, LargeListsAndNothingIsPreselected) {
  FixtureHome home(HomeSpace::sparseVolume);
  // A file of 600,000,000 bytes, which large lists yet leaves unselected.
  allocateFile(home / "Movies/film.mkv", 600'000'000);
  auto listed = runOrvane({"large", "--json"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  auto json = nlohmann::json::parse(listed.out);
  EXPECT_EQ(json["provider"], "large");
  ASSERT_EQ(json["groups"].size(), 1u);
  EXPECT_EQ(json["groups"][0]["id"], "large");
  EXPECT_EQ(json["groups"][0]["items"][0]["path"], home / "Movies/film.mkv");
  EXPECT_EQ(json["groups"][0]["items"][0]["action"], "move to Trash: ~/Movies/film.mkv");
  EXPECT_EQ(json["selectedTotal"], 0);

  // With nothing pre-selected, --selected finds no work, ends with code 0 and leaves the file
  // untouched.
  auto clean = runOrvane({"large", "clean", "--selected", "--yes"});
  EXPECT_EQ(clean.code, 0);
  EXPECT_EQ(clean.out, "No pre-selected large items. Nothing to do.\n");
  EXPECT_TRUE(exists(home / "Movies/film.mkv"));
}

TEST(GeneralScreensCommandLine, AppsAndSystemPlansNeverDelete) {
  FixtureHome home;
  writeFile(home / "Applications/Tool.app/Contents/MacOS/Tool", std::string(9000, 't'));
  writeFile(home / "Library/iTunes/iPhone Software Updates/iPhone.ipsw", std::string(9000, 'f'));

  auto apps = runOrvane({"apps", "--json"});
  ASSERT_EQ(apps.code, 0) << apps.err;
  auto json = nlohmann::json::parse(apps.out);
  EXPECT_EQ(json["groups"][0]["items"][0]["name"], "Tool");
  EXPECT_EQ(json["groups"][0]["items"][0]["action"], "custom action");

  // The dry run names the file and the one action it would take, then leaves the file where it is.
  auto dry = runOrvane({"system", "clean", "--selected", "--dry-run"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_NE(dry.out.find("iPhone.ipsw"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Would run 1 action, freeing about "), std::string::npos) << dry.out;
  EXPECT_TRUE(exists(home / "Library/iTunes/iPhone Software Updates/iPhone.ipsw"));

  auto run = runOrvane({"system", "clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_FALSE(exists(home / "Library/iTunes/iPhone Software Updates/iPhone.ipsw"));
  EXPECT_TRUE(exists(home / ".local/share/Trash/files/iPhone.ipsw")) << "it goes to the Trash, not away";
  // One entry, for the single action the run took.
  const auto history = orvane::History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].category, "System Data") << "filed under its screen, as the window files it";
}
