/*
 * Tests the developer-projects provider on real temporary folders. Projects::discover walks the
 * roots for folders holding a project marker. Projects::match and the rule tables decide which
 * subfolders are artifacts, Projects::artifacts walks one project for them, and
 * Projects::lastActive dates it. Projects::load joins these into one group per project with
 * removable items. The load tests build projects under a fixture home whose code folder is the
 * only stored root, then set file ages to steer badges and preselection. Some tests hook the disk
 * scanner or run a check in a bounded child process to show that swapped or blocking files are
 * handled.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/DiskScanner.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "fixtures/Fixtures.h"
#include "platform/Paths.h"
#include "providers/developer/Projects.h"

namespace orvane {
namespace {

using testing::FixtureHome;
using testing::TempDir;

// Seconds in a day; every age below is in seconds.
constexpr double day = 86400;

// Takes the list by value and sorts the copy, so results whose order isn't asserted compare with
// duplicates still counted.
std::vector<std::string> sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

// ---- discovery ----

TEST(ProjectsDiscover, FindsProjectsAndSkipsWhatItMustNotEnter) {
  TempDir root;
  testing::writeFile(root / "web/package.json", "{}");
  testing::writeFile(root / "web/packages/inner/package.json", "{}");  // below a project: not visited
  // .git marks a project whether it is a folder or a file, as a worktree's .git file is.
  testing::makeDirs(root / "plain/repo/.git");
  testing::writeFile(root / "plain/worktree/.git", "gitdir: /elsewhere\n");
  testing::makeDirs(root / "unity/ProjectSettings");  // a folder counts as a marker too
  // Markers under Library, Movies, node_modules, hidden folders and bundles must not be found. The
  // upper-case .APP shows bundle names match without regard to case.
  testing::writeFile(root / "Library/lib/Cargo.toml", "");
  testing::writeFile(root / "Movies/film/go.mod", "");
  testing::writeFile(root / "node_modules/dep/package.json", "");
  testing::writeFile(root / ".config/tool/package.json", "");
  testing::writeFile(root / "Tool.app/Contents/package.json", "");
  testing::writeFile(root / "Other.APP/Contents/package.json", "");
  testing::writeFile(root / "docs/readme.txt", "");

  EXPECT_EQ(sorted(Projects::discover({root.path()})),
            sorted({root / "web", root / "plain/repo", root / "plain/worktree", root / "unity"}));
}

TEST(ProjectsDiscover, RootThatIsAProjectIsTheOnlyOne) {
  TempDir root;
  testing::makeDirs(root / ".git");
  testing::writeFile(root / "sub/package.json", "{}");
  // Once a root is itself a project, discovery reports only it and doesn't look below.
  EXPECT_EQ(Projects::discover({root.path()}), std::vector<std::string>{root.path()});
}

TEST(ProjectsDiscover, LooksSixLevelsDownAndKeepsDuplicatesAcrossRoots) {
  TempDir root;
  testing::writeFile(root / "1/2/3/4/5/6/package.json", "{}");
  // The marker six levels down is found; the one seven levels down, under a, lies past the depth
  // limit.
  testing::writeFile(root / "a/2/3/4/5/6/7/package.json", "{}");
  // root/1 is both a root and a folder below root, so its project is reported twice; the missing
  // root adds nothing.
  auto found = Projects::discover({root.path(), root / "1", root / "missing"});
  EXPECT_EQ(found, (std::vector<std::string>{root / "1/2/3/4/5/6", root / "1/2/3/4/5/6"}));
  // discoverOnce drops duplicates, including root/1 spelled with a trailing slash.
  EXPECT_EQ(Projects::discoverOnce({root.path(), root / "1", root.path() + "/1/"}),
            std::vector<std::string>{root / "1/2/3/4/5/6"});
}

// The project's last activity must be three days ago, its own time. Words: the project.
const testing::Role activeThreeDaysAgo{"active-three-days-ago", [](const testing::Words& words) {
  // Exit code 0 means lastActive gave a time within five seconds of three days ago; anything else,
  // including no time, gives 1.
  auto last = Projects::lastActive(words.at(0));
  return last && std::chrono::abs(Clock::now() - *last - std::chrono::seconds(3 * 86400)) < std::chrono::seconds(5)
             ? 0 : 1;
}};

// A .git in a project's place that is a FIFO or a link to /dev/zero is not read: the project's own
// time stands in, and nothing blocks (bounded child, in case it regresses).
TEST(ProjectsLastActive, AGitFileThatIsNoFileIsNotRead) {
  TempDir root;
  testing::makeDirs(root / "fifo");
  // A named pipe as .git would make a plain open for reading wait for a writer.
  ASSERT_EQ(::mkfifo((root / "fifo/.git").c_str(), 0600), 0);
  testing::makeDirs(root / "zero");
  // A link to /dev/zero would give endless bytes to anything reading .git to its end.
  std::filesystem::create_symlink("/dev/zero", root / "zero/.git");
  for (const std::string name : {"fifo", "zero"}) {
    SCOPED_TRACE(name);
    // Only the project folder is aged three days, so passing means lastActive used the folder's
    // own time.
    testing::setAge(root / name, 3 * day);
    // runBounded runs the role in a child process with the project as its one word; finished shows
    // the child ended within its bound.
    auto run = testing::runBounded(activeThreeDaysAgo, {root / name});
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.code, 0);
  }
}

// ---- rules ----

struct MatchCase {
  std::string name;
  // Names of the entries beside the candidate folder, which rules use to tell what kind of project
  // produced it.
  Projects::NameSet siblings;
  std::vector<std::string> inside;  // entries created inside the folder
  // Hint of the rule expected to match, or empty when none should.
  std::optional<std::string> hint;
};

TEST(ProjectsMatch, AppliesTheFirstRuleThatFits) {
  // The same name matches only with the right sibling: node_modules needs package.json, build
  // needs certain project files but not CMakeLists.txt, and Library needs ProjectSettings. Other
  // rules look inside instead: .venv and venv need a pyvenv.cfg within, and DerivedData needs
  // nothing.
  const MatchCase cases[] = {
      {"node_modules", {"package.json"}, {}, "Dependencies · reinstall with npm/yarn/pnpm/bun install"},
      {"node_modules", {"index.js"}, {}, std::nullopt},
      {".next", {"package.json"}, {}, "Framework build cache · rebuilt on next dev/build"},
      {"target", {"pom.xml"}, {}, "Rust/Maven build output · rebuilt on next build"},
      {"build", {"MyApp.xcodeproj"}, {}, "Build output · rebuilt on next build"},
      {"build", {"pubspec.yaml"}, {}, "Build output · rebuilt on next build"},
      {"build", {"CMakeLists.txt"}, {}, std::nullopt},
      {".venv", {}, {}, std::nullopt},
      {".venv", {}, {"pyvenv.cfg"}, "Python virtualenv · recreate with uv sync / pip install"},
      {"venv", {}, {"pyvenv.cfg"}, "Python virtualenv · recreate with uv sync / pip install"},
      {"DerivedData", {}, {}, "Xcode build output"},
      {"Library", {"ProjectSettings"}, {}, "Unity cache · reimported on next open"},
      {"Library", {"Assets"}, {}, std::nullopt},
      {"bin", {"Tool.csproj"}, {}, ".NET build output"},
      {"obj", {"Lib.fsproj"}, {}, ".NET build output"},
      {"bin", {"README"}, {}, std::nullopt},
      {"Pods", {"Podfile"}, {}, "CocoaPods · restore with pod install"},
      {"coverage", {"package.json"}, {}, "Test coverage report"},
      {"Target", {"Cargo.toml"}, {}, std::nullopt},  // names are case-sensitive
  };
  TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own numbered parent, so same-named folders don't collide and inside files
    // belong to that case alone.
    std::string path = dir / (std::to_string(++n) + "/" + c.name);
    testing::makeDirs(path);
    for (const auto& entry : c.inside) testing::writeFile(path + "/" + entry, "");
    // match returns a pointer into the rule table, or null when no rule fits.
    const Projects::Rule* rule = Projects::match(c.name, c.siblings, path);
    if (c.hint) {
      ASSERT_NE(rule, nullptr) << c.name;
      EXPECT_EQ(rule->hint, *c.hint) << c.name;
    } else {
      EXPECT_EQ(rule, nullptr) << c.name;
    }
  }
}

TEST(ProjectsTables, BundleExtensionsAreCaseInsensitive) {
  // Table sizes are pinned so that adding or removing a rule, manifest or bundle extension shows
  // up here.
  EXPECT_EQ(Projects::rules().size(), 16u);
  EXPECT_EQ(Projects::manifests().size(), 16u);
  EXPECT_EQ(Projects::bundleExts().size(), 10u);
  EXPECT_TRUE(Projects::isBundle("Tool.app"));
  EXPECT_TRUE(Projects::isBundle("Tool.APP"));
  EXPECT_TRUE(Projects::isBundle("Photos Library.photoslibrary"));
  // A name is a bundle only when it ends in a dot and a listed extension, so "app" alone and
  // ".apps" are not.
  EXPECT_FALSE(Projects::isBundle("app"));
  EXPECT_FALSE(Projects::isBundle("Tool.apps"));
}

// ---- artifacts ----

std::map<std::string, std::vector<std::string>> artifactPaths(const std::string& project) {
  // Groups artifact paths by the root they belong to, the project or a nested repository in it,
  // sorted within each root. operator[] creates the entry even for a root with no artifacts, so
  // that root still appears with an empty list.
  std::map<std::string, std::vector<std::string>> result;
  for (const auto& found : Projects::artifacts(project)) {
    auto& paths = result[found.root];
    for (const auto& artifact : found.artifacts) paths.push_back(artifact.path);
    std::sort(paths.begin(), paths.end());
  }
  return result;
}

TEST(ProjectsArtifacts, WalksIntoWhatIsNotAnArtifact) {
  TempDir dir;
  std::string p = dir / "app";
  testing::writeFile(p + "/package.json", "{}");
  testing::makeDirs(p + "/node_modules/x");
  testing::makeDirs(p + "/.next");
  testing::makeDirs(p + "/build/DerivedData");                  // build: no Gradle file, walked into
  testing::makeDirs(p + "/vendor/node_modules/inner/DerivedData");  // no package.json: not entered
  testing::writeFile(p + "/packages/web/package.json", "{}");
  testing::makeDirs(p + "/packages/web/.next");
  testing::makeDirs(p + "/packages/web/coverage");
  testing::makeDirs(p + "/ios/App.xcodeproj/DerivedData");      // package folder: not entered
  testing::makeDirs(p + "/.git/DerivedData");                   // never entered
  // DerivedData below ten numbered folders is found; the one below eleven lies past the walk's
  // depth.
  testing::makeDirs(p + "/d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/DerivedData");
  testing::makeDirs(p + "/e1/e2/e3/e4/e5/e6/e7/e8/e9/e10/e11/DerivedData");

  auto found = artifactPaths(p);
  // packages/web has a package.json but no .git, so it is walked as part of p rather than becoming
  // a root.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[p], sorted({p + "/node_modules", p + "/.next", p + "/build/DerivedData",
                              p + "/packages/web/.next", p + "/packages/web/coverage",
                              p + "/d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/DerivedData"}));
}

TEST(ProjectsArtifacts, NestedRepositoryOwnsItsArtifacts) {
  TempDir dir;
  std::string p = dir / "outer";
  testing::writeFile(p + "/Cargo.toml", "");
  testing::makeDirs(p + "/target");
  // A .git below the project starts a nested repository that owns its artifacts, even deep ones
  // like deep/.tox.
  testing::makeDirs(p + "/libs/inner/.git");
  testing::writeFile(p + "/libs/inner/Cargo.toml", "");
  testing::makeDirs(p + "/libs/inner/target");
  testing::makeDirs(p + "/libs/inner/deep/.tox");
  testing::makeDirs(p + "/libs/bare/.git");  // a nested repository without artifacts

  auto found = artifactPaths(p);
  EXPECT_EQ(found[p], std::vector<std::string>{p + "/target"});
  EXPECT_EQ(found[p + "/libs/inner"],
            sorted({p + "/libs/inner/target", p + "/libs/inner/deep/.tox"}));
  // A nested repository with no artifacts is still reported as a root with an empty list.
  ASSERT_TRUE(found.count(p + "/libs/bare"));
  EXPECT_TRUE(found[p + "/libs/bare"].empty());
  // Three roots in all: outer, libs/inner and libs/bare.
  EXPECT_EQ(found.size(), 3u);
}

// ---- last activity ----

std::optional<double> ageOf(const std::optional<TimePoint>& date) {
  // Turns a time into seconds before now and keeps "no time" empty.
  if (!date) return std::nullopt;
  return std::chrono::duration<double>(Clock::now() - *date).count();
}

TEST(ProjectsLastActive, ReadsGitTimesAndFallsBackToTheFolder) {
  TempDir dir;
  // No .git: the folder's own time.
  testing::makeDirs(dir / "plain");
  testing::setAge(dir / "plain", 5 * day);
  // The five-second tolerance covers the time between setting an age and reading it back.
  EXPECT_NEAR(*ageOf(Projects::lastActive(dir / "plain")), 5 * day, 5);

  // A .git folder with HEAD only: HEAD's time; with neither: none.
  testing::writeFile(dir / "headonly/.git/HEAD", "ref: refs/heads/main\n");
  testing::setAge(dir / "headonly/.git/HEAD", 3 * day);
  EXPECT_NEAR(*ageOf(Projects::lastActive(dir / "headonly")), 3 * day, 5);
  testing::makeDirs(dir / "empty/.git");
  // A .git folder with neither file gives no time at all, not the folder's time.
  EXPECT_FALSE(Projects::lastActive(dir / "empty").has_value());

  // A .git folder with an index: the index wins over HEAD.
  testing::writeFile(dir / "repo/.git/HEAD", "");
  testing::writeFile(dir / "repo/.git/index", "");
  testing::setAge(dir / "repo/.git/HEAD", 9 * day);
  testing::setAge(dir / "repo/.git/index", 2 * day);
  EXPECT_NEAR(*ageOf(Projects::lastActive(dir / "repo")), 2 * day, 5);

  // A .git file with a relative gitdir resolves it against the checkout.
  testing::writeFile(dir / "main/.git/worktrees/feature/index", "");
  testing::setAge(dir / "main/.git/worktrees/feature/index", 7 * day);
  // The leading blank line and the spaces and tab around the gitdir value are tolerated. The
  // relative path is joined to dir/feature, reaching main/.git/worktrees/feature, whose index is 7
  // days old.
  testing::writeFile(dir / "feature/.git", "\ngitdir: \t../main/.git/worktrees/feature \n");
  EXPECT_NEAR(*ageOf(Projects::lastActive(dir / "feature")), 7 * day, 5);

  // A .git file without a gitdir line: the folder's own time.
  testing::writeFile(dir / "odd/.git", "something else\n");
  testing::setAge(dir / "odd", 11 * day);
  EXPECT_NEAR(*ageOf(Projects::lastActive(dir / "odd")), 11 * day, 5);
}

// ---- provider ----

struct ProjectsLoad : ::testing::Test {
  FixtureHome home;
  // code is built from home, which is declared above it and so is constructed first.
  std::string code = home / "code";

  void SetUp() override {
    testing::makeDirs(code);
    // Each test starts with code as the only stored root; tests needing other roots replace it.
    OrvSettings::setRoots({code});
  }

  // A project last changed `age` seconds ago (its folder's time, as it has no .git; its manifest's
  // and its dependencies').
  std::string project(const std::string& name, double age) {
    std::string p = code + "/" + name;
    testing::writeFile(p + "/package.json", "{}");
    // The dependency gets 64 KiB allocated, so its item has a nonzero size.
    testing::allocateFile(p + "/node_modules/dep/index.js", 64 * 1024);
    testing::setTreeAge(p, age);
    return p;
  }

  // Linear search for the group whose id is the project path. It returns null when there is none,
  // so callers can assert on it.
  static GroupPtr find(const ProviderResult& result, const std::string& id) {
    for (const auto& group : result.groups)
      if (group->id == id) return group;
    return nullptr;
  }
};

TEST_F(ProjectsLoad, BuildsOneGroupPerProjectWithItsItems) {
  std::string p = code + "/shop";
  testing::writeFile(p + "/package.json", "{}");
  testing::allocateFile(p + "/node_modules/a/index.js", 256 * 1024);
  testing::writeFile(p + "/packages/web/package.json", "{}");
  testing::allocateFile(p + "/packages/web/.next/cache.bin", 64 * 1024);
  testing::makeDirs(p + "/coverage");  // empty: no item

  // load reads the roots from settings and finds shop. packages/web is no project of its own, but
  // its .next becomes one of shop's items.
  auto result = Projects::load();
  EXPECT_FALSE(result.note.has_value());
  ASSERT_EQ(result.groups.size(), 1u);
  const auto& group = *result.groups[0];
  EXPECT_EQ(group.id, p);
  EXPECT_EQ(group.title, "shop");
  EXPECT_EQ(group.icon, "folder.badge.gearshape");
  // rfind with position 0 tests for a prefix: the home-relative path, then the activity phrase,
  // whose ending depends on the current time.
  EXPECT_EQ(group.subtitle.rfind("~/code/shop · last active ", 0), 0u) << group.subtitle;
  ASSERT_TRUE(group.lastActive.has_value());
  ASSERT_EQ(group.items().size(), 2u);

  const auto& first = group.items()[0];
  EXPECT_EQ(first.id, p + "/node_modules");
  EXPECT_EQ(first.name, "node_modules") << "named by its path in the project";
  EXPECT_EQ(first.detail, "Dependencies · reinstall with npm/yarn/pnpm/bun install");
  // Size is compared with the allocated bytes; freeable equals it because no file here is
  // hard-linked elsewhere.
  EXPECT_EQ(first.size, testing::duBytes(p + "/node_modules"));
  EXPECT_EQ(first.freeable, first.size);
  EXPECT_TRUE(first.badges.empty());
  // Not preselected, as the project was just created and so counts as active.
  EXPECT_FALSE(first.selected);
  EXPECT_EQ(first.action.kind, OrvAction::Kind::removePaths);
  EXPECT_EQ(first.action.paths, std::vector<std::string>{p + "/node_modules"});
  EXPECT_EQ(first.revealPath, p + "/node_modules");
  EXPECT_FALSE(first.restoreHint.has_value());
  EXPECT_FALSE(first.warning.has_value());
  // Items below the project's top level are named by their path relative to it.
  EXPECT_EQ(group.items()[1].name, "packages/web/.next");
}

// Every sentence of a removal names the item as its list does, by its path in its project (the
// group names the project), whether the item went, had gone already or was left alone.
TEST_F(ProjectsLoad, EveryMessageNamesTheItemAsItsListDoes) {
  const std::string api = project("api", day), web = project("web", day);
  // web also gets a Cargo.toml, so its target folder becomes a second artifact.
  testing::allocateFile(web + "/target/a", 4096);
  testing::writeFile(web + "/Cargo.toml", "");
  const auto result = Projects::load();
  std::map<std::string, OrvItem> items;  // by path
  for (const auto& group : result.groups)
    for (const auto& item : group->items()) items.emplace(item.id, item);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.at(api + "/node_modules").name, "node_modules");
  EXPECT_EQ(items.at(web + "/node_modules").name, "node_modules");
  EXPECT_EQ(items.at(web + "/target").name, "target");
  // Both node_modules are removed before the run, and web's is recreated with different content.
  std::filesystem::remove_all(api + "/node_modules");
  std::filesystem::remove_all(web + "/node_modules");
  testing::writeFile(web + "/node_modules/new/index.js", "installed since");
  const Road::Result done = Road::run({.items = {Road::itemOf(items.at(api + "/node_modules"), "Developer"),
                                                 Road::itemOf(items.at(web + "/node_modules"), "Developer"),
                                                 Road::itemOf(items.at(web + "/target"), "Developer")}});
  // Only web/target goes whole. The aftermath names the other two by item name only: one already
  // gone, one left alone because its content changed.
  EXPECT_EQ(done.whole, 1);
  EXPECT_EQ(Road::aftermath(done),
            "node_modules was already gone. node_modules was left alone: what its name holds now isn't what was listed.");
  // The reinstalled node_modules survives the run.
  EXPECT_TRUE(testing::exists(web + "/node_modules/new/index.js"));
}

// What a project's folder holds is taken before it is measured: a folder another program puts in
// its place right after the measure stays when the item is removed.
TEST_F(ProjectsLoad, WhatTookAnArtifactsPlaceOnceItWasMeasuredStays) {
  const std::string modules = project("shop", 0) + "/node_modules";
  // After node_modules is measured, the seam moves it aside and puts a new folder with one file
  // under the same name.
  testing::ScopedSeams seams(DiskScanner::setMeasureSeams, {.afterMeasuring = [&](const std::string& measured) {
    // Checking for the moved folder makes the swap happen only once, even if the folder is
    // measured again.
    if (measured != modules || testing::exists(modules + ".measured")) return;
    std::filesystem::rename(modules, modules + ".measured");
    testing::writeFile(modules + "/another program's", "kept");
  }});
  auto result = Projects::load();
  ASSERT_EQ(result.groups.size(), 1u);
  ASSERT_EQ(result.groups[0]->items().size(), 1u);
  // Only a returned value is required of perform; what matters is that the new folder's file
  // remains.
  EXPECT_TRUE(result.groups[0]->items()[0].action.perform().has_value());
  EXPECT_EQ(testing::readFile(modules + "/another program's"), "kept");
}

TEST_F(ProjectsLoad, UntouchedProjectsAreBadgedAndPreselected) {
  // 29 and 31 days sit either side of the 30-day mark named in the badge.
  std::string fresh = project("fresh", 29 * day);
  std::string stale = project("stale", 31 * day);
  auto result = Projects::load();

  auto freshGroup = find(result, fresh);
  ASSERT_TRUE(freshGroup);
  EXPECT_TRUE(freshGroup->badges().empty());
  EXPECT_FALSE(freshGroup->items()[0].selected);

  auto staleGroup = find(result, stale);
  ASSERT_TRUE(staleGroup);
  EXPECT_EQ(staleGroup->badges(), (std::vector<Badge>{{"untouched 30+ days", Badge::Tone::warn}}));
  EXPECT_TRUE(staleGroup->items()[0].selected);
  EXPECT_NEAR(std::chrono::duration<double>(Clock::now() - *staleGroup->lastActive).count(),
              31 * day, 5);
  // 31 days is worded as 1 month.
  EXPECT_NE(staleGroup->subtitle.find(" · last active 1 month ago"), std::string::npos)
      << staleGroup->subtitle;
}

// Whatever git's index says, a project whose dependencies were installed today, or whose manifest or
// lock file changed today (beside the project or beside one of its artifacts), is active.
TEST_F(ProjectsLoad, ManifestsLockFilesAndArtifactFoldersCountAsActivity) {
  struct Case {
    std::string fresh;  // what changed today; everything else 60 days ago
    bool untouched;
  } cases[] = {{"", true},
               {"node_modules", false},
               {"package-lock.json", false},
               {"package.json", false},
               {"packages/web/yarn.lock", false},
               {"packages/web/.next", false},
               {"README.md", true}};
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    std::string p = code + "/p" + std::to_string(paths.size());
    // Every project has a git index aged 60 days, so whether it reads as untouched depends only on
    // the one fresh entry.
    testing::writeFile(p + "/.git/index", "");
    testing::writeFile(p + "/package.json", "{}");
    testing::writeFile(p + "/package-lock.json", "{}");
    testing::allocateFile(p + "/node_modules/dep/index.js", 8192);
    testing::writeFile(p + "/packages/web/package.json", "{}");
    testing::writeFile(p + "/packages/web/yarn.lock", "");
    testing::allocateFile(p + "/packages/web/.next/cache.bin", 8192);
    testing::writeFile(p + "/README.md", "");
    testing::setTreeAge(p, 60 * day);
    // Only this entry is made new: a manifest, a lock file, the dependencies, or the nested .next.
    // A fresh README doesn't count.
    if (!c.fresh.empty()) testing::setAge(p + "/" + c.fresh, 0);
    paths.push_back(p);
  }
  auto result = Projects::load();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(cases[i].fresh);
    auto group = find(result, paths[i]);
    ASSERT_TRUE(group);
    ASSERT_TRUE(group->lastActive.has_value());
    // Being untouched shows both as a badge and as the first item being preselected.
    EXPECT_EQ(!group->badges().empty(), cases[i].untouched);
    EXPECT_EQ(group->items()[0].selected, cases[i].untouched);
  }
}

TEST_F(ProjectsLoad, UnknownActivityIsNeverUntouched) {
  std::string p = code + "/ghost";
  testing::makeDirs(p + "/.git");  // neither index nor HEAD
  testing::allocateFile(p + "/DerivedData/x", 4096);
  // The folder is 90 days old, but the empty .git gives no time, so lastActive stays empty and the
  // subtitle drops the activity part.
  testing::setAge(p, 90 * day);
  auto result = Projects::load();
  ASSERT_EQ(result.groups.size(), 1u);
  const auto& group = *result.groups[0];
  EXPECT_EQ(group.subtitle, "~/code/ghost");
  EXPECT_FALSE(group.lastActive.has_value());
  EXPECT_TRUE(group.badges().empty());
  // Without a date, the item is neither badged nor preselected.
  EXPECT_FALSE(group.items()[0].selected);
}

TEST_F(ProjectsLoad, MostlySharedWhenLessThanHalfIsFreed) {
  std::string p = code + "/linked";
  testing::writeFile(p + "/Cargo.toml", "");
  testing::allocateFile(p + "/target/own", 64 * 1024);
  testing::allocateFile(home / "store/big", 128 * 1024);
  // The hard link shares 128 KiB with a file outside the project. Removing target frees only the
  // rest, under half its size, which earns the info badge.
  std::filesystem::create_hard_link(home / "store/big", p + "/target/shared");
  std::string q = code + "/half";
  testing::writeFile(q + "/Cargo.toml", "");
  testing::makeDirs(q + "/target");
  // own is sized so that it and its folder allocate exactly 64 KiB; the 64 KiB shared file makes
  // the size 128 KiB and the freeable amount 64 KiB.
  testing::allocateFile(q + "/target/own", 64 * 1024 - testing::allocated(q + "/target"));  // with its folder: 64 KiB
  testing::allocateFile(home / "store/same", 64 * 1024);
  std::filesystem::create_hard_link(home / "store/same", q + "/target/shared");

  auto result = Projects::load();
  auto linked = find(result, p), half = find(result, q);
  ASSERT_TRUE(linked && half);
  const auto& item = linked->items()[0];
  EXPECT_EQ(item.size, testing::duBytes(p + "/target"));
  EXPECT_EQ(item.freeable, testing::duBytes(p + "/target") - testing::allocated(home / "store/big"));
  EXPECT_EQ(item.badges, (std::vector<Badge>{{"mostly shared", Badge::Tone::info}}));
  // Exactly half is freed: no badge.
  EXPECT_EQ(*half->items()[0].freeable * 2, *half->items()[0].size);
  EXPECT_TRUE(half->items()[0].badges.empty());
}

TEST_F(ProjectsLoad, NestedRepositoryIsItsOwnGroupAndGroupsSortByTotal) {
  std::string p = code + "/outer";
  testing::writeFile(p + "/Cargo.toml", "");
  testing::allocateFile(p + "/target/a", 16 * 1024);
  // A .git/HEAD under vendored/lib makes it a nested repository and its own group.
  testing::writeFile(p + "/vendored/lib/.git/HEAD", "");
  testing::writeFile(p + "/vendored/lib/Cargo.toml", "");
  testing::allocateFile(p + "/vendored/lib/target/a", 256 * 1024);
  auto result = Projects::load();
  ASSERT_EQ(result.groups.size(), 2u);
  // Groups sort by total: lib's 256 KiB target puts it ahead of outer's 16 KiB, and outer keeps
  // only its own target.
  EXPECT_EQ(result.groups[0]->id, p + "/vendored/lib");
  EXPECT_EQ(result.groups[0]->title, "lib");
  EXPECT_EQ(result.groups[0]->items()[0].name, "target");
  EXPECT_EQ(result.groups[1]->id, p);
  ASSERT_EQ(result.groups[1]->items().size(), 1u);
}

TEST_F(ProjectsLoad, EqualSavingsKeepWalkOrder) {
  std::string p = code + "/py";
  testing::writeFile(p + "/pyproject.toml", "");
  // Four artifacts of the same allocated size, so sorting by savings can't tell them apart.
  for (const char* name : {".tox", ".pytest_cache", ".mypy_cache", ".ruff_cache"})
    testing::allocateFile(p + "/" + name + "/f", 8192);
  std::vector<std::string> walkOrder;
  for (const auto& found : Projects::artifacts(p))
    for (const auto& artifact : found.artifacts) walkOrder.push_back(artifact.path);
  auto result = Projects::load();
  ASSERT_EQ(result.groups.size(), 1u);
  std::vector<std::string> ids;
  for (const auto& item : result.groups[0]->items()) ids.push_back(item.id);
  // Ties keep the order artifacts() gives.
  EXPECT_EQ(ids, walkOrder);
}

TEST_F(ProjectsLoad, OverlappingRootsListEachFolderOnce) {
  std::string p = project("twice", day);
  // home contains code, so both roots reach the same project; load reports it once with one item.
  OrvSettings::setRoots({code, home.path()});
  auto result = Projects::load();
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0]->items().size(), 1u);
}

// A home folder holding a dotfiles repository and a manifest is no project: the projects below it
// are found and dated on their own, and its hidden folders are never searched for artifacts. A
// project used today is not pre-selected because the dotfiles were last committed long ago.
// The folder above the home is a root only where it lies on a mounted disk's folder.
TEST_F(ProjectsLoad, TheHomeFolderIsNeverAProject) {
  if (::access("/media", W_OK) != 0) GTEST_SKIP() << "/media can't be written here, so no disk folder outside the home can be made";
  // The home is placed inside a temporary folder under /media, so the folder above it lies on a
  // mounted disk's folder and may be a root.
  TempDir above("orvane-disk", "/media");
  std::string me = above / "me";
  testing::ScopedEnv movedHome("HOME", me);
  testing::writeFile(me + "/.git/HEAD", "ref: refs/heads/main\n");
  testing::writeFile(me + "/.git/index", "");
  testing::setAge(me + "/.git/index", 400 * day);
  testing::writeFile(me + "/package.json", "{}");
  // The folder above the home also holds a manifest, giving every root tested would-be projects
  // above code/today.
  testing::writeFile(above / "package.json", "{}");
  testing::writeFile(me + "/.config/tool/package.json", "{}");
  testing::allocateFile(me + "/.config/tool/node_modules/dep/index.js", 64 * 1024);
  testing::allocateFile(me + "/.cache/pip/.venv/lib/x", 64 * 1024);
  testing::writeFile(me + "/.cache/pip/.venv/pyvenv.cfg", "");
  std::string today = me + "/code/today";
  testing::writeFile(today + "/package.json", "{}");
  testing::allocateFile(today + "/node_modules/dep/index.js", 64 * 1024);
  // The roots tried are the home, the home with a trailing slash, and the folder above it; each
  // must yield only code/today.
  for (const auto& root : {me, me + "/", above.path()}) {
    SCOPED_TRACE(root);
    OrvSettings::setRoots({root});
    auto found = Projects::discover({root});
    ASSERT_EQ(found.size(), 1u);
    // Paths are compared after resolving, so links or spelling in either one don't matter.
    EXPECT_EQ(platform::resolvedPath(found[0]), platform::resolvedPath(today));
    auto result = Projects::load();
    ASSERT_EQ(result.groups.size(), 1u);
    EXPECT_EQ(result.groups[0]->title, "today");
    ASSERT_EQ(result.groups[0]->items().size(), 1u);
    // today's node_modules is the only item, as hidden folders in the home are skipped; it is used
    // today, so it isn't preselected.
    EXPECT_FALSE(result.groups[0]->items()[0].selected);
  }
}

// Outside the home, a root is accepted only on a mounted disk's folder.
TEST_F(ProjectsLoad, ProjectOutsideTheHomeShowsItsFullPath) {
  if (::access("/media", W_OK) != 0) GTEST_SKIP() << "/media can't be written here, so no disk folder outside the home can be made";
  TempDir elsewhere("orvane-disk", "/media");
  testing::writeFile(elsewhere / "tool/go.mod", "");
  // A .venv holding pyvenv.cfg is an artifact of the go.mod project.
  testing::allocateFile(elsewhere / "tool/.venv/pyvenv.cfg", 4096);
  OrvSettings::setRoots({elsewhere.path()});
  auto result = Projects::load();
  ASSERT_EQ(result.groups.size(), 1u);
  // Outside the home the subtitle begins with the full path instead of a ~ path.
  EXPECT_EQ(result.groups[0]->subtitle.rfind(elsewhere / "tool · last active ", 0), 0u);
}

TEST_F(ProjectsLoad, NotesOnlyWhenNoProjectIsFound) {
  testing::writeFile(code + "/notes.txt", "");
  // A root holding no project gives the note.
  auto none = Projects::load();
  EXPECT_TRUE(none.groups.empty());
  EXPECT_EQ(none.note, "No projects found. Add the folders where you keep your code.");

  testing::writeFile(code + "/clean/go.mod", "");
  // A project with nothing to remove gives no groups, and no note because a project was found.
  auto clean = Projects::load();
  EXPECT_TRUE(clean.groups.empty());
  EXPECT_FALSE(clean.note.has_value());

  // setRoots refuses the missing folder, leaving no roots, and load gives the same note.
  OrvSettings::setRoots({home / "missing"});
  EXPECT_EQ(Projects::load().note, "No projects found. Add the folders where you keep your code.");
}

}  // namespace
}  // namespace orvane
