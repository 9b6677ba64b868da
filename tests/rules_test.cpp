#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/Road.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "fixtures/Fixtures.h"
#include "fixtures/GitProjects.h"
#include "fixtures/HiddenTool.h"
#include "providers/developer/Projects.h"
#include "providers/general/Rules.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

constexpr double day = 86'400;

std::vector<std::string> paths(const std::vector<OrvItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id);
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Only the five safe categories are looked at: the Trash and the installers in Downloads never
// yield an item. A path of 0 bytes still does, and every item deletes through the removal guard.
TEST(RulesSmartClean, SafeCategoriesOnlyEachPathSizedAndGuarded) {
  FixtureHome home;
  allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
  makeDirs(home / "Library/Caches/empty");
  writeFile(home / "Library/Logs/a.log", "log");
  allocateFile(home / ".cache/go-build/0a/object", 4096);
  writeFile(home / ".local/share/Trash/files/kept.txt", "keep");
  writeFile(home / ".local/share/Trash/info/kept.txt.trashinfo", "[Trash Info]\nPath=/x\nDeletionDate=2024-01-01T00:00:00\n");
  writeFile(home / "Downloads/Setup.dmg", "installer");
  TempDir outside;
  writeFile(outside / "precious", "keep me");
  std::filesystem::create_symlink(outside / "precious", home / "Library/Caches/com.app/link");

  auto items = Rules::smartClean();
  auto found = paths(items);
  EXPECT_TRUE(contains(found, home / "Library/Caches/com.app"));
  EXPECT_TRUE(contains(found, home / "Library/Caches/empty"));
  EXPECT_TRUE(contains(found, home / "Library/Logs/a.log"));
  EXPECT_TRUE(contains(found, home / ".cache/go-build"));
  for (const auto& path : found) {
    EXPECT_EQ(path.find("/Trash/"), std::string::npos) << path;
    EXPECT_EQ(path.find("/Downloads/"), std::string::npos) << path;
  }
  for (const auto& item : items) {
    EXPECT_EQ(item.name, item.id);
    EXPECT_EQ(item.revealPath, item.id);
    EXPECT_EQ(item.size, item.freeable);
    EXPECT_FALSE(item.selected);
    // A log isn't rebuilt, and a build's cache is made again by the build: each item's hint is the
    // one Smart Clean records for it.
    EXPECT_EQ(item.restoreHint, item.id.ends_with(".log")       ? "Apps write new logs as they run"
                                : item.id.ends_with("go-build") ? "Rebuilt by the next build"
                                                                : "Rebuilt automatically by the app that made it");
    if (item.id == home / "Library/Caches/com.app") {
      EXPECT_GE(*item.size, allocated(item.id + "/blob"));
    }
  }

  // Performing deletes the cache folder and the link in it, never what the link points at.
  for (const auto& item : items) {
    if (item.id != home / "Library/Caches/com.app") continue;
    auto outcome = item.action.execute();
    EXPECT_FALSE(outcome.failed());
    EXPECT_GT(outcome.bytes, 0);
  }
  EXPECT_FALSE(exists(home / "Library/Caches/com.app"));
  EXPECT_EQ(readFile(outside / "precious"), "keep me");
}

// A path the guard refuses is not deleted by the rule's item, even though its finder listed it.
TEST(RulesSmartClean, ARefusedPathStays) {
  FixtureHome home;
  writeFile(home / "Library/Caches/repo/.git/HEAD", "ref: refs/heads/main\n");
  for (const auto& item : Rules::smartClean()) {
    if (item.id != home / "Library/Caches/repo") continue;
    EXPECT_TRUE(item.action.execute().failed());
  }
  EXPECT_TRUE(exists(home / "Library/Caches/repo/.git/HEAD"));
}

TEST(RulesDerivedData, EveryEntryHiddenOnesIncluded) {
  FixtureHome home;
  EXPECT_TRUE(Rules::derivedData().empty()) << "no folder";
  const std::string folder = home / "Library/Developer/Xcode/DerivedData";
  writeFile(folder + "/.DS_Store", "x");
  auto only = Rules::derivedData();
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0].name, ".DS_Store");
  EXPECT_EQ(only[0].id, folder + "/.DS_Store");
  EXPECT_EQ(only[0].restoreHint, "Rebuilt on the next Xcode build");

  allocateFile(folder + "/App-abc/Build/out.o", 32 * 1024);
  auto items = Rules::derivedData();
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    if (item.name != "App-abc") continue;
    EXPECT_GE(*item.size, allocated(item.id + "/Build/out.o"));
    EXPECT_FALSE(item.action.execute().failed());
  }
  EXPECT_FALSE(exists(folder + "/App-abc"));
  EXPECT_TRUE(exists(folder + "/.DS_Store"));
}

