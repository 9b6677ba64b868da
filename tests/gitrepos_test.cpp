#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/GitSafety.h"
#include "core/History.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "fixtures/Fixtures.h"
#include "fixtures/GitProjects.h"
#include "fixtures/HiddenTool.h"
#include "fixtures/StandIn.h"
#include "platform/Format.h"
#include "providers/developer/GitRepos.h"
#include "providers/developer/Worktrees.h"

namespace orvane {
namespace {

using testing::FixtureHome;
using testing::HomeSpace;
using testing::TempDir;

TEST(GitReposParse, ReadsTheCountObjectsReport) {
  auto stats = GitRepos::parse(
      "count: 12\nsize: 48\nin-pack: 300\npacks: 1\nsize-pack: 10\nprune-packable: 3\n"
      "garbage: 2\nsize-garbage: 5\n");
  EXPECT_EQ(stats.looseCount, 12);
  EXPECT_EQ(stats.looseSize, 48 * 1024);
  EXPECT_EQ(stats.packSize, 10240);
  EXPECT_EQ(stats.prunePackable, 3);
  EXPECT_EQ(stats.garbageCount, 2);
  EXPECT_EQ(stats.garbageSize, 5 * 1024);
}

TEST(GitReposParse, OddLines) {
  const struct {
    std::string report;
    std::int64_t looseSize;
  } cases[] = {
      {"size: many\n", 0},                  // a word instead of a number
      {"size: 4\nsize: x\n", 0},            // an invalid line cancels an earlier valid one
      {"size: x\nsize: 4\n", 4096},         // a later valid line counts
      {"size:\t+7 \n", 7168},               // a leading + and tabs
      {"size: -2\n", -2048},
      {" size: 4\n", 0},                    // keys are not trimmed
      {"size 4\n\n\n", 0},                  // no colon
      {"size: 99999999999999999999\n", 0},  // too large to read
      {"size: 9000000000000000000\n", std::numeric_limits<std::int64_t>::max()},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GitRepos::parse(c.report).looseSize, c.looseSize) << c.report;
}

// The repositories of the fixture home, listed with git-lfs hidden: none offers an LFS action.
// Words: the folder of the fake git.
const testing::Role listedWithoutLfs{"listed-without-lfs", [](const testing::Words& words) {
  Shell::setExtraSearchPaths({words.at(0)});
  auto result = GitRepos::load();
  if (result.groups.size() != 1) return 1;
  for (const auto& item : result.groups[0]->items())
    if (!item.extra.empty()) return 1;
  return 0;
}};

// With git hidden, both screens that need it are empty and say why, each in its own words.
const testing::Role listedWithoutGit{"listed-without-git", [](const testing::Words&) {
  const std::string missing = "Git isn't installed. Install it with your package manager (for example, sudo apt install git) to ";
  const auto repos = GitRepos::load();
  const auto worktrees = Worktrees::load();
  return repos.groups.empty() && repos.note == missing + "inspect repositories." && worktrees.groups.empty() &&
                 worktrees.note == missing + "manage worktrees."
             ? 0
             : 1;
}};

// Repositories under a fixture home; a fake git answers count-objects from per-repository files
// and hands everything else to the real git.
struct GitReposLoad : testing::GitProjects {
  GitReposLoad() : GitProjects(HomeSpace::sparseVolume) {}  // a 1 GB pack among them

  // Git goes to the repository's folder through a descriptor (-C /proc/self/fd/3), by which it isn't
  // named on its command line.
  void fakeGit() {
    testing::fakeGit(tools, "case \"$3\" in count-objects) r=\"" + tools +
                                "/report-$(cd \"$2\" && basename \"$(pwd -P)\")\"; [ -f \"$r\" ] || exit 128; cat \"$r\";; "
                                "*) exec /usr/bin/git \"$@\";; esac");
    Shell::setExtraSearchPaths({tools});
  }

  // A repository folder whose count-objects report is `report`.
  std::string repo(const std::string& name, const std::string& report, const std::string& root = "") {
    std::string path = (root.empty() ? code : root) + "/" + name;
    testing::writeFile(path + "/.git/HEAD", "ref: refs/heads/main\n");
    testing::writeFile(tools + "/report-" + name, report);
    return path;
  }

