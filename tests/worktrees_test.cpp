#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "cli/CLI.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "fixtures/CurrentGit.h"
#include "fixtures/Fixtures.h"
#include "fixtures/GitProjects.h"
#include "fixtures/StandIn.h"
#include "providers/developer/Worktrees.h"

namespace orvane {
namespace {

using testing::FixtureHome;
using testing::TempDir;

TEST(WorktreesParse, ReadsBlocksAndSkipsThoseWithoutAPath) {
  const std::string text =
      "worktree /code/app\nHEAD 1111\nbranch refs/heads/main\n\n"
      "worktree /code/feature\nHEAD 2222\nbranch refs/heads/team/refs/heads/x\nlocked reason\n\n"
      "worktree /code/gone\nHEAD 3333\ndetached\nprunable gitdir file points to non-existent location\n\n"
      "HEAD 4444\nbranch refs/heads/orphan\n\n"
      "worktree /code/bare\nbare\n\n";
  auto entries = Worktrees::parse(text);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].path, "/code/app");
  EXPECT_EQ(entries[0].branch, "main");
  EXPECT_FALSE(entries[0].locked || entries[0].prunable);
  EXPECT_EQ(entries[1].branch, "team/x");
  EXPECT_TRUE(entries[1].locked);
  EXPECT_EQ(entries[2].branch, "detached HEAD");
  EXPECT_TRUE(entries[2].prunable);
  EXPECT_FALSE(entries[3].branch.has_value());
  EXPECT_TRUE(Worktrees::parse("").empty());
}

// A fixture home with a project root and git identity; repositories are made with real git.
struct WorktreesLoad : testing::GitProjects {

  std::string git(const std::string& folder, const std::string& args) {
    return testing::sh("git -C '" + folder + "' " + args + " 2>&1");
  }

  // A repository in code/<name> with one pushed commit (when `remote`) ignoring *.bin files.
  std::string repo(const std::string& name, bool remote) {
    std::string path = code + "/" + name;
    testing::makeDirs(path);
    git(path, "init -q");
    testing::writeFile(path + "/.gitignore", "*.bin\n");
    git(path, "add .gitignore");
    git(path, "commit -q -m start");
    if (remote) {
      git(home.path(), "init -q --bare " + name + ".git");
      git(path, "remote add origin '" + home / (name + ".git") + "'");
      git(path, "push -q origin main");
    }
    return path;
  }

  // An extra worktree beside the repository holding `bytes` of committed data, pushed (to a
  // branch of the worktree's name) when the repository has a remote.
  std::string worktree(const std::string& repoPath, const std::string& name, const std::string& options,
                       long long bytes) {
    std::string path = code + "/" + name;
    git(repoPath, "worktree add -q " + options + " '" + path + "'");
    if (bytes > 0) {
      testing::allocateFile(path + "/data.dat", bytes);
      git(path, "add data.dat");
      git(path, "commit -q -m data");
      testing::sh("cd '" + path + "' && if [ -n \"$(git remote)\" ]; then git push -q origin HEAD:refs/heads/" +
                  name + " 2>&1; fi");
    }
    return path;
  }

  static const OrvItem* itemNamed(const GroupPtr& group, const std::string& name) {
    for (const auto& item : group->items())
      if (item.name == name) return &item;
    return nullptr;
  }
};

