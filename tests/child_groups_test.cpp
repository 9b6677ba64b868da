// The children Orvane starts end with it. Each test ends a process that runs a child (a copy of
// this test program playing Orvane's part, or the built orvane) with a signal from outside, and looks at what is left.
// This test program is a child subreaper: whatever outlives the process under test becomes its
// child, so a survivor is found, and cleared away, with certainty instead of by timing.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/CurrentGit.h"
#include "fixtures/Fixtures.h"
#include "platform/Process.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::FixtureHome;
using testing::TempDir;
using Clock = std::chrono::steady_clock;

// Long enough for any machine; reached only when something is wrong.
constexpr auto generous = 60s;

class Subreaper {
 public:
  Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// A process id a script wrote whole (written beside, then renamed), waited for.
std::optional<pid_t> awaitPid(const std::string& path) {
  for (auto until = Clock::now() + generous; Clock::now() < until; std::this_thread::sleep_for(10ms))
    if (testing::exists(path)) return static_cast<pid_t>(std::stol(testing::readFile(path)));
  return std::nullopt;
}

// Writes the shell's own id to `<folder>/<name>.pid`.
std::string announce(const std::string& folder, const std::string& name) {
  const std::string file = "'" + folder + "/" + name;
  return "echo $$ > " + file + ".tmp' && mv " + file + ".tmp' " + file + ".pid'";
}

// The wait status of `pid`, a child of this process; nullopt (and the process killed) when it
// doesn't end in time.
std::optional<int> awaitEnd(pid_t pid) {
  for (auto until = Clock::now() + generous; Clock::now() < until; std::this_thread::sleep_for(10ms)) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// Which of `pids` are still running once the process that started them has ended. A process
// already reaped by its parent is gone; one that was left behind is this program's child now, and
// is given a generous moment to finish dying before it counts. Survivors are killed.
std::vector<pid_t> survivors(const std::vector<pid_t>& pids) {
  std::vector<pid_t> alive;
  for (pid_t pid : pids) {
    bool gone = false;
    for (auto until = Clock::now() + 10s; !gone && Clock::now() < until; std::this_thread::sleep_for(10ms)) {
      const pid_t got = ::waitpid(pid, nullptr, WNOHANG);
      gone = got == pid || (got < 0 && errno == ECHILD);
    }
    if (gone) continue;
    alive.push_back(pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return alive;
}

std::string describe(std::optional<int> status) {
  if (!status) return "still running";
  if (WIFSIGNALED(*status)) return std::string("ended by ") + sigabbrev_np(WTERMSIG(*status));
  if (WIFEXITED(*status)) return "exited with " + std::to_string(WEXITSTATUS(*status));
  return "stopped";
}

bool endedBy(std::optional<int> status, int signo) {
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signo;
}

platform::ProcessResult runScript(const std::string& script) {
  return platform::runProcess({.executable = "/bin/sh",
                               .arguments = {"-c", script},
                               .environment = platform::currentEnvironment(),
                               .timeout = 600});
}

// The copies of this test program that stand in for Orvane. SIGQUIT's core is left unwritten.
void withoutCore() {
  rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
}

// Words: the script.
const testing::Role scriptRunner{"script-runner", [](const testing::Words& words) {
  withoutCore();
  runScript(words.at(0));
  return 0;
}};

// Started under nohup. Words: the script.
const testing::Role scriptRunnerUnderNohup{"script-runner-under-nohup", [](const testing::Words& words) {
  withoutCore();
  ::signal(SIGHUP, SIG_IGN);
  runScript(words.at(0));
  return 0;
}};

// Runs a script while another thread waits for a file to show and then runs a second script.
// Words: the first script, the file, the second script.
const testing::Role twoScriptRunner{"two-script-runner", [](const testing::Words& words) {
  withoutCore();
  std::thread next([&] {
    while (!testing::exists(words.at(1))) std::this_thread::sleep_for(10ms);
    runScript(words.at(2));
  });
  runScript(words.at(0));
  next.join();
  return 0;
}};

TEST(ChildGroups, EachSignalThatEndsOrvaneEndsItsChildsGroupFirst) {
  Subreaper reaper;
  struct Case {
    int signo;
    const char* group;  // what the child's group is made of
    std::string script;
  };
  TempDir dir;
  const std::string at = dir.path();
  const std::vector<Case> cases = {
      {SIGINT, "a sleeping child", announce(at, "leader") + " && exec sleep 1000"},
      {SIGTERM, "a sleeping child", announce(at, "leader") + " && exec sleep 1000"},
      {SIGHUP, "a sleeping child", announce(at, "leader") + " && exec sleep 1000"},
      {SIGQUIT, "a sleeping child", announce(at, "leader") + " && exec sleep 1000"},
      // A shell that waits for a process it started: the signal reaches both, not only the leader.
      {SIGTERM, "a shell and its own child",
       "sleep 1000 & echo $! > '" + at + "/member.tmp' && mv '" + at + "/member.tmp' '" + at + "/member.pid' && " +
           announce(at, "leader") + " && wait"},
      // Both ignore it: they get the grace period, then SIGKILL, and Orvane still ends of SIGTERM.
      {SIGTERM, "a group that ignores the signal",
       "trap '' TERM; sleep 1000 & echo $! > '" + at + "/member.tmp' && mv '" + at + "/member.tmp' '" + at +
           "/member.pid' && " + announce(at, "leader") + " && wait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(sigabbrev_np(c.signo)) + " with " + c.group);
    for (const char* name : {"/leader.pid", "/member.pid"}) ::unlink((at + name).c_str());
    const pid_t orvane = testing::startCopy(scriptRunner, {c.script});
    auto leader = awaitPid(at + "/leader.pid");
    ASSERT_TRUE(leader) << "the child never started";
    std::vector<pid_t> group = {*leader};
    if (testing::exists(at + "/member.pid")) group.push_back(*awaitPid(at + "/member.pid"));
    ::kill(orvane, c.signo);
    const auto status = awaitEnd(orvane);
    EXPECT_TRUE(endedBy(status, c.signo)) << describe(status);
    EXPECT_EQ(survivors(group), std::vector<pid_t>{});
  }
}

// Whether `pid` waits in open() for the other end of a FIFO; a writer would let it go on. Where
// the kernel doesn't name the function a process sleeps in, a sleep in openat counts.
bool waitsToOpenAFifo(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  for (auto until = Clock::now() + generous; Clock::now() < until; std::this_thread::sleep_for(10ms)) {
    if (!testing::exists(proc)) return false;
    const std::string wchan = testing::readFile(proc + "/wchan");
    const std::string syscall = testing::readFile(proc + "/syscall");
    const std::string state = testing::readFile(proc + "/stat");
    if (wchan == "wait_for_partner") return true;
    const bool named = !wchan.empty() && wchan != "0";
    const auto afterName = state.rfind(") ");
    if (!named && syscall.starts_with(std::to_string(SYS_openat) + " ") && afterName != std::string::npos &&
        state.compare(afterName + 2, 1, "S") == 0)
      return true;
  }
  return false;
}

// Git waiting for a writer on a FIFO planted in the repository stays for ever unless it is ended.
TEST(ChildGroups, GitWaitingOnAFifoEndsWithOrvane) {
  Subreaper reaper;
  FixtureHome home;
  testing::writeGitConfig(home);
  const std::string repo = home / "planted";
  testing::sh("git init -q '" + repo + "' && mkfifo '" + repo + "/.git/packed-refs'");
  std::vector<std::string> gits = {"/usr/bin/git"};
  if (auto why = testing::unpackCurrentGit(home / "current/git"))
    std::cerr << "only the system's git: " << *why << "\n";
  else
    gits.push_back(home / "current/git");
  for (const auto& git : gits) {
    SCOPED_TRACE(git);
    ::unlink((home / "git.pid").c_str());
    const pid_t orvane = testing::startCopy(
        scriptRunner, {announce(home.path(), "git") + " && exec '" + git + "' -C '" + repo + "' for-each-ref"});
    auto pid = awaitPid(home / "git.pid");
    ASSERT_TRUE(pid);
    ASSERT_TRUE(waitsToOpenAFifo(*pid)) << "git never waited on packed-refs";
    ::kill(orvane, SIGINT);
    const auto status = awaitEnd(orvane);
    EXPECT_TRUE(endedBy(status, SIGINT)) << describe(status);
    EXPECT_EQ(survivors({*pid}), std::vector<pid_t>{});
  }
}

// A thread that goes on to start another child after the signal (the next git of a clean) is held
// back: that child never runs.
TEST(ChildGroups, NothingStartsOnceOrvaneIsEnding) {
  Subreaper reaper;
  TempDir dir;
  const std::string at = dir.path();
  // The first child notes the signal it was passed and holds on, so the ending lasts its grace.
  const pid_t orvane = testing::startCopy(
      twoScriptRunner, {"trap 'touch \"" + at + "/passed\"' TERM; " + announce(at, "leader") + "; while :; do sleep 1; done",
                        at + "/passed", "touch '" + at + "/started'"});
  auto leader = awaitPid(at + "/leader.pid");
  ASSERT_TRUE(leader);
  ::kill(orvane, SIGTERM);
  const auto status = awaitEnd(orvane);
  EXPECT_TRUE(endedBy(status, SIGTERM)) << describe(status);
  EXPECT_TRUE(testing::exists(at + "/passed")) << "the signal was not passed on";
  EXPECT_FALSE(testing::exists(at + "/started"));
  survivors({*leader});
}

// Started under nohup, Orvane ignores SIGHUP; it stays ignored, and a later SIGTERM still ends the
// children.
TEST(ChildGroups, ASignalOrvaneIgnoresStaysIgnored) {
  Subreaper reaper;
  TempDir dir;
  const pid_t orvane = testing::startCopy(scriptRunnerUnderNohup, {announce(dir.path(), "leader") + " && exec sleep 1000"});
  auto leader = awaitPid(dir / "leader.pid");
  ASSERT_TRUE(leader);
  ::kill(orvane, SIGHUP);
  ::kill(orvane, SIGTERM);
  const auto status = awaitEnd(orvane);
  EXPECT_TRUE(endedBy(status, SIGTERM)) << describe(status);
  EXPECT_EQ(survivors({*leader}), std::vector<pid_t>{});
}

// The built program on both its roads, with a tool found on the search path that takes its time.
class BuiltOrvane : public ::testing::Test {
 protected:
  Subreaper reaper;
  FixtureHome home;

  void SetUp() override {
    testing::fakeTool(home / ".local/bin", "xcrun", announce(home.path(), "xcrun") + "\nexec sleep 1000\n");
  }

  // Starts orvane with `words` and the signals at their defaults, as a terminal or a session does.
  pid_t start(const std::vector<std::string>& words, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> argv = {ORVANE_BINARY};
    argv.insert(argv.end(), words.begin(), words.end());
    auto environment = platform::currentEnvironment();
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> args, env;
    for (auto& word : argv) args.push_back(word.data());
    for (auto& entry : environment) env.push_back(entry.data());
    args.push_back(nullptr);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string log = home / "orvane.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
  }

  void expectEndsWithItsChild(pid_t orvane, int signo) {
    ASSERT_GT(orvane, 0);
    auto tool = awaitPid(home / "xcrun.pid");
    if (!tool) ::kill(orvane, SIGKILL);
    ASSERT_TRUE(tool) << "xcrun was never started:\n" << testing::readFile(home / "orvane.log");
    ::kill(orvane, signo);
    const auto status = awaitEnd(orvane);
    EXPECT_TRUE(endedBy(status, signo)) << describe(status);
    EXPECT_EQ(survivors({*tool}), std::vector<pid_t>{});
  }
};

// Ctrl-C in a terminal reaches orvane's own process group only.
TEST_F(BuiltOrvane, CommandLineCtrlCEndsTheToolItRuns) {
  expectEndsWithItsChild(start({"simulators"}, {}), SIGINT);
}

// A logout sends SIGTERM to the application, whose face is the library it opened.
TEST_F(BuiltOrvane, DesktopSigtermEndsTheToolItRuns) {
  expectEndsWithItsChild(start({}, {"QT_QPA_PLATFORM=offscreen", "ORVANE_PANE=simulators"}), SIGTERM);
}

}  // namespace
}  // namespace orvane
