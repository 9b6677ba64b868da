#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixtures/Fixtures.h"

using namespace orvane::testing;

namespace {

constexpr double day = 86'400;

// A fixture home with one untouched project (its artefacts pre-selected) and one fresh one.
struct ProjectsHome {
  FixtureHome home;
  std::string stale = home / "code/old-shop";
  std::string fresh = home / "code/new-shop";

  ProjectsHome() {
    for (const auto& project : {stale, fresh}) {
      writeFile(project + "/package.json", "{}");
      allocateFile(project + "/node_modules/dep/index.js", 256 * 1024);
      writeFile(project + "/Cargo.toml", "[package]");
      allocateFile(project + "/target/debug/app", 128 * 1024);
    }
    setAge(stale, 60 * day);
  }
};

}  // namespace

TEST(DeveloperScreensCommandLine, ProjectsListsAsTextAndJson) {
  ProjectsHome fixture;
  auto text = runOrvane({"projects"});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("old-shop  "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("[untouched 30+ days]"), std::string::npos);
  EXPECT_NE(text.out.find("  [x]  "), std::string::npos);
  EXPECT_NE(text.out.find("  [ ]  "), std::string::npos);
  EXPECT_NE(text.out.find("Preview cleanup with `orvane projects clean --selected --dry-run`."), std::string::npos);

  auto json = nlohmann::json::parse(runOrvane({"projects", "--json", "--selected"}).out);
  EXPECT_EQ(json["provider"], "projects");
  ASSERT_EQ(json["groups"].size(), 1u) << "only the untouched project has pre-selected items";
  EXPECT_EQ(json["groups"][0]["id"], fixture.stale);
  EXPECT_EQ(json["total"], json["selectedTotal"]);
  for (const auto& item : json["groups"][0]["items"]) EXPECT_TRUE(item["selected"].get<bool>());
}

TEST(DeveloperScreensCommandLine, CleanSelectedPlansThenDeletesAndRecords) {
  ProjectsHome fixture;
  auto plan = runOrvane({"projects", "clean", "--selected"});
  EXPECT_EQ(plan.code, 1) << "unconfirmed";
  EXPECT_NE(plan.out.find("Will run 2 actions, freeing about "), std::string::npos) << plan.out;
  EXPECT_NE(plan.err.find("Nothing was deleted. Re-run with --yes to run them, or --dry-run to preview."),
            std::string::npos);
  auto dry = runOrvane({"projects", "clean", "--selected", "--dry-run", "--yes"});
  EXPECT_EQ(dry.code, 0);
  EXPECT_NE(dry.out.find("Would run 2 actions"), std::string::npos) << dry.out;
  EXPECT_TRUE(exists(fixture.stale + "/node_modules"));

  auto run = runOrvane({"projects", "clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Freed ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("(2 items done)."), std::string::npos) << run.out;
  EXPECT_FALSE(exists(fixture.stale + "/node_modules"));
  EXPECT_FALSE(exists(fixture.stale + "/target"));
  EXPECT_TRUE(exists(fixture.stale + "/package.json"));
  EXPECT_TRUE(exists(fixture.fresh + "/node_modules")) << "a fresh project's artefacts are not pre-selected";

  auto history = nlohmann::json::parse(runOrvane({"history", "--json"}).out);
  ASSERT_EQ(history["entries"].size(), 2u) << history.dump(2);
  for (const auto& entry : history["entries"]) EXPECT_EQ(entry["category"], "Developer");
}

TEST(DeveloperScreensCommandLine, ScreensWithoutTheirToolSayWhy) {
  FixtureHome home;
  for (const char* word : {"simulators", "toolchains"}) {
    auto result = runOrvane({word, "--json"}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(result.code, 0) << word << ": " << result.err;
    auto json = nlohmann::json::parse(result.out);
    EXPECT_TRUE(json.contains("note")) << word << ": " << result.out;
  }
}
