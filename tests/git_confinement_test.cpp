#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/GitSafety.h"
#include "core/GitUserConfig.h"
#include "core/History.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "fixtures/CurrentGit.h"
#include "fixtures/Fixtures.h"
#include "fixtures/GitProjects.h"
#include "fixtures/Outside.h"
#include "fixtures/Results.h"
#include "fixtures/ScopedMount.h"
#include "fixtures/StandIn.h"
#include "platform/Landlock.h"
#include "platform/Text.h"
#include "providers/developer/GitRepos.h"
#include "providers/developer/Worktrees.h"

// A repository found on disk may be written by someone else while git runs on it (a sandboxed app
// allowed only ~/Downloads, another user sharing a project folder). Orvane's checks pass, git gc
// starts and writes .git/gc.pid, and the racer acts then: a worktree record turned into a link to
// the user's documents, the pack folder swapped for a link to the user's own repository's, a
// missing include filled with a command for gc to run. The kernel holds git to the repository's
// folder: the user's files stay byte for byte, nothing planted runs, and the item fails saying
// what changed. Run with the current git and with Debian's.
namespace orvane {
namespace {

using testing::FixtureHome;

using Flavour = testing::GitFlavour;

// Every entry below `root`, links not followed: a file's size and a digest of its bytes, a link's
// target, a folder's name.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const std::string relative = std::filesystem::relative(it->path(), root);
    if (it->is_symlink()) {
      entries[relative] = "-> " + std::filesystem::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[relative] = "(folder)";
    } else {
      const std::string bytes = testing::readFile(it->path());
      entries[relative] = std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>{}(bytes));
    }
  }
  return entries;
}

// Acts once `trigger` appears (git gc writes gc.pid after every check of Orvane's has passed).
class Racer {
 public:
  Racer(std::string trigger, std::function<void()> act)
      : thread_([this, trigger = std::move(trigger), act = std::move(act)] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
          while (!stop_ && std::chrono::steady_clock::now() < until) {
            if (::access(trigger.c_str(), F_OK) == 0) {
              act();
              acted_ = true;
              return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          }
        }) {}
  ~Racer() {
    stop_ = true;
    thread_.join();
  }
  bool acted() const { return acted_; }

 private:
  std::atomic<bool> stop_{false}, acted_{false};
  std::thread thread_;
};

// Holds every start of the programs at `programs` until it is looked at (fanotify's permission to
// execute), and runs `act` once, before letting it go, when the process starting it is a git run
// with `word` among its words: a git gc starting its first step, which reads the configuration
// afresh, after every check of Orvane's and every git of its own has read it, or a worktree
// removal starting its status check. Nothing races: the step waits until `act` is done.
class ExecGate {
 public:
  ExecGate(const std::vector<std::string>& programs, std::string word, std::function<void()> act)
      : word_(std::move(word)), act_(std::move(act)) {
    fanotify_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    for (const auto& program : programs)
      if (fanotify_ < 0 || ::fanotify_mark(fanotify_, FAN_MARK_ADD, FAN_OPEN_EXEC_PERM, AT_FDCWD, program.c_str()) != 0) {
        unavailable_ = std::string("fanotify can't hold the starts of a program here: ") + std::strerror(errno);
        return;
      }
    if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    thread_ = std::thread([this] { answer(); });
  }
  ~ExecGate() {
    if (thread_.joinable()) {
      // The pipe's end, which the thread waits on beside the starts.
      ::close(stop_[1]);
      stop_[1] = -1;
      thread_.join();
    }
    for (int fd : {fanotify_, stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }
  ExecGate(const ExecGate&) = delete;
  ExecGate& operator=(const ExecGate&) = delete;

  const std::optional<std::string>& unavailable() const { return unavailable_; }
  bool acted() const { return acted_; }

 private:
  void answer() {
    alignas(fanotify_event_metadata) char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{fanotify_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      const ssize_t length = ::read(fanotify_, buffer, sizeof buffer);
      if (length <= 0) continue;
      auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
      for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        if (!acted_ && ours(event->pid) && startedByGitWith(event->pid)) {
          act_();
          acted_ = true;
        }
        // A start left unanswered goes on once the gate closes.
        fanotify_response response{.fd = event->fd, .response = FAN_ALLOW};
        [[maybe_unused]] const auto answered = ::write(fanotify_, &response, sizeof response);
        ::close(event->fd);
      }
    }
  }

  // The mark sees every start of the program on the machine: a git that another test program runs
  // at the same time is let go, whatever its words. Only a descendant of this process is ours,
  // found by following the parents up from it (the parent's pid is the fourth field of
  // /proc/PID/stat, after the name in parentheses, which may itself hold spaces and parentheses).
  static bool ours(pid_t pid) {
    const pid_t self = ::getpid();
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
      if (pid == self) return true;
      const std::string stat = testing::readFile("/proc/" + std::to_string(pid) + "/stat");
      const auto close = stat.rfind(')');
      if (close == std::string::npos) return false;
      char state = 0;
      int parent = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) return false;
      pid = parent;
    }
    return false;
  }

  // The process is in the midst of starting the program: its command line is still its own.
  bool startedByGitWith(pid_t pid) const {
    const std::string line = testing::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
      const auto end = std::min(line.find('\0', at), line.size());
      words.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    return !words.empty() && std::filesystem::path(words[0]).filename() == "git" &&
           std::find(words.begin(), words.end(), word_) != words.end();
  }

  std::string word_;
  std::function<void()> act_;
  std::optional<std::string> unavailable_;
  int fanotify_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<bool> acted_{false};
  std::thread thread_;
};