// Projects with a known last activity older than the cut-off give all their items; a project
// active more recently, or one whose activity is unknown, gives none.
TEST(RulesProjectLeftovers, OnlyProjectsInactiveLongerThanTheDays) {
  FixtureHome home;
  const std::string code = home / "code";
  OrvSettings::setRoots({code});
  struct Project {
    const char* name;
    std::optional<double> daysAgo;  // of the last activity; none: unknown
  };
  for (const Project& project : {Project{"old", 31}, Project{"recent", 29}, Project{"unknown", std::nullopt}}) {
    const std::string root = code + "/" + project.name;
    writeFile(root + "/package.json", "{}");
    allocateFile(root + "/node_modules/dep/index.js", 8 * 1024);
    allocateFile(root + "/dist/app.js", 4 * 1024);
    if (project.daysAgo) {
      writeFile(root + "/.git/HEAD", "ref: refs/heads/main\n");
      setTreeAge(root, *project.daysAgo * day);  // manifests and artifacts count as activity too
    } else {
      makeDirs(root + "/.git");  // a .git without HEAD or index: no date
    }
  }
  auto found = paths(Rules::projectLeftovers(30));
  ASSERT_FALSE(found.empty());
  for (const auto& path : found) EXPECT_EQ(path.rfind(code + "/old/", 0), 0u) << path;
  EXPECT_TRUE(contains(found, code + "/old/node_modules"));
  EXPECT_TRUE(Rules::projectLeftovers(32).empty());
}

namespace {

// Gives the path, and everything below it, to another user (the tests run as root).
void giveAway(const std::string& path) {
  constexpr uid_t stranger = 4242;
  ASSERT_EQ(::lchown(path.c_str(), stranger, stranger), 0) << path;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
    ASSERT_EQ(::lchown(entry.path().c_str(), stranger, stranger), 0) << entry.path();
}

}  // namespace

// A folder others can write into (~/Sync/team): markers someone else planted beside the user's own
// Logs, Temp, bin and reports make no project for the rule, however old their .git's index; a
// folder touched lately is active whatever its index says; and the rule takes what the screen
// would pre-select with the rule's days in place of its 30 (at 14 days, a project idle for 20).
// The screen still lists the planted project, for the user to judge.
TEST(RulesProjectLeftovers, OnlyTheUsersOwnIdleProjectsAndOnlyWhatTheScreenPreselects) {
  const char* userFolders[] = {"Logs", "Temp", "bin", "reports/q3/DerivedData"};
  const struct {
    const char* what;
    bool strangersMarkers, strangersGit;
    double idleDays;
    bool touchedToday;
    int ruleDays;
    std::vector<std::string> taken;
  } cases[] = {
      {"planted by another user, the folder touched today", true, true, 90, true, 30, {}},
      {"planted by another user long ago", true, true, 90, false, 30, {}},
      {"the user's own .git beside another's manifests", true, false, 90, false, 30, {"reports/q3/DerivedData"}},
      {"the user's own project, its folder touched today", false, false, 90, true, 30, {}},
      {"the user's own idle project", false, false, 90, false, 30, {"Logs", "Temp", "bin", "reports/q3/DerivedData"}},
      {"idle past the rule's 14 days but not the screen's 30", false, false, 20, false, 14,
       {"Logs", "Temp", "bin", "reports/q3/DerivedData"}},
      {"idle past the rule's 7 days", false, false, 10, false, 7, {"Logs", "Temp", "bin", "reports/q3/DerivedData"}},
      {"idle for fewer than the rule's 14 days", false, false, 10, false, 14, {}},
      {"planted by another user, at the rule's 7 days", true, true, 20, false, 7, {}},
      {"the user's own project at 7 days, its folder touched today", false, false, 20, true, 7, {}},
  };
  for (const auto& c : cases) {
    FixtureHome home;
    const std::string team = home / "Sync/team";
    OrvSettings::setRoots({home / "Sync"});
    for (const char* folder : userFolders) allocateFile(team + "/" + folder + "/data", 4096);
    for (const char* marker : {"ProjectSettings/ProjectVersion.txt", "package.json", "x.csproj"})
      writeFile(team + "/" + marker, "{}");
    writeFile(team + "/.git/HEAD", "ref: refs/heads/main\n");
    writeFile(team + "/.git/index", "");
    setTreeAge(team, c.idleDays * day);
    if (c.strangersMarkers)
      for (const char* marker : {"ProjectSettings", "package.json", "x.csproj"}) giveAway(team + "/" + marker);
    if (c.strangersGit) giveAway(team + "/.git");
    if (c.touchedToday) setAge(team, 0);

    std::vector<std::string> taken;
    for (const auto& path : paths(Rules::projectLeftovers(c.ruleDays))) taken.push_back(path.substr(team.size() + 1));
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, c.taken) << c.what;
    const auto screen = Projects::load().groups;
    ASSERT_EQ(screen.size(), 1u) << c.what;
    EXPECT_EQ(screen[0]->items().size(), 4u) << c.what;
  }
}

// With git hidden, no worktree is found merged.
const Role noMergedWorktrees{"no-merged-worktrees", [](const Words&) { return Rules::mergedWorktrees().empty() ? 0 : 1; }};

// Repositories made with the real git under a project root, with a bare remote.
struct RulesWorktrees : GitProjects {

  std::string git(const std::string& folder, const std::string& args) {
    return sh("git -C '" + folder + "' " + args + " 2>&1");
  }

