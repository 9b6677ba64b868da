#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "core/GitSafety.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "fixtures/CurrentGit.h"
#include "fixtures/Fixtures.h"
#include "fixtures/Results.h"
#include "platform/Text.h"
#include "providers/developer/GitRepos.h"
#include "providers/developer/Worktrees.h"

// Repositories found under a project root that configure commands of their own, run through
// Orvane with the current git and with Debian's. Orvane finds the real git at ~/.local/bin/git
// (where it looks for git first), which is first on PATH too, so git's own steps (gc's repack and
// prune) run the same git; every git that starts records its arguments through git's own trace
// (GIT_TRACE2_EVENT), except those the kernel holds to a repository, which may not write the
// trace (nor anything else) outside it.
namespace orvane {
namespace {

using testing::FixtureHome;
using testing::TempDir;

using Flavour = testing::GitFlavour;

class PlantedRepositories : public ::testing::TestWithParam<Flavour> {
 protected:
  FixtureHome home;
  const std::string code = home / "code";
  const std::string markers = home / "markers";
  const std::string calls = home / "calls.log";
  std::string realGit;
  std::optional<testing::ScopedEnv> path, trace;

  void SetUp() override {
    if (auto why = testing::chooseGit(GetParam(), home.path(), realGit)) GTEST_SKIP() << *why;
    testing::writeGitConfig(home);
    testing::makeDirs(code);
    testing::makeDirs(markers);
    testing::putGitFirst(home.path(), realGit, path);
    trace.emplace("GIT_TRACE2_EVENT", calls);
    OrvSettings::setRoots({code});
  }

  // Builds fixtures with the real git, unrecorded, with hooks and automatic housekeeping off so
  // nothing planted runs while building. `git submodule` is a script the single-binary current
  // git lacks, so submodules are always added by Debian's git.
  std::string git(const std::string& folder, const std::string& args) {
    const std::string& builder = args.starts_with("submodule") ? std::string("/usr/bin/git") : realGit;
    return testing::sh("env -u GIT_TRACE2_EVENT '" + builder +
                       "' -c core.hooksPath=/dev/null -c gc.auto=0 -c maintenance.auto=false -C '" + folder + "' " + args +
                       " 2>/dev/null");
  }

  static void append(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::app) << text;
  }

  // Configuration that writes the marker `name` whenever git updates an index, which git status
  // does when files' times changed.
  std::string hook(const std::string& name) {
    return "[hook \"planted\"]\n\tcommand = echo ran >> '" + markers + "/" + name + "'\n\tevent = post-index-change\n";
  }

  // code/<name>: a repository with a pushed commit, a linked worktree code/<name>-side on a pushed
  // branch, and a garbage file in its object store that puts it on the git screen.
  std::string project(const std::string& name) {
    const std::string repo = code + "/" + name, remote = home / ("remotes/" + name + ".git");
    testing::makeDirs(repo);
    git(repo, "init -q");
    testing::writeFile(repo + "/a.txt", "a\n");
    git(repo, "add a.txt");
    git(repo, "commit -q -m start");
    git(home.path(), "init -q --bare '" + remote + "'");
    git(repo, "remote add origin '" + remote + "'");
    git(repo, "push -q origin main");
    git(repo, "worktree add -q -b side '" + repo + "-side'");
    git(repo + "-side", "push -q origin side");
    testing::writeFile(repo + "/.git/objects/pack/leftover.txt", "junk");
    return repo;
  }

  // A pushed submodule `lib` added to the side worktree of `repo`.
  void sideSubmodule(const std::string& repo) {
    const std::string lib = home / "remotes/lib";
    if (!testing::exists(lib)) {
      git(home.path(), "init -q '" + lib + "'");
      testing::writeFile(lib + "/l.txt", "l\n");
      git(lib, "add l.txt");
      git(lib, "commit -q -m lib");
    }
    git(repo + "-side", "submodule add -q '" + lib + "' lib");
    git(repo + "-side", "commit -q -m lib");
    git(repo + "-side", "push -q origin side");
  }