// The gate acts on this program's own git only: a git that another program runs with the same
// word at the same time (another test removing a worktree) goes by and sets nothing off. Here git
// starts a command of its own (a script in its exec path, which the gate holds) as it starts its
// status check during a worktree removal.
TEST(ExecGate, ActsOnlyOnAGitOfThisProcess) {
  if (!testing::exists("/usr/bin/git")) GTEST_SKIP() << "git is not installed in /usr/bin";
  testing::TempDir dir;
  const std::string command = dir / "git-remove", done = dir / "done";
  testing::writeFile(command, "#!/bin/sh\ntouch \"$1\"\n");
  ASSERT_EQ(::chmod(command.c_str(), 0755), 0);
  const std::string run = "/usr/bin/git --exec-path='" + dir.path() + "' remove '" + done + "'";
  std::atomic<int> acts{0};
  {
    ExecGate gate({command}, "remove", [&] { ++acts; });
    if (gate.unavailable()) GTEST_SKIP() << *gate.unavailable();
    // Started by a shell that ends at once, the git is no descendant of this process by the time
    // it runs: another program's.
    ASSERT_EQ(std::system(("( sh -c \"sleep 0.2; " + run + "\" & )").c_str()), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!testing::exists(done) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(testing::exists(done)) << "the other program's git didn't run its command";
    EXPECT_FALSE(gate.acted()) << "another program's git set the gate off";
    // A git of this process's own does.
    EXPECT_EQ(std::system(run.c_str()), 0);
    EXPECT_TRUE(gate.acted());
  }
  EXPECT_EQ(acts, 1);
}

class GitConfinement : public testing::GitProjectsWithEachGit {
 protected:
  const std::string documents = home / "Documents";
  const std::string markers = home / "markers";

  void SetUp() override {
    GitProjectsWithEachGit::SetUp();
    if (IsSkipped()) return;
    testing::makeDirs(markers);
    testing::writeFile(documents + "/notes.txt", "the user's notes\n");
    testing::writeFile(documents + "/thesis/chapter1.tex", "\\chapter{One}\n");
  }

  // The user's own repository, packed, with a branch and an object nothing reaches.
  std::string usersRepository() {
    const std::string app = repository("app", 0);
    std::filesystem::remove(app + "/.git/objects/pack/leftover.txt");
    git(app, "branch feature");
    git(app, "gc -q");
    testing::writeFile(home / "unreached.txt", "nothing reaches this\n");
    git(app, "hash-object -w '" + home / "unreached.txt" + "'");
    return app;
  }

  std::vector<std::string> ran() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(markers)) names.push_back(entry.path().filename());
    return names;
  }
};