TEST_F(WorktreesLoad, CleanLockedDirtyGoneAndDetachedWorktrees) {
  std::string app = repo("app", true);
  std::string clean = worktree(app, "clean", "-b clean", 512 * 1024);
  std::string locked = worktree(app, "held", "-b held", 256 * 1024);
  git(app, "worktree lock '" + locked + "'");
  std::string dirty = worktree(app, "dirty", "-b dirty", 128 * 1024);
  testing::writeFile(dirty + "/a.txt", "a");
  git(dirty, "add a.txt");
  git(dirty, "commit -q -m a");
  testing::writeFile(dirty + "/b.txt", "b");
  git(dirty, "add b.txt");
  git(dirty, "commit -q -m b");
  for (const char* name : {"c.txt", "d.txt", "e.txt"}) testing::writeFile(dirty + "/" + name, "x");
  std::string gone = worktree(app, "gone", "-b gone", 0);
  std::filesystem::remove_all(gone);
  std::string detached = worktree(app, "loose", "--detach", 16 * 1024);

  auto result = Worktrees::load();
  EXPECT_FALSE(result.note.has_value());
  ASSERT_EQ(result.groups.size(), 1u);
  const auto& group = result.groups[0];
  EXPECT_EQ(group->id, app);
  EXPECT_EQ(group->title, "app");
  EXPECT_EQ(group->subtitle, "~/code/app · 5 worktrees");
  EXPECT_EQ(group->icon, "arrow.triangle.branch");
  EXPECT_FALSE(group->lastActive.has_value());

  std::vector<std::string> order;
  for (const auto& item : group->items()) order.push_back(item.name);
  EXPECT_EQ(order, (std::vector<std::string>{"clean", "held", "dirty", "loose", "gone"}));

  std::string gitPath = *Shell::which("git");
  const OrvItem* c = itemNamed(group, "clean");
  EXPECT_EQ(c->id, clean);
  EXPECT_EQ(c->badges, (std::vector<Badge>{{"clean", Badge::Tone::info}, {"safe to remove", Badge::Tone::ok}}));
  EXPECT_TRUE(c->selected);
  EXPECT_FALSE(c->warning.has_value());
  EXPECT_EQ(c->revealPath, clean);
  EXPECT_EQ(c->detail.rfind("Last commit ", 0), 0u);
  EXPECT_EQ(c->detail.substr(c->detail.find(" · ")), " · " + clean);
  EXPECT_GE(*c->freeable, testing::allocated(clean + "/data.dat"));
  // Git's command, run by a closure that tells what a removal git left half-done left behind.
  EXPECT_EQ(c->action.kind, OrvAction::Kind::custom);
  EXPECT_EQ(c->action.commands, (std::vector<std::vector<std::string>>{
                                    {gitPath, "-C", app, "worktree", "remove", "--force", clean}}));

  const OrvItem* h = itemNamed(group, "held");
  EXPECT_EQ(h->badges, (std::vector<Badge>{{"held", Badge::Tone::info},
                                           {"locked", Badge::Tone::danger},
                                           {"safe to remove", Badge::Tone::ok}}));
  EXPECT_FALSE(h->selected);
  EXPECT_EQ(h->warning, "held: is locked");
  EXPECT_EQ(h->action.commands[0],
            (std::vector<std::string>{gitPath, "-C", app, "worktree", "remove", "--force", "--force", locked}));

  const OrvItem* d = itemNamed(group, "dirty");
  EXPECT_EQ(d->badges, (std::vector<Badge>{{"dirty", Badge::Tone::info},
                                           {"3 uncommitted", Badge::Tone::warn},
                                           {"2 unpushed", Badge::Tone::warn}}));
  EXPECT_FALSE(d->selected);
  EXPECT_EQ(d->warning, "dirty: uncommitted changes, commits not on any remote");

  const OrvItem* g = itemNamed(group, "gone");
  EXPECT_EQ(g->detail, "Folder is gone; git still tracks it");
  EXPECT_EQ(g->size, 0);
  EXPECT_EQ(g->freeable, 0);
  EXPECT_EQ(g->badges, (std::vector<Badge>{{"missing", Badge::Tone::danger}}));
  EXPECT_TRUE(g->selected);
  EXPECT_FALSE(g->revealPath.has_value());
  EXPECT_FALSE(g->warning.has_value());

  const OrvItem* l = itemNamed(group, "loose");
  EXPECT_EQ(l->badges.front(), (Badge{"detached HEAD", Badge::Tone::info}));
  EXPECT_TRUE(l->selected);

  // The actions do what they say: removing the clean worktree and pruning the gone one.
  EXPECT_EQ(c->action.perform(), std::nullopt);
  EXPECT_FALSE(testing::exists(clean));
  EXPECT_EQ(g->action.perform(), std::nullopt);
  EXPECT_EQ(git(app, "worktree list --porcelain").find(gone), std::string::npos);
}