  static std::vector<std::string> texts(const std::vector<Badge>& badges) {
    std::vector<std::string> result;
    for (const auto& badge : badges) result.push_back(badge.text);
    return result;
  }
};

std::string loose(long long kib) { return "count: 9\nsize: " + std::to_string(kib) + "\nsize-pack: 10\n"; }

TEST_F(GitReposLoad, ThresholdsBadgesAndPreselection) {
  fakeGit();
  repo("below", loose(48828));    // 49,999,872 bytes
  repo("at", loose(48829));       // 50,000,896 bytes
  repo("heavy", loose(195313));   // 200,000,512 bytes
  std::string locked = repo("locked", loose(195314));
  testing::writeFile(locked + "/.git/index.lock", "");
  repo("junk", "count: 0\nsize: 0\ngarbage: 1\nsize-garbage: 3\n");

  auto result = GitRepos::load();
  EXPECT_FALSE(result.note.has_value());
  ASSERT_EQ(result.groups.size(), 1u);
  const auto& group = *result.groups[0];
  EXPECT_EQ(group.id, "git-bloat");
  EXPECT_EQ(group.title, "Bloated Git Repositories");
  EXPECT_EQ(group.subtitle, "Loose objects and leftovers that git gc packs or removes.");
  EXPECT_EQ(group.icon, "arrow.triangle.branch");

  std::map<std::string, OrvItem> byName;
  std::vector<std::string> order;
  for (const auto& item : group.items()) {
    byName[item.name] = item;
    order.push_back(item.name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"locked", "heavy", "at", "junk"}));

  const OrvItem& at = byName["at"];
  EXPECT_EQ(texts(at.badges), std::vector<std::string>{byteFormatter(50000896) + " loose"});
  EXPECT_EQ(at.badges[0].tone, Badge::Tone::warn);
  EXPECT_FALSE(at.selected);
  EXPECT_EQ(at.freeable, 50000896);
  EXPECT_EQ(at.detail, "~/code/at · 9 loose objects (" + byteFormatter(50000896) + ") · packs " +
                           byteFormatter(10240) + " · savings are an estimate");
  EXPECT_EQ(at.warning, "at: unreachable objects are deleted right away");
  EXPECT_EQ(at.revealPath, code + "/at");
  EXPECT_TRUE(at.extra.empty());
  EXPECT_EQ(at.action.commands, (std::vector<std::vector<std::string>>{
                                    {tools + "/git", "-C", code + "/at", "gc", "--prune=now", "--quiet"}}));

  EXPECT_TRUE(byName["heavy"].selected);
  const OrvItem& l = byName["locked"];
  EXPECT_FALSE(l.selected);
  EXPECT_EQ(l.badges.back(), (Badge{"git is running", Badge::Tone::danger}));
  EXPECT_EQ(l.warning, "locked: another git process seems to be running (index.lock exists)");

  const OrvItem& junk = byName["junk"];
  EXPECT_EQ(texts(junk.badges), std::vector<std::string>{"garbage"});
  EXPECT_EQ(junk.freeable, 3072);
  EXPECT_NE(junk.detail.find(" · 1 garbage file (" + byteFormatter(3072) + ") · "), std::string::npos);
}

// Loose objects seen through a link into another repository (the user's own, heavy with them)
// would pre-select a planted repository whose git gc deletes them: it says why git won't clean it
// instead, and is never pre-selected.
TEST_F(GitReposLoad, ObjectsThatLeadElsewhereAreNeverPreselected) {
  fakeGit();
  std::string mine = repo("mine", loose(1));
  testing::makeDirs(mine + "/.git/objects/pack");
  std::string planted = repo("planted", loose(215000));
  std::filesystem::create_symlink(mine + "/.git/objects", planted + "/.git/objects");
  auto result = GitRepos::load();
  ASSERT_EQ(result.groups.size(), 1u);
  ASSERT_EQ(result.groups[0]->items().size(), 1u);
  const OrvItem& item = result.groups[0]->items()[0];
  EXPECT_EQ(item.id, planted);
  EXPECT_FALSE(item.selected);
  const std::string why = "git would write through a link: .git/objects is a symbolic link";
  EXPECT_EQ(item.warning, "planted: " + why);
  auto failure = item.action.perform();
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->why.find(why), std::string::npos) << failure->why;
}