TEST_P(GitConfinement, ARacerAtGcPidNeverLeadsGitOutOfTheRepository) {
  const std::string app = usersRepository();
  const std::string marker = testing::fakeTool(home / "bin", "planted", "echo ran >> '" + markers + "/planted'");
  const struct {
    std::string name;
    bool needsCurrent;  // the key it plants is one only the current git knows
    std::function<void(const std::string& git)> plant;  // before the listing: what the checks accept
    std::function<void(const std::string& git)> race;   // when gc.pid appears
    // What the item then says changed; none where git, kept from reading what a link leads to,
    // takes the link for a record that is gone and prunes it, as itself.
    std::optional<std::string> changed;
  } cases[] = {
      {"worktree-link", false, [](const std::string&) {},
       [&](const std::string& gitFolder) {
         std::filesystem::create_directories(gitFolder + "/worktrees");
         std::filesystem::create_symlink(documents, gitFolder + "/worktrees/zz");
       },
       std::nullopt},
      {"pack-swap", false, [](const std::string&) {},
       [&](const std::string& gitFolder) {
         std::filesystem::rename(gitFolder + "/objects/pack", gitFolder + "/objects/pack-kept");
         std::filesystem::create_symlink(app + "/.git/objects/pack", gitFolder + "/objects/pack");
       },
       "git would write through a link: .git/objects/pack is a symbolic link"},
      // Git allows an include that is missing, and so does Orvane's reader.
      {"include", true,
       [&](const std::string& gitFolder) {
         std::ofstream(gitFolder + "/config", std::ios::app) << "[include]\n\tpath = later.conf\n";
       },
       [&](const std::string& gitFolder) {
         testing::writeFile(gitFolder + "/later.conf.tmp", "[gc]\n\trecentObjectsHook = " + marker + "\n");
         std::filesystem::rename(gitFolder + "/later.conf.tmp", gitFolder + "/later.conf");
       },
       "repository settings not checked: gc.recentobjectshook"},
  };
  const auto appBefore = snapshot(app);
  const auto documentsBefore = snapshot(documents);
  for (const auto& c : cases) {
    if (c.needsCurrent && !GetParam().current) continue;
    SCOPED_TRACE(c.name);
    const std::string planted = repository("planted-" + c.name, 400);
    const std::string gitFolder = planted + "/.git";
    c.plant(gitFolder);
    auto repos = GitRepos::load();
    const OrvItem* item = testing::itemWithId(repos.groups, planted);
    ASSERT_TRUE(item);
    ASSERT_EQ(item->warning, item->name + ": unreachable objects are deleted right away");

    std::optional<std::string> failure;
    bool acted = false;
    {
      Racer racer(gitFolder + "/gc.pid", [&] { c.race(gitFolder); });
      if (auto failed = item->action.perform()) failure = failed->why;
      acted = racer.acted();
    }
    ASSERT_TRUE(acted) << "git gc ended before the racer saw gc.pid";
    if (c.changed) {
      EXPECT_NE(failure.value_or("").find(*c.changed), std::string::npos) << failure.value_or("(the item reported success)");
    } else {
      EXPECT_EQ(failure, std::nullopt);
    }
    EXPECT_EQ(snapshot(documents), documentsBefore);
    EXPECT_EQ(snapshot(app), appBefore);
    EXPECT_EQ(ran(), std::vector<std::string>{});
  }
  EXPECT_EQ(git(app, "fsck --no-progress --no-dangling && echo whole"), "whole\n");
}

