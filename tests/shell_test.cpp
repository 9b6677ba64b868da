#include "core/Shell.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "core/ToolSearch.h"
#include "fixtures/Fixtures.h"
#include "fixtures/Outside.h"
#include "fixtures/StandIn.h"
#include "platform/Landlock.h"

namespace orvane {
namespace {

using testing::FixtureHome;
using testing::ScopedEnv;
using testing::TempDir;

const std::string sh = "/bin/sh";

Shell::Result runSh(const std::string& script, double timeout = 30) {
  return Shell::run(sh, {"-c", script}, timeout);
}

// Leaves no test folders in the search for the next test.
struct ExtraFolders {
  explicit ExtraFolders(std::vector<std::string> folders) { Shell::setExtraSearchPaths(std::move(folders)); }
  ~ExtraFolders() { Shell::setExtraSearchPaths({}); }
};

std::vector<std::string> builtIn(const std::string& home) {
  return {"/opt/homebrew/bin", "/usr/local/bin", home + "/.cargo/bin", home + "/.local/bin",
          "/usr/bin", "/bin"};
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ":" : "") + parts[i];
  return text;
}

TEST(ShellRun, ReturnsStatusAndBothOutputsUntrimmed) {
  auto result = runSh("printf ' out\\n'; printf 'err \\n' >&2; exit 3");
  EXPECT_EQ(result.code, 3);
  EXPECT_EQ(result.out, " out\n");
  EXPECT_EQ(result.err, "err \n");
}

TEST(ShellRun, PassesArgumentsUnchanged) {
  auto result = Shell::run("/usr/bin/printf", {"[%s]", "two words", "$HOME", "*", ""}, 10);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "[two words][$HOME][*][]");
}

// Megabytes on both pipes, stderr first: a runner that read stdout to its end before stderr
// would wait for ever on a child blocked writing to a full stderr pipe.
TEST(ShellRun, DrainsSeveralMegabytesOnBothOutputs) {
  const int lines = 400000;  // 9 bytes a line: 3.6 MB per stream
  auto result = runSh("yes errline1 | head -n " + std::to_string(lines) +
                      " >&2; yes outline1 | head -n " + std::to_string(lines) +
                      "; yes errline2 | head -n 10 >&2");
  EXPECT_EQ(result.code, 0);
  ASSERT_EQ(result.out.size(), 9u * lines);
  ASSERT_EQ(result.err.size(), 9u * (lines + 10));
  EXPECT_EQ(result.out.substr(0, 9), "outline1\n");
  EXPECT_EQ(result.err.substr(result.err.size() - 9), "errline2\n");
}

TEST(ShellRun, StandardInputIsAtEndOfFile) {
  auto result = runSh("if read line; then echo got; else echo eof; fi; cat; echo done", 20);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "eof\ndone\n");
}

TEST(ShellRun, LaunchFailureReturnsAtOnce) {
  TempDir dir;
  testing::writeFile(dir / "plain", "not a program\n");
  for (const std::string& path : {dir / "missing", dir / "plain", dir.path()}) {
    SCOPED_TRACE(path);
    auto result = Shell::run(path, {}, 30);
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(path), std::string::npos) << result.err;
  }
}

TEST(ShellRun, InvalidUtf8IsReplacedNotRejected) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xE2\x82", fffd},                              // truncated at the end: one replacement
      {"\xE2\x82x", fffd + "x"},                       // truncated inside the text
      {"\xC0\xAF", fffd + fffd},                       // overlong form
      {"\xED\xA0\x80", fffd + fffd + fffd},            // encoded surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // past U+10FFFF
      {"\x80\x80", fffd + fffd},                       // lone continuation bytes
  };
  TempDir dir;
  for (const auto& c : cases) {
    testing::writeFile(dir / "bytes", c.bytes);
    auto result = Shell::run("/bin/cat", {dir / "bytes"}, 10);
    EXPECT_EQ(result.out, c.text) << c.bytes;
    result = runSh("cat '" + (dir / "bytes") + "' >&2", 10);
    EXPECT_EQ(result.err, c.text) << c.bytes;
  }
}