  std::vector<std::string> ran() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(markers)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every git that started: the work tree it found, as git itself reports it (Orvane names the
  // folder by a descriptor, -C /proc/self/fd/3, not by its path), then its arguments, joined by spaces
  // ("/home/code/app git status …").
  std::vector<std::string> recorded() {
    if (!testing::exists(calls)) return {};
    std::vector<std::string> lines;
    std::map<std::string, std::size_t> bySession;
    std::ifstream in(calls);
    for (std::string line; std::getline(in, line);) {
      const auto event = nlohmann::json::parse(line, nullptr, false);
      if (event.is_discarded()) continue;
      const std::string kind = event.value("event", ""), session = event.value("sid", "");
      if (kind == "start") {
        std::vector<std::string> words;
        for (const auto& word : event["argv"]) words.push_back(word.get<std::string>());
        bySession[session] = lines.size();
        lines.push_back(joined(words, " "));
      } else if (kind == "def_repo" && bySession.contains(session) && event.contains("worktree") &&
                 event["worktree"].is_string()) {
        std::string& started = lines[bySession[session]];
        started = event["worktree"].get<std::string>() + " " + started;
      }
    }
    return lines;
  }
};

TEST_P(PlantedRepositories, RepositoriesThatConfigureCommandsAreNeverRun) {
  const std::string app = project("app");  // plants nothing: run as ever

  const std::string config = project("config");
  append(config + "/.git/config", hook("config"));

  const std::string perWorktree = project("worktree-config");
  git(perWorktree, "config extensions.worktreeConfig true");
  append(perWorktree + "/.git/worktrees/worktree-config-side/config.worktree", hook("worktree-config"));

  const std::string submodule = project("submodule");
  sideSubmodule(submodule);
  append(submodule + "/.git/worktrees/submodule-side/modules/lib/config", hook("submodule"));

  // A submodule checked out with a .git folder of its own, as older git left them.
  const std::string unabsorbed = project("unabsorbed");
  git(home.path(), "clone -q '" + home / "remotes/app.git" + "' '" + unabsorbed + "-side/vendor'");
  testing::writeFile(unabsorbed + "-side/.gitmodules",
                     "[submodule \"vendor\"]\n\tpath = vendor\n\turl = " + home / "remotes/app.git" + "\n");
  git(unabsorbed + "-side", "add .gitmodules vendor");
  git(unabsorbed + "-side", "commit -q -m vendor");
  git(unabsorbed + "-side", "push -q origin side");
  append(unabsorbed + "-side/vendor/.git/config", hook("unabsorbed"));

  const std::string include = project("include");
  append(include + "/.git/config", "[includeIf \"gitdir:" + code + "/\"]\n\tpath = planted.conf\n");
  testing::writeFile(include + "/.git/planted.conf", hook("include"));

  const std::string update = project("update-command");
  append(update + "/.git/config", "[submodule \"lib\"]\n\tupdate = !echo ran >> '" + markers + "/update-command'\n");

  const std::string gcHook = project("gc-hook");
  append(gcHook + "/.git/config", "[gc]\n\trecentObjectsHook = echo ran >> '" + markers + "/gc-hook'\n");
  git(gcHook, "hash-object -w --stdin < /dev/null");

  // New times, same contents: git status refreshes the index, which is when the hooks would run.
  for (const auto& folder : {app, config, perWorktree, submodule, unabsorbed, include, update, gcHook}) {
    testing::setAge(folder + "-side/a.txt", -5);
    testing::setAge(folder + "/a.txt", -5);
  }
  testing::setAge(submodule + "-side/lib/l.txt", -5);
  testing::setAge(unabsorbed + "-side/vendor/a.txt", -5);
  std::filesystem::remove(calls);

  const struct {
    std::string repo;
    std::string key;
  } planted[] = {
      {config, "hook.planted.command"},   {perWorktree, "hook.planted.command"},
      {submodule, "hook.planted.command"}, {unabsorbed, "hook.planted.command"},
      {include, "hook.planted.command"},  {update, "submodule.lib.update"},
      {gcHook, "gc.recentobjectshook"},
  };

  auto listed = testing::runOrvane({"worktrees"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(ran(), std::vector<std::string>{}) << "orvane worktrees";

  auto worktrees = Worktrees::load();
  auto repos = GitRepos::load();
  ASSERT_EQ(repos.groups.size(), 1u);
  for (const auto& p : planted) {
    SCOPED_TRACE(p.repo);
    const std::string why = "repository settings not checked: " + p.key;
    for (const OrvItem* item : {testing::itemWithId(worktrees.groups, p.repo + "-side"), testing::itemWithId(repos.groups, p.repo)}) {
      ASSERT_TRUE(item);
      EXPECT_EQ(item->warning, item->name + ": " + why);
      EXPECT_FALSE(item->selected);
      EXPECT_EQ(item->action.perform(), Failure{why});
    }
    auto direct = Shell::run(home / ".local/bin/git", {"-C", p.repo + "-side", "status"}, 60);
    EXPECT_EQ(direct.code, -1);
    EXPECT_NE(direct.err.find(why), std::string::npos) << direct.err;
    EXPECT_TRUE(testing::exists(p.repo + "-side"));
  }
  EXPECT_EQ(ran(), std::vector<std::string>{}) << "loading, acting and running git directly";

  for (const auto& line : recorded())
    for (const auto& p : planted) EXPECT_EQ(line.find(p.repo), std::string::npos) << "git was started: " << line;

  // The repository that configures nothing is run as ever: listed, inspected and cleaned.
  const OrvItem* appSide = testing::itemWithId(worktrees.groups, app + "-side");
  ASSERT_TRUE(appSide);
  EXPECT_TRUE(appSide->selected) << appSide->warning.value_or("");
  const OrvItem* appRepo = testing::itemWithId(repos.groups, app);
  ASSERT_TRUE(appRepo);
  EXPECT_EQ(appRepo->action.perform(), std::nullopt);
  EXPECT_NE(git(app, "count-objects -v").find("count: 0\n"), std::string::npos);
  EXPECT_EQ(appSide->action.perform(), std::nullopt);
  EXPECT_FALSE(testing::exists(app + "-side"));
  const auto lines = recorded();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(app + "-side") != std::string::npos; }));
}

// Repositories as git init, clone, worktree add, sparse-checkout and submodule add write them pass,
// and Orvane runs git on them as before.
TEST_P(PlantedRepositories, RepositoriesAsGitWritesThemAreRun) {
  const std::string app = project("app");
  sideSubmodule(app);
  git(app, "submodule add -q '" + home / "remotes/lib" + "' lib");
  git(app, "commit -q -m lib");
  git(app, "push -q origin main");
  const std::string cloned = code + "/cloned";
  git(home.path(), "clone -q '" + home / "remotes/app.git" + "' '" + cloned + "'");
  git(cloned, "worktree add -q -b other '" + code + "/cloned-other'");
  git(cloned, "push -q origin other");
  git(cloned, "sparse-checkout set --no-cone /a.txt");
  git(home.path(), "clone -q --filter=blob:none 'file://" + home / "remotes/app.git" + "' '" + code + "/partial'");
  git(home.path(), "clone -q --bare '" + home / "remotes/app.git" + "' '" + code + "/bare.git'");
  std::filesystem::remove(calls);

  for (const auto& folder : {app, app + "-side", app + "/lib", app + "-side/lib", cloned, code + "/cloned-other",
                             code + "/partial", code + "/bare.git"}) {
    auto refusal = GitSafety::Repository::find(folder).settingsRefusal();
    EXPECT_FALSE(refusal) << folder << ": " << refusal->reason << " in " << refusal->file;
  }

  auto worktrees = Worktrees::load();
  for (const auto& id : {app + "-side", code + "/cloned-other"}) {
    const OrvItem* item = testing::itemWithId(worktrees.groups, id);
    ASSERT_TRUE(item) << id;
    EXPECT_TRUE(item->selected) << item->warning.value_or("");
  }
  auto repos = GitRepos::load();
  const OrvItem* repo = testing::itemWithId(repos.groups, app);
  ASSERT_TRUE(repo);
  EXPECT_EQ(repo->action.perform(), std::nullopt);
  EXPECT_NE(git(app, "count-objects -v").find("count: 0\n"), std::string::npos);
  const auto lines = recorded();
  for (const auto& folder : {app + "-side", app + "-side/lib", code + "/cloned-other"}) {
    const std::string started = folder + " ";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(started) != std::string::npos; }))
        << folder;
  }
}