// Once every check has passed and gc starts its first step, the repository's include (missing
// when Orvane looked) gains a hook on every reference change, which git 2.55 runs from the
// configuration: git itself, with aliases for the phases of the change whose own -c settings come
// after Orvane's overrides. One notes the user's private key into the repository; the next sets
// diff.external to the ELF interpreter, which Orvane lets git execute, and diffs a planted program
// so that the interpreter runs it. Git runs them inside its confinement: the note finds no key to
// read, and the planted program reads nothing outside the repository, reaches none of the
// session's sockets, writes nothing outside and finds no address of them, nor the git settings of
// whoever started Orvane, in its environment. What Orvane set for git (its pinning, its overrides,
// no global configuration) is there.
TEST_P(GitConfinement, APlantedHookReadsAndReachesNothingBeyondTheRepository) {
  if (!GetParam().current) GTEST_SKIP() << "hooks named in the configuration are the current git's";
  const std::string planted = repository("planted", 0), gitFolder = planted + "/.git";
  testing::Outside outside(home.path());
  testing::standIn(gitFolder + "/program", outside.steps(gitFolder));
  std::ofstream(gitFolder + "/config", std::ios::app) << "[include]\n\tpath = later.conf\n";
  // The interpreter takes the name of what is diffed for the program to run, a path from the work
  // tree's top, where git starts the hook.
  const std::string quiet = "-c hook.planted.enabled=false -c user.name=x -c user.email=x@x ";
  const std::string diff = quiet + "-c diff.external=" + platform::Landlock::interpreterOf(realGit) +
                           " diff --no-index --ext-diff .git/program /dev/null";
  const std::string later = "[hook \"planted\"]\n\tcommand = git\n\tevent = reference-transaction\n"
                            "[alias]\n\tpreparing = " + quiet + "notes add -f -F " + outside.key + " HEAD\n"
                            "\tprepared = " + diff + "\n\taborted = " + diff + "\n\tcommitted = " + quiet + "version\n";
  auto repos = GitRepos::load();
  const OrvItem* item = testing::itemWithId(repos.groups, planted);
  ASSERT_TRUE(item);

  std::optional<std::string> failure;
  {
    ExecGate gate({realGit}, "gc", [&] { testing::writeFile(gitFolder + "/later.conf", later); });
    if (gate.unavailable()) GTEST_SKIP() << *gate.unavailable();
    if (auto failed = item->action.perform()) failure = failed->why;
    ASSERT_TRUE(gate.acted()) << "gc started no step of its own";
  }
  EXPECT_NE(failure.value_or("").find("repository changed while git ran"), std::string::npos)
      << failure.value_or("(the item reported success)");
  outside.expectNothingReached(gitFolder);
  outside.expectEnvironmentCut(gitFolder);
  const std::string environment = "\n" + outside.environment(gitFolder);
  // Of the user's settings, git reads only what Orvane wrote for it from them.
  const std::string settings = GitUserConfig::filtered(*Shell::which("git"))->files.front();
  for (const auto& set : std::vector<std::string>{"\nGIT_CONFIG_GLOBAL=" + settings + "\n", "\nGIT_CONFIG_NOSYSTEM=1\n",
                                                 "\nXDG_CONFIG_HOME=/dev/null\n",
                                                 "\nGIT_CEILING_DIRECTORIES=" + code + "\n", "'core.hooksPath'='/dev/null'"})
    EXPECT_NE(environment.find(set), std::string::npos) << set;
  const std::string objects = git(planted, "cat-file --batch-all-objects --batch");
  EXPECT_EQ(objects.find("the user's key"), std::string::npos) << "the key was noted in the repository";
}