  std::string repo(const std::string& name) {
    const std::string path = code + "/" + name;
    makeDirs(path);
    git(path, "init -q");
    writeFile(path + "/README", "readme");
    git(path, "add README");
    git(path, "commit -q -m start");
    git(home.path(), "init -q --bare " + name + ".git");
    git(path, "remote add origin '" + home / (name + ".git") + "'");
    git(path, "push -q origin main");
    return path;
  }

  // A worktree on a new branch; with `commit`, one more commit pushed to the branch (so not merged).
  std::string worktree(const std::string& repoPath, const std::string& name, bool commit) {
    const std::string path = code + "/" + name;
    git(repoPath, "worktree add -q -b " + name + " '" + path + "'");
    if (commit) {
      writeFile(path + "/work.txt", "work");
      git(path, "add work.txt");
      git(path, "commit -q -m work");
      git(path, "push -q origin " + name);
    }
    return path;
  }
};

TEST_F(RulesWorktrees, MergedCleanWorktreesOnlyAndTheirRemovalAsksAgain) {
  const std::string app = repo("app");
  const std::string merged = worktree(app, "merged", false);
  const std::string ahead = worktree(app, "ahead", true);
  const std::string broken = worktree(app, "broken", false);
  // git can't read this worktree's status: its index is garbage. It is never taken.
  writeFile(app + "/.git/worktrees/broken/index", "not an index");
  ASSERT_NE(sh("git -C '" + broken + "' status --porcelain >/dev/null 2>&1; echo $?"), "0\n");

  auto items = Rules::mergedWorktrees();
  EXPECT_EQ(paths(items), (std::vector<std::string>{merged}));

  // The worktree changes after it was listed: its removal asks git again and leaves it.
  ASSERT_EQ(items.size(), 1u);
  writeFile(merged + "/new-notes.txt", "unsaved work");
  auto refused = items[0].action.execute();
  EXPECT_TRUE(refused.failed());
  EXPECT_FALSE(refused.went());
  EXPECT_EQ(readFile(merged + "/new-notes.txt"), "unsaved work");

  // Its status can't be read any more: left in place too.
  std::filesystem::remove(merged + "/new-notes.txt");
  const std::string index = app + "/.git/worktrees/merged/index";
  const std::string saved = readFile(index);
  writeFile(index, "garbage");
  EXPECT_TRUE(items[0].action.execute().failed());
  EXPECT_TRUE(exists(merged + "/README"));

  // Clean again: it goes, without force, and what it freed is counted.
  writeFile(index, saved);
  auto removed = items[0].action.execute();
  EXPECT_FALSE(removed.failed()) << removed.failed().value_or(Failure{}).why;
  EXPECT_FALSE(exists(merged));
  EXPECT_GT(removed.bytes, 0);
  EXPECT_TRUE(exists(ahead + "/work.txt"));
}

// origin/HEAD is missing here, so origin/main is the base; a worktree merged only into a local
// branch of another name counts for nothing, and a repository with none of the five names gives
// no items at all.
TEST_F(RulesWorktrees, BaseBranchByFixedPreference) {
  const std::string app = repo("app");
  const std::string merged = worktree(app, "merged", false);
  EXPECT_EQ(paths(Rules::mergedWorktrees()), (std::vector<std::string>{merged}));

  git(app, "branch -m main trunk");
  git(app, "remote remove origin");  // no origin/*, no main, no master
  EXPECT_TRUE(Rules::mergedWorktrees().empty());
}

TEST_F(RulesWorktrees, WithoutGitNothing) {
  const std::string app = repo("app");
  worktree(app, "merged", false);
  bool passed = false;
  auto why = withToolHidden("/usr/bin/git", "git", noMergedWorktrees, {}, passed);
  if (why) GTEST_SKIP() << *why;
  EXPECT_TRUE(passed);
}

// A project root the user moved and left a link to: the rule removes what it lists there, as the
// screen's clean does, rather than finding a link in the way of every item.
TEST(RulesProjectLeftovers, ARootTheUserLinkedElsewhereIsCleaned) {
  FixtureHome home;
  const std::string code = home / "code", moved = home / "disk/code";
  writeFile(moved + "/old/package.json", "{}");
  allocateFile(moved + "/old/node_modules/dep/index.js", 8 * 1024);
  writeFile(moved + "/old/.git/HEAD", "ref: refs/heads/main\n");
  setTreeAge(moved + "/old", 60 * day);
  std::filesystem::create_directory_symlink(moved, code);
  OrvSettings::setRoots({code});

  const auto items = Rules::projectLeftovers(30);
  ASSERT_EQ(paths(items), std::vector<std::string>{code + "/old/node_modules"});
  Road::Plan plan;
  for (const auto& item : items) plan.items.push_back(Road::itemOf(item, "Developer"));
  const Road::Result result = Road::run(plan);
  EXPECT_EQ(result.whole, 1) << (result.items.empty() ? "" : result.items[0].failure);
  EXPECT_FALSE(exists(moved + "/old/node_modules"));
  EXPECT_TRUE(exists(moved + "/old/package.json"));
}
