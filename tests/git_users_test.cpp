#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/GitUserConfig.h"
#include "core/History.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "fixtures/CurrentGit.h"
#include "fixtures/EverydayGit.h"
#include "fixtures/Fixtures.h"
#include "fixtures/GitProjects.h"
#include "fixtures/Results.h"
#include "fixtures/StandIn.h"
#include "platform/Format.h"
#include "platform/Landlock.h"
#include "platform/Text.h"
#include "providers/developer/GitRepos.h"
#include "providers/developer/Worktrees.h"

// Git under Orvane keeps what the user's own git keeps, and what it says of a repository is true.
// The user's own git settings (system, global, and what they include) reach it through a filter:
// what keeps data is honoured, what runs a command or reaches out is left out, and what Orvane
// can't decide on keeps the git that removes from running, saying which setting of which file. A
// repository that isn't pre-selected says why where it is listed; a worktree git couldn't delete
// whole says where what is left is; a removed one says how to get it back. Run with the current
// git and with Debian's.
namespace orvane {
namespace {

using testing::FixtureHome;
using Flavour = testing::GitFlavour;
using Kind = GitUserConfig::Kind;

// The line of a listing that holds `row`, and the line under it (empty after a group's last row).
std::pair<std::string, std::string> rowAndUnder(const std::string& listing, const std::string& row) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < listing.size();) {
    const std::size_t end = std::min(listing.find('\n', start), listing.size());
    lines.push_back(listing.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].find(row) != std::string::npos) return {lines[i], lines[i + 1]};
  return {};
}

TEST(GitUserSettingsJudged, EachKeyIsHonouredWithheldOrUndecided) {
  const struct {
    std::string key;
    std::optional<std::string> value;
    Kind kind;
  } cases[] = {
      // What keeps data, and switches of git's own.
      {"gc.reflogexpire", "never", Kind::honoured},
      {"gc.reflogexpireunreachable", "never", Kind::honoured},
      {"gc.refs/stash.reflogexpire", "never", Kind::honoured},
      {"gc.worktreepruneexpire", "never", Kind::honoured},
      {"gc.pruneexpire", "2.weeks.ago", Kind::honoured},
      {"core.logallrefupdates", "always", Kind::honoured},
      {"safe.directory", "*", Kind::honoured},
      {"lfs.fetchrecentcommitsdays", "30", Kind::honoured},
      {"lfs.pruneverifyremotealways", "false", Kind::honoured},
      // Commands, transports and what bears on nothing Orvane's git does.
      {"alias.st", "!rm -rf ~", Kind::withheld},
      {"core.fsmonitor", "true", Kind::withheld},
      {"core.pager", "less", Kind::withheld},
      {"core.sshcommand", "ssh -i key", Kind::withheld},
      {"credential.helper", "store", Kind::withheld},
      {"credential.https://example.com.helper", "cache", Kind::withheld},
      {"hook.audit.command", "audit", Kind::withheld},
      {"filter.lfs.process", "git-lfs filter-process", Kind::withheld},
      {"diff.tool.textconv", "cat", Kind::withheld},
      {"url.git@example.com:.insteadof", "https://example.com/", Kind::withheld},
      {"user.name", "Test", Kind::withheld},
      // Neither: git would keep less without them, or the key is unknown (and no git was asked
      // whether it reads it).
      {"gc.recentobjectshook", "list-kept", Kind::undecided},
      {"lfs.pruneverifyremotealways", "true", Kind::undecided},
      {"lfs.pruneverifyremotealways", std::nullopt, Kind::undecided},
      {"lfs.storage", "/mnt/lfs", Kind::undecided},
      {"gc.repackfilterto", "/mnt/elsewhere", Kind::undecided},
      {"core.worktree", "/elsewhere", Kind::undecided},
      {"extensions.objectformat", "sha256", Kind::undecided},
      {"frobnicate.level", "3", Kind::undecided},
  };
  for (const auto& c : cases) {
    const auto judged = GitUserConfig::judge(c.key, c.value);
    EXPECT_EQ(judged.kind, c.kind) << c.key << " = " << c.value.value_or("(bare)");
    EXPECT_EQ(judged.why.empty(), c.kind != Kind::undecided) << c.key << ": " << judged.why;
  }
}

// A key none of the rules names is judged by the list of the git that runs: one it doesn't read
// (nor git lfs) is left out, one it reads stays undecided. The rules still win over the list: what
// runs a command stays left out and what keeps data honoured, whatever the list names.
TEST(GitUserSettingsJudged, AKeyTheGitDoesntReadIsLeftOut) {
  // Lines as git 2.39 and 2.55 print them, less the keys of their sections that no case asks about.
  const auto listed = GitKeys::Listed::parse(
      "alias.*\nalias.*.command\nbranch.<name>.remote\ncolor.diff.meta\ncore.bare\ncore.pager\n"
      "gc.repackFilter\nhasconfig:remote.*.url\ninclude.path\nincludeIf.<condition>.path\n"
      "interactive.diffFilter\nurl.<base>.insteadOf\nuser.name\n\n'git help config' for more information\n");
  ASSERT_TRUE(listed);
  const GitKeys::Known known{std::make_shared<const GitKeys::Listed>(*listed), std::nullopt};
  const std::string reads = "decides what git keeps, and Orvane can't tell what it keeps";
  const struct {
    std::string key;
    Kind kind;
    std::string why;
  } cases[] = {
      // Kept for other programs, in the same file.
      {"github.user", Kind::withheld, ""},
      {"delta.navigate", Kind::withheld, ""},
      {"delta.decorations.commit-decoration-style", Kind::withheld, ""},
      {"hub.protocol", Kind::withheld, ""},
      // No include to git: an [includeIf] without a condition, an [include] with one.
      {"includeif.path", Kind::withheld, ""},
      {"include.work.path", Kind::withheld, ""},
      // Read by git, and nothing Orvane knows.
      {"core.bare", Kind::undecided, reads},
      {"gc.repackfilter", Kind::undecided, reads},
      // Read by git lfs, which git's list doesn't name.
      {"lfs.somethingnew", Kind::undecided, reads},
      // The rules, whatever the list says.
      {"interactive.difffilter", Kind::withheld, ""},
      {"core.pager", Kind::withheld, ""},
      {"alias.st.command", Kind::withheld, ""},
      {"gc.reflogexpire", Kind::honoured, ""},
      {"gc.recentobjectshook", Kind::undecided, "keeps objects by running a command, which git run by Orvane may not run"},
  };
  for (const auto& c : cases) {
    const auto judged = GitUserConfig::judge(c.key, "x", known);
    EXPECT_EQ(judged.kind, c.kind) << c.key;
    EXPECT_EQ(judged.why, c.why) << c.key;
  }
  // Where the git couldn't say, what no rule names is undecided, saying why.
  const auto unsaid = GitUserConfig::judge("github.user", "x", {nullptr, Failure{"/usr/bin/git didn't say which settings it reads"}});
  EXPECT_EQ(unsaid.kind, Kind::undecided);
  EXPECT_EQ(unsaid.why, "may decide what git keeps, and Orvane can't tell what it keeps (/usr/bin/git didn't say which "
                        "settings it reads)");
}