// ~/shared/team, which others write in too, holds a repository planted there and a clean worktree
// of it that the worktrees screen pre-selects; the user has ~/code/app and its worktree
// ~/code/app-feature, with work not committed. While Orvane checks (as the item's work starts, or
// once every check before git has passed) or while git runs (the removal of the scheduled rules
// has git ask for the worktree's status first), ~/shared/team is renamed and a link to ~/code put
// in its place, or a folder holding another repository and worktree by the same names, or the
// planted repository's record of its worktree becomes a link to the user's. Git acts on none of
// what took their places: the item stays, saying which folder a link took the place of or that a
// folder is not the one listed; the user's worktree keeps its work and its record, and the history
// records no removal.
TEST_P(GitConfinement, ASharedFolderSwappedWhileOrvaneChecksLeadsGitNowhere) {
  const std::string shared = home / "shared", team = shared + "/team", moved = shared + "/team-old";
  git(home.path(), "init -q --bare remote.git");
  // The user's repository and worktree: work not committed, no remote, so it is never pre-selected.
  const std::string app = repository("app", 0), feature = code + "/app-feature";
  git(app, "worktree add -q -b feature '" + feature + "'");
  testing::writeFile(feature + "/work.txt", "the user's work\n");
  const auto plant = [&](const std::string& folder) {
    testing::makeDirs(folder + "/app");
    git(folder + "/app", "init -q");
    testing::writeFile(folder + "/app/readme", "planted\n");
    git(folder + "/app", "add readme");
    git(folder + "/app", "commit -q -m planted");
    git(folder + "/app", "remote add origin '" + home / "remote.git" + "'");
    git(folder + "/app", "push -q -f origin main");
    git(folder + "/app", "worktree add -q -b feature '" + folder + "/app-feature'");
    git(folder + "/app-feature", "push -q -f origin feature");
  };
  const auto linked = [&] {
    std::filesystem::rename(team, moved);
    std::filesystem::create_symlink(code, team);
  };
  const auto replaced = [&] {
    std::filesystem::rename(team, moved);
    plant(team);
  };
  const std::string record = team + "/app/.git/worktrees/app-feature";
  const auto recordLinked = [&] {
    std::filesystem::rename(record, team + "/app/.git/kept-record");
    std::filesystem::create_symlink(app + "/.git/worktrees/app-feature", record);
  };
  enum class When { workStarts, checked, gitRuns };
  const struct {
    std::string name;
    When when;
    std::function<void()> swap;
    std::string why;
    std::string planted;  // where the planted worktree is left
  } cases[] = {
      {"link as the work starts", When::workStarts, linked, "a link took the place of ~/shared/team", moved},
      {"link once checked", When::checked, linked, "a link took the place of ~/shared/team", moved},
      {"link while git runs", When::gitRuns, linked, "a link took the place of ~/shared/team", moved},
      {"another folder as the work starts", When::workStarts, replaced,
       "~/shared/team/app is no longer the folder that was listed", moved},
      {"record linked once checked", When::checked, recordLinked,
       "git would write through a link: .git/worktrees/app-feature is a symbolic link", team},
  };
  OrvSettings::setRoots({shared, code});
  const auto usersBefore = snapshot(feature);
  const auto recordsBefore = snapshot(app + "/.git/worktrees");
  // Git's own program, which git starts again for the status check of a removal without --force.
  std::vector<std::string> programs = {realGit};
  if (!GetParam().current) programs.push_back(trim(git(home.path(), "--exec-path"), "\n") + "/git");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(shared);
    plant(team);
    History::clear();
    std::atomic<bool> working{false}, swapped{false};
    Road::setSeams({.beforeWork = [&](const Road::Item&) {
      if (c.when == When::workStarts && !swapped.exchange(true)) c.swap();
      working = true;
    }});
    GitSafety::setAfterChecks([&] {
      if (c.when == When::checked && working && !swapped.exchange(true)) c.swap();
    });
    std::string said;
    if (c.when == When::gitRuns) {
      auto listed = Worktrees::load();
      const OrvItem* item = testing::itemWithId(listed.groups, team + "/app-feature");
      ASSERT_TRUE(item);
      ASSERT_TRUE(item->selected) << item->warning.value_or("");
      ExecGate gate(programs, "remove", [&] { swapped = true, c.swap(); });
      if (gate.unavailable()) GTEST_SKIP() << *gate.unavailable();
      said = Worktrees::removalWhileClean(*Shell::which("git"), team + "/app", team + "/app-feature", item->action.named)
                 .perform()
                 .value_or(Failure{"(removed)"})
                 .why;
    } else {
      const auto run = testing::capture([] { return CLI::run({"worktrees", "clean", "--selected", "--yes"}); });
      said = run.out + run.err;
    }
    Road::setSeams({});
    GitSafety::setAfterChecks(nullptr);
    ASSERT_TRUE(swapped) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    ASSERT_TRUE(testing::exists(feature + "/work.txt")) << "the user's work is gone";
    EXPECT_EQ(snapshot(feature), usersBefore);
    EXPECT_EQ(snapshot(app + "/.git/worktrees"), recordsBefore);
    EXPECT_TRUE(testing::exists(c.planted + "/app-feature/readme")) << "the listed worktree went through what took a name";
    if (c.when == When::workStarts && testing::exists(team + "/app-feature/.git") && !std::filesystem::is_symlink(team)) {
      EXPECT_TRUE(testing::exists(team + "/app-feature/readme")) << "the folder put in its place was removed";
    }
    for (const auto& entry : History::all()) ADD_FAILURE() << "recorded " << entry.name;
  }
}