// Removing a worktree deletes its ignored files and its submodules' checkouts and repositories
// with it: each makes it unsafe, whatever .gitmodules says about ignoring a submodule.
TEST_F(WorktreesLoad, IgnoredFilesAndSubmodulesAreAtStake) {
  std::string lib = repo("lib", true);
  std::string app = repo("app", true);
  // A pushed worktree of `app` holding `lib` as a pushed submodule; `.gitmodules` says to ignore it.
  auto withSubmodule = [&](const std::string& name) {
    std::string path = worktree(app, name, "-b " + name, 0);
    git(path, "submodule add -q '" + home / "lib.git" + "' lib");
    git(path, "config -f .gitmodules submodule.lib.ignore all");
    git(path, "add .gitmodules");
    git(path, "commit -q -m lib");
    git(path, "push -q origin " + name);
    return path;
  };
  const struct {
    std::string name;
    std::function<void(const std::string&)> change;
    std::optional<std::string> reason;
  } cases[] = {
      {"pristine", [](const std::string&) {}, std::nullopt},
      {"ignored", [](const std::string& wt) { testing::writeFile(wt + "/secrets.bin", "key"); }, "ignored files"},
      {"sub-edit", [](const std::string& wt) { testing::writeFile(wt + "/lib/.gitignore", "*.tmp\n"); },
       "submodule changes"},
      {"sub-new", [](const std::string& wt) { testing::writeFile(wt + "/lib/notes.txt", "mine"); },
       "submodule changes"},
      {"sub-ignored", [](const std::string& wt) { testing::writeFile(wt + "/lib/cache.bin", "mine"); },
       "submodule changes"},
      {"sub-commit", [&](const std::string& wt) {
         testing::writeFile(wt + "/lib/more.txt", "mine");
         git(wt + "/lib", "add more.txt");
         git(wt + "/lib", "commit -q -m more");
         git(wt, "add lib");
         git(wt, "commit -q -m bump");
         git(wt, "push -q origin HEAD");
       },
       "submodule commits not on any remote"},
      {"sub-branch", [&](const std::string& wt) {
         git(wt + "/lib", "checkout -q -b side");
         testing::writeFile(wt + "/lib/side.txt", "mine");
         git(wt + "/lib", "add side.txt");
         git(wt + "/lib", "commit -q -m side");
         git(wt + "/lib", "checkout -q -");
       },
       "submodule commits not on any remote"},
  };
  for (const auto& c : cases) c.change(withSubmodule(c.name));

  auto result = Worktrees::load();
  ASSERT_EQ(result.groups.size(), 1u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OrvItem* item = itemNamed(result.groups[0], c.name);
    ASSERT_TRUE(item);
    bool safe = std::any_of(item->badges.begin(), item->badges.end(),
                            [](const Badge& b) { return b.text == "safe to remove"; });
    EXPECT_EQ(safe, !c.reason);
    EXPECT_EQ(item->selected, !c.reason);
    EXPECT_EQ(item->warning, c.reason ? std::optional<std::string>(c.name + ": " + *c.reason) : std::nullopt);
  }
}

TEST_F(WorktreesLoad, RepositoryWithoutRemoteHasNothingSafe) {
  std::string solo = repo("solo", false);
  worktree(solo, "solo-wt", "-b side", 0);
  auto result = Worktrees::load();
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0]->subtitle, "~/code/solo · 1 worktree");
  const auto& item = result.groups[0]->items()[0];
  EXPECT_EQ(item.badges, (std::vector<Badge>{{"side", Badge::Tone::info}, {"no remote", Badge::Tone::warn}}));
  EXPECT_FALSE(item.selected);
  EXPECT_EQ(item.warning, "solo-wt: commits not on any remote");
}

TEST_F(WorktreesLoad, WorktreeWithoutCommitsSaysSo) {
  std::string app = repo("fresh", true);
  std::string orphan = worktree(app, "orphan", "--detach", 0);
  git(orphan, "checkout -q --orphan empty");
  git(orphan, "rm -rq --cached .");
  std::filesystem::remove(orphan + "/.gitignore");
  auto result = Worktrees::load();
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0]->items()[0].detail, "No commits · " + orphan);
}