TEST(ShellRun, ChildPathAppendsSearchFoldersToOwnPath) {
  FixtureHome home;
  TempDir extra;
  struct Case {
    std::optional<std::string> path;
    std::vector<std::string> extras;
    std::string expected;
  } cases[] = {
      {std::nullopt, {}, ":" + joined(builtIn(home.path()))},
      {"/custom/bin", {}, "/custom/bin:" + joined(builtIn(home.path()))},
      {"", {}, ":" + joined(builtIn(home.path()))},
      {"/custom/bin", {extra.path()}, "/custom/bin:" + extra.path() + ":" + joined(builtIn(home.path()))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ExtraFolders folders(c.extras);
    ScopedEnv path("PATH", c.path);
    EXPECT_EQ(runSh("printf %s \"$PATH\"").out, c.expected);
  }
}

TEST(ShellRun, ChildEnvironmentIsOursWithGitPromptOff) {
  for (const std::optional<std::string>& prompt : {std::optional<std::string>(), std::optional<std::string>("1")}) {
    ScopedEnv gitPrompt("GIT_TERMINAL_PROMPT", prompt);
    ScopedEnv marker("ORVANE_SHELL_TEST", "kept value");
    auto result = Shell::run("/usr/bin/env", {}, 10);
    EXPECT_NE(result.out.find("\nGIT_TERMINAL_PROMPT=0\n"), std::string::npos);
    EXPECT_EQ(result.out.find("GIT_TERMINAL_PROMPT=1"), std::string::npos);
    EXPECT_NE(result.out.find("\nORVANE_SHELL_TEST=kept value\n"), std::string::npos);
  }
}

TEST(ShellRun, NonZeroExitAndSignalsAreReportedAsTheyAre) {
  EXPECT_EQ(runSh("exit 42").code, 42);
  EXPECT_EQ(runSh("kill -USR1 $$").code, SIGUSR1);
}

TEST(ShellRun, TimeOutTerminatesAndKeepsEarlierOutput) {
  auto result = runSh("echo before; exec sleep 60", 1);
  EXPECT_EQ(result.code, SIGTERM);
  EXPECT_EQ(result.out, "before\n");
  EXPECT_TRUE(result.timedOut);
}

// What a child stopped at the time-out would have said is unknown, however it ended: killed, or
// leaving of its own on the request; one that ends in time was not stopped.
TEST(ShellRun, ARunStoppedAtTheTimeOutSaysSoWhateverItsStatus) {
  const struct {
    const char* script;
    int code;
    bool timedOut;
  } cases[] = {
      {"exit 3", 3, false},
      {"trap 'exit 0' TERM; echo ready; while :; do sleep 0.05; done", 0, true},
      {"sleep 60 & echo started; exit 5", 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto result = runSh(c.script, 1);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.timedOut, c.timedOut);
  }
}

// A child that ignores the terminate request gets it once, then is killed with its group.
TEST(ShellRun, ChildIgnoringTerminateIsKilledAfterGrace) {
  auto result = runSh("trap 'echo term' TERM; echo ready; while :; do sleep 0.05; done", 1);
  EXPECT_EQ(result.code, SIGKILL);
  EXPECT_EQ(result.out, "ready\nterm\n");
}

// A background grandchild in the child's group holds the pipes after the child has exited:
// the time-out ends it, and the child's own status stands.
TEST(ShellRun, GrandchildHoldingThePipesIsEndedByTheTimeOut) {
  for (const std::string grandchild : {"sleep 60 &", "(trap '' TERM; sleep 60) &"}) {
    SCOPED_TRACE(grandchild);
    auto result = runSh(grandchild + " echo started; exit 5", 1);
    EXPECT_EQ(result.code, 5);
    EXPECT_EQ(result.out, "started\n");
  }
}

// A grandchild that left the group cannot be signalled; the run stops reading and returns while
// it still holds the pipe.
TEST(ShellRun, StrayProcessOutsideTheGroupDoesNotHoldTheRun) {
  TempDir dir;
  const std::string pidFile = dir / "stray.pid";
  auto result = runSh("setsid sh -c 'echo $$ > \"" + pidFile + "\"; exec sleep 60' & "
                      "while [ ! -s \"" + pidFile + "\" ]; do sleep 0.01; done; echo started",
                      2);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "started\n");
  const pid_t stray = std::stoi(testing::readFile(pidFile));
  EXPECT_EQ(::kill(stray, 0), 0) << "the run waited for the stray process to end";
  ::kill(stray, SIGKILL);
}