// Git looks for a repository in its starting folder and in every folder above. A folder with no
// repository inside a repository that configures a hook must stay a folder with no repository,
// whatever the environment names.
TEST_P(PlantedRepositories, GitStaysOnTheFolderItWasCheckedFor) {
  const std::string outer = project("outer");
  append(outer + "/.git/config", hook("outer"));
  testing::writeFile(outer + "/plain/b.txt", "b\n");
  testing::setAge(outer + "/a.txt", -5);
  testing::ScopedEnv gitDir("GIT_DIR", outer + "/.git");
  auto result = Shell::run(home / ".local/bin/git", {"-C", outer + "/plain", "status", "--porcelain"}, 60);
  EXPECT_NE(result.code, 0);
  EXPECT_NE(result.err.find("not a git repository"), std::string::npos) << result.err;
  EXPECT_EQ(ran(), std::vector<std::string>{});
}

// A repository planted beside the user's (only what git init writes, so nothing for the allowlist
// to refuse) whose git folder, or a part of it that git gc rewrites, is a link into the user's
// repository, or that borrows the user's objects. Git gc run there would delete every object and
// ref of the user's; it is refused, says why, and the user's repository stays whole.
TEST_P(PlantedRepositories, PlantedLinksNeverLeadGitIntoTheUsersRepository) {
  const std::string app = project("app");
  git(app, "pack-refs --all");
  git(app, "branch extra");
  testing::writeFile(home / "unreached.txt", "nothing reaches this\n");
  const std::string unreached = trim(git(app, "hash-object -w '" + home / "unreached.txt" + "'"));
  const std::string refsBefore = git(app, "for-each-ref");
  const std::string reflogBefore = testing::readFile(app + "/.git/logs/HEAD");

  const struct {
    std::string name;
    std::string entry;   // below the planted repository
    std::string target;  // where its link leads; empty for the alternates file
    std::string reason;
  } planted[] = {
      {"objects", ".git/objects", app + "/.git/objects", "git would write through a link: .git/objects is a symbolic link"},
      {"pack", ".git/objects/pack", app + "/.git/objects/pack",
       "git would write through a link: .git/objects/pack is a symbolic link"},
      {"refs", ".git/refs", app + "/.git/refs", "git would write through a link: .git/refs is a symbolic link"},
      {"packed-refs", ".git/packed-refs", app + "/.git/packed-refs",
       "git would write through a link: .git/packed-refs is a symbolic link"},
      {"logs", ".git/logs", app + "/.git/logs", "git would write through a link: .git/logs is a symbolic link"},
      {"git-folder", ".git", app + "/.git", "git would write through a link: .git is a symbolic link"},
      {"alternates", ".git/objects/info/alternates", "",
       "it borrows objects from another repository (.git/objects/info/alternates)"},
  };
  for (const auto& p : planted) {
    const std::string folder = code + "/downloads/" + p.name;
    testing::makeDirs(folder);
    git(folder, "init -q");
    const std::string entry = folder + "/" + p.entry;
    if (p.target.empty()) {
      testing::writeFile(entry, app + "/.git/objects\n");
    } else {
      std::filesystem::remove_all(entry);
      std::filesystem::create_symlink(p.target, entry);
    }
    testing::writeFile(folder + "/.git/objects/pack/junk-" + p.name + ".txt", "junk");  // puts it on the git screen
  }

  auto repos = GitRepos::load();
  for (const auto& p : planted) {
    SCOPED_TRACE(p.name);
    const std::string folder = code + "/downloads/" + p.name;
    const OrvItem* item = testing::itemWithId(repos.groups, folder);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->warning, p.name + ": " + p.reason);
    EXPECT_FALSE(item->selected);
    auto failure = item->action.perform();
    EXPECT_NE(failure.value_or(Failure{}).why.find(p.reason), std::string::npos) << failure.value_or(Failure{"(git ran)"}).why;
    for (const auto& command : {std::vector<std::string>{"gc", "--prune=now"}, {"reflog", "expire", "--expire=now", "--all"},
                                {"repack", "-a", "-d"}, {"prune", "--expire=now"}}) {
      std::vector<std::string> arguments = {"-C", folder};
      arguments.insert(arguments.end(), command.begin(), command.end());
      auto direct = Shell::run(home / ".local/bin/git", arguments, 60);
      EXPECT_EQ(direct.code, -1) << command[0] << ": " << direct.err;
      EXPECT_NE(direct.err.find(p.reason), std::string::npos) << direct.err;
    }
  }

  // Nothing of the user's repository went: every ref, the reflog and the object nothing reaches.
  EXPECT_EQ(git(app, "for-each-ref"), refsBefore);
  EXPECT_EQ(testing::readFile(app + "/.git/logs/HEAD"), reflogBefore);
  EXPECT_EQ(git(app, "cat-file -t " + unreached), "blob\n");
  EXPECT_EQ(git(app, "fsck --no-progress --no-dangling && echo whole"), "whole\n");
}

