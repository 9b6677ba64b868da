/*
 * Tests the dependency advisor against node_modules folders built on disk. It picks a package
 * manager from lock files, lists the package folders inside, measures each package's own bytes and
 * totals duplicated against unique space. The helpers build fixture trees under a temporary
 * folder. package writes a package.json with a file beside it, and pkg makes the JSON. modulesItem
 * and project wrap paths into the items and groups that analyze takes. Each test first lays out
 * its tree, then calls one static function of DependencyAdvisor and compares the result with sizes
 * measured from the same files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <mutex>

#include "fixtures/Fixtures.h"
#include "fixtures/ReflinkVolume.h"
#include "providers/developer/DependencyAdvisor.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// A package folder with a package.json and one file; returns the bytes its own files take.
long long package(const std::string& folder, const std::string& json, long long bytes) {
  // The JSON text is written exactly as given, so a partial or broken package.json can be planted
  // as easily as a valid one.
  writeFile(folder + "/package.json", json);
  allocateFile(folder + "/index.js", bytes);
  // Returns what the two files actually occupy, which can be more than the bytes asked for, since
  // package.json takes whole blocks too.
  return allocated(folder + "/package.json") + allocated(folder + "/index.js");
}

std::string pkg(const std::string& name, const std::string& version) {
  // Name and version are spliced in unescaped, so neither may contain a double quote.
  return R"({"name":")" + name + R"(","version":")" + version + R"("})";
}

OrvItem modulesItem(const std::string& path, std::optional<ByteCount> freeable) {
  // Size and freeable both take the given value; tests pass nullopt to model an item whose
  // freeable size is unknown.
  return OrvItem{.id = path, .name = "node_modules", .size = freeable, .freeable = freeable, .revealPath = path};
}

GroupPtr project(const std::string& title, std::vector<OrvItem> items) {
  // The id gets a "proj-" prefix, while the title is what analyze groups rows by (see
  // SameTitleSharesARow).
  return makeGroup("proj-" + title, title, "", "folder", std::vector<Badge>{}, std::move(items), std::nullopt,
                   std::nullopt);
}

// Works on a copy so comparisons ignore listing order, which depends on the filesystem.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Each case lists lock marks around a project folder and the manager expected for its
// node_modules.
TEST(AdvisorManager, LockFilesDecide) {
  struct Case {
    std::string label;
    std::vector<std::string> marks;  // paths relative to the deep project folder "p"
    std::string manager;
  };
  // The search runs upward from p: pnpm outranks yarn and bun outranks yarn within one folder,
  // while a package-lock.json or a .git folder ends the search. Five levels above p is still
  // looked at; six is not. With nothing found, the result is "npm".
  std::vector<Case> cases = {
      {"nothing", {}, "npm"},
      {"pnpm wins over yarn in one folder", {"pnpm-lock.yaml", "yarn.lock"}, "pnpm"},
      {"bun binary lock", {"bun.lockb", "yarn.lock"}, "bun"},
      {"bun text lock", {"bun.lock"}, "bun"},
      {"yarn", {"yarn.lock"}, "yarn"},
      {"package-lock stops the search", {"package-lock.json", "../pnpm-lock.yaml"}, "npm"},
      {"a repository root stops the search", {"../.git/HEAD", "../../yarn.lock"}, "npm"},
      {"a lock file in a parent", {"../../yarn.lock"}, "yarn"},
      {"five folders up is found", {"../../../../../yarn.lock"}, "yarn"},
      {"six folders up is not", {"../../../../../../yarn.lock"}, "npm"},
      {"a lock folder counts too", {"pnpm-lock.yaml/x"}, "pnpm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh folder per case, so marks from one case cannot decide the next.
    TempDir dir;
    // Seven folders above p keep even the six-up mark inside the temporary folder, so nothing
    // outside it is reached.
    auto projectFolder = dir / "1/2/3/4/5/6/7/p";
    makeDirs(projectFolder + "/node_modules");
    // Parent folders are made as needed, which is how ".git/HEAD" yields a .git folder and
    // "pnpm-lock.yaml/x" a folder named like the lock file.
    for (const auto& mark : c.marks) writeFile(projectFolder + "/" + mark, "");
    // manager is given the node_modules path, not the project folder.
    EXPECT_EQ(DependencyAdvisor::manager(projectFolder + "/node_modules"), c.manager);
  }
}

// Scoped packages and nested node_modules are listed. Dot entries at the top level, plain files
// and links are not.
TEST(AdvisorPackages, ScopedNestedAndNonPackages) {
  TempDir dir;
  auto nm = dir / "app/node_modules";
  package(nm + "/lodash", pkg("lodash", "4.17.21"), 4096);
  package(nm + "/@types/node", pkg("@types/node", "20.0.0"), 4096);
  package(nm + "/@types/.hidden", pkg("hidden", "1.0.0"), 4096);  // inside a scope, hidden counts
  package(nm + "/lodash/node_modules/dep", pkg("dep", "1.0.0"), 4096);
  package(nm + "/lodash/node_modules/dep/node_modules/deeper", pkg("deeper", "1.0.0"), 4096);
  // .bin, .package-lock.json, README and the link all sit in node_modules, yet none of them may be
  // listed.
  makeDirs(nm + "/.bin");
  writeFile(nm + "/.package-lock.json", "{}");
  writeFile(nm + "/README", "not a package");
  makeDirs(dir / "elsewhere/linked");
  // The link points at a real folder, so it is left out for being a link, not for being broken.
  sh("ln -s '" + dir.path() + "/elsewhere/linked' '" + nm + "/linked'");
  auto found = DependencyAdvisor::packages(nm);
  EXPECT_EQ(sorted(found), sorted({nm + "/lodash", nm + "/@types/node", nm + "/@types/.hidden",
                                   nm + "/lodash/node_modules/dep",
                                   nm + "/lodash/node_modules/dep/node_modules/deeper"}));
  // The top level comes first (in listing order), then the nested folders of each parent.
  ASSERT_EQ(found.size(), 5u);
  // Only the last two positions are fixed: dep comes after every top-level entry, and deeper comes
  // after its parent dep.
  EXPECT_EQ(found[3], nm + "/lodash/node_modules/dep");
  EXPECT_EQ(found[4], nm + "/lodash/node_modules/dep/node_modules/deeper");
  // A node_modules that does not exist yields an empty list rather than an error.
  EXPECT_TRUE(DependencyAdvisor::packages(dir / "missing").empty());
}

TEST(AdvisorPackages, LinkCyclesEndAndLinksAreNotEntered) {
  TempDir dir;
  auto nm = dir / "app/node_modules";
  package(nm + "/a", pkg("a", "1.0.0"), 4096);
  package(dir / "other/node_modules/b", pkg("b", "1.0.0"), 4096);
  // a/node_modules points back at the top: following it would recurse until the stack overflows.
  sh("ln -s '" + nm + "' '" + nm + "/a/node_modules'");
  package(nm + "/c", pkg("c", "1.0.0"), 4096);
  // c's node_modules links into another tree that holds b. b must not appear, so links are not
  // entered even when they lead somewhere new.
  sh("ln -s '" + dir.path() + "/other/node_modules' '" + nm + "/c/node_modules'");
  // Only a and c are expected, which also shows that the cycle through a's link ended.
  EXPECT_EQ(sorted(DependencyAdvisor::packages(nm)), sorted({nm + "/a", nm + "/c"}));
}

// A bind mount looks like an ordinary folder, so link checks alone would not stop this cycle. The
// result shows the folder, reached again through the mount, is walked once.
TEST(AdvisorPackages, BindMountCycleIsEnteredOnce) {
  TempDir dir;
  auto nm = dir / "app/node_modules";
  package(nm + "/a", pkg("a", "1.0.0"), 4096);
  makeDirs(nm + "/a/node_modules");
  // Mounting needs privileges; when it fails the test is skipped rather than failed.
  if (std::system(("mount --bind '" + nm + "' '" + nm + "/a/node_modules' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "bind mounts are not available here";
  auto found = DependencyAdvisor::packages(nm);
  // Unmounts before asserting, so the temporary folder can still be removed if the expectation
  // fails.
  EXPECT_EQ(std::system(("umount '" + nm + "/a/node_modules'").c_str()), 0);
  EXPECT_EQ(found, (std::vector<std::string>{nm + "/a"}));
}

// ownSize counts files in any subfolder of the package except its own node_modules.
TEST(AdvisorPackages, OwnSizeLeavesOutNestedModules) {
  TempDir dir;
  auto folder = dir / "node_modules/x";
  auto own = package(folder, pkg("x", "1.0.0"), 3 * 4096);
  allocateFile(folder + "/lib/deep/file.js", 4096);
  own += allocated(folder + "/lib/deep/file.js");
  package(folder + "/node_modules/y", pkg("y", "1.0.0"), 8 * 4096);
  EXPECT_EQ(DependencyAdvisor::ownSize(folder), own);
  // A path that does not exist measures 0.
  EXPECT_EQ(DependencyAdvisor::ownSize(dir / "missing"), 0);
}

// Items not named node_modules, or without a revealPath, produce no rows and no progress calls.
TEST(AdvisorAnalyze, NoNodeModulesNoCounts) {
  int calls = 0;
  auto report = DependencyAdvisor::analyze(
      {project("site", {OrvItem{.id = "a", .name = "dist", .freeable = 5, .revealPath = "/x/dist"},
                        OrvItem{.id = "b", .name = "no reveal", .freeable = 7}})},
      [&](long) { ++calls; });
  EXPECT_TRUE(report.rows.empty());
  EXPECT_EQ(report.duplicatedTotal, 0);
  EXPECT_EQ(report.uniqueTotal, 0);
  EXPECT_EQ(report.packages, 0);
  EXPECT_EQ(calls, 0);
}

// Four projects, each with its own manager, check the rows, the totals and the package count
// together.
TEST(AdvisorAnalyze, TotalsOverAFixtureTree) {
  TempDir dir;
  auto root = dir / "src/a/b/c/d/e";  // deep enough that no folder above the fixture decides
  // web: npm, lodash 4.17.21 and a scoped package, with a nested copy of lodash 3.
  writeFile(root + "/web/package-lock.json", "{}");
  auto webNm = root + "/web/node_modules";
  auto lodashWeb = package(webNm + "/lodash", pkg("lodash", "4.17.21"), 2 * 4096);
  auto scoped = package(webNm + "/@scope/util", pkg("@scope/util", "1.0.0"), 4096);
  auto lodash3 = package(webNm + "/@scope/util/node_modules/lodash", pkg("lodash", "3.0.0"), 4096);
  package(webNm + "/noversion", R"({"name":"noversion"})", 4096);
  package(webNm + "/noname", R"({"version":"1.0.0"})", 4096);
  package(webNm + "/broken", "{", 4096);
  // api: yarn, the same lodash version, larger here.
  writeFile(root + "/api/yarn.lock", "");
  // Same name and version as web's lodash but larger, so unique space must count the larger copy
  // once.
  auto lodashApi = package(root + "/api/node_modules/lodash", pkg("lodash", "4.17.21"), 6 * 4096);
  // mono: pnpm, never read.
  writeFile(root + "/mono/pnpm-lock.yaml", "");
  package(root + "/mono/node_modules/lodash", pkg("lodash", "4.17.21"), 50 * 4096);
  // tool: one npm node_modules, and one nested below a folder that holds yarn.lock.
  writeFile(root + "/tool/.git/HEAD", "");
  package(root + "/tool/node_modules/left", pkg("left", "1.0.0"), 4096);
  writeFile(root + "/tool/sub/yarn.lock", "");
  package(root + "/tool/sub/node_modules/right", pkg("right", "1.0.0"), 4096);

  // These are measured through ownSize itself, so the expectation matches whatever it counts for
  // each package.
  auto noversionSize = DependencyAdvisor::ownSize(webNm + "/noversion");
  auto leftSize = DependencyAdvisor::ownSize(root + "/tool/node_modules/left");
  auto rightSize = DependencyAdvisor::ownSize(root + "/tool/sub/node_modules/right");

  // The freeable figures are chosen unlike any real size, so the rows show that sizes come from
  // the items rather than from measuring.
  std::vector<GroupPtr> groups = {
      project("web", {modulesItem(webNm, 1000), OrvItem{.id = "d", .name = "dist", .freeable = 99,
                                                         .revealPath = root + "/web/dist"}}),
      project("api", {modulesItem(root + "/api/node_modules", 3000)}),
      project("mono", {modulesItem(root + "/mono/node_modules", 9000)}),
      project("tool", {modulesItem(root + "/tool/node_modules", 500),
                       modulesItem(root + "/tool/sub/node_modules", std::nullopt)}),
  };
  // The callback locks a mutex so it stays correct if analyze reports from several threads.
  std::mutex lock;
  std::vector<long> calls;
  auto report = DependencyAdvisor::analyze(groups, [&](long n) {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(n);
  });

  // One row per project; web's dist item adds nothing.
  ASSERT_EQ(report.rows.size(), 4u);
  std::vector<std::tuple<std::string, std::string, ByteCount>> rows;
  for (const auto& row : report.rows) rows.emplace_back(row.project, row.manager, row.size);
  // Rows are ordered by size, largest first. tool mixes npm and yarn folders, so its manager is
  // "mixed", and its item with no freeable figure adds nothing to 500.
  EXPECT_EQ(rows, (std::vector<std::tuple<std::string, std::string, ByteCount>>{
                      {"mono", "pnpm", 9000}, {"api", "yarn", 3000}, {"web", "npm", 1000}, {"tool", "mixed", 500}}));
  // mono's 9000 is left out, and its packages are not counted either.
  EXPECT_EQ(report.duplicatedTotal, 1000 + 3000 + 500);
  // web: lodash, @scope/util, noversion, noname, broken, nested lodash 3; api: lodash; tool: left, right.
  EXPECT_EQ(report.packages, 9);
  // Packages without a name or with broken JSON count toward the package total but add no unique
  // bytes. noversion still adds its own size.
  EXPECT_EQ(report.uniqueTotal,
            std::max(lodashWeb, lodashApi) + scoped + lodash3 + noversionSize + leftSize + rightSize);
  // Far fewer than 500 folders are read, so progress is not reported.
  EXPECT_TRUE(calls.empty());
}

// The report says whether copies could share blocks: only node_modules on a volume that clones
// files can, so only there may the advisor put a small saving down to clones.
TEST(AdvisorAnalyze, SaysWhetherTheFoldersVolumeCanHoldClones) {
  // The reflink case needs a volume from ReflinkVolume; when none is available it is reported and
  // left out.
  TempDir dir;
  ReflinkVolume xfs;
  struct Case {
    std::string label, root;
    bool clones;
  };
  std::vector<Case> cases;
  // stat -f prints the filesystem type name; tr strips the trailing newline so it compares
  // exactly.
  const std::string type = sh("stat -f -c %T '" + dir.path() + "' | tr -d '\\n'");
  // Only types known not to clone files are checked on the temporary folder; any other type adds
  // no case.
  if (type == "ext2/ext3" || type == "tmpfs") cases.push_back({"a " + type + " volume", dir.path(), false});
  if (xfs.available()) cases.push_back({"an XFS volume with reflink", xfs.path(), true});
  else std::cout << "[ skipped ] the reflink case: " << xfs.why() << "\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    package(c.root + "/app/node_modules/lodash", pkg("lodash", "4.17.21"), 4096);
    // An empty callback is passed; with one package, no progress is due anyway.
    auto report = DependencyAdvisor::analyze({project("app", {modulesItem(c.root + "/app/node_modules", 8192)})}, {});
    EXPECT_EQ(report.clonesPossible, c.clones);
  }
}

// Two groups titled "app" merge into one row: 10 + 20 gives 30, and both yarn locks give "yarn".
TEST(AdvisorAnalyze, SameTitleSharesARow) {
  TempDir dir;
  // Six folders above each project keep the upward search inside the temporary folder.
  writeFile(dir / "x/1/2/3/4/5/6/a/yarn.lock", "");
  writeFile(dir / "x/1/2/3/4/5/6/b/yarn.lock", "");
  auto report = DependencyAdvisor::analyze(
      {project("app", {modulesItem(dir / "x/1/2/3/4/5/6/a/node_modules", 10)}),
       project("app", {modulesItem(dir / "x/1/2/3/4/5/6/b/node_modules", 20)})},
      nullptr);
  ASSERT_EQ(report.rows.size(), 1u);
  EXPECT_EQ(report.rows[0].manager, "yarn");
  EXPECT_EQ(report.rows[0].size, 30);
}

// 1234 package folders report progress at 500 and 1000 only; the remainder of 234 reports nothing.
TEST(AdvisorAnalyze, ProgressEveryFiveHundredFolders) {
  TempDir dir;
  auto projectFolder = dir / "1/2/3/4/5/6/p";
  writeFile(projectFolder + "/package-lock.json", "{}");
  for (int i = 1; i <= 1234; ++i)
    writeFile(projectFolder + "/node_modules/p" + std::to_string(i) + "/package.json",
              R"({"name":"p)" + std::to_string(i) + R"("})");
  std::mutex lock;
  std::vector<long> calls;
  auto report = DependencyAdvisor::analyze({project("big", {modulesItem(projectFolder + "/node_modules", 1)})},
                                           [&](long n) {
                                             std::lock_guard<std::mutex> guard(lock);
                                             calls.push_back(n);
                                           });
  // Sorting makes the check independent of the order in which calls arrive.
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<long>{500, 1000}));
  EXPECT_EQ(report.packages, 1234);
}

}  // namespace