TEST(ShellRun, ManyRunsAtOnceKeepTheirOwnOutputs) {
  std::vector<std::thread> threads;
  std::vector<Shell::Result> results(16);
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([i, &results] {
      const std::string n = std::to_string(i);
      results[i] = runSh("echo out" + n + "; echo err" + n + " >&2; exit " + n);
    });
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(results[i].code, i);
    EXPECT_EQ(results[i].out, "out" + std::to_string(i) + "\n");
    EXPECT_EQ(results[i].err, "err" + std::to_string(i) + "\n");
  }
}

// A tool Orvane runs confined, and whatever runs inside it (here the tool itself stands in for a
// program planted where it runs), reads only its item, the files it was given to read (a link
// among them not followed) and what every program needs; reaches none of the session's sockets;
// and starts with what it needs of Orvane's environment (where programs are, the home, language
// and time zone) and what Orvane set for it, nothing else.
TEST(ShellRunConfined, AToolReachesNothingBeyondItsItemAndKeepsLittleOfTheEnvironment) {
  if (platform::Landlock::abi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  FixtureHome home;
  testing::Outside outside(home.path());
  const std::string item = home / "cache/item", settings = home / "tool/settings.toml", linked = home / "tool/linked.toml";
  testing::makeDirs(item);
  testing::writeFile(settings, "version = 1\n");
  std::filesystem::create_symlink(outside.key, linked);
  std::vector<std::string> steps = outside.steps(item);
  steps.push_back("read " + settings);
  steps.push_back("read " + linked);
  const std::string tool = testing::standIn(home / "tools/tool", steps);
  ScopedEnv lang("LANG", "C.UTF-8"), time("LC_TIME", "C"), zone("TZ", "UTC"), other("ORVANE_SHELL_TEST", "not for tools");

  Shell::runConfined(tool, {}, 30, {.items = {item}, .environment = {"TOOL_HOME=" + item}, .reads = {settings, linked}});
  outside.expectNothingReached(item);
  outside.expectEnvironmentCut(item);
  const std::string environment = "\n" + outside.environment(item);
  for (const auto& kept : std::vector<std::string>{"LANG=C.UTF-8", "LC_TIME=C", "TZ=UTC", "HOME=" + home.path(), "TOOL_HOME=" + item})
    EXPECT_NE(environment.find("\n" + kept + "\n"), std::string::npos) << kept;
  EXPECT_NE(environment.find("\nPATH="), std::string::npos);
  EXPECT_EQ(environment.find("ORVANE_SHELL_TEST"), std::string::npos);
  const std::string log = testing::readFile(item + "/reach.log");
  EXPECT_NE(log.find("read " + settings + ": ok"), std::string::npos) << log;
  EXPECT_NE(log.find("read " + linked + ": Permission denied"), std::string::npos) << log;
}

TEST(ShellSearch, ExtraFoldersComeFirstAndTheHomeIsTheCurrentOne) {
  FixtureHome home;
  TempDir extra;
  ExtraFolders folders({extra.path()});
  std::vector<std::string> expected = {extra.path()};
  for (auto& folder : builtIn(home.path())) expected.push_back(folder);
  EXPECT_EQ(Shell::searchPaths(), expected);
}

TEST(ShellSearch, WhichFindsTheFirstExecutableInFolderOrder) {
  TempDir first, second;
  ExtraFolders folders({first.path(), second.path()});
  testing::writeFile(first / "tool-a", "not executable");
  testing::fakeTool(second.path(), "tool-a", "exit 0");
  testing::fakeTool(first.path(), "tool-b", "exit 0");
  testing::fakeTool(second.path(), "tool-b", "exit 0");
  testing::makeDirs(first / "tool-c");
  EXPECT_EQ(Shell::which("tool-a"), second / "tool-a");
  EXPECT_EQ(Shell::which("tool-b"), first / "tool-b");
  EXPECT_EQ(Shell::which("tool-c"), std::nullopt);
  EXPECT_EQ(Shell::which("orvane-no-such-tool"), std::nullopt);
}

TEST(ShellSearch, DeveloperToolStubsInUsrBinNeedTheDeveloperTools) {
  const std::vector<std::string> folders = {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"};
  struct Case {
    std::string name;
    std::vector<std::string> present;
    bool developerTools;
    std::optional<std::string> expected;
    int probes;  // the probe costs a run of xcode-select: ask only on a hit of a stub
  } cases[] = {
      {"git", {"/usr/bin/git", "/bin/git"}, false, std::nullopt, 1},  // "/bin" is not tried
      {"git", {"/usr/bin/git"}, true, "/usr/bin/git", 1},
      {"git", {"/opt/homebrew/bin/git", "/usr/bin/git"}, false, "/opt/homebrew/bin/git", 0},
      {"xcrun", {"/usr/bin/xcrun"}, false, std::nullopt, 1},
      {"xcrun", {"/usr/bin/xcrun"}, true, "/usr/bin/xcrun", 1},
      {"make", {"/usr/bin/make"}, false, "/usr/bin/make", 0},
      {"git", {"/bin/git"}, false, "/bin/git", 0},
      {"git", {}, true, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.developerTools ? " with developer tools" : " without developer tools"));
    int probes = 0;
    ToolSearch::Probe probe{
        .isExecutable = [&](const std::string& path) {
          return std::find(c.present.begin(), c.present.end(), path) != c.present.end();
        },
        .systemDeveloperToolsUsable = [&] { ++probes; return c.developerTools; }};
    EXPECT_EQ(ToolSearch::find(c.name, folders, probe), c.expected);
    EXPECT_EQ(probes, c.probes);
  }
}

TEST(ShellSearch, WithoutTheDeveloperToolsSwitchSystemGitIsUsed) {
  if (testing::exists("/usr/bin/xcode-select")) GTEST_SKIP() << "this machine has xcode-select";
  EXPECT_FALSE(Shell::hasDeveloperTools());
  if (!testing::exists("/usr/bin/git")) GTEST_SKIP() << "git is not installed in /usr/bin";
  ExtraFolders none({});
  ScopedEnv home("HOME", "/nonexistent-home");
  EXPECT_EQ(Shell::which("git"), "/usr/bin/git");
}

TEST(ShellFailureText, PrefersTrimmedErrorOverOutput) {
  struct Case {
    std::string out, err, expected;
  } cases[] = {
      {"output\n", "  error text \r\n", "error text"},
      {"\toutput text \n", " \n\t", "output text"},
      {"", "", ""},
      {"out", "", "out"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shell::failureText({1, c.out, c.err}), c.expected) << c.expected;
}

// What a tool said reads as its lines, each once, as a terminal last showed it, and no more than
// a message can hold: a few lines, each cut between characters.
TEST(ShellFailureText, LinesEachOnceAndCut) {
  std::string repeated;
  for (int i = 0; i < 10; ++i) repeated += "git version 2.55.GIT\n";
  std::string many;
  for (int i = 1; i <= 9; ++i) many += "line " + std::to_string(i) + "\n";
  const std::string wide = std::string(199, 'x') + "é and more";  // "é" straddles the cut
  struct Case {
    std::string what, err, expected;
  } cases[] = {
      {"a repeated line", repeated + "fatal: not a git repository\r\n",
       "git version 2.55.GIT\nfatal: not a git repository"},
      {"blank lines and blanks", "\n  first \n\n\tsecond\n\n", "first\nsecond"},
      {"progress rewritten in place", "Counting: 10%\rCounting: 100%\r\nerror: disk full\n",
       "Counting: 100%\nerror: disk full"},
      {"too many lines", many, "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\n…"},
      {"a long line", wide, std::string(199, 'x') + "…"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shell::failureText({1, "", c.err}), c.expected) << c.what;
}

}  // namespace
}  // namespace orvane