// A failed check is unknown, not clean: the worktree gets a reason and is not pre-selected.
TEST_F(WorktreesLoad, FailedChecksAreNeverTakenAsClean) {
  std::string app = repo("shaky", true);
  std::string wt = worktree(app, "shaky-wt", "-b side", 0);
  const struct {
    std::string failing;
    std::string reason;
  } cases[] = {
      {"status", "uncommitted changes couldn't be checked"},
      {"rev-list", "unpushed commits couldn't be checked"},
  };
  for (const auto& c : cases) {
    testing::fakeGit(tools, "for a in \"$@\"; do [ \"$a\" = " + c.failing +
                                " ] && { echo 'fatal: broken' >&2; exit 128; }; done\nexec /usr/bin/git \"$@\"");
    Shell::setExtraSearchPaths({tools});
    auto result = Worktrees::load();
    ASSERT_EQ(result.groups.size(), 1u) << c.failing;
    const auto& item = result.groups[0]->items()[0];
    EXPECT_FALSE(item.selected) << c.failing;
    EXPECT_EQ(item.warning, "shaky-wt: " + c.reason) << c.failing;
    for (const auto& badge : item.badges) EXPECT_NE(badge.text, "safe to remove") << c.failing;
  }
}

// A query that never ends (held by something on disk that no check knows of) is stopped at the
// time-out, and the worktree's other queries aren't asked, each of which would wait as long: the
// worktree is unknown, never clean, and the listing goes on.
TEST_F(WorktreesLoad, AQueryThatNeverEndsStopsTheWorktreesQueries) {
  std::string app = repo("stuck", true);
  std::string wt = worktree(app, "stuck-wt", "-b side", 0);
  const std::string calls = home / "calls.log";
  // Each call logged as the folder git works in (where -C sends it) and the words after it.
  testing::fakeGit(tools, "w=\"$*\"; echo \"$(cd \"$2\" && pwd -P) ${w#-C * }\" >> '" + calls + "'\n"
                          "for a in \"$@\"; do [ \"$a\" = status ] && exec sleep 600; done\nexec /usr/bin/git \"$@\"");
  Shell::setExtraSearchPaths({tools});
  auto result = Worktrees::load();
  ASSERT_EQ(result.groups.size(), 1u);
  const auto& item = result.groups[0]->items()[0];
  EXPECT_FALSE(item.selected);
  EXPECT_EQ(item.warning, "stuck-wt: uncommitted changes couldn't be checked, unpushed commits couldn't be checked, "
                          "submodules couldn't be checked");
  const std::string asked = testing::readFile(calls);
  const std::string status = wt + " status";
  ASSERT_NE(asked.find(status), std::string::npos) << asked;
  for (const char* later : {" rev-list ", " ls-files ", " log "})
    EXPECT_EQ(asked.find(wt + later), std::string::npos) << later << " was asked after the stopped status";
}

TEST_F(WorktreesLoad, NotesWhenNoExtraWorktreeExists) {
  std::string app = repo("single", true);
  testing::makeDirs(app + "/.git/worktrees");  // the folder alone, only the main worktree listed
  auto result = Worktrees::load();
  EXPECT_TRUE(result.groups.empty());
  EXPECT_EQ(result.note, "No extra git worktrees found in your project folders.");
}

TEST_F(WorktreesLoad, GroupsSortByTotalAndCheckoutsWithAGitFileArePassedOver) {
  std::string small = repo("small", true);
  worktree(small, "small-wt", "-b s", 16 * 1024);
  std::string big = repo("big", true);
  std::string bigWt = worktree(big, "big-wt", "-b b", 256 * 1024);
  worktree(big, "big-wt2", "-b b2", 0);
  auto result = Worktrees::load();
  ASSERT_EQ(result.groups.size(), 2u);  // the worktree checkouts themselves are no repositories
  EXPECT_EQ(result.groups[0]->id, big);
  EXPECT_EQ(result.groups[0]->items()[0].id, bigWt);
  EXPECT_EQ(result.groups[1]->id, small);
}