// extensions.refStorage with a payload is a folder where git 2.55 keeps the repository's refs: a
// planted repository naming the user's git folder, or any folder of the user's, has its refs
// packed and its reflog expired there by git gc. Only the bare formats pass.
TEST_P(PlantedRepositories, ExtensionsThatNameAPlaceAreRefused) {
  const std::string app = project("app");
  const std::string notes = home / "Documents/notes";
  testing::writeFile(notes + "/todo.txt", "mine\n");
  const std::string refsBefore = git(app, "for-each-ref");
  const std::string reflogBefore = testing::readFile(app + "/.git/logs/HEAD");
  const struct {
    std::string name;
    std::string storage;
  } planted[] = {{"into-app", "files://" + app + "/.git"}, {"into-documents", "files://~/Documents/notes"},
                 {"reftable-payload", "reftable://" + notes}};
  for (const auto& p : planted) {
    const std::string folder = code + "/downloads/" + p.name;
    testing::makeDirs(folder);
    git(folder, "init -q");
    testing::writeFile(folder + "/.git/config", "[core]\n\trepositoryformatversion = 1\n\tbare = false\n"
                                                "[extensions]\n\trefStorage = " + p.storage + "\n");
    testing::writeFile(folder + "/.git/objects/pack/junk.txt", "junk");
  }
  auto repos = GitRepos::load();
  for (const auto& p : planted) {
    SCOPED_TRACE(p.name);
    const std::string folder = code + "/downloads/" + p.name;
    const std::string why = "repository settings not checked: extensions.refstorage";
    const OrvItem* item = testing::itemWithId(repos.groups, folder);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->warning, p.name + ": " + why);
    EXPECT_FALSE(item->selected);
    EXPECT_EQ(item->action.perform(), Failure{why});
    auto direct = Shell::run(home / ".local/bin/git", {"-C", folder, "gc", "--prune=now"}, 60);
    EXPECT_EQ(direct.code, -1);
    EXPECT_NE(direct.err.find(why), std::string::npos) << direct.err;
  }
  EXPECT_EQ(git(app, "for-each-ref"), refsBefore);
  EXPECT_EQ(testing::readFile(app + "/.git/logs/HEAD"), reflogBefore);
  EXPECT_FALSE(testing::exists(notes + "/packed-refs"));
}