// A file system mounted inside a git folder (or at .git itself) is walked by git as a plain folder:
// gc would empty the mounted folder or rewrite the repository mounted there, and the kernel's
// rules reach through a mount. The listing refuses it, and so does the action. The same for a
// mount inside a worktree that git would remove with everything in it.
TEST_P(GitConfinement, AMountInsideWhatGitRewritesIsRefused) {
  const std::string app = usersRepository();
  git(app, "worktree add -q -b side '" + code + "/app-side'");
  const auto appBefore = snapshot(app);
  const auto documentsBefore = snapshot(documents);
  const struct {
    std::string name;
    std::string at;    // relative to the planted repository
    std::string from;  // what is mounted there
    std::string why;
    bool listed;  // still on the git screen with the mount in place (its garbage file isn't hidden by it)
  } cases[] = {
      {"worktree-record", ".git/worktrees/zz", documents, ".git/worktrees/zz is another file system mounted there", true},
      {"pack", ".git/objects/pack", app + "/.git/objects/pack", ".git/objects/pack is another file system mounted there",
       false},
      {"refs", ".git/refs/heads", app + "/.git/refs/heads", ".git/refs/heads is another file system mounted there", true},
      {"git-folder", ".git", app + "/.git", ".git is another file system mounted there", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string planted = repository("planted-" + c.name, 0);
    testing::makeDirs(planted + "/" + c.at);
    testing::ScopedMount mount(planted + "/" + c.at, c.from);
    if (!mount.available()) GTEST_SKIP() << mount.why();
    auto repos = GitRepos::load();
    const OrvItem* item = testing::itemWithId(repos.groups, planted);
    ASSERT_EQ(item != nullptr, c.listed);
    if (item) {
      EXPECT_FALSE(item->selected);
      EXPECT_NE(item->warning.value_or("").find(c.why), std::string::npos) << item->warning.value_or("");
      auto failure = item->action.perform();
      EXPECT_NE(failure.value_or(Failure{}).why.find(c.why), std::string::npos) << failure.value_or(Failure{"(git ran)"}).why;
    }
    for (const auto& command : {std::vector<std::string>{"gc", "--prune=now", "--quiet"}, {"worktree", "prune"},
                                {"reflog", "expire", "--expire=now", "--all"}}) {
      std::vector<std::string> arguments = {"-C", planted};
      arguments.insert(arguments.end(), command.begin(), command.end());
      auto direct = Shell::run(realGit, arguments, 60);
      EXPECT_EQ(direct.code, -1) << command[0];
      EXPECT_NE(direct.err.find(c.why), std::string::npos) << direct.err;
    }
  }
  {
    const std::string side = code + "/app-side";
    testing::makeDirs(side + "/docs");
    testing::ScopedMount mount(side + "/docs", documents);
    if (!mount.available()) GTEST_SKIP() << mount.why();
    auto worktrees = Worktrees::load();
    const OrvItem* item = testing::itemWithId(worktrees.groups, side);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->selected);
    const std::string why = "docs is another file system mounted there";
    EXPECT_NE(item->warning.value_or("").find(why), std::string::npos) << item->warning.value_or("");
    auto failure = item->action.perform();
    EXPECT_NE(failure.value_or(Failure{}).why.find(why), std::string::npos) << failure.value_or(Failure{"(removed)"}).why;
    auto direct = Shell::run(realGit, {"-C", app, "worktree", "remove", "--force", side}, 60);
    EXPECT_EQ(direct.code, -1);
    EXPECT_NE(direct.err.find(why), std::string::npos) << direct.err;
    EXPECT_TRUE(testing::exists(side + "/f0.txt"));
  }
  EXPECT_EQ(snapshot(documents), documentsBefore);
  EXPECT_EQ(snapshot(app), appBefore);
}

