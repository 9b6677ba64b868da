/*
 * Runs the command-line program as a child process in fixture homes and checks what it prints,
 * what it deletes and what it records. ProjectsHome builds two projects, each with node_modules
 * and target artefacts, and ages one of them 60 days so that only its artefacts are preselected.
 * The tests then walk the projects screen from listing to clean: an unconfirmed plan, a dry run, a
 * real run, and a run that fails part-way on an immutable file. Further tests check the notes
 * given when a screen's tool is missing, a project root reached through a link to a mounted disk,
 * and roots whose link is refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/History.h"
#include "core/Safety.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "platform/Paths.h"

using namespace orvane::testing;

namespace {

// Seconds in a day, used to age fixture trees.
constexpr double day = 86'400;

// A fixture home with one untouched project (its artefacts pre-selected) and one fresh one.
struct ProjectsHome {
  FixtureHome home;
  // Declared after home, so home exists when these paths are built from it.
  std::string stale = home / "code/old-shop";
  std::string fresh = home / "code/new-shop";

  ProjectsHome() {
    for (const auto& project : {stale, fresh}) {
      writeFile(project + "/package.json", "{}");
      // Real sizes, so both artefacts measure as non-zero freeable bytes.
      allocateFile(project + "/node_modules/dep/index.js", 256 * 1024);
      writeFile(project + "/Cargo.toml", "[package]");
      allocateFile(project + "/target/debug/app", 128 * 1024);
    }
    // 60 days is past the 30-day cut, so only this project's artefacts are preselected; the fresh
    // one keeps current times.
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

  // --selected keeps only groups with selected items, so just the stale project remains, and
  // because every item in it is selected, total equals selectedTotal.
  auto json = nlohmann::json::parse(runOrvane({"projects", "--json", "--selected"}).out);
  EXPECT_EQ(json["provider"], "projects");
  ASSERT_EQ(json["groups"].size(), 1u) << "only the untouched project has pre-selected items";
  EXPECT_EQ(json["groups"][0]["id"], fixture.stale);
  EXPECT_EQ(json["total"], json["selectedTotal"]);
  for (const auto& item : json["groups"][0]["items"]) EXPECT_TRUE(item["selected"].get<bool>());
}

TEST(DeveloperScreensCommandLine, CleanSelectedPlansThenDeletesAndRecords) {
  ProjectsHome fixture;
  // Without --yes the plan is printed and nothing runs, so the exit code is 1. The 2 actions are
  // the stale project's node_modules and target.
  auto plan = runOrvane({"projects", "clean", "--selected"});
  EXPECT_EQ(plan.code, 1) << "unconfirmed";
  EXPECT_NE(plan.out.find("Will run 2 actions, freeing about "), std::string::npos) << plan.out;
  EXPECT_NE(plan.err.find("Nothing was deleted. Re-run with --yes to run them, or --dry-run to preview."),
            std::string::npos);
  // --dry-run wins over --yes: the exit code is 0, and the artefacts stay on disk.
  auto dry = runOrvane({"projects", "clean", "--selected", "--dry-run", "--yes"});
  EXPECT_EQ(dry.code, 0);
  EXPECT_NE(dry.out.find("Would run 2 actions"), std::string::npos) << dry.out;
  EXPECT_TRUE(exists(fixture.stale + "/node_modules"));

  auto run = runOrvane({"projects", "clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0) << run.err;
  // rfind with position 0 checks that the output starts with "Freed ".
  EXPECT_EQ(run.out.rfind("Freed ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("(2 items done)."), std::string::npos) << run.out;
  EXPECT_FALSE(exists(fixture.stale + "/node_modules"));
  EXPECT_FALSE(exists(fixture.stale + "/target"));
  EXPECT_TRUE(exists(fixture.stale + "/package.json"));
  EXPECT_TRUE(exists(fixture.fresh + "/node_modules")) << "a fresh project's artefacts are not pre-selected";

  // Each deleted artefact gives one history entry, two in all, under the Developer category.
  auto history = nlohmann::json::parse(runOrvane({"history", "--json"}).out);
  ASSERT_EQ(history["entries"].size(), 2u) << history.dump(2);
  for (const auto& entry : history["entries"]) EXPECT_EQ(entry["category"], "Developer");
}

// A delete that fails part-way counts what went, records that part as partial and exits 1; its
// line is the item's name and its action's message, and --json says the same.
TEST(DeveloperScreensCommandLine, PartlyDeletedArtefactIsReportedAndRecorded) {
  ProjectsHome fixture;
  std::string stuck = fixture.stale + "/node_modules/dep/prebuilt.node";
  allocateFile(stuck, 4096);
  // chattr +i makes one file inside node_modules immutable, so deleting it fails with "Operation
  // not permitted"; the test is skipped where the flag can't be set.
  if (std::system(("chattr +i '" + stuck + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  // Bytes of both artefacts before the run, as du measures them.
  long long before = duBytes(fixture.stale + "/node_modules") + duBytes(fixture.stale + "/target");

  auto run = runOrvane({"projects", "clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 1);
  // target goes entirely and node_modules only in part, so what went is before minus what is left
  // of node_modules.
  long long went = before - duBytes(fixture.stale + "/node_modules");
  EXPECT_EQ(run.out.rfind("Freed " + orvane::byteFormatter(went) + " (1 item done).\n", 0), 0u) << run.out;
  // The line after the summary names the failed item and its action's message.
  EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), "  failed: node_modules: Couldn't delete node_modules: Operation not permitted\n");
  EXPECT_TRUE(exists(stuck));
  EXPECT_FALSE(exists(fixture.stale + "/node_modules/dep/index.js"));

  auto history = orvane::History::all();
  ASSERT_EQ(history.size(), 2u);
  // Only the node_modules entry is marked partial; target was removed in full.
  for (const auto& entry : history) EXPECT_EQ(entry.partial, entry.name.ends_with("/node_modules")) << entry.name;
  EXPECT_EQ(history[0].bytes + history[1].bytes, went);
  // Clears the immutable flag so that the fixture home can be removed afterwards.
  EXPECT_EQ(std::system(("chattr -i '" + stuck + "'").c_str()), 0);

  // A second fixture repeats the failure with --json. The flag is cleared straight after the run,
  // before any check, so it never stays set.
  ProjectsHome again;
  const std::string held = again.stale + "/node_modules/dep/prebuilt.node";
  allocateFile(held, 4096);
  ASSERT_EQ(std::system(("chattr +i '" + held + "'").c_str()), 0);
  const auto json = nlohmann::json::parse(runOrvane({"projects", "clean", "--selected", "--yes", "--json"}).out);
  EXPECT_EQ(std::system(("chattr -i '" + held + "'").c_str()), 0);
  EXPECT_EQ(json["failed"], nlohmann::json::parse(R"([{"name": "node_modules", "partial": true,
                                                        "error": "Couldn't delete node_modules: Operation not permitted"}])"));
}

TEST(DeveloperScreensCommandLine, ScreensWithoutTheirToolSayWhy) {
  FixtureHome home;
  for (const char* word : {"simulators", "toolchains"}) {
    // PATH is narrowed to the system folders, yet each screen must still exit 0 and say why in a
    // note.
    auto result = runOrvane({word, "--json"}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(result.code, 0) << word << ": " << result.err;
    auto json = nlohmann::json::parse(result.out);
    EXPECT_TRUE(json.contains("note")) << word << ": " << result.out;
  }
}

namespace {

// The projects' folder moved to `target` and a link left in its place, which is the stored root.
void codeMovedTo(const ProjectsHome& fixture, const std::string& target) {
  // The code folder is copied to target, its original removed and a link to target put in its
  // place, and that link is stored as the only project root.
  const std::string code = fixture.home / "code";
  makeDirs(orvane::platform::parentPath(target));
  std::filesystem::copy(code, target, std::filesystem::copy_options::recursive);
  // The copy gives the files new times, so the old project is aged again to keep its artefacts
  // preselected.
  setTreeAge(target + "/old-shop", 60 * day);
  std::filesystem::remove_all(code);
  std::filesystem::create_directory_symlink(target, code);
  orvane::OrvSettings::setRoots({code});
}

}  // namespace

// A project root the user moved to a bigger disk and left a link to (~/code → /mnt/data/code):
// what is listed there is what the clean removes, and the listing says where the root lies.
TEST(DeveloperScreensCommandLine, AProjectRootLinkedToAMountedDiskIsSearchedAndCleaned) {
  // A folder under /mnt is needed to stand for the mounted disk.
  if (::access("/mnt", W_OK) != 0) GTEST_SKIP() << "/mnt can't be written here, so no disk folder can be made";
  ProjectsHome fixture;
  TempDir disk("orvane-disk", "/mnt");
  codeMovedTo(fixture, disk / "data/code");

  // The listing must find old-shop through the link and say where the root really lies.
  const auto list = runOrvane({"projects"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("old-shop  "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Through links: ~/code → " + (disk / "data/code") + "."), std::string::npos)
      << list.out;

  // The clean must remove exactly the two preselected artefacts on the linked disk and leave the
  // fresh project's alone.
  const auto run = runOrvane({"projects", "clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("(2 items done)."), std::string::npos) << run.out;
  EXPECT_FALSE(exists(disk / "data/code/old-shop/node_modules"));
  EXPECT_FALSE(exists(disk / "data/code/old-shop/target"));
  EXPECT_TRUE(exists(disk / "data/code/new-shop/node_modules"));
}

// A stored root that a link takes outside the home and the mount folders, or whose link someone
// else could have made, is not searched, and the listing says so and why.
TEST(DeveloperScreensCommandLine, AProjectRootNotSearchedSaysWhy) {
  // Each case lays out the fixture and returns the note it expects.
  struct Case {
    const char* what;
    std::function<std::string(const ProjectsHome&, const TempDir& elsewhere)> lay;  // gives the note expected
  };
  const Case cases[] = {
      {"a link out of the home and the mount folders",
       [](const ProjectsHome& fixture, const TempDir& elsewhere) {
         codeMovedTo(fixture, elsewhere / "code");
         return "~/code can't be searched for projects (it leads to " + (elsewhere / "code") +
                "): only folders in your home folder or on a mounted disk (in /media, /run/media or /mnt) can, "
                "because Orvane may delete what it finds there.";
       }},
      {"a link in a folder others may write in",
       [](const ProjectsHome& fixture, const TempDir&) {
         const std::string box = fixture.home / "box";
         // The projects live under the home, but the only stored root is a link inside a folder
         // that any user may write in.
         codeMovedTo(fixture, fixture.home / "disk/code");
         makeDirs(box);
         std::filesystem::create_directory_symlink(fixture.home / "disk/code", box + "/code");
         ::chmod(box.c_str(), 0777);
         orvane::OrvSettings::setRoots({box + "/code"});
         return std::string("~/box/code can't be searched for projects. Orvane doesn't follow the link ~/box/code: "
                            "~/box can be written by other users, so someone else could have made it.");
       }},
  };
  // Each case gets a new fixture and a new folder outside the home.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectsHome fixture;
    TempDir elsewhere;
    const std::string note = c.lay(fixture, elsewhere);
    const auto json = nlohmann::json::parse(runOrvane({"projects", "--json"}).out);
    EXPECT_EQ(json["groups"].size(), 0u) << json.dump(2);
    // A refused root lists no groups, and its note follows the fixed "No projects found" text.
    EXPECT_EQ(json["note"], "No projects found. Add the folders where you keep your code. " + note);
  }
}