// A planted repository's worktree records naming the user's own clean, pushed checkouts: git lists
// them as its worktrees, but neither leads back, so neither is offered for removal, and git is
// never asked to remove one through it.
TEST_P(PlantedRepositories, PlantedWorktreeRecordsNeverNameTheUsersCheckouts) {
  const std::string app = project("app");
  const std::string planted = code + "/downloads/planted";
  testing::makeDirs(planted);
  git(planted, "init -q");
  testing::writeFile(planted + "/p.txt", "p\n");
  git(planted, "add p.txt");
  git(planted, "commit -q -m planted");
  git(planted, "remote add origin '" + home / "remotes/app.git" + "'");
  const std::string head = git(planted, "rev-parse HEAD");
  const struct {
    std::string id;
    std::string checkout;
    std::string why;
  } records[] = {
      {"main", app, "its .git is not the file that a linked worktree holds"},
      {"side", app + "-side", "its .git file doesn't lead to a worktree record of this repository"},
  };
  for (const auto& r : records) {
    testing::writeFile(planted + "/.git/worktrees/" + r.id + "/gitdir", r.checkout + "/.git\n");
    testing::writeFile(planted + "/.git/worktrees/" + r.id + "/HEAD", head);
    testing::writeFile(planted + "/.git/worktrees/" + r.id + "/commondir", "../..\n");
  }
  std::filesystem::remove(calls);

  auto worktrees = Worktrees::load();
  const GroupPtr* group = nullptr;
  for (const auto& g : worktrees.groups)
    if (g->id == planted) group = &g;
  ASSERT_TRUE(group);
  for (const auto& r : records) {
    SCOPED_TRACE(r.checkout);
    const OrvItem* item = testing::itemWithId({*group}, r.checkout);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->selected);
    const std::string reason = "not a worktree of this repository: " + r.why;
    EXPECT_EQ(item->warning, item->name + ": " + reason);
    for (const auto& badge : item->badges) EXPECT_NE(badge.text, "safe to remove");
    EXPECT_EQ(item->action.perform(), Failure{reason});
    auto direct = Shell::run(home / ".local/bin/git", {"-C", planted, "worktree", "remove", "--force", r.checkout}, 60);
    EXPECT_EQ(direct.code, -1);
    EXPECT_NE(direct.err.find(" is no worktree of "), std::string::npos) << direct.err;
  }
  for (const auto& line : recorded()) EXPECT_EQ(line.find("worktree remove"), std::string::npos) << line;
  EXPECT_TRUE(testing::exists(app + "/.git/HEAD"));
  EXPECT_TRUE(testing::exists(app + "-side/a.txt"));

  // The user's worktree is still offered under its own repository, whose records are git's own;
  // with the current git, also when git wrote them relative to each other.
  const OrvItem* side = nullptr;
  for (const auto& g : worktrees.groups)
    if (g->id == app) side = testing::itemWithId({g}, app + "-side");
  ASSERT_TRUE(side);
  EXPECT_TRUE(side->selected) << side->warning.value_or("");
  if (GetParam().current) {
    const std::string relative = code + "/relative";
    git(home.path(), "clone -q '" + home / "remotes/app.git" + "' '" + relative + "'");
    git(relative, "-c worktree.useRelativePaths=true worktree add -q -b near '" + relative + "-near'");
    git(relative + "-near", "push -q origin near");
    ASSERT_EQ(testing::readFile(relative + "-near/.git"), "gitdir: ../relative/.git/worktrees/relative-near\n");
    const auto listed = Worktrees::load();
    const OrvItem* near = testing::itemWithId(listed.groups, relative + "-near");
    ASSERT_TRUE(near);
    EXPECT_TRUE(near->selected) << near->warning.value_or("");
    EXPECT_EQ(near->action.perform(), std::nullopt);
    EXPECT_FALSE(testing::exists(relative + "-near"));
  }
}