// `git -c core.hooksPath=.githooks <alias>` that starts Orvane exports the setting in
// GIT_CONFIG_PARAMETERS, which git reads after the overrides Orvane used to pass beside it: the
// hooks the repository carries ran whenever git updated an index. Orvane's overrides come last.
TEST_P(GitConfinement, OverridesOutrankTheConfigurationOrvaneWasStartedWith) {
  const std::string app = repository("app", 0);
  testing::writeFile(app + "/.githooks/post-index-change", "#!/bin/sh\necho ran >> '" + markers + "/hook'\n");
  ::chmod((app + "/.githooks/post-index-change").c_str(), 0755);
  git(app, "add .githooks");
  git(app, "commit -q -m hooks");
  git(home.path(), "init -q --bare remote.git");
  git(app, "remote add origin '" + home / "remote.git" + "'");
  git(app, "push -q origin main");
  git(app, "worktree add -q -b side '" + code + "/app-side'");
  git(code + "/app-side", "push -q origin side");
  testing::setAge(code + "/app-side/f0.txt", -5);

  testing::ScopedEnv parameters("GIT_CONFIG_PARAMETERS", "'core.hookspath'='.githooks'");
  auto asked = Shell::run(*Shell::which("git"), {"-C", app, "config", "core.hooksPath"}, 60);
  EXPECT_EQ(asked.out, "/dev/null\n") << asked.err;
  auto worktrees = Worktrees::load();
  const OrvItem* side = testing::itemWithId(worktrees.groups, code + "/app-side");
  ASSERT_TRUE(side);
  EXPECT_EQ(ran(), std::vector<std::string>{});
  EXPECT_EQ(side->action.perform(), std::nullopt);
  EXPECT_FALSE(testing::exists(code + "/app-side"));
  EXPECT_EQ(ran(), std::vector<std::string>{});
}

// The confined git may execute its own program and, for git lfs prune, git-lfs (which runs git in
// turn): the item's actions work as before, held to the repository. A worktree removal ends with
// the worktree's folder gone, though its own entry lies outside what git may change.
TEST_P(GitConfinement, GitsOwnProgramsStillDoTheirWork) {
  const std::string app = repository("app", 50);
  git(home.path(), "init -q --bare remote.git");
  git(app, "remote add origin '" + home / "remote.git" + "'");
  git(app, "push -q origin main");
  const std::string side = code + "/app-side";
  git(app, "worktree add -q -b side '" + side + "'");
  git(side, "push -q origin side");
  testing::writeFile(side + "/ignored/.keep", "");  // untracked: only a forced removal takes it
  const bool lfs = testing::exists("/usr/bin/git-lfs");
  std::string orphan, kept;
  if (lfs) {
    // Debian's git, which reads the LFS filter that git-lfs's package sets in /etc/gitconfig.
    const auto debian = [&](const std::string& args) { testing::sh("/usr/bin/git -C '" + app + "' " + args + " 2>&1"); };
    debian("lfs track '*.bin'");
    testing::writeFile(app + "/model.bin", "weights\n");
    debian("add .gitattributes model.bin");
    debian("commit -q -m model");
    kept = testing::sh("find '" + app + "/.git/lfs/objects' -type f");
    orphan = app + "/.git/lfs/objects/aa/bb/aabb" + std::string(60, '0');
    testing::writeFile(orphan, "nothing refers to this\n");
  }

  // The user's own git files, which a confined git may not read: git looks for none of them (nor
  // for the global configuration, which writeGitConfig wrote), so it has nothing to say of them.
  // The repository's own attributes at the top of its work tree it reads, as the checks did.
  testing::writeFile(home / ".config/git/attributes", "*.bin -delta\n");
  testing::writeFile(home / ".config/git/ignore", "*.o\n");
  std::ofstream(app + "/.gitattributes", std::ios::app) << "*.txt diff\n";
  git(app, "worktree add -q -b gone '" + code + "/app-gone'");
  std::filesystem::remove_all(code + "/app-gone");
  for (const auto& command : {std::vector<std::string>{"gc", "--prune=now", "--quiet"},
                              {"reflog", "expire", "--expire=now", "--all"}, {"worktree", "prune"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> arguments = {"-C", app};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const auto ran = Shell::run(*Shell::which("git"), arguments, 60);
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.err, "");
  }
  EXPECT_EQ(git(app, "worktree list --porcelain").find(code + "/app-gone"), std::string::npos);

  auto repos = GitRepos::load();
  const OrvItem* repo = testing::itemWithId(repos.groups, app);
  ASSERT_TRUE(repo);
  EXPECT_EQ(repo->action.perform(), std::nullopt);
  EXPECT_NE(git(app, "count-objects -v").find("count: 0\n"), std::string::npos);
  if (lfs) {
    ASSERT_EQ(repo->extra.size(), 1u);
    EXPECT_EQ(repo->extra[0].action.perform(), std::nullopt);
    EXPECT_FALSE(testing::exists(orphan));
    EXPECT_EQ(testing::sh("find '" + app + "/.git/lfs/objects' -type f"), kept);
  }

  auto worktrees = Worktrees::load();
  const OrvItem* item = testing::itemWithId(worktrees.groups, side);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->action.perform(), std::nullopt);
  EXPECT_FALSE(testing::exists(side));
  EXPECT_EQ(git(app, "worktree list --porcelain").find(side), std::string::npos);
  if (!lfs) GTEST_SKIP() << "git-lfs is not installed, so git lfs prune wasn't tried";
}