TEST_F(GitReposLoad, LargeFoldersAndLFS) {
  fakeGit();
  std::string big = repo("big", "count: 0\nsize: 0\n");
  testing::allocateFile(big + "/.git/objects/pack/pack-1.pack", 1'000'000'000);
  std::string media = repo("media", "count: 0\nsize: 0\nprune-packable: 4\n");
  testing::allocateFile(media + "/.git/lfs/objects/aa/blob", 100'000'000);

  // Where git-lfs is installed, the listing without it runs with it hidden.
  if (testing::exists("/usr/bin/git-lfs")) {
    bool passed = false;
    auto why = testing::withToolHidden("/usr/bin/git-lfs", "git-lfs", listedWithoutLfs, {tools}, passed);
    if (why) GTEST_SKIP() << *why;
    EXPECT_TRUE(passed) << "an LFS action is offered without git-lfs";
  }
  for (bool lfsInstalled : {false, true}) {
    if (!lfsInstalled && testing::exists("/usr/bin/git-lfs")) continue;
    if (lfsInstalled) testing::fakeTool(tools, "git-lfs", "exit 0");
    auto result = GitRepos::load();
    ASSERT_EQ(result.groups.size(), 1u);
    const auto& items = result.groups[0]->items();
    ASSERT_EQ(items.size(), 2u);
    const OrvItem& b = items[0].name == "big" ? items[0] : items[1];
    const OrvItem& m = items[0].name == "big" ? items[1] : items[0];
    EXPECT_EQ(texts(b.badges), std::vector<std::string>{"large .git"});
    EXPECT_GE(*b.size, 1'000'000'000);
    EXPECT_EQ(b.freeable, 0);

    ByteCount lfs = testing::allocated(media + "/.git/lfs/objects/aa/blob");
    EXPECT_EQ(texts(m.badges), std::vector<std::string>{"LFS " + byteFormatter(lfs)});
    EXPECT_EQ(m.badges[0].tone, Badge::Tone::info);
    EXPECT_NE(m.detail.find(" · 4 already packed · LFS " + byteFormatter(lfs) + " · savings"), std::string::npos);
    if (!lfsInstalled) {
      EXPECT_TRUE(m.extra.empty());
    } else {
      ASSERT_EQ(m.extra.size(), 1u);
      EXPECT_EQ(m.extra[0].label, "Prune Git LFS cache");
      EXPECT_EQ(m.extra[0].action.commands,
                (std::vector<std::vector<std::string>>{{tools + "/git", "-C", media, "lfs", "prune"}}));
    }
  }
}

TEST_F(GitReposLoad, NotesAndWhatIsLeftOut) {
  fakeGit();
  auto none = GitRepos::load();
  EXPECT_TRUE(none.groups.empty());
  EXPECT_EQ(none.note, "No git repositories found in your project folders.");

  repo("a", loose(1));
  EXPECT_EQ(GitRepos::load().note, "Your 1 repository doesn't need a cleanup.");
  repo("b", "size: lots\n");  // a malformed report reads as nothing to do
  std::string broken = code + "/broken";
  testing::writeFile(broken + "/.git/HEAD", "");  // no report: the fake git fails for it
  testing::writeFile(code + "/linked/.git", "gitdir: /elsewhere\n");  // a worktree checkout: skipped
  testing::writeFile(tools + "/report-linked", loose(999999));
  auto clean = GitRepos::load();
  EXPECT_TRUE(clean.groups.empty());
  EXPECT_EQ(clean.note, "None of your 3 repositories need a cleanup.");
}

// Overlapping roots (the home folder and a code folder in it) list, count and run each once.
TEST_F(GitReposLoad, OverlappingRootsListEachRepositoryOnce) {
  fakeGit();
  std::string app = repo("app", loose(60000));
  repo("tidy", loose(1));
  OrvSettings::setRoots({home.path(), code, code + "/"});
  auto result = GitRepos::load();
  ASSERT_EQ(result.groups.size(), 1u);
  ASSERT_EQ(result.groups[0]->items().size(), 1u);
  EXPECT_EQ(result.groups[0]->items()[0].id, app);
  OrvSettings::setRoots({code, code});
  EXPECT_EQ(GitRepos::load().note, std::nullopt);
  repo("app", loose(1));
  EXPECT_EQ(GitRepos::load().note, "None of your 2 repositories need a cleanup.");
}

// Outside the home, a root is accepted only on a mounted disk's folder.
TEST_F(GitReposLoad, RepositoryOutsideTheHomeKeepsItsPath) {
  if (::access("/media", W_OK) != 0) GTEST_SKIP() << "/media can't be written here, so no disk folder outside the home can be made";
  fakeGit();
  TempDir elsewhere("orvane-disk", "/media");
  OrvSettings::setRoots({elsewhere.path()});
  repo("far", loose(60000), elsewhere.path());
  auto result = GitRepos::load();
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0]->items()[0].detail.rfind(elsewhere / "far · ", 0), 0u);
}

