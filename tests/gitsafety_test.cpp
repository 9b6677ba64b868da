#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/GitKeyRules.h"
#include "core/GitSafety.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "fixtures/CurrentGit.h"
#include "fixtures/Fixtures.h"
#include "platform/Process.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "providers/developer/GitRepos.h"
#include "providers/developer/Worktrees.h"

namespace orvane {
namespace {

using testing::FixtureHome;
using testing::TempDir;

std::optional<GitSafety::Refusal> settingsRefusal(const std::string& folder) {
  return GitSafety::Repository::find(folder).settingsRefusal();
}

// The removal guard's answer for `arguments` (which name their folder with -C), asked of the
// repository found where they start, as start asks it.
std::optional<Failure> removalRefusal(const std::vector<std::string>& arguments) {
  auto folder = GitSafety::startFolder(arguments, "/");
  if (!folder) return Failure{"no folder"};
  return GitSafety::removalRefusal(arguments, GitSafety::Repository::find(*folder));
}

// The failure that says `why`, absent with it: the tables below give the words alone.
std::optional<Failure> failing(const std::optional<std::string>& why) {
  return why ? std::optional(Failure{*why}) : std::nullopt;
}

TEST(GitSafety, AllowlistLetsThroughOnlyKeysThatRunNothing) {
  using Value = std::optional<std::string>;
  const std::vector<std::pair<std::string, Value>> allowed = {
      {"core.repositoryformatversion", "0"}, {"core.bare", "false"}, {"core.filemode", std::nullopt},
      {"core.hookspath", ".husky/_"}, {"core.autocrlf", "input"}, {"extensions.objectformat", "sha256"},
      {"extensions.worktreeconfig", "true"}, {"remote.origin.url", "https://example.com/x.git"},
      {"remote.Up Stream.fetch", "+refs/heads/*:refs/remotes/up/*"}, {"remote.origin.promisor", "true"},
      {"branch.main.remote", "origin"}, {"branch.feature.vscode-merge-base", "origin/main"},
      {"submodule.lib.url", "../lib"}, {"submodule.lib.active", "true"}, {"submodule.lib.update", "checkout"},
      {"submodule.lib.update", "none"}, {"submodule.active", "."}, {"user.name", "Me"}, {"color.ui", "auto"},
      {"color.diff.meta", "yellow"}, {"pull.rebase", "true"}, {"push.autosetupremote", "true"},
      {"lfs.repositoryformatversion", "0"}, {"lfs.https://example.com/x.git/info/lfs.access", "basic"},
      {"include.path", "extra.conf"}, {"includeif.gitdir:~/work/.path", "~/work.conf"}, {"index.sparse", "true"},
      {"extensions.objectformat", "sha1"}, {"extensions.refstorage", "files"}, {"extensions.refstorage", "reftable"},
      {"extensions.worktreeconfig", std::nullopt}, {"extensions.preciousobjects", "1"},
      {"extensions.relativeworktrees", "true"}, {"worktree.userelativepaths", "false"},
  };
  for (const auto& [key, value] : allowed) EXPECT_TRUE(GitSafety::allowedSetting(key, value)) << key;

  const std::vector<std::pair<std::string, Value>> refused = {
      {"hook.lint.command", "touch x"}, {"hook.lint.event", "post-index-change"}, {"gc.recentobjectshook", "x"},
      {"core.fsmonitor", "x"}, {"core.sshcommand", "x"}, {"core.pager", "x"}, {"core.editor", "x"},
      {"core.askpass", "x"}, {"core.alternaterefscommand", "x"}, {"core.gitproxy", "x"},
      {"core.worktree", "../x"},  // judged with its repository, never on its own
      {"filter.lfs.clean", "x"}, {"filter.lfs.process", "x"}, {"diff.x.textconv", "x"}, {"diff.external", "x"},
      {"merge.x.driver", "x"}, {"alias.st", "!x"}, {"credential.helper", "x"}, {"credential.https://h.helper", "x"},
      {"pager.log", "x"}, {"gpg.program", "x"}, {"gpg.ssh.program", "x"}, {"sequence.editor", "x"},
      {"uploadpack.packobjectshook", "x"}, {"remote.origin.uploadpack", "x"}, {"remote.origin.vcs", "x"},
      {"protocol.ext.allow", "always"}, {"submodule.lib.update", "!touch x"}, {"submodule.lib.update", std::nullopt},
      {"submodule.lib.update", "Checkout"}, {"include.other", "x"}, {"core.x.bare", "true"}, {"user.x.name", "x"},
      {"extensions.x.y", "1"}, {"nosection", "1"}, {"safe.directory", "*"},
      // Extension values that name a place, or that Orvane doesn't know.
      {"extensions.refstorage", "files:///home/me/code/app/.git"}, {"extensions.refstorage", "files://~/Documents/notes"},
      {"extensions.refstorage", "reftable://x"}, {"extensions.refstorage", std::nullopt},
      {"extensions.objectformat", "/x"}, {"extensions.objectformat", std::nullopt},
      {"extensions.worktreeconfig", "/home/me"}, {"extensions.preciousobjects", "maybe"},
      {"extensions.partialclone", "origin"},  // judged with the remotes around it, never on its own
      {"extensions.compatobjectformat", "sha256"}, {"extensions.noop", "1"}, {"extensions.submodulepathconfig", "true"},
  };
  for (const auto& [key, value] : refused) EXPECT_FALSE(GitSafety::allowedSetting(key, value)) << key;
}

// The first rule that names a key says what it does in every place git meets it: no rule may stand
// behind an earlier one that names all its keys (it would read as saying something it never
// does), and what git is told to turn off is never a setting of the user's handed on, nor one a
// repository may set unless the override of command scope replaces it in every git child.
TEST(GitKeyRules, NoRuleHidesAnotherAndWhatIsTurnedOffIsNeverHandedOn) {
  using GitKeyRules::Sub;
  using When = GitKeyRules::AtCommand::When;
  const auto& rules = GitKeyRules::all();
  const auto covers = [](const GitKeyRules::Rule& earlier, const GitKeyRules::Rule& later) {
    return lowercased(std::string(earlier.section)) == lowercased(std::string(later.section)) &&
           (earlier.subsection == Sub::either || earlier.subsection == later.subsection) &&
           (earlier.variable == "*" || lowercased(std::string(earlier.variable)) == lowercased(std::string(later.variable)));
  };
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const auto& rule = rules[i];
    const std::string name = std::string(rule.section) + "." + std::string(rule.variable);
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(covers(rules[j], rule)) << name << " stands behind rule " << j;
    if (rule.command.when == When::never) continue;
    EXPECT_EQ(rule.user.kind, GitKeyRules::Kind::withheld) << name;
    EXPECT_TRUE(!rule.repository.allowed || rule.command.when == When::always) << name;
  }
}

// Repositories laid out by hand, the way git lays them out, each with one thing to find.
TEST(GitSafety, SettingsOfEveryFileThatAppliesAreRead) {
  const std::string gitFolder = "(the files that make a git folder)";
  const struct {
    std::string name;
    std::map<std::string, std::string> files;  // relative to the test folder; "" makes a folder
    std::string folder = "repo";               // where git would start
    std::optional<std::string> refused;        // the reason's end
  } cases[] = {
      {"allowed keys only", {{"repo/.git/config", "[core]\nbare = false\n[remote \"o\"]\nurl = x\n"}}},
      {"no repository", {{"repo/file", "x"}}},
      {"repository configuration", {{"repo/.git/config", "[hook \"x\"]\ncommand = touch m\n"}}, "repo", "hook.x.command"},
      {"include beside the configuration",
       {{"repo/.git/config", "[include]\npath = extra\n"}, {"repo/.git/extra", "[alias]\nst = !x\n"}}, "repo", "alias.st"},
      {"includeIf whatever its condition",
       {{"repo/.git/config", "[includeIf \"gitdir:/elsewhere/\"]\npath = ~/c.conf\n"},
        {"home/c.conf", "[filter \"a\"]\nclean = x\n"}}, "repo", "filter.a.clean"},
      {"missing include", {{"repo/.git/config", "[include]\npath = gone\n"}}},
      {"include that is a folder",
       {{"repo/.git/config", "[include]\npath = dir\n"}, {"repo/.git/dir", ""}}, "repo", "dir couldn't be read"},
      {"malformed configuration", {{"repo/.git/config", "[core\n"}}, "repo", "isn't valid git configuration (line 1)"},
      {".git file", {{"repo/.git", "gitdir: ../store/x\n"}, {"store/x/config", "[core]\nfsmonitor = x\n"}}, "repo",
       "core.fsmonitor"},
      {".git file naming nothing", {{"repo/.git", "nothing\n"}}, "repo", "doesn't name a git folder"},
      {"worktree configuration while it is off",
       {{"repo/.git/config", ""}, {"repo/.git/worktrees/side/config.worktree", "[hook \"x\"]\ncommand = m\n"}}},
      {"worktree configuration",
       {{"repo/.git/config", "[extensions]\nworktreeConfig\n"},
        {"repo/.git/worktrees/side/config.worktree", "[hook \"x\"]\ncommand = m\n"}}, "repo", "hook.x.command"},
      {"main worktree configuration",
       {{"repo/.git/config", "[extensions]\nworktreeConfig = yes\n"}, {"repo/.git/config.worktree", "[pager]\nlog = m\n"}},
       "repo", "pager.log"},
      {"started in a linked worktree",
       {{"side/.git", "gitdir: ../repo/.git/worktrees/side\n"}, {"repo/.git/worktrees/side/commondir", "../..\n"},
        {"repo/.git/config", "[gc]\nrecentObjectsHook = m\n"}}, "side", "gc.recentobjectshook"},
      {"submodule named with a slash",
       {{"repo/.git/config", ""}, {"repo/.git/modules/libs/a", gitFolder},
        {"repo/.git/modules/libs/a/config", "[core]\nsshCommand = m\n"}}, "repo", "core.sshcommand"},
      {"nested submodule",
       {{"repo/.git/modules/a", gitFolder},
        {"repo/.git/modules/a/modules/b", gitFolder}, {"repo/.git/modules/a/modules/b/config", "[diff \"d\"]\ntextconv = m\n"}},
       "repo", "diff.d.textconv"},
      {"submodule of a linked worktree",
       {{"repo/.git/worktrees/side/modules/lib", gitFolder},
        {"repo/.git/worktrees/side/modules/lib/config", "[hook \"x\"]\nevent = post-index-change\n"}},
       "repo", "hook.x.event"},
      {"submodule with its own .git folder",
       {{"repo/.git/config", ""}, {"repo/.gitmodules", "[submodule \"v\"]\npath = vendor/v\n"},
        {"repo/vendor/v/.git/config", "[core]\npager = m\n"}}, "repo", "core.pager"},
      {".gitmodules path climbing out",
       {{"repo/.git/config", ""}, {"repo/.gitmodules", "[submodule \"v\"]\npath = ../evil\n"},
        {"evil/.git/config", "[core]\npager = m\n"}}},
      {"submodule checkout named by core.worktree",
       {{"repo/.git/modules/lib", gitFolder},
        {"repo/.git/modules/lib/config", "[core]\nworktree = ../../../lib\n"},
        {"repo/lib/.git", "gitdir: ../.git/modules/lib\n"}}},
      {"core.worktree of a deinitialised submodule",
       {{"repo/.git/modules/lib", gitFolder},
        {"repo/.git/modules/lib/config", "[core]\nworktree = ../../../lib\n"}, {"repo/lib", ""}}},
      {"core.worktree leading elsewhere",
       {{"repo/.git/config", "[core]\nworktree = ../../other\n"}, {"other/file", "x"}}, "repo", "core.worktree"},
      {"core.worktree shared with linked worktrees",
       {{"repo/.git/config", "[core]\nworktree = ..\n"}, {"repo/.git/worktrees/side/gitdir", "/nowhere/.git\n"}},
       "repo", "core.worktree"},
      {"bare repository", {{"repo", gitFolder}, {"repo/config", "[alias]\nx = y\n"}},
       "repo", "alias.x"},
      {"partial clone of its own remote",
       {{"repo/.git/config", "[remote \"origin\"]\nurl = https://example.com/x.git\npromisor = true\n"
                             "[extensions]\npartialClone = origin\n"}}},
      {"partial clone naming another repository",
       {{"repo/.git/config", "[remote \"origin\"]\nurl = x\n[extensions]\npartialClone = /home/me/code/app/.git\n"}},
       "repo", "extensions.partialclone"},
      {"partial clone in a worktree's own configuration",
       {{"repo/.git/config", "[remote \"origin\"]\nurl = x\n[extensions]\nworktreeConfig\n"},
        {"repo/.git/worktrees/side/config.worktree", "[extensions]\npartialClone = origin\n"}},
       "repo", "extensions.partialclone"},
      {"project files that only look like one",
       {{"repo/HEAD", "x"}, {"repo/config", "not git configuration ["}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    testing::ScopedEnv home("HOME", dir / "home");
    for (const auto& [path, contents] : c.files) {
      if (contents == gitFolder) {
        testing::writeFile(dir / (path + "/HEAD"), "ref: refs/heads/main\n");
        testing::makeDirs(dir / (path + "/objects"));
        testing::makeDirs(dir / (path + "/refs"));
      } else if (contents.empty() && !path.ends_with("config")) {
        testing::makeDirs(dir / path);
      } else {
        testing::writeFile(dir / path, contents);
      }
    }
    auto refusal = settingsRefusal(dir / c.folder);
    ASSERT_EQ(refusal.has_value(), c.refused.has_value()) << (refusal ? refusal->reason : "");
    if (!refusal) continue;
    EXPECT_EQ(refusal->reason.rfind("repository settings not checked: ", 0), 0u) << refusal->reason;
    EXPECT_TRUE(refusal->reason.ends_with(*c.refused)) << refusal->reason;
    EXPECT_TRUE(testing::exists(refusal->file)) << refusal->file;
  }
}

// A repository's files laid out by hand: repo with a linked worktree `side`, each record leading
// to the other, and `repo/.git/objects/ab/cdef` as a loose object.
void handMadeRepository(const std::string& base) {
  const auto dir = [&](const std::string& relative) { return base + "/" + relative; };
  testing::writeFile(dir("repo/.git/HEAD"), "ref: refs/heads/main\n");
  testing::writeFile(dir("repo/.git/config"), "[core]\n\tbare = false\n");
  testing::writeFile(dir("repo/.git/refs/heads/main"), std::string(40, '1') + "\n");
  testing::writeFile(dir("repo/.git/objects/ab/cdef"), "x");
  testing::makeDirs(dir("repo/.git/objects/pack"));
  testing::writeFile(dir("repo/.git/packed-refs"), "# pack-refs with: peeled\n");
  testing::writeFile(dir("repo/.git/index"), "DIRC");
  testing::writeFile(dir("repo/.git/info/exclude"), "# nothing\n");
  testing::writeFile(dir("repo/.git/logs/HEAD"), "");
  testing::writeFile(dir("repo/.git/worktrees/side/HEAD"), "ref: refs/heads/side\n");
  testing::writeFile(dir("repo/.git/worktrees/side/commondir"), "../..\n");
  testing::writeFile(dir("repo/.git/worktrees/side/gitdir"), dir("side/.git\n"));
  testing::writeFile(dir("side/.git"), "gitdir: " + dir("repo/.git/worktrees/side\n"));
  testing::writeFile(dir("repo/src/a.txt"), "a\n");
}

// A FIFO, or a link to one, where git opens a file: git would wait on it for good, so the
// repository is refused before git starts, by what it is, while the work tree's deeper folders are
// judged only for commands that read them.
TEST(GitSafety, FilesGitWouldWaitOnRefuseTheRepository) {
  const struct {
    std::string fifo;                    // relative to the test folder
    std::string start = "repo";          // where git would start
    std::optional<std::string> shown;    // how the repository's refusal names it
    std::optional<std::string> deep{};   // how the refusal of the work tree of `start` names it
    bool viaLink = false;                // a link to a FIFO elsewhere in its place
  } cases[] = {
      {"repo/.git/HEAD", "repo", "HEAD"},
      {"repo/.git/packed-refs", "repo", "packed-refs"},
      {"repo/.git/index", "repo", "index"},
      {"repo/.git/index", "repo", "index", std::nullopt, true},
      {"repo/.git/info/exclude", "repo", "info/exclude"},
      {"repo/.git/refs/heads/main", "repo", "refs/heads/main"},
      {"repo/.git/objects/ab/cdef", "repo", "objects/ab/cdef"},
      {"repo/.git/worktrees/side/HEAD", "repo", "worktrees/side/HEAD"},
      {"repo/.git/worktrees/side/HEAD", "side", "worktrees/side/HEAD"},
      {"repo/.git/worktrees/side/commondir", "side", "worktrees/side/commondir"},
      {"repo/.git/worktrees/side/index", "side", "worktrees/side/index"},
      {"repo/.git", "repo", ".git"},
      {"side/.git", "side", ".git"},
      {"repo/.gitignore", "repo", ".gitignore", ".gitignore"},
      {"repo/.gitattributes", "repo", ".gitattributes", ".gitattributes"},
      {"repo/.mailmap", "repo", ".mailmap"},
      {"side/.gitignore", "repo", ".gitignore"},  // a linked worktree's, from the main one
      {"side/.gitattributes", "side", ".gitattributes", ".gitattributes", true},
      {"repo/src/.gitignore", "repo", std::nullopt, "src/.gitignore"},
      {"repo/src/deeper/.gitattributes", "repo", std::nullopt, "src/deeper/.gitattributes"},
      {"repo/src/nested/.gitignore", "repo", std::nullopt},  // inside a repository of its own, which git passes over
      {"repo/.git/hooks/x", "repo", "hooks/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo + (c.viaLink ? " (a link)" : "") + " from " + c.start);
    TempDir dir;
    testing::ScopedEnv home("HOME", dir / "home");
    handMadeRepository(dir.path());
    testing::writeFile(dir / "repo/src/nested/.git/HEAD", "ref: refs/heads/main\n");
    std::filesystem::remove_all(dir / c.fifo);
    testing::makeDirs(platform::parentPath(dir / c.fifo));
    const std::string fifo = c.viaLink ? dir / "fifo" : dir / c.fifo;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    if (c.viaLink) std::filesystem::create_symlink(fifo, dir / c.fifo);

    const std::string start = dir / c.start;
    auto refusal = settingsRefusal(start);
    ASSERT_EQ(refusal.has_value(), c.shown.has_value()) << (refusal ? refusal->reason : "");
    if (refusal) {
      EXPECT_EQ(refusal->reason, "repository files not checked: " + *c.shown + " is not a regular file");
      EXPECT_EQ(refusal->file, dir / c.fifo);
    }
    auto deep = GitSafety::workTreeRefusal(start);
    ASSERT_EQ(deep.has_value(), c.deep.has_value()) << (deep ? deep->reason : "");
    if (deep) {
      EXPECT_EQ(deep->reason, "repository files not checked: " + *c.deep + " is not a regular file");
    }
    // Git reading the work tree is refused for either; git reading only the git folder, for the first.
    EXPECT_EQ(GitSafety::start({"-C", start, "status"}, "/").folder.has_value(), !refusal && !deep);
    EXPECT_EQ(GitSafety::start({"-C", start, "count-objects", "-v"}, "/").folder.has_value(), !refusal);
  }
}

// What git removes or rewrites must be the repository's own: a link anywhere among what it
// rewrites, or borrowed objects, refuse every command that removes or rewrites, whatever the
// guard says of the shared folder; a worktree removal must name a worktree that leads back.
TEST(GitSafety, WhatGitRewritesMustBeTheRepositorysOwn) {
  enum class Plant { link, fifo, text };
  struct Case {
    std::string name;
    std::string at;           // relative to the test's code folder
    Plant plant;
    std::string contents;     // a link's target (relative to the code folder), or a file's text
    std::string start = "repo";
    std::optional<std::string> refused;
  };
  std::vector<Case> cases = {
      {"plain", "", Plant::text, "", "repo", std::nullopt},
      {"plain linked worktree", "", Plant::text, "", "side", std::nullopt},
      {"a FIFO among the objects", "repo/.git/objects/pack/x", Plant::fifo, "", "repo",
       "git would write to .git/objects/pack/x, which is not a regular file or folder"},
      {"borrowed objects", "repo/.git/objects/info/alternates", Plant::text, "../../../mine/.git/objects\n", "repo",
       "it borrows objects from another repository (.git/objects/info/alternates)"},
      {"borrowed over http", "repo/.git/objects/info/http-alternates", Plant::text, "https://example.com/o\n", "repo",
       "it borrows objects from another repository (.git/objects/info/http-alternates)"},
      {"alternates naming nothing", "repo/.git/objects/info/alternates", Plant::text, "# none\n\n", "repo", std::nullopt},
      {"a linked hook", "repo/.git/hooks/pre-commit", Plant::link, "mine/.git/config", "repo", std::nullopt},
      {"a worktree record leading elsewhere", "repo/.git/worktrees/side/gitdir", Plant::text, "/elsewhere/.git\n", "side",
       "git would write outside it: the repository's record of it leads elsewhere"},
      {"a .git file naming another repository", "side/.git", Plant::text, "gitdir: ../mine/.git\n", "side",
       "git would write outside it: its .git file doesn't lead to a worktree record of this repository"},
      {"relative records", "side/.git", Plant::text, "gitdir: ../repo/.git/worktrees/side\n", "side", std::nullopt},
  };
  // A link into the user's repository (mine) in the place of the git folder or of what git rewrites in it.
  for (const std::string entry : {".git", ".git/objects", ".git/objects/pack", ".git/objects/ab", ".git/refs",
                                  ".git/refs/heads/main", ".git/logs", ".git/packed-refs", ".git/index", ".git/info",
                                  ".git/worktrees/side"})
    cases.push_back({entry, "repo/" + entry, Plant::link, "mine/" + entry, "repo",
                     "git would write through a link: " + entry + " is a symbolic link"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureHome home;
    const std::string code = home / "code";
    OrvSettings::setRoots({code});
    handMadeRepository(code);
    testing::writeFile(code + "/mine/.git/HEAD", "ref: refs/heads/main\n");
    testing::writeFile(code + "/mine/.git/refs/heads/main", std::string(40, '2') + "\n");
    testing::writeFile(code + "/mine/.git/objects/ab/cdef", "mine");
    testing::writeFile(code + "/mine/.git/worktrees/side/gitdir", "/nowhere/.git\n");
    for (const char* file : {"packed-refs", "index", "info/exclude", "logs/HEAD", "config"})
      testing::writeFile(code + "/mine/.git/" + file, "");
    if (c.name == "relative records")
      testing::writeFile(code + "/repo/.git/worktrees/side/gitdir", "../../../../side/.git\n");
    if (!c.at.empty()) {
      const std::string at = code + "/" + c.at;
      std::filesystem::remove_all(at);
      testing::makeDirs(platform::parentPath(at));
      if (c.plant == Plant::link) std::filesystem::create_symlink(code + "/" + c.contents, at);
      if (c.plant == Plant::fifo) {
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
      }
      if (c.plant == Plant::text) testing::writeFile(at, c.contents);
    }
    const std::string start = code + "/" + c.start;
    const auto repository = GitSafety::Repository::find(start);
    EXPECT_EQ(repository.storeRefusal(), failing(c.refused));
    auto common = repository.location().common;
    ASSERT_TRUE(common);
    for (const auto& command : {std::vector<std::string>{"gc", "--prune=now"}, {"worktree", "prune"}, {"lfs", "prune"},
                                {"reflog", "expire", "--all"}, {"repack", "-ad"}}) {
      std::vector<std::string> arguments = {"-C", start};
      arguments.insert(arguments.end(), command.begin(), command.end());
      EXPECT_EQ(removalRefusal(arguments),
                failing(c.refused ? std::optional("Refused to let git remove or rewrite ~" + common->substr(home.path().size()) +
                                                  ": " + *c.refused)
                                  : std::nullopt))
          << command[0];
    }
  }

  // A worktree removal names a worktree of the repository: one whose .git file leads to one of its
  // records, and that record back. A record of the repository naming another checkout is no road.
  FixtureHome home;
  const std::string code = home / "code";
  OrvSettings::setRoots({code});
  handMadeRepository(code);
  handMadeRepository(code + "/other");  // other/repo, with its linked worktree other/side
  testing::writeFile(code + "/repo/.git/worktrees/mine/gitdir", code + "/other/repo/.git\n");
  testing::writeFile(code + "/repo/.git/worktrees/theirs/gitdir", code + "/other/side/.git\n");
  const std::string common = code + "/repo/.git";
  const struct {
    std::string checkout;
    std::optional<std::string> why;
  } named[] = {
      {code + "/side", std::nullopt},
      {code + "/gone", std::nullopt},  // nothing there for git to remove but its record
      {code + "/other/repo", "its .git is not the file that a linked worktree holds"},
      {code + "/other/side", "its .git file doesn't lead to a worktree record of this repository"},
  };
  for (const auto& n : named) {
    SCOPED_TRACE(n.checkout);
    EXPECT_EQ(GitSafety::Repository::find(code + "/repo").linkedWorktreeRefusal(n.checkout), failing(n.why));
    EXPECT_EQ(removalRefusal({"-C", code + "/repo", "worktree", "remove", "--force", n.checkout}),
              failing(n.why ? std::optional("Refused to run git worktree remove: ~" + n.checkout.substr(home.path().size()) +
                                            " is no worktree of ~" + common.substr(home.path().size()) + " (" + *n.why + ")")
                            : std::nullopt));
  }
}

TEST(GitSafety, GitStartsOnlyOnTheRepositoryOfItsFolder) {
  TempDir dir;
  testing::makeDirs(dir / "a/b");
  EXPECT_EQ(GitSafety::startFolder({"-C", "a", "-c", "x=y", "-C", "b", "status", "-C", "z"}, dir.path()), dir / "a/b");
  EXPECT_EQ(GitSafety::startFolder({"-C", dir / "a", "-C", ""}, "/"), dir / "a");
  EXPECT_EQ(GitSafety::startFolder({"status"}, dir / "a"), dir / "a");
  EXPECT_FALSE(GitSafety::startFolder({"-C", "missing", "status"}, dir.path()));

  for (const auto& arguments :
       {std::vector<std::string>{"--git-dir=/x", "status"}, {"-C", dir / "a", "--work-tree", "/x", "status"},
        {"--exec-path=/x", "status"}, {"--bare", "status"}})
    EXPECT_FALSE(GitSafety::start(arguments, dir.path()).folder) << arguments[0];
  EXPECT_EQ(GitSafety::start({"-C", dir / "a", "status", "--git-dir=x"}, "/").folder, dir / "a");  // the command's own
  EXPECT_EQ(GitSafety::start({"-C", dir / "gone", "status"}, "/").refusal,
            Failure{"Git wasn't run: the folder to run it in doesn't exist"});
  // The folder above is where discovery stops, named in a colon-separated list.
  testing::makeDirs(dir / "a:b/c");
  EXPECT_FALSE(GitSafety::start({"-C", dir / "a:b/c", "status"}, "/").folder);
  EXPECT_EQ(GitSafety::start({"-C", dir / "a:b", "status"}, "/").folder, dir / "a:b");

  auto environment = GitSafety::pinned({"PATH=/bin", "GIT_DIR=/evil/.git", "GIT_WORK_TREE=/evil", "GIT_CEILING_DIRECTORIES=",
                                        "GIT_CONFIG_GLOBAL=/mine", "GIT_DIRX=1"},
                                       "/home/me/code/app");
  EXPECT_EQ(environment, (std::vector<std::string>{"PATH=/bin", "GIT_CONFIG_GLOBAL=/mine", "GIT_DIRX=1",
                                                   "GIT_CEILING_DIRECTORIES=/home/me/code"}));
}

// Git commands that remove or rewrite pass the removal guard for what they act on, like a delete.
TEST(GitSafety, CommandsThatRemoveOrRewritePassTheRemovalGuard) {
  FixtureHome home;
  TempDir outside;  // not in the home folder: a project root there is refused
  const std::string code = home / "code";
  for (const std::string& repo : {code + "/app", outside / "app"}) {
    testing::writeFile(repo + "/.git/HEAD", "ref: refs/heads/main\n");
    testing::makeDirs(repo + "/.git/objects");
    testing::makeDirs(repo + "/.git/refs");
  }
  // code/side is a linked worktree of code/app, as git records one: each record leads to the other.
  testing::writeFile(code + "/side/.git", "gitdir: " + code + "/app/.git/worktrees/side\n");
  testing::writeFile(code + "/app/.git/worktrees/side/gitdir", code + "/side/.git\n");
  testing::makeDirs(outside / "side");
  testing::makeDirs(code + "/plain");
  std::filesystem::create_symlink(outside / "side", code + "/link");
  std::filesystem::create_symlink(outside.path(), code + "/through");
  OrvSettings::setRoots({code, outside.path()});

  const std::string app = code + "/app", far = outside / "app";
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> refused;
  } cases[] = {
      {{"-C", app, "gc", "--prune=now", "--quiet"}, std::nullopt},
      {{"-C", app, "worktree", "remove", "--force", code + "/side"}, std::nullopt},
      {{"-C", far, "status"}, std::nullopt},  // reads only
      {{"-C", far, "worktree", "list"}, std::nullopt},
      {{"-C", far, "gc", "--prune=now"}, "Refused to let git remove or rewrite " + far + "/.git"},
      {{"-C", far, "lfs", "prune"}, "Refused to let git remove or rewrite " + far + "/.git"},
      {{"-C", far, "worktree", "prune"}, "Refused to let git remove or rewrite " + far + "/.git"},
      {{"-C", far, "reflog", "expire", "--all"}, "Refused to let git remove or rewrite " + far + "/.git"},
      {{"-C", far, "repack", "-ad"}, "Refused to let git remove or rewrite " + far + "/.git"},
      {{"-C", app, "worktree", "remove", "--force", outside / "side"}, "Refused to let git remove or rewrite " + outside / "side"},
      // The guard judges the path as written, which is what git acts on only while no link stands
      // there or on the way.
      // A path below the home folder is named as the user writes it.
      {{"-C", app, "worktree", "remove", "--force", code + "/link"},
       "Refused to let git remove or rewrite ~/code/link: a link took the place of ~/code/link"},
      {{"-C", app, "worktree", "remove", "--force", code + "/through/side"},
       "Refused to let git remove or rewrite ~/code/through/side: a link took the place of ~/code/through"},
      {{"-C", app, "worktree", "remove", "--force", code}, "Refused to let git remove or rewrite ~/code"},
      {{"-C", app, "worktree", "remove", "side"}, "Refused to run git worktree remove without the full path of the worktree"},
      {{"-C", code + "/plain", "gc"}, "Refused to run git gc: ~/code/plain holds no git repository"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[2] + " " + c.arguments.back());
    EXPECT_EQ(removalRefusal(c.arguments), failing(c.refused));
  }
}

// Under a project root the guard refuses (outside the home folder), every git action that removes
// or rewrites fails with a message, and git is not started: everything stays.
TEST(GitSafetyRemoval, GitActionsUnderARefusedRootLeaveEverythingInPlace) {
  FixtureHome home;
  testing::writeGitConfig(home);
  TempDir outside;
  OrvSettings::setRoots({outside.path()});
  const std::string app = outside / "app", side = outside / "side", gone = outside / "gone";
  testing::sh("git init -q '" + app + "' && cd '" + app + "' && echo a > a && git add a && git commit -qm a && "
              "git worktree add -q -b side '" + side + "' && git worktree add -q -b gone '" + gone + "' && "
              "echo loose | git hash-object -w --stdin >/dev/null");
  std::filesystem::remove_all(gone);
  const std::string git = *Shell::which("git");
  const std::string objects = testing::sh("git -C '" + app + "' count-objects");
  const std::vector<std::vector<std::string>> actions = {
      {git, "-C", app, "worktree", "remove", "--force", side},
      {git, "-C", app, "worktree", "remove", "--force", "--force", side},
      {git, "-C", app, "worktree", "prune"},
      {git, "-C", app, "gc", "--prune=now", "--quiet"},
      {git, "-C", app, "lfs", "prune"},
  };
  for (const auto& action : actions) {
    auto failure = OrvAction::run({action}).perform();
    ASSERT_TRUE(failure) << action[3];
    EXPECT_EQ(failure->why.rfind("Refused to let git remove or rewrite ", 0), 0u) << failure->why;
  }
  EXPECT_NE(Worktrees::removalWhileClean(git, app, side, {platform::ListedPath::now(app), platform::ListedPath::now(side)}).perform(),
            std::nullopt);
  EXPECT_TRUE(testing::exists(side + "/.git"));
  EXPECT_TRUE(testing::exists(app + "/.git/worktrees/gone"));
  EXPECT_EQ(testing::sh("git -C '" + app + "' count-objects"), objects);
}

TEST(GitSafety, OverridesDisarmWhatTheConfigurationNames) {
  auto found = GitSafety::overrides({"filter.lfs.clean", "filter.lfs.process", "filter.My Driver.smudge",
                                     "diff.evil.textconv", "diff.evil.command", "merge.ours.driver",
                                     "pager.status", "alias.lfs", "credential.https://example.com.helper",
                                     "gpg.ssh.program", "user.name", "core.bare", "filter.lfs.required",
                                     "remote.origin.url", "filter..clean", "diff.textconv"});
  auto fixed = GitSafety::overrides({});
  ASSERT_GE(found.size(), fixed.size());
  std::vector<GitSafety::Override> added(found.begin() + static_cast<long>(fixed.size()), found.end());
  EXPECT_EQ(added, (std::vector<GitSafety::Override>{
                       {"filter.lfs.clean", ""},
                       {"filter.lfs.required", "false"},
                       {"filter.lfs.process", ""},
                       {"filter.My Driver.smudge", ""},
                       {"filter.My Driver.required", "false"},
                       {"diff.evil.textconv", ""},
                       {"diff.evil.command", ""},
                       {"merge.ours.driver", ""},
                       {"pager.status", "false"},
                       {"alias.lfs", ""},
                       {"credential.https://example.com.helper", ""},
                       {"gpg.ssh.program", ""},
                       {"filter..clean", ""},
                       {"filter..required", "false"},
                   }));
  for (const auto& key : {"core.fsmonitor", "core.hooksPath", "credential.helper", "protocol.allow"})
    EXPECT_TRUE(std::any_of(fixed.begin(), fixed.end(), [&](const auto& o) { return o.key == key; })) << key;
}

// Commands named where no override of a fixed name reaches: a filter whose name is empty (git runs
// [filter ""] for a path whose attributes say `filter=`), and a hook named in the settings, which
// the current git runs whatever core.hooksPath says (Debian's has no such hooks). Each runs under
// a git that reads it, and doesn't once the overrides are given.
TEST(GitSafety, OverridesDisarmWhatNoFixedOverrideReaches) {
  TempDir dir;
  const std::string debian = "/usr/bin/git", current = dir / "current-git";
  const bool hasDebian = testing::exists(debian), hasCurrent = !testing::unpackCurrentGit(current);
  if (!hasDebian && !hasCurrent) GTEST_SKIP() << "no git to run";
  const std::string repo = dir / "repo", ran = dir / "ran", marker = dir / "marker";
  testing::writeFile(marker, "#!/bin/sh\ntouch '" + ran + "'\ncat\n");
  ::chmod(marker.c_str(), 0755);
  const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "GIT_CONFIG_NOSYSTEM=1",
                                                "GIT_CONFIG_GLOBAL=/dev/null"};
  const struct {
    std::string name;
    std::vector<std::pair<std::string, std::string>> settings;
    bool debianRuns;
  } cases[] = {
      {"a filter of no name", {{"filter..clean", marker}}, true},
      {"a hook named in the settings", {{"hook.audit.command", marker}, {"hook.audit.event", "post-index-change"}}, false},
  };
  for (const auto& c : cases) {
    for (const auto& git : {debian, current}) {
      if (git == debian ? !hasDebian || !c.debianRuns : !hasCurrent) continue;
      SCOPED_TRACE(c.name + ", " + git);
      const auto run = [&](const std::vector<std::string>& arguments, const std::vector<std::string>& env) {
        std::vector<std::string> all = {"-C", repo};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return platform::runProcess({.executable = git, .arguments = all, .environment = env});
      };
      std::filesystem::remove_all(repo);
      testing::writeFile(repo + "/.gitattributes", "* filter=\n");
      testing::writeFile(repo + "/a.txt", "a\n");
      testing::writeFile(repo + "/b.txt", "b\n");
      ASSERT_EQ(run({"init", "-q"}, environment).status, 0);
      for (const auto& [key, value] : c.settings) ASSERT_EQ(run({"config", key, value}, environment).status, 0);
      const auto keys = GitSafety::parseKeys(run({"config", "--list", "--name-only", "-z"}, environment).out);
      EXPECT_EQ(run({"add", "a.txt"}, GitSafety::withOverrides(environment, GitSafety::overrides(keys))).status, 0);
      EXPECT_FALSE(testing::exists(ran)) << "it ran with the overrides";
      // What the case would catch: the same git runs it without them.
      EXPECT_EQ(run({"add", "b.txt"}, environment).status, 0);
      EXPECT_TRUE(testing::exists(ran));
      std::filesystem::remove(ran);
    }
  }
}

// Git reads GIT_CONFIG_COUNT's entries, then GIT_CONFIG_PARAMETERS (which `git -c` exports), each
// word after the ones before it: the overrides go last, after whatever the caller's environment
// holds, and git reads them back as they were meant, quotes and all.
TEST(GitSafety, OverridesComeAfterTheCallersOwn) {
  const std::vector<GitSafety::Override> overrides = {
      {"core.hooksPath", "/dev/null"}, {"filter.it's.clean", ""}, {"diff.a=b.textconv", "it's"}};
  const std::string ours = "'core.hooksPath'='/dev/null' 'filter.it'\\''s.clean'='' 'diff.a=b.textconv'='it'\\''s'";
  const struct {
    std::vector<std::string> environment;
    std::vector<std::string> expected;
  } cases[] = {
      {{"PATH=/bin"}, {"PATH=/bin", "GIT_CONFIG_PARAMETERS=" + ours}},
      {{"PATH=/bin", "GIT_CONFIG_COUNT=1", "GIT_CONFIG_KEY_0=core.hooksPath", "GIT_CONFIG_VALUE_0=.githooks",
        "GIT_CONFIG_PARAMETERS='core.hookspath'='.githooks' 'safe.directory=*'", "GIT_CONFIG_PARAMETERS='x.y'='shadowed'"},
       {"PATH=/bin", "GIT_CONFIG_COUNT=1", "GIT_CONFIG_KEY_0=core.hooksPath", "GIT_CONFIG_VALUE_0=.githooks",
        "GIT_CONFIG_PARAMETERS='core.hookspath'='.githooks' 'safe.directory=*' " + ours}},
  };
  for (const auto& c : cases) {
    const auto environment = GitSafety::withOverrides(c.environment, overrides);
    EXPECT_EQ(environment, c.expected);
    if (!testing::exists("/usr/bin/git")) continue;
    for (const auto& override : overrides) {
      auto read = platform::runProcess(
          {.executable = "/usr/bin/git", .arguments = {"config", "--get", override.key}, .environment = environment});
      EXPECT_EQ(read.out, override.value + "\n") << override.key << ": " << read.err;
    }
  }
  EXPECT_EQ(GitSafety::listingArguments({"-C", "/a", "-C", "b", "status", "-C", "x"}),
            (std::vector<std::string>{"-C", "/a", "-C", "b", "config", "--list", "--name-only", "-z"}));
  EXPECT_TRUE(GitSafety::isGit("/usr/bin/git"));
  EXPECT_FALSE(GitSafety::isGit("/usr/bin/git-lfs"));
}

// Behind the allowlist: configuration that Orvane doesn't judge (the user's own ~/.gitconfig here)
// names a marker-writing script for every command git can be told to run, and the repository
// carries hook scripts and attributes that pick filters and diff drivers. Listing the worktrees and
// git screens, and the git gc and worktree removal actions, must run none of them.
struct GitSafetyRun : ::testing::Test {
  FixtureHome home;
  std::string code = home / "code";
  std::string bin = home / "bin";
  std::string markers = home / "markers";

  void SetUp() override {
    testing::writeGitConfig(home);
    testing::makeDirs(code);
    testing::makeDirs(markers);
    OrvSettings::setRoots({code});
  }

  std::string git(const std::string& folder, const std::string& args) {
    // The fixture is built with everything disarmed, so that only what Orvane runs can leave a marker.
    return testing::sh("git -c core.hooksPath=/dev/null -c core.fsmonitor=false -c filter.evil.process= "
                       "-c filter.evil.clean= -c filter.evil.smudge= -c filter.other.clean= "
                       "-c filter.subevil.clean= -c log.showSignature=false -C '" + folder + "' " + args + " 2>&1");
  }

  // A script that records that it ran, then passes its input through as a filter would.
  std::string marker(const std::string& name) {
    return testing::fakeTool(bin, name, "echo \"$*\" >> '" + markers + "/" + name + "'\ncat\nexit 0");
  }

  std::vector<std::string> ran() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(markers)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  void arm(const std::vector<std::pair<std::string, std::string>>& keys) {
    for (const auto& [key, name] : keys) git(home.path(), "config --global '" + key + "' '" + marker(name) + "'");
  }

  // A commit carrying a signature header, so that a configured signature check would run.
  void signHead(const std::string& repo) {
    std::string tree = testing::sh("git -C '" + repo + "' rev-parse 'HEAD^{tree}'");
    std::string parent = testing::sh("git -C '" + repo + "' rev-parse HEAD");
    tree.pop_back();
    parent.pop_back();
    testing::writeFile(home / "commit.txt", "tree " + tree + "\nparent " + parent +
                                                "\nauthor T <t@e> 1700000000 +0000\ncommitter T <t@e> 1700000000 +0000\n"
                                                "gpgsig -----BEGIN PGP SIGNATURE-----\n \n AAAA\n -----END PGP SIGNATURE-----\n"
                                                "\nsigned\n");
    std::string id = git(repo, "hash-object -t commit -w '" + home / "commit.txt" + "'");
    id.pop_back();
    git(repo, "update-ref HEAD " + id);
  }
};

TEST_F(GitSafetyRun, CommandsNamedOutsideTheRepositoryStayDisarmed) {
  // `lib`, later a submodule, brings a filter of its own.
  std::string lib = code + "/lib";
  git(code, "init -q lib");
  testing::writeFile(lib + "/.gitattributes", "* filter=subevil\n");
  testing::writeFile(lib + "/l.txt", "l\n");
  git(lib, "add .");
  git(lib, "commit -q -m lib");

  std::string app = code + "/app";
  git(code, "init -q app");
  git(home.path(), "init -q --bare app.git");
  git(app, "remote add origin '" + home / "app.git" + "'");
  testing::writeFile(app + "/.gitattributes", "*.txt filter=evil diff=evil\n*.dat filter=other\n");
  testing::writeFile(app + "/a.txt", "a\n");
  testing::writeFile(app + "/b.dat", "b\n");
  git(app, "add .");
  git(app, "commit -q -m start");
  git(app, "submodule add -q '" + lib + "' lib");
  git(app, "commit -q -m lib");
  signHead(app);
  git(app, "push -q origin main");
  std::string side = code + "/side";
  git(app, "worktree add -q -b side '" + side + "'");
  git(side, "submodule update -q --init");
  testing::writeFile(app + "/.git/objects/pack/leftover.txt", "junk");  // puts the repository on the git screen

  arm({{"core.fsmonitor", "fsmonitor"},
            {"filter.evil.process", "filter-process"},
            {"filter.evil.clean", "filter-clean"},
            {"filter.evil.smudge", "filter-smudge"},
            {"filter.other.clean", "other-clean"},
            {"diff.evil.textconv", "textconv"},
            {"diff.external", "external-diff"},
            {"core.pager", "pager"},
            {"pager.status", "pager-status"},
            {"pager.log", "pager-log"},
            {"credential.helper", "credential"},
            {"core.sshCommand", "ssh"},
            {"core.askPass", "askpass"},
            {"core.editor", "editor"},
            {"sequence.editor", "sequence-editor"},
            {"gpg.program", "gpg"},
            {"core.alternateRefsCommand", "alternate-refs"},
            {"filter.subevil.clean", "submodule-clean"}});
  git(home.path(), "config --global filter.evil.required true");
  git(home.path(), "config --global log.showSignature true");
  git(home.path(), "config --global alias.lfs '!" + marker("alias") + "'");
  for (const char* hook : {"post-index-change", "reference-transaction", "pre-auto-gc", "post-checkout",
                           "pre-commit", "post-rewrite", "fsmonitor-watchman", "pre-push"})
    std::filesystem::create_symlink(marker("hook-" + std::string(hook)), app + "/.git/hooks/" + hook);

  // Same sizes, new times: git must compare contents, through the filters if it may.
  testing::setAge(side + "/a.txt", -5);
  testing::setAge(side + "/b.dat", -5);
  testing::setAge(side + "/lib/l.txt", -5);
  std::filesystem::remove_all(markers);
  testing::makeDirs(markers);

  auto worktrees = Worktrees::load();
  ASSERT_EQ(worktrees.groups.size(), 1u);
  EXPECT_EQ(ran(), std::vector<std::string>{}) << "listing worktrees";

  auto repos = GitRepos::load();
  ASSERT_EQ(repos.groups.size(), 1u);
  EXPECT_EQ(ran(), std::vector<std::string>{}) << "listing repositories";

  for (const char* screen : {"worktrees", "git"}) {
    auto run = testing::runOrvane({screen});
    EXPECT_EQ(run.code, 0) << run.err;
  }
  EXPECT_EQ(ran(), std::vector<std::string>{}) << "the command line's screens";

  EXPECT_EQ(repos.groups[0]->items()[0].action.perform(), std::nullopt);
  EXPECT_EQ(ran(), std::vector<std::string>{}) << "git gc";

  EXPECT_EQ(worktrees.groups[0]->items()[0].action.perform(), std::nullopt);
  EXPECT_FALSE(testing::exists(side));
  EXPECT_EQ(ran(), std::vector<std::string>{}) << "git worktree remove";
}

}  // namespace
}  // namespace orvane
