#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/History.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"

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
    setTreeAge(stale, 60 * day);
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

// A delete that fails part-way says how much went and where it stopped, records that part as
// partial and exits 1.
TEST(DeveloperScreensCommandLine, PartlyDeletedArtefactIsReportedAndRecorded) {
  ProjectsHome fixture;
  std::string stuck = fixture.stale + "/node_modules/dep/prebuilt.node";
  allocateFile(stuck, 4096);
  if (std::system(("chattr +i '" + stuck + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  long long before = duBytes(fixture.stale + "/node_modules") + duBytes(fixture.stale + "/target");

  auto run = runOrvane({"projects", "clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 1);
  long long went = before - duBytes(fixture.stale + "/node_modules");
  EXPECT_EQ(run.out.rfind("Freed " + orvane::byteFormatter(went) + " (1 item done).\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find(": node_modules was only partly deleted: " + stuck + ": Operation not permitted\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(exists(stuck));
  EXPECT_FALSE(exists(fixture.stale + "/node_modules/dep/index.js"));

  auto history = orvane::History::all();
  ASSERT_EQ(history.size(), 2u);
  for (const auto& entry : history) EXPECT_EQ(entry.partial, entry.name.ends_with("/node_modules")) << entry.name;
  EXPECT_EQ(history[0].bytes + history[1].bytes, went);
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
