#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/GitSafety.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "fixtures/Fixtures.h"
#include "providers/developer/GitRepos.h"
#include "providers/developer/Worktrees.h"

namespace orvane {
namespace {

using testing::FixtureHome;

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
                   }));
  for (const auto& key : {"core.fsmonitor", "core.hooksPath", "credential.helper", "protocol.allow"})
    EXPECT_TRUE(std::any_of(fixed.begin(), fixed.end(), [&](const auto& o) { return o.key == key; })) << key;
}

TEST(GitSafety, OverridesComeAfterTheCallersOwn) {
  auto environment = GitSafety::withOverrides(
      {"PATH=/bin", "GIT_CONFIG_COUNT=1", "GIT_CONFIG_KEY_0=safe.directory", "GIT_CONFIG_VALUE_0=*",
       "GIT_CONFIG_KEY_1=core.fsmonitor", "GIT_CONFIG_VALUE_1=/stale/left/over"},
      {{"core.fsmonitor", "false"}});
  EXPECT_EQ(environment, (std::vector<std::string>{"PATH=/bin", "GIT_CONFIG_KEY_0=safe.directory",
                                                   "GIT_CONFIG_VALUE_0=*", "GIT_CONFIG_KEY_1=core.fsmonitor",
                                                   "GIT_CONFIG_VALUE_1=false", "GIT_CONFIG_COUNT=2"}));
  EXPECT_EQ(GitSafety::listingArguments({"-C", "/a", "-C", "b", "status", "-C", "x"}),
            (std::vector<std::string>{"-C", "/a", "-C", "b", "config", "--list", "--name-only", "-z"}));
  EXPECT_TRUE(GitSafety::isGit("/usr/bin/git"));
  EXPECT_FALSE(GitSafety::isGit("/usr/bin/git-lfs"));
}

// A repository from anywhere whose configuration names a marker-writing script for every command
// git can be told to run: listing the worktrees and git screens, and the git gc and worktree
// removal actions, must run none of them.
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

  void arm(const std::string& repo, const std::vector<std::pair<std::string, std::string>>& keys) {
    for (const auto& [key, name] : keys) git(repo, "config '" + key + "' '" + marker(name) + "'");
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

TEST_F(GitSafetyRun, NoCommandNamedInARepositorysConfigurationRuns) {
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

  arm(app, {{"core.fsmonitor", "fsmonitor"},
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
            {"core.alternateRefsCommand", "alternate-refs"}});
  git(app, "config filter.evil.required true");
  git(app, "config log.showSignature true");
  git(app, "config alias.lfs '!" + marker("alias") + "'");
  for (const char* hook : {"post-index-change", "reference-transaction", "pre-auto-gc", "post-checkout",
                           "pre-commit", "post-rewrite", "fsmonitor-watchman", "pre-push"})
    std::filesystem::create_symlink(marker("hook-" + std::string(hook)), app + "/.git/hooks/" + hook);
  std::string libModule = testing::sh("git -C '" + side + "/lib' rev-parse --absolute-git-dir");
  libModule.pop_back();
  git(libModule, "config filter.subevil.clean '" + marker("submodule-clean") + "'");
  git(libModule, "config core.fsmonitor '" + marker("submodule-fsmonitor") + "'");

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