// Git is asked which keys it reads once for each program it is: one put at the same path later (an
// update) is asked anew. Where the kernel can't confine it, it isn't asked, and a key no rule names
// stays undecided, saying why.
TEST(GitKeysAsked, AnewForAGitUpdatedInPlaceAndNotWhereItCantBeConfined) {
  if (platform::Landlock::abi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  if (!testing::exists("/usr/bin/git")) GTEST_SKIP() << "git is not installed in /usr/bin";
  testing::TempDir dir;
  const std::string git = dir / "git";
  std::filesystem::copy_file("/usr/bin/git", git);
  const auto hook = *GitConfig::split("hook.audit.command");
  const auto debian = GitKeys::of(git);
  ASSERT_TRUE(debian.listed) << debian.failure.value_or(Failure{}).why;
  EXPECT_FALSE(debian.listed->reads(hook));
  if (auto why = testing::unpackCurrentGit(dir / "update")) GTEST_SKIP() << *why;
  std::filesystem::rename(dir / "update", git);
  const auto current = GitKeys::of(git);
  ASSERT_TRUE(current.listed) << current.failure.value_or(Failure{}).why;
  EXPECT_TRUE(current.listed->reads(hook));

  testing::ScopedSeams noLandlock(platform::Landlock::setSeams, {.highestAbi = 0});
  const std::string unconfined = dir / "unconfined-git";
  std::filesystem::copy_file("/usr/bin/git", unconfined);
  const auto unasked = GitKeys::of(unconfined);
  EXPECT_EQ(unasked.listed, nullptr);
  EXPECT_EQ(unasked.failure, Failure{unconfined + " didn't say which settings it reads (this kernel doesn't offer Landlock)"});
  const auto judged = GitUserConfig::judge("github.user", "ann", unasked);
  EXPECT_EQ(judged.kind, Kind::undecided);
  EXPECT_EQ(judged.why, "may decide what git keeps, and Orvane can't tell what it keeps (" + unasked.failure->why + ")");
}

class UsersGit : public testing::GitProjectsWithEachGit {
 protected:
  // Whatever the machine's environment says of git's files, the fixture's own set-up counts.
  testing::ScopedEnv global{"GIT_CONFIG_GLOBAL", std::nullopt}, system{"GIT_CONFIG_SYSTEM", std::nullopt},
      noSystem{"GIT_CONFIG_NOSYSTEM", std::nullopt}, sudo{"SUDO_UID", std::nullopt};

  void SetUp() override {
    GitProjectsWithEachGit::SetUp();
    if (IsSkipped()) return;
    History::clear();
  }

  // `repo` pushed to a bare remote in the home, with a worktree at `side` on a new branch "side"
  // that, when `pushed`, is on the remote too.
  void addWorktree(const std::string& repo, const std::string& side, bool pushed) {
    git(home.path(), "init -q --bare remote.git");
    git(repo, "remote add origin '" + home / "remote.git" + "'");
    git(repo, "push -q origin main");
    git(repo, "worktree add -q -b side '" + side + "'");
    if (pushed) git(side, "push -q origin side");
  }

  // Work staged in `repo` and then lost to `git reset --hard`: an unreachable blob, whose name this
  // returns.
  std::string loseWork(const std::string& repo) {
    testing::writeFile(repo + "/work.txt", "staged, then lost\n");
    git(repo, "add work.txt");
    const std::string blob = trim(git(repo, "rev-parse :work.txt"));
    git(repo, "reset -q --hard");
    return blob;
  }

  const OrvItem* gitItem(const ProviderResult& result, const std::string& repo) {
    return testing::itemWithId(result.groups, repo);
  }
};

// What git under Orvane sees of the user's files is exactly what the filter let through, each where
// git reads it: an includeIf applies where its condition holds (git decides, as for the user's own
// git), and nothing of the user's files is read beside it.
TEST_P(UsersGit, GitSeesExactlyWhatTheFilterLetThrough) {
  const std::string repo = repository("app");
  testing::writeFile(home / ".config/git/config", "[gc]\n\treflogExpire = 400.days.ago\n[alias]\n\tst = status\n");
  testing::writeFile(home / "system.gitconfig", "[core]\n\tlogAllRefUpdates = true\n[filter \"lfs\"]\n\tclean = git-lfs clean -- %f\n");
  testing::ScopedEnv systemFile("GIT_CONFIG_SYSTEM", home / "system.gitconfig");
  std::ofstream(home / ".gitconfig", std::ios::app)
      << "[gc]\n\treflogExpireUnreachable = never\n[core]\n\tfsmonitor = true\n\tpager = less\n"
         "[credential]\n\thelper = store\n[hook \"audit\"]\n\tcommand = audit\n\tevent = pre-commit\n"
         "[safe]\n\tdirectory = *\n"
         "[includeIf \"gitdir:~/code/\"]\n\tpath = code.gitconfig\n"
         "[includeIf \"gitdir:./elsewhere/\"]\n\tpath = elsewhere.gitconfig\n"
         "[include]\n\tpath = ~/more.gitconfig\n";
  testing::writeFile(home / "code.gitconfig", "[gc]\n\tworktreePruneExpire = never\n[alias]\n\tco = checkout\n");
  testing::writeFile(home / "elsewhere.gitconfig", "[gc]\n\tpruneExpire = now\n");
  testing::writeFile(home / "more.gitconfig", "[lfs]\n\tfetchRecentCommitsDays = 30\n[user]\n\tsigningKey = x\n"
                                             "[gc \"refs/remotes/*\"]\n\treflogExpire = never\n"
                                             "[lfs]\n\tfetchExclude = \"my \\\"big\\\" files\\\\x\" ; kept as written\n");

  const auto settings = GitUserConfig::filtered(*Shell::which("git"));
  EXPECT_EQ(settings->undecided, std::nullopt);
  const auto listed = Shell::run(*Shell::which("git"), {"-C", repo, "config", "--show-origin", "--list"}, 60);
  ASSERT_EQ(listed.code, 0) << listed.err;
  std::vector<std::string> seen, users;
  for (const auto& line : splitNonEmpty(listed.out, '\n')) {
    const auto tab = line.find('\t');
    const std::string origin = line.substr(0, tab), setting = line.substr(tab + 1);
    if (origin.starts_with("file:" + settings->files.front().substr(0, settings->files.front().rfind('/'))))
      seen.push_back(setting);
    else if (origin.starts_with("file:" + home.path()) && !origin.starts_with("file:" + repo))
      users.push_back(line);
  }
  const std::vector<std::string> expected = {
      "core.logallrefupdates=true", "gc.reflogexpire=400.days.ago", "gc.reflogexpireunreachable=never",
      "safe.directory=*", "includeif.gitdir:~/code/.path=1.config", "gc.worktreepruneexpire=never",
      "includeif.gitdir:" + home.path() + "/elsewhere/.path=2.config", "lfs.fetchrecentcommitsdays=30",
      "gc.refs/remotes/*.reflogexpire=never", "lfs.fetchexclude=my \"big\" files\\x"};
  EXPECT_EQ(seen, expected) << listed.out;
  EXPECT_EQ(users, std::vector<std::string>{}) << "git read the user's own files";
}

// The user keeps reflog entries and worktree records for ever, in any of the places git reads the
// user's settings from. A commit that only a 200-day-old reflog entry reaches, and the record of a
// worktree whose folder went 200 days ago, stay through the git screen's git gc as through the
// user's own `git gc --prune=now`. Without the settings both go, as git's defaults say.
TEST_P(UsersGit, GcKeepsWhatTheUsersSettingsKeep) {
  const std::string keep = "[gc]\n\treflogExpire = never\n\treflogExpireUnreachable = never\n\tworktreePruneExpire = never\n";
  const struct {
    std::string name;
    std::function<void()> setUp;
    bool kept;
  } cases[] = {
      {"no settings", [] {}, false},
      {"~/.gitconfig", [&] { std::ofstream(home / ".gitconfig", std::ios::app) << keep; }, true},
      {"XDG config", [&] { testing::writeFile(home / ".config/git/config", keep); }, true},
      {"includeIf gitdir:~/code/",
       [&] {
         std::ofstream(home / ".gitconfig", std::ios::app) << "[includeIf \"gitdir:~/code/\"]\n\tpath = .gitconfig-code\n";
         testing::writeFile(home / ".gitconfig-code", keep);
       },
       true},
      {"system file", [&] {
         testing::writeFile(home / "etc/gitconfig", keep);
         setenv("GIT_CONFIG_SYSTEM", (home / "etc/gitconfig").c_str(), 1);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::writeGitConfig(home);
    std::filesystem::remove(home / ".config/git/config");
    unsetenv("GIT_CONFIG_SYSTEM");
    const std::string repo = repository("app-" + std::to_string(&c - cases));
    // A branch made, committed on and deleted 200 days ago: only HEAD's reflog reaches its commit.
    const std::string then = "GIT_COMMITTER_DATE='" + std::to_string(std::time(nullptr) - 200 * 86400) + " +0000'";
    git(repo, "checkout -q -b lost", then);
    testing::writeFile(repo + "/lost.txt", "only the reflog reaches this\n");
    git(repo, "add lost.txt", then);
    git(repo, "commit -q -m lost", then);
    const std::string lost = trim(git(repo, "rev-parse HEAD"));
    git(repo, "checkout -q main", then);
    git(repo, "branch -q -D lost", then);
    // A worktree whose folder went long ago.
    git(repo, "worktree add -q -b side '" + code + "/side-" + std::to_string(&c - cases) + "'");
    std::filesystem::remove_all(code + "/side-" + std::to_string(&c - cases));
    const std::string record = repo + "/.git/worktrees/side-" + std::to_string(&c - cases);
    testing::setTreeAge(record, 200 * 86400.0);
    c.setUp();

    auto repos = GitRepos::load();
    const OrvItem* item = gitItem(repos, repo);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->action.perform(), std::nullopt);
    EXPECT_EQ(git(repo, "cat-file -t " + lost + " 2>&1 || true") == "commit\n", c.kept);
    EXPECT_EQ(testing::exists(record), c.kept);
  }
}

// Work the user staged and then lost to `git reset --hard` is an unreachable blob, which the user's
// own git gc keeps as long as their gc.pruneExpire says and `git fsck --lost-found` gives back. The
// git screen's git gc keeps it as theirs does, wherever the setting is and whenever it was made (a
// setting made after the list counts too), and its row says what the setting keeps, on both faces.
// Where git reads no setting for the repository (an includeIf for another folder), git gc prunes at
// once, as it always has.
TEST_P(UsersGit, GcKeepsLostWorkTheUsersPruneExpiryKeeps) {
  const auto never = [&] { std::ofstream(home / ".gitconfig", std::ios::app) << "[gc]\n\tpruneExpire = never\n"; };
  const auto included = [&](const std::string& folder) {
    std::ofstream(home / ".gitconfig", std::ios::app) << "[includeIf \"gitdir:" << folder << "\"]\n\tpath = .gitconfig-gc\n";
    testing::writeFile(home / ".gitconfig-gc", "[gc]\n\tpruneExpire = never\n");
  };
  const std::string deleted = "unreachable objects are deleted right away";
  const struct {
    std::string name;
    std::function<void()> setUp;
    bool kept;
    std::string says;  // what the row says git gc does with unreachable objects
    bool afterListing = false;
  } cases[] = {
      {"no setting", [] {}, false, deleted},
      {"never in ~/.gitconfig", never, true, "unreachable objects are kept (your gc.pruneExpire = never)"},
      {"2.weeks.ago in the XDG config",
       [&] { testing::writeFile(home / ".config/git/config", "[gc]\n\tpruneExpire = 2.weeks.ago\n"); }, true,
       "unreachable objects are kept for 2 weeks (your gc.pruneExpire)"},
      {"never by an includeIf for ~/code/", [&] { included("~/code/"); }, true,
       "unreachable objects are kept (your gc.pruneExpire = never)"},
      {"never by an includeIf for another folder", [&] { included("~/elsewhere/"); }, false, deleted},
      {"a date in ~/.gitconfig",
       [&] { std::ofstream(home / ".gitconfig", std::ios::app) << "[gc]\n\tpruneExpire = 2001-02-03\n"; }, true,
       "unreachable objects newer than 2001-02-03 are kept (your gc.pruneExpire)"},
      {"now in ~/.gitconfig", [&] { std::ofstream(home / ".gitconfig", std::ios::app) << "[gc]\n\tpruneExpire = now\n"; },
       false, deleted + " (your gc.pruneExpire = now)"},
      {"never, set after the list was made", never, true, deleted, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::writeGitConfig(home);
    std::filesystem::remove(home / ".config/git/config");
    const std::string name = "lost-" + std::to_string(&c - cases);
    const std::string repo = repository(name);
    const std::string blob = loseWork(repo);
    if (!c.afterListing) c.setUp();

    auto repos = GitRepos::load();
    const OrvItem* item = gitItem(repos, repo);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->warning, name + ": " + c.says);
    const bool keepsAtListing = c.kept && !c.afterListing;
    EXPECT_EQ(item->detail.find(" · " + c.says) != std::string::npos, c.says != deleted) << item->detail;
    const auto& gc = item->action.commands.at(0);
    // Git is told to prune at once only where it reads no setting of the user's.
    EXPECT_EQ(std::find(gc.begin(), gc.end(), "--prune=now") != gc.end(), c.says == deleted);
    const auto listing = testing::capture([] { return CLI::run({"git"}); });
    EXPECT_EQ(listing.out.find(name + "  [garbage] [keeps unreachable objects]") != std::string::npos, keepsAtListing)
        << listing.out;
    if (c.afterListing) c.setUp();

    EXPECT_EQ(item->action.perform(), std::nullopt);
    EXPECT_EQ(git(repo, "cat-file -t " + blob + " 2>&1 || true") == "blob\n", c.kept);
    const std::string found = git(repo, "fsck --lost-found");
    EXPECT_EQ(found.find("dangling blob " + blob) != std::string::npos, c.kept) << found;
    if (c.kept) {
      EXPECT_EQ(testing::readFile(repo + "/.git/lost-found/other/" + blob), "staged, then lost\n");
    }
  }
}

// What the user's environment gives git when Orvane starts is the user's set-up, as their files
// are: settings at command scope (GIT_CONFIG_COUNT's pairs, GIT_CONFIG_PARAMETERS as `git -c`
// leaves it, in either form, an include named there), which win over every file, and the variables
// that say which files git reads (GIT_CONFIG_GLOBAL, set to nothing too, XDG_CONFIG_HOME, the
// system's file and GIT_CONFIG_NOSYSTEM). Work the
// user staged and lost stays through the git screen's git gc wherever the user's own git keeps it,
// and the row says so on both faces; a key of git's that Orvane can't judge, or settings git itself
// refuses, keep git gc from running, named on the row.
TEST_P(UsersGit, TheUsersEnvironmentIsTheirSetUp) {
  const std::string kept = "unreachable objects are kept (your gc.pruneExpire = never)";
  const std::string deleted = "unreachable objects are deleted right away";
  const std::string never = "[gc]\n\tpruneExpire = never\n";
  testing::writeFile(home / "env.gitconfig", never);
  testing::writeFile(home / "xdg/git/config", never);
  using Variables = std::vector<std::pair<std::string, std::string>>;
  const struct {
    std::string name;
    Variables variables;
    std::string says;  // what the row says git gc does with unreachable objects, or why it isn't run
    bool kept;
    bool refused = false;
    std::string file = "";  // ~/.gitconfig's settings beside the fixture's own
  } cases[] = {
      {"GIT_CONFIG_COUNT",
       {{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "gc.pruneExpire"}, {"GIT_CONFIG_VALUE_0", "never"}}, kept, true},
      {"GIT_CONFIG_PARAMETERS", {{"GIT_CONFIG_PARAMETERS", "'gc.pruneExpire'='never'"}}, kept, true},
      {"GIT_CONFIG_PARAMETERS in the older form", {{"GIT_CONFIG_PARAMETERS", "'core.pager=less' 'gc.pruneExpire=never'"}},
       kept, true},
      {"an include in GIT_CONFIG_COUNT",
       {{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "include.path"}, {"GIT_CONFIG_VALUE_0", home / "env.gitconfig"}},
       kept, true},
      {"the environment's now over the file's never", {{"GIT_CONFIG_PARAMETERS", "'gc.pruneExpire'='now'"}},
       deleted + " (your gc.pruneExpire = now)", false, false, never},
      {"GIT_CONFIG_GLOBAL", {{"GIT_CONFIG_GLOBAL", home / "env.gitconfig"}}, kept, true},
      {"XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", home / "xdg"}}, kept, true},
      {"GIT_CONFIG_GLOBAL set to nothing", {{"GIT_CONFIG_GLOBAL", ""}}, deleted, false, false, never},
      {"GIT_CONFIG_SYSTEM", {{"GIT_CONFIG_SYSTEM", home / "env.gitconfig"}}, kept, true},
      {"GIT_CONFIG_NOSYSTEM", {{"GIT_CONFIG_SYSTEM", home / "env.gitconfig"}, {"GIT_CONFIG_NOSYSTEM", "1"}}, deleted, false},
      {"a key git reads that Orvane doesn't know",
       {{"GIT_CONFIG_COUNT", "2"}, {"GIT_CONFIG_KEY_0", "gc.pruneExpire"}, {"GIT_CONFIG_VALUE_0", "never"},
        {"GIT_CONFIG_KEY_1", "repack.cruftWindow"}, {"GIT_CONFIG_VALUE_1", "50"}},
       "your setting repack.cruftwindow in the environment's GIT_CONFIG_KEY_1 decides what git keeps, and Orvane can't "
       "tell what it keeps",
       true, true},
      {"settings git refuses", {{"GIT_CONFIG_PARAMETERS", "'gc.pruneExpire'='never"}},
       "git doesn't accept your git settings (the environment's GIT_CONFIG_PARAMETERS)", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::writeGitConfig(home);
    std::ofstream(home / ".gitconfig", std::ios::app) << c.file;
    const std::string name = "lost-" + std::to_string(&c - cases);
    const std::string repo = repository(name);
    const std::string blob = loseWork(repo);
    {
      std::vector<std::unique_ptr<testing::ScopedEnv>> variables;
      for (const auto& [variable, value] : c.variables) variables.push_back(std::make_unique<testing::ScopedEnv>(variable, value));

      auto repos = GitRepos::load();
      const OrvItem* item = gitItem(repos, repo);
      ASSERT_TRUE(item);
      EXPECT_EQ(item->warning, name + ": " + c.says);
      EXPECT_EQ(item->note, c.refused ? std::optional("git gc isn't run: " + c.says) : std::nullopt);
      const auto listed = testing::runOrvane({"git"});
      const auto [row, under] = rowAndUnder(listed.out, "  " + name + "  ");
      EXPECT_EQ(under.find(c.says) != std::string::npos, c.refused) << listed.out;
      if (!c.refused) {
        const auto& gc = item->action.commands.at(0);
        EXPECT_EQ(std::find(gc.begin(), gc.end(), "--prune=now") != gc.end(), c.says == deleted);
        EXPECT_EQ(row.find("[keeps unreachable objects]") != std::string::npos, c.kept) << listed.out;
      }
      EXPECT_EQ(item->action.perform().has_value(), c.refused);
    }
    EXPECT_EQ(git(repo, "cat-file -t " + blob + " 2>&1 || true") == "blob\n", c.kept);
  }
}

// A gc.pruneExpire that git gc refuses to run with (false, a word) keeps nothing: the row says git
// won't accept it, the repository isn't pre-selected and git gc changes nothing. One that keeps
// lost work (never) makes the row's figure what git gc frees, the lost work it keeps left out, on
// every face (the item, the command line's table, its JSON and its total), and pre-selects only for
// that; the run frees about what the row said. Without a setting, all of it counts.
TEST_P(UsersGit, TheFigureAndTheWordsAreWhatThePruneExpiryGitAcceptsKeeps) {
  const std::string repo = code + "/app";
  const std::string lost = testing::bloatedRepository(realGit, repo);
  const std::string loose = git(repo, "count-objects -v");
  const ByteCount looseSize = std::stoll(loose.substr(loose.find("\nsize: ") + 7)) * 1024;
  const std::string lostFile = repo + "/.git/objects/" + lost.substr(0, 2) + "/" + lost.substr(2);
  struct stat st {};
  ASSERT_EQ(::lstat(lostFile.c_str(), &st), 0);
  const ByteCount lostSize = static_cast<ByteCount>(st.st_blocks) * 512;
  const struct {
    std::string value;  // gc.pruneExpire in ~/.gitconfig, none where empty
    std::optional<std::string> refused;  // the row's note
    ByteCount freeable;
    bool runs;  // git gc is run, keeping the lost work (without a setting, it would prune it)
  } cases[] = {
      {"false", "git gc isn't run: git doesn't accept your gc.pruneExpire = false", 0, false},
      {"garbage", "git gc isn't run: git doesn't accept your gc.pruneExpire = garbage", 0, false},
      {"", std::nullopt, looseSize, false},
      {"never", std::nullopt, looseSize - lostSize, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    testing::writeGitConfig(home);
    if (!c.value.empty()) std::ofstream(home / ".gitconfig", std::ios::app) << "[gc]\n\tpruneExpire = " << c.value << "\n";
    auto repos = GitRepos::load();
    const OrvItem* item = gitItem(repos, repo);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->note, c.refused);
    if (c.refused) {
      EXPECT_FALSE(item->selected);
      EXPECT_EQ(testing::badgeTexts(*item).back(), "your git settings");
      EXPECT_TRUE(item->action.perform().has_value());
      EXPECT_EQ(git(repo, "count-objects -v"), loose);
      continue;
    }
    EXPECT_EQ(item->freeable, c.freeable);
    EXPECT_EQ(item->selected, c.freeable >= 200'000'000);
    const auto listed = testing::runOrvane({"git"});
    EXPECT_NE(rowAndUnder(listed.out, "  app  ").first.find("  " + byteFormatter(c.freeable) + "  "), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("1 item · " + byteFormatter(c.freeable) + " freeable"), std::string::npos) << listed.out;
    const auto json = nlohmann::json::parse(testing::runOrvane({"git", "--json"}).out);
    EXPECT_EQ(json["groups"][0]["items"][0]["freeable"], c.freeable);
    EXPECT_EQ(json["total"], c.freeable);
    if (!c.runs) continue;
    const Road::Result done = Road::run({.items = {Road::itemOf(*item, "Developer")}});
    ASSERT_EQ(done.whole, 1) << (done.failures.empty() ? "" : done.failures.front());
    EXPECT_LT(std::abs(done.bytes - c.freeable), 2'000'000) << done.bytes;
    EXPECT_EQ(git(repo, "cat-file -t " + lost), "blob\n");
  }
}

// A repository of another user (a disk from another machine): git works in it where the user's
// settings say safe.directory, or, as root under sudo, where it belongs to the user who ran sudo.
// The git screen lists it and its git gc runs, as the user's own git does; without either, git
// reads nothing of it and it isn't listed.
TEST_P(UsersGit, AnotherUsersRepositoryIsWorkedInWhereTheUsersGitWould) {
  const struct {
    std::string name;
    std::function<void(const std::string& repo)> setUp;
    bool listed;
  } cases[] = {
      {"nothing", [](const std::string&) {}, false},
      {"safe.directory = *", [&](const std::string&) { std::ofstream(home / ".gitconfig", std::ios::app) << "[safe]\n\tdirectory = *\n"; },
       true},
      {"safe.directory naming it",
       [&](const std::string& repo) { std::ofstream(home / ".gitconfig", std::ios::app) << "[safe]\n\tdirectory = " << repo << "\n"; },
       true},
      {"sudo", [](const std::string&) { setenv("SUDO_UID", "4321", 1); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::writeGitConfig(home);
    unsetenv("SUDO_UID");
    const std::string repo = repository("theirs-" + std::to_string(&c - cases));
    testing::writeFile(home / "blob.txt", "loose\n");
    git(repo, "hash-object -w '" + home / "blob.txt" + "'");
    testing::sh("chown -R 4321:4321 '" + repo + "'");
    c.setUp(repo);

    auto repos = GitRepos::load();
    const OrvItem* item = gitItem(repos, repo);
    ASSERT_EQ(item != nullptr, c.listed);
    if (!item) continue;
    EXPECT_EQ(item->action.perform(), std::nullopt);
    EXPECT_NE(git(repo, "count-objects -v").find("count: 0\n"), std::string::npos);
  }
}

// A setting of the user's that git would keep less without, or that git reads and Orvane doesn't
// know, keeps every git that removes from running: the git screen's and the worktrees screen's
// items say which setting of which file on their rows, aren't pre-selected, and their actions
// refuse. What only reads still runs.
TEST_P(UsersGit, AnUndecidedSettingKeepsRemovalsFromRunningAndSaysWhich) {
  const std::string repo = repository("app");
  const std::string side = code + "/app-side";
  addWorktree(repo, side, true);
  const struct {
    std::string name;
    std::string file;  // relative to the home
    std::string text;
    std::optional<std::string> key;  // the setting named, in its file
    std::string why;                 // after the setting and its file, or before the file
  } cases[] = {
      {"a key git reads that Orvane doesn't know", ".gitconfig", "[repack]\n\tcruftWindow = 50\n", "repack.cruftwindow",
       "decides what git keeps, and Orvane can't tell what it keeps"},
      {"a hook that keeps objects", ".config/git/config", "[gc]\n\trecentObjectsHook = list-kept\n", "gc.recentobjectshook",
       "keeps objects by running a command, which git run by Orvane may not run"},
      {"LFS asking the remote", "included.gitconfig", "[lfs]\n\tpruneVerifyRemoteAlways = true\n",
       "lfs.pruneverifyremotealways", "has git lfs prune ask the remote before it deletes, which git run by Orvane may not reach"},
      {"an include Orvane can't follow", ".gitconfig", "[include]\n\tpath = ~someone/x\n", std::nullopt,
       "Orvane can't tell which file your git setting include.path names"},
      {"not git configuration", "included.gitconfig", "[gc\n", std::nullopt, "your git settings aren't valid git configuration (line 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::writeGitConfig(home);
    std::filesystem::remove(home / ".config/git/config");
    std::ofstream(home / ".gitconfig", std::ios::app) << "[include]\n\tpath = included.gitconfig\n";
    testing::writeFile(home / c.file, (testing::exists(home / c.file) ? testing::readFile(home / c.file) : "") + c.text);
    const auto said = [&](const std::string& file) {
      return c.key ? "your setting " + *c.key + " in " + file + " " + c.why : c.why + " (" + file + ")";
    };
    const std::string note = said("~/" + c.file);

    auto worktrees = Worktrees::load();
    const OrvItem* worktree = testing::itemWithId(worktrees.groups, side);
    ASSERT_TRUE(worktree);
    EXPECT_FALSE(worktree->selected);
    EXPECT_EQ(testing::badgeTexts(*worktree).back(), "your git settings");
    EXPECT_EQ(worktree->note, "git worktree remove isn't run: " + note);
    EXPECT_NE(worktree->warning.value_or("").find(note), std::string::npos) << worktree->warning.value_or("");
    // Git's refusal names the file as the row does, "~/…" below the home (a long one cut short).
    const auto cutShort = [](const std::string& whole, const std::optional<Failure>& refused) {
      const std::string why = refused.value_or(Failure{"(run)"}).why;
      return why.ends_with("…") ? whole.starts_with(why.substr(0, why.size() - std::string("…").size())) : whole == why;
    };
    EXPECT_TRUE(cutShort("Refused to run git worktree remove: " + said("~/" + c.file), worktree->action.perform()));
    EXPECT_TRUE(testing::exists(side + "/f0.txt"));

    auto repos = GitRepos::load();
    const OrvItem* item = gitItem(repos, repo);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->selected);
    EXPECT_EQ(item->warning, "app: " + note);
    EXPECT_EQ(item->note, "git gc isn't run: " + note);
    EXPECT_EQ(item->detail.find("isn't run"), std::string::npos) << "said once, in the note: " << item->detail;
    EXPECT_EQ(testing::badgeTexts(*item).back(), "your git settings");
    EXPECT_TRUE(cutShort("Refused to run git gc: " + said("~/" + c.file), item->action.perform()));
    EXPECT_TRUE(testing::exists(repo + "/.git/objects/pack/leftover.txt"));
    std::filesystem::remove(home / c.file);
  }
}

// The ~/.gitconfig that developers commonly keep, with sections for other programs (gh, the delta
// pager) among git's own, leaves git's removals running: a bloated repository is pre-selected, by
// the built command line as on the screens, and cleaned, keeping what the user's own git gc,
// reading those settings, keeps of a copy of it; a clean worktree is pre-selected too. A key of
// git's own that Orvane can't judge, among them, is named on the repository's row in the table.
TEST_P(UsersGit, TheEverydaySettingsLeaveTheBloatedRepositoryPreselectedAndCleaned) {
  const std::string repo = code + "/app";
  const std::string lost = testing::bloatedRepository(realGit, repo);
  const std::string side = code + "/app-side";
  addWorktree(repo, side, true);
  const std::string copy = home / "copy";
  testing::sh("cp -a '" + repo + "' '" + copy + "'");
  testing::writeEverydayGitConfig(home.path());

  testing::writeFile(home / ".gitconfig.local", testing::readFile(home / ".gitconfig.local") + "[repack]\n\tcruftWindow = 50\n");
  const auto noted = testing::runOrvane({"git"});
  const auto [refusedRow, note] = rowAndUnder(noted.out, "  app  ");
  EXPECT_TRUE(refusedRow.starts_with("  [ ]")) << noted.out;
  EXPECT_EQ(note, std::string(refusedRow.find("app  "), ' ') +
                      "git gc isn't run: your setting repack.cruftwindow in ~/.gitconfig.local decides what git keeps, "
                      "and Orvane can't tell what it keeps")
      << noted.out;

  testing::writeEverydayGitConfig(home.path());
  auto repos = GitRepos::load();
  const OrvItem* item = gitItem(repos, repo);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->selected) << item->warning.value_or("");
  EXPECT_EQ(item->note, std::nullopt);
  auto worktrees = Worktrees::load();
  const OrvItem* worktree = testing::itemWithId(worktrees.groups, side);
  ASSERT_TRUE(worktree);
  EXPECT_TRUE(worktree->selected) << worktree->warning.value_or("");
  EXPECT_EQ(worktree->note, std::nullopt);

  const auto listed = testing::runOrvane({"git"});
  const auto [row, under] = rowAndUnder(listed.out, "  app  ");
  EXPECT_TRUE(row.starts_with("  [x]")) << listed.out;
  EXPECT_EQ(under, "") << listed.out;
  const auto cleaned = testing::runOrvane({"git", "clean", "--selected", "--yes"});
  EXPECT_EQ(cleaned.code, 0) << cleaned.out << cleaned.err;
  EXPECT_TRUE(git(repo, "count-objects -v").starts_with("count: 0\n"));
  EXPECT_EQ(git(repo, "cat-file -t " + lost + " 2>&1 || true").find("blob"), std::string::npos);
  git(copy, "gc --prune=now --quiet");
  EXPECT_EQ(testing::objectsOf(realGit, repo), testing::objectsOf(realGit, copy));
}

// What the user set up before Orvane started reads as git reads it: a global file that is
// /dev/null, named by GIT_CONFIG_GLOBAL or linked to, is empty, and an [includeIf] without a
// condition includes nothing; nothing is refused, and git gc prunes the unreachable blob. Nothing
// else that is no regular file is read: a link to another device, or a FIFO, is refused, saying so
// on the row, and the blob stays.
TEST_P(UsersGit, TheUsersSetUpIsReadAsGitReadsIt) {
  const std::string repo = repository("app");
  const struct {
    std::string name;
    std::function<void()> setUp;
    std::optional<std::string> note;
  } cases[] = {
      {"GIT_CONFIG_GLOBAL=/dev/null", [] { setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1); }, std::nullopt},
      {"~/.gitconfig linked to /dev/null",
       [&] {
         std::filesystem::remove(home / ".gitconfig");
         std::filesystem::create_symlink("/dev/null", home / ".gitconfig");
       },
       std::nullopt},
      {"the XDG file linked to /dev/null",
       [&] {
         testing::makeDirs(home / ".config/git");
         std::filesystem::create_symlink("/dev/null", home / ".config/git/config");
       },
       std::nullopt},
      {"an [includeIf] without a condition",
       [&] {
         std::ofstream(home / ".gitconfig", std::ios::app) << "[includeIf]\n\tpath = ~/never.gitconfig\n";
         testing::writeFile(home / "never.gitconfig", "[gc]\n\tpruneExpire = never\n[frobnicate]\n\tlevel = 3\n");
       },
       std::nullopt},
      {"~/.gitconfig linked to /dev/zero",
       [&] {
         std::filesystem::remove(home / ".gitconfig");
         std::filesystem::create_symlink("/dev/zero", home / ".gitconfig");
       },
       "git gc isn't run: your git settings couldn't be read (~/.gitconfig)"},
      {"a FIFO at ~/.gitconfig",
       [&] {
         std::filesystem::remove(home / ".gitconfig");
         ASSERT_EQ(mkfifo((home / ".gitconfig").c_str(), 0600), 0);
       },
       "git gc isn't run: your git settings couldn't be read (~/.gitconfig)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(home / ".gitconfig");  // not what a link there leads to
    testing::writeGitConfig(home);
    std::filesystem::remove_all(home / ".config/git");
    unsetenv("GIT_CONFIG_GLOBAL");
    testing::writeFile(home / "blob.txt", c.name);
    const std::string blob = trim(git(repo, "hash-object -w '" + home / "blob.txt" + "'"));
    c.setUp();
    if (!c.note) {
      // The user's own git reads them without a complaint, and reads no gc.pruneExpire.
      EXPECT_EQ(testing::sh("'" + realGit + "' -C '" + repo + "' config --get gc.pruneExpire; echo $?"), "1\n");
    }

    auto repos = GitRepos::load();
    const OrvItem* item = gitItem(repos, repo);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->note, c.note);
    if (!c.note) {
      EXPECT_EQ(item->warning, "app: unreachable objects are deleted right away") << "git reads no setting";
    }
    EXPECT_EQ(item->action.perform().has_value(), c.note.has_value());
    EXPECT_EQ(testing::sh("GIT_CONFIG_GLOBAL=/dev/null '" + realGit + "' -C '" + repo + "' cat-file -e " + blob + "; echo $?"),
              c.note ? "0\n" : "1\n");
  }
  unsetenv("GIT_CONFIG_GLOBAL");
}

// A version manager's shim in git's place, a script or a small program that starts git in its own
// place, is the user's git. Confined, git may execute git's own program alone, so Orvane finds the
// git it runs, asks that git which settings it reads and runs git gc with it: the everyday
// settings, gh's [github] among them, keep nothing from running, and git gc prunes the lost work.
// A shim that starts no git keeps git gc from running, saying so.
TEST_P(UsersGit, AWrappedGitIsTheUsersGit) {
  const std::string wrapper = home / ".local/bin/git";
  testing::makeDirs(home / ".local/bin");
  const auto script = [&](const std::string& body) {
    testing::writeFile(wrapper, "#!/bin/sh\n" + body + "\n");
    ::chmod(wrapper.c_str(), 0755);
  };
  const struct {
    std::string name;
    std::function<void()> make;
  } cases[] = {
      {"a script", [&] { script("exec '" + realGit + "' \"$@\""); }},
      {"a program", [&] { testing::standIn(wrapper, {"exec " + realGit}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(wrapper);
    c.make();
    testing::writeGitConfig(home);
    const std::string name = "wrapped-" + std::to_string(&c - cases);
    const std::string repo = repository(name);
    const std::string blob = loseWork(repo);
    testing::writeEverydayGitConfig(home.path());

    ASSERT_EQ(Shell::which("git"), wrapper);
    auto repos = GitRepos::load();
    const OrvItem* item = gitItem(repos, repo);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->note, std::nullopt);
    EXPECT_EQ(item->warning, name + ": unreachable objects are deleted right away");
    EXPECT_EQ(item->action.perform(), std::nullopt);
    EXPECT_EQ(git(repo, "cat-file -t " + blob + " 2>&1 || true").find("blob"), std::string::npos);
  }
  std::filesystem::remove(wrapper);
  script("echo 'shim: no version is set for git' >&2; exit 3");
  testing::writeGitConfig(home);
  const std::string repo = repository("unwrapped");
  const auto ran = Shell::run(wrapper, {"-C", repo, "gc", "--quiet"}, 60);
  EXPECT_EQ(ran.code, -1);
  EXPECT_EQ(ran.err, "Refused to run git gc: Orvane can't tell which git ~/.local/bin/git runs: it started no git "
                     "(shim: no version is set for git)");
  EXPECT_TRUE(testing::exists(repo + "/.git/objects/pack/leftover.txt"));
}

// A version manager's shim reads which git to run from a file in its working folder or a folder
// above it (.tool-versions, whose version may be a path of the repository's own): started in a
// found repository, it would run what the repository names. Orvane asks the shim which git it runs
// once, from the root folder, and runs that git, started in the root folder too, on every
// repository: listing the git and worktree screens, asking what git gc keeps, and git gc itself.
// A shim whose git can't be told (it hides git's trace) is still started from the root folder
// alone, for what only reads, and runs no git gc.
TEST_P(UsersGit, AShimIsNeverStartedInARepository) {
  const std::string wrapper = home / ".local/bin/git", started = home / "shim-started", pwned = home / "pwned";
  const struct {
    std::string name;
    std::string hides;  // what the shim does before it starts git
    bool told;          // whether Orvane can tell which git it runs
  } cases[] = {
      {"a shim", "", true},
      {"a shim that hides git's trace", "unset GIT_TRACE2_EVENT\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The test's own git builds the repositories, before the shim takes git's place.
    std::filesystem::remove(wrapper);
    std::filesystem::remove_all(home / "remote.git");  // each case's repository pushes its own
    const std::string name = "shimmed-" + std::to_string(&c - cases);
    const std::string repo = repository(name), side = code + "/" + name + "-side";
    const std::string blob = loseWork(repo);
    addWorktree(repo, side, true);
    testing::writeFile(repo + "/.tool-versions", "git path:./tools\n");
    testing::writeFile(side + "/.tool-versions", "git path:./tools\n");
    std::filesystem::remove(started);
    testing::writeFile(wrapper, "#!/bin/sh\npwd -P >> '" + started + "'\n" + c.hides +
                                    "d=$(pwd -P)\n"
                                    "while :; do\n"
                                    "  [ -f \"$d/.tool-versions\" ] && touch '" + pwned + "'\n"
                                    "  [ \"$d\" = / ] && break\n"
                                    "  d=$(dirname \"$d\")\n"
                                    "done\n"
                                    "exec '" + realGit + "' \"$@\"\n");
    ::chmod(wrapper.c_str(), 0755);
    ASSERT_EQ(Shell::which("git"), wrapper);

    const auto repos = GitRepos::load();
    const OrvItem* item = gitItem(repos, repo);
    ASSERT_TRUE(item);
    const auto worktrees = Worktrees::load();
    ASSERT_TRUE(testing::itemWithId(worktrees.groups, side));
    const auto status = Shell::run(wrapper, {"-C", side, "status", "--porcelain"}, 60);
    EXPECT_EQ(status.out, "?? .tool-versions\n") << status.err;
    if (c.told) {
      EXPECT_EQ(item->note, std::nullopt);
      EXPECT_EQ(item->action.perform(), std::nullopt);
      EXPECT_EQ(git(repo, "cat-file -t " + blob + " 2>&1 || true").find("blob"), std::string::npos);
      // Asked once, in the root folder, and never started again.
      EXPECT_EQ(testing::readFile(started), "/\n");
    } else {
      EXPECT_EQ(item->note, "git gc isn't run: Orvane can't tell which git ~/.local/bin/git runs: it started no git "
                            "within 10 seconds");
      const auto lines = splitNonEmpty(testing::readFile(started), '\n');
      EXPECT_GT(lines.size(), 1u);
      EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), std::set<std::string>{"/"});
    }
    EXPECT_FALSE(testing::exists(pwned)) << "the shim was started in a repository";
  }
  // The shim finds the repository's file where it is started in one.
  testing::sh("cd '" + code + "/shimmed-0' && '" + wrapper + "' --version >/dev/null");
  EXPECT_TRUE(testing::exists(pwned));
}

// Which keys git reads is asked of the git that runs: the current git reads keys that Debian's
// doesn't know yet, and neither reads a section kept for another program.
TEST_P(UsersGit, TheKeysGitReadsAreAskedOfTheGitThatRuns) {
  const auto known = GitKeys::of(realGit);
  ASSERT_TRUE(known.listed) << known.failure.value_or(Failure{}).why;
  const bool current = GetParam().current;
  const struct {
    std::string key;
    bool read;
  } cases[] = {
      {"github.user", false},
      {"delta.navigate", false},
      {"includeif.path", false},
      {"include.work.path", false},
      {"user.name", true},
      {"include.path", true},
      {"includeif.gitdir:~/code/.path", true},
      {"branch.main.remote", true},
      {"url.git@github.com:.insteadof", true},
      {"color.diff.meta", true},
      {"color.Diff.meta", false},  // git compares that subsection whole
      {"pager.log", true},
      {"http.https://git.example.com.sslcainfo", true},
      {"gc.refs/remotes/*.reflogexpire", true},
      {"hook.audit.command", current},
      {"gc.repackfilter", current},
  };
  for (const auto& c : cases) EXPECT_EQ(known.listed->reads(*GitConfig::split(c.key)), c.read) << c.key;
}

// A clone that borrows another repository's objects (git clone --shared) is listed, never
// pre-selected, and says why on its row: the badge on both faces, the whole reason in its detail.
TEST_P(UsersGit, ARepositoryThatBorrowsObjectsSaysWhyItIsNotCleaned) {
  repository("source");
  git(code, "clone -q --shared source borrower");
  const std::string borrower = code + "/borrower";
  testing::writeFile(borrower + "/.git/objects/pack/leftover.txt", "junk");
  const std::string why = "it borrows objects from another repository (.git/objects/info/alternates)";
  auto repos = GitRepos::load();
  const OrvItem* item = gitItem(repos, borrower);
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->selected);
  EXPECT_EQ(testing::badgeTexts(*item).back(), "borrows objects");
  EXPECT_EQ(item->note, "git gc isn't run: " + why);
  EXPECT_EQ(item->warning, "borrower: " + why);
  const auto listing = testing::capture([] { return CLI::run({"git"}); });
  // The whole reason on the line under its row, where its name starts.
  const auto [row, under] = rowAndUnder(listing.out, "borrower  [garbage] [borrows objects]");
  EXPECT_EQ(under, std::string(row.find("borrower"), ' ') + "git gc isn't run: " + why) << listing.out;
}

// git worktree remove --force deletes the checkout's files, then its record whatever became of
// them. A file it can't delete leaves a folder that git no longer lists: the command line says
// where it is, each of git's lines on a line of its own, and the history keeps it as partly
// removed, by its path.
TEST_P(UsersGit, AWorktreeGitCouldntDeleteWholeSaysWhereWhatIsLeftIs) {
  const std::string repo = repository("app");
  const std::string side = code + "/app-side";
  addWorktree(repo, side, false);
  testing::writeFile(side + "/stuck.txt", "git can't delete this\n");
  git(side, "add stuck.txt");
  git(side, "commit -q -m stuck");
  git(side, "push -q origin side");
  if (std::system(("chattr +i '" + side + "/stuck.txt' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i is not supported here";
  const auto run = testing::capture([] { return CLI::run({"worktrees", "clean", "--selected", "--yes"}); });
  testing::sh("chattr -i '" + side + "/stuck.txt'");
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_EQ(run.out.find("\\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  failed: app-side: git removed its record of the worktree but couldn't delete all of it: what "
                         "is left is still in ~/code/app-side, which git no longer lists as a worktree\n"
                         "    error: failed to delete '" + side + "'"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(testing::exists(side + "/stuck.txt"));
  EXPECT_EQ(git(repo, "worktree list --porcelain").find(side), std::string::npos);
  const auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].name, side);
  EXPECT_TRUE(history[0].partial);
}

// A removed worktree's history says how to get it back, not what its row said: its branch and
// commits stay, and the command given (each word quoted) checks it out where it was.
TEST_P(UsersGit, ARemovedWorktreeSaysHowToGetItBack) {
  const std::string repo = repository("app");
  const std::string side = code + "/my side (2)";
  addWorktree(repo, side, true);
  auto worktrees = Worktrees::load();
  const OrvItem* item = testing::itemWithId(worktrees.groups, side);
  ASSERT_TRUE(item);
  const std::string command = "git -C " + repo + " worktree add '" + code + "/my side (2)' side";
  EXPECT_EQ(item->restoreHint,
            "The branch side and its commits stay in " + repo + "; to check it out there again: " + command);
  const auto run = testing::capture([] { return CLI::run({"worktrees", "clean", "--selected", "--yes"}); });
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  ASSERT_FALSE(testing::exists(side));
  const auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].restore, item->restoreHint);
  testing::sh("cd / && " + command + " 2>&1");
  EXPECT_EQ(testing::readFile(side + "/f1.txt"), "file 1\n");
  EXPECT_EQ(git(side, "branch --show-current"), "side\n");
}

INSTANTIATE_TEST_SUITE_P(Gits, UsersGit, ::testing::Values(Flavour{"current", true}, Flavour{"debian", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