// Overlapping roots (the home folder and a code folder in it) list each worktree once.
TEST_F(WorktreesLoad, OverlappingRootsListEachWorktreeOnce) {
  std::string app = repo("app", true);
  std::string side = worktree(app, "side", "-b side", 0);
  OrvSettings::setRoots({home.path(), code, code + "/"});
  auto result = Worktrees::load();
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0]->subtitle, "~/code/app · 1 worktree");
  ASSERT_EQ(result.groups[0]->items().size(), 1u);
  EXPECT_EQ(result.groups[0]->items()[0].id, side);
}

// The removal guard holds for what git removes as for a delete: a worktree outside the home folder
// and the project roots is listed, but not pre-selected, and git is never asked to remove it.
TEST_F(WorktreesLoad, WorktreesOutsideTheGuardAreLeftInPlace) {
  TempDir outside;
  std::string app = repo("app", true);
  std::string far = outside / "far";
  git(app, "worktree add -q -b far '" + far + "'");
  git(far, "push -q origin far");
  auto result = Worktrees::load();
  ASSERT_EQ(result.groups.size(), 1u);
  const OrvItem* item = itemNamed(result.groups[0], "far");
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->selected);
  EXPECT_EQ(item->warning, "far: outside the folders Orvane may delete from");
  EXPECT_EQ(item->action.perform(), Failure{"Refused to let git remove or rewrite " + far});
  EXPECT_NE(Worktrees::removalWhileClean(*Shell::which("git"), app, far, item->action.named).perform(), std::nullopt);
  EXPECT_TRUE(testing::exists(far + "/.git"));
  EXPECT_NE(git(app, "worktree list --porcelain").find(far), std::string::npos);
}

struct Flavour {
  const char* name;
  bool current;  // the current git unpacked for the test; else Debian's /usr/bin/git
};

void PrintTo(const Flavour& flavour, std::ostream* out) { *out << flavour.name; }

// systemd's name for a unit mounted at `path`: "/" between names becomes "-", and every byte but
// letters, digits, ":", "_" and a "." not leading a name becomes "\xNN".
std::string unitName(const std::string& path, const std::string& suffix) {
  std::string name;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c == '/') name += '-';
    else if (std::isalnum(c) || c == ':' || c == '_' || (c == '.' && path[i - 1] != '/')) name += static_cast<char>(c);
    else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      name += escaped;
    }
  }
  return name + suffix;
}

// Disks mounted outside the removable-media folders, each named where the system is told to mount
// it (fstab, an automount unit's Where=, a mount unit's own name), with a worktree on each and a
// change staged in it, run with Debian's git and the current one. When a disk is away its empty
// mount folder stays: the worktree on it is missing, but git's record of it, its index and the
// staged change are still needed.
class WorktreesOnDisks : public WorktreesLoad, public ::testing::WithParamInterface<Flavour> {
 protected:
  testing::TempDir system{"orvane-system"};
  const std::string table = system / "mounts", fstab = system / "fstab", units = system / "units";
  const std::string ssd = home / "ssd", usb = home / "usb", data = home / "data";
  std::optional<testing::ScopedEnv> path;

  void SetUp() override {
    WorktreesLoad::SetUp();
    std::string real = "/usr/bin/git";
    if (GetParam().current) {
      real = home / ".local/libexec/git";
      if (auto why = testing::unpackCurrentGit(real)) GTEST_SKIP() << *why;
    }
    // The fixtures are built, and Orvane runs, with the same git: a link to it, since a git
    // confined to its repository may start git's own program only, not a script's shell.
    testing::makeDirs(tools);
    std::filesystem::create_symlink(real, tools + "/git");
    path.emplace("PATH", tools + ":" + std::getenv("PATH"));
    Shell::setExtraSearchPaths({tools});
    testing::writeFile(fstab, "UUID=1 / ext4 defaults 0 1\nUUID=2 " + ssd + " ext4 nofail 0 2\n");
    testing::writeFile(units + "/" + unitName(usb, ".automount"), "[Automount]\nWhere=" + usb + "\n");
    testing::writeFile(units + "/" + unitName(data, ".mount"), "[Mount]\nWhat=/dev/sdc1\nType=xfs\n");
    mounted({});
    Worktrees::setMountSources(platform::MountSources{.table = table, .fstab = fstab, .unitFolders = {units}});
  }
  void TearDown() override {
    Worktrees::setMountSources(std::nullopt);
    WorktreesLoad::TearDown();
  }