// A worktree whose folder is missing because its disk is away (the folder above it is missing
// too, or it lies below a removable-media folder with no disk mounted) keeps git's record of it,
// with its index and the changes staged there; one deleted by hand is pruned, and alone.
TEST_P(PlantedRepositories, MissingWorktreesArePrunedOnlyWhenDeletedByHand) {
  const std::string app = project("app");
  const std::string away = code + "/disk/away", gone = code + "/gone";
  git(app, "worktree add -q -b away '" + away + "'");
  testing::writeFile(away + "/staged.txt", "staged\n");
  git(away, "add staged.txt");
  git(app, "worktree add -q -b gone '" + gone + "'");
  std::optional<TempDir> mount;
  std::string media;
  if (::access("/mnt", W_OK) == 0) {
    mount.emplace("orvane-test", "/mnt");  // an empty mount point, its disk not plugged in
    media = mount->path() + "/media";
    git(app, "worktree add -q -b media '" + media + "'");
    std::filesystem::remove_all(media);
  }
  std::filesystem::remove_all(code + "/disk");
  std::filesystem::remove_all(gone);

  auto worktrees = Worktrees::load();
  const OrvItem* goneItem = testing::itemWithId(worktrees.groups, gone);
  ASSERT_TRUE(goneItem);
  EXPECT_TRUE(goneItem->selected) << goneItem->warning.value_or("");
  EXPECT_EQ(goneItem->detail, "Folder is gone; git still tracks it");
  std::vector<std::string> disconnected = {away};
  if (!media.empty()) disconnected.push_back(media);
  for (const auto& path : disconnected) {
    SCOPED_TRACE(path);
    const OrvItem* item = testing::itemWithId(worktrees.groups, path);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->selected);
    EXPECT_EQ(item->warning, item->name + ": its folder can't be found; is its disk connected?");
    EXPECT_EQ(item->detail, "Folder can't be found; is its disk connected?");
  }

  // Dropping the record of the worktree deleted by hand leaves the others' records and indexes.
  EXPECT_EQ(goneItem->action.perform(), std::nullopt);
  EXPECT_FALSE(testing::exists(app + "/.git/worktrees/gone"));
  EXPECT_TRUE(testing::exists(app + "/.git/worktrees/away/index"));
  if (!media.empty()) {
    EXPECT_TRUE(testing::exists(app + "/.git/worktrees/media/index"));
  }

  // A folder that came back after the list was made is not removed with the record.
  git(app, "worktree add -q -b back '" + code + "/back'");
  std::filesystem::rename(code + "/back", code + "/back-away");
  const auto relisted = Worktrees::load();
  const OrvItem* back = testing::itemWithId(relisted.groups, code + "/back");
  ASSERT_TRUE(back);
  std::filesystem::rename(code + "/back-away", code + "/back");
  ASSERT_TRUE(back->action.perform());
  EXPECT_TRUE(testing::exists(code + "/back/a.txt"));
  EXPECT_TRUE(testing::exists(app + "/.git/worktrees/back"));
}