// The real git: a garbage file in the object store lists the repository, and its action packs
// the loose objects.
TEST_F(GitReposLoad, RealGitGarbageAndCompaction) {
  std::string path = code + "/real";
  testing::makeDirs(path);
  testing::sh("cd '" + path + "' && git init -q && echo a > a && git add a && git commit -qm a");
  testing::writeFile(path + "/.git/objects/pack/leftover.txt", "junk");
  auto result = GitRepos::load();
  ASSERT_EQ(result.groups.size(), 1u);
  const OrvItem& item = result.groups[0]->items()[0];
  EXPECT_EQ(item.name, "real");
  EXPECT_EQ(texts(item.badges), std::vector<std::string>{"garbage"});
  EXPECT_NE(item.detail.find("3 loose objects"), std::string::npos) << item.detail;
  EXPECT_NE(item.detail.find("1 garbage file"), std::string::npos) << item.detail;

  EXPECT_EQ(item.action.perform(), std::nullopt);
  EXPECT_NE(testing::sh("git -C '" + path + "' count-objects -v").find("count: 0\n"), std::string::npos);
}

// What git gc frees is what .git lost while it ran, counted and recorded as such: count-objects
// can promise 210 MB of loose objects where packing them wins back a few kilobytes. The list keeps
// its figure, which it calls an estimate.
TEST_F(GitReposLoad, CompactingFreesWhatTheGitFolderLost) {
  if (auto missing = GitSafety::confinementMissing()) GTEST_SKIP() << missing->why;
  fakeGit();
  std::string path = code + "/real";
  testing::makeDirs(path);
  std::string files;
  for (int i = 0; i < 19; ++i) files += " f" + std::to_string(i);
  testing::sh("cd '" + path + "' && git init -q && for f in" + files + "; do echo $f > $f; done && git add . && "
              "git commit -qm files");
  testing::writeFile(tools + "/report-real", "count: 21\nsize: 205228\nsize-pack: 0\n");
  auto result = GitRepos::load();
  ASSERT_EQ(result.groups.size(), 1u);
  const OrvItem item = result.groups[0]->items()[0];
  ASSERT_EQ(item.freeable, 210'153'472);
  EXPECT_NE(item.detail.find("savings are an estimate"), std::string::npos) << item.detail;

  // The listing's figures came from the stand-in; git itself compacts, as a confined git may
  // start git's own program only, not a script's shell.
  std::filesystem::remove(tools + "/git");
  std::filesystem::create_symlink("/usr/bin/git", tools + "/git");
  const long long before = testing::duBytes(path + "/.git");
  const Road::Result done = Road::run({.items = {Road::itemOf(item, "Developer")}});
  const long long after = testing::duBytes(path + "/.git");
  ASSERT_EQ(done.whole, 1) << (done.failures.empty() ? "" : done.failures.front());
  EXPECT_EQ(done.bytes, std::max(0LL, before - after));
  EXPECT_LT(done.bytes, 1'000'000);
  const auto records = History::all();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bytes, done.bytes);
  EXPECT_EQ(records[0].name, path);
  // The item has no restore hint: its record keeps the item's detail as its restore text.
  EXPECT_EQ(item.restoreHint, std::nullopt);
  EXPECT_EQ(records[0].restore, item.detail);
  // The repository is still there, smaller: what lists it measures again rather than dropping it.
  EXPECT_TRUE(done.change.gone.empty());
  EXPECT_EQ(done.change.changed, std::vector<std::string>{path + "/.git"});

  // Gone before its turn: git isn't run, nothing is freed or recorded.
  std::filesystem::remove_all(path);
  const Road::Result again = Road::run({.items = {Road::itemOf(item, "Developer")}});
  EXPECT_EQ(again.gone, 1);
  EXPECT_EQ(History::all().size(), 1u);
}

TEST_F(GitReposLoad, NotesWhenGitIsMissing) {
  bool passed = false;
  auto why = testing::withToolHidden("/usr/bin/git", "git", listedWithoutGit, {}, passed);
  if (why) GTEST_SKIP() << *why;
  EXPECT_TRUE(passed);
}

}  // namespace
}  // namespace orvane