  // The mount table: the root, and the disks that are there.
  void mounted(const std::vector<std::string>& disks) {
    std::string lines = "/dev/vda / ext4 rw 0 0\n";
    for (const auto& disk : disks) lines += "/dev/sdx " + disk + " ext4 rw 0 0\n";
    testing::writeFile(table, lines);
  }

  // A worktree with a change staged in it.
  void staged(const std::string& repoPath, const std::string& at, const std::string& branch) {
    git(repoPath, "worktree add -q -b " + branch + " '" + at + "'");
    testing::writeFile(at + "/staged.txt", "staged\n");
    git(at, "add staged.txt");
  }

  static const OrvItem* itemWithId(const GroupPtr& group, const std::string& id) {
    for (const auto& item : group->items())
      if (item.id == id) return &item;
    return nullptr;
  }
};

TEST_P(WorktreesOnDisks, AWorktreeOnADiskThatIsAwayKeepsItsRecordWhereverTheDiskIsMounted) {
  const std::string app = repo("app", true);
  // At the top of a disk, the disk's own top folder (a worktree may take a mount point's empty
  // folder as its own), and deeper.
  const std::string top = ssd + "/feature", whole = usb, deep = data + "/wt/deep", gone = code + "/gone";
  testing::makeDirs(usb);
  staged(app, top, "top");
  staged(app, whole, "whole");
  staged(app, deep, "deep");
  staged(app, gone, "gone");
  // The disks go away, leaving their mount folders; the other worktree is deleted by hand.
  for (const auto& disk : {ssd, usb, data}) {
    std::filesystem::remove_all(disk);
    testing::makeDirs(disk);
  }
  std::filesystem::remove_all(gone);

  auto result = Worktrees::load();
  ASSERT_EQ(result.groups.size(), 1u);
  const auto& group = result.groups[0];
  for (const auto& away : {top, whole, deep}) {
    SCOPED_TRACE(away);
    const OrvItem* item = itemWithId(group, away);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->selected);
    EXPECT_EQ(item->warning, item->name + ": its folder can't be found; is its disk connected?");
    EXPECT_EQ(item->detail, "Folder can't be found; is its disk connected?");
  }
  const OrvItem* byHand = itemWithId(group, gone);
  ASSERT_TRUE(byHand);
  EXPECT_TRUE(byHand->selected) << byHand->warning.value_or("");

  // The plan and the JSON show the git command the removal runs.
  const std::string command = CLI::commandText({"git", "-C", app, "worktree", "remove", gone});
  EXPECT_EQ(CLI::describe(byHand->action), command);
  EXPECT_EQ(CLI::itemJSON(*byHand)["action"], command);

  // The clean drops the record of the worktree deleted by hand, and only that.
  for (const auto& item : group->items())
    if (item.selected) {
      EXPECT_EQ(item.action.perform(), std::nullopt) << item.name;
    }
  EXPECT_FALSE(testing::exists(app + "/.git/worktrees/gone"));
  for (const char* record : {"feature", "usb", "deep"}) {
    SCOPED_TRACE(record);
    const std::string index = app + "/.git/worktrees/" + record + "/index";
    ASSERT_TRUE(testing::exists(index));
    EXPECT_NE(testing::readFile(index).find("staged.txt"), std::string::npos) << "the staged change is kept";
  }

  // With its disk mounted, a worktree missing from it, in a folder that is there, was deleted by
  // hand.
  mounted({ssd, usb, data});
  const auto again = Worktrees::load();
  ASSERT_EQ(again.groups.size(), 1u);
  const OrvItem* deleted = itemWithId(again.groups[0], top);
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->selected) << deleted->warning.value_or("");
  EXPECT_EQ(deleted->detail, "Folder is gone; git still tracks it");
}

INSTANTIATE_TEST_SUITE_P(BothGits, WorktreesOnDisks,
                         ::testing::Values(Flavour{"debian", false}, Flavour{"current", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