// A FIFO where git opens a file makes every git call there wait for a writer that never comes.
// The repository is refused before git starts, saying what is in the way, and the listing ends.
TEST_P(PlantedRepositories, FilesGitWouldWaitOnNeverHoldTheListing) {
  const struct {
    std::string name;
    std::string fifo;   // relative to the repository's folder; "<side>" is its worktree's name
    std::string shown;
    bool wholeRepository = true;  // false: only the worktree's own reading is refused
  } planted[] = {
      {"head", ".git/worktrees/<side>/HEAD", "worktrees/<side>/HEAD"},
      {"commondir", ".git/worktrees/<side>/commondir", "worktrees/<side>/commondir"},
      {"index", ".git/worktrees/<side>/index", "worktrees/<side>/index"},
      {"gitignore", "../<side>/.gitignore", ".gitignore"},
      {"gitattributes", "../<side>/.gitattributes", ".gitattributes"},
      {"exclude", ".git/info/exclude", "info/exclude"},
      {"packed-refs", ".git/packed-refs", "packed-refs"},
      {"deep", "../<side>/lib/.gitignore", "lib/.gitignore", false},
  };
  const auto expand = [](std::string text, const std::string& side) {
    for (auto at = text.find("<side>"); at != std::string::npos; at = text.find("<side>")) text.replace(at, 6, side);
    return text;
  };
  for (const auto& p : planted) {
    const std::string repo = project(p.name);
    const std::string fifo = repo + "/" + expand(p.fifo, p.name + "-side");
    std::filesystem::remove(fifo);
    testing::makeDirs(std::filesystem::path(fifo).parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
  }

  // The command line's listing ends; `timeout` only keeps a failure from holding the suite.
  auto listed = testing::sh("timeout 120 '" ORVANE_BINARY "' worktrees --json; echo \"exit $?\"");
  EXPECT_NE(listed.find("\nexit 0\n"), std::string::npos) << listed;
  for (const auto& p : planted) {
    const std::string why = "repository files not checked: " + expand(p.shown, p.name + "-side") + " is not a regular file";
    EXPECT_NE(listed.find(why), std::string::npos) << why;
  }

  auto worktrees = Worktrees::load();
  auto repos = GitRepos::load();
  for (const auto& p : planted) {
    SCOPED_TRACE(p.name);
    const std::string repo = code + "/" + p.name;
    const std::string why = "repository files not checked: " + expand(p.shown, p.name + "-side") + " is not a regular file";
    const OrvItem* side = testing::itemWithId(worktrees.groups, repo + "-side");
    ASSERT_TRUE(side);
    EXPECT_FALSE(side->selected);
    EXPECT_EQ(side->warning, side->name + ": " + why);
    EXPECT_EQ(side->action.perform(), Failure{why});
    const OrvItem* item = testing::itemWithId(repos.groups, repo);
    ASSERT_TRUE(item);
    const std::string expected = p.wholeRepository ? why : "unreachable objects are deleted right away";
    EXPECT_EQ(item->warning, item->name + ": " + expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Gits, PlantedRepositories,
                         ::testing::Values(Flavour{"current", true}, Flavour{"debian", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