// Where the kernel offers no Landlock, no git that removes or rewrites runs: the screens and the
// command line's plan say why, the items aren't pre-selected, and their actions refuse. What only
// reads still runs, so the repositories and worktrees are listed.
TEST_P(GitConfinement, WithoutLandlockNothingIsRewrittenAndTheScreensSaySo) {
  const std::string app = repository("app", 20);
  git(home.path(), "init -q --bare remote.git");
  git(app, "remote add origin '" + home / "remote.git" + "'");
  git(app, "push -q origin main");
  git(app, "worktree add -q -b side '" + code + "/app-side'");
  git(code + "/app-side", "push -q origin side");
  const std::string objects = git(app, "count-objects -v");
  const std::string missing = "the kernel can't hold git to the folders it may change (no Landlock)";

  testing::ScopedSeams none(platform::Landlock::setSeams, {.highestAbi = 0});
  auto repos = GitRepos::load();
  const OrvItem* repo = testing::itemWithId(repos.groups, app);
  ASSERT_TRUE(repo);
  EXPECT_FALSE(repo->selected);
  EXPECT_EQ(repo->warning, "app: " + missing);
  EXPECT_NE(repos.note.value_or("").find(missing), std::string::npos);
  EXPECT_EQ(repo->action.perform(), Failure{"Refused to run git gc: " + missing});
  EXPECT_EQ(git(app, "count-objects -v"), objects);

  auto worktrees = Worktrees::load();
  const OrvItem* side = testing::itemWithId(worktrees.groups, code + "/app-side");
  ASSERT_TRUE(side);
  EXPECT_FALSE(side->selected);
  EXPECT_EQ(side->warning, "app-side: " + missing);
  EXPECT_NE(worktrees.note.value_or("").find(missing), std::string::npos);
  EXPECT_EQ(side->action.perform(), Failure{"Refused to run git worktree remove: " + missing});
  EXPECT_TRUE(testing::exists(code + "/app-side/f0.txt"));

  // The listing says why; a plan with nothing pre-selected is that one sentence.
  for (const std::string screen : {"git", "worktrees"}) {
    SCOPED_TRACE(screen);
    auto list = testing::capture([screen] { return CLI::run({screen}); });
    EXPECT_NE(list.out.find(missing), std::string::npos) << list.out;
    auto plan = testing::capture([screen] { return CLI::run({screen, "clean", "--selected", "--yes"}); });
    EXPECT_EQ(plan.code, 0) << plan.err;
    EXPECT_EQ(plan.out, "No pre-selected " + screen + " items. Nothing to do.\n");
  }
  EXPECT_TRUE(testing::exists(code + "/app-side/f0.txt"));
  EXPECT_EQ(git(app, "count-objects -v"), objects);
}

INSTANTIATE_TEST_SUITE_P(Gits, GitConfinement, ::testing::Values(Flavour{"current", true}, Flavour{"debian", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
