#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/Demo.h"
#include "core/Disk.h"
#include "fixtures/Ext4Volume.h"
#include "fixtures/Fixtures.h"
#include "platform/Paths.h"
#include "platform/Volume.h"
#include "sources/SourceTable.h"

using namespace orvane;
using orvane::testing::capture;
using orvane::testing::runOrvane;

namespace {

const std::string hint = "Run 'orvane help' for usage.\n";

// The command words of the table's cleanup lists, in alphabetical order.
std::vector<std::string> screenWords() {
  std::vector<std::string> words;
  for (const Source* row : Sources::lists())
    if (!row->command.empty()) words.push_back(row->command);
  std::sort(words.begin(), words.end());
  return words;
}

// The help text: the fixed commands, one line for each cleanup list's word, and the rest.
std::string usageText() {
  std::string text =
      "Orvane: disk cleanup for developers.\n"
      "\n"
      "usage: orvane <command> [options]\n"
      "\n"
      "  status                            Disk total, used, free and purgeable space\n"
      "  scan [path] [--top N] [--depth D] Largest items in a folder (default ~, top 20, depth 1)\n"
      "  junk [--items]                    Smart Clean categories and their sizes\n"
      "  clean --safe [--dry-run] [--yes]  Delete caches, logs and package-manager leftovers (never the Trash)\n"
      "  trash [list]                      Items in the Trash with size and date deleted\n"
      "  trash empty [--dry-run] [--yes]   Permanently delete everything in the Trash\n"
      "  history [--limit N]               What Orvane removed (default last 20)\n";
  for (const std::string& word : screenWords())
    text += "  " + word + std::string(34 - word.size(), ' ') + "Developer screen; --selected shows only pre-selected items\n";
  return text +
         "\n"
         "  <screen> clean --selected [--dry-run] [--yes]\n"
         "                                    Run the action of every pre-selected item\n"
         "  help                              Show this help\n"
         "  version                           Show the version (also --version)\n"
         "\n"
         "Every command accepts --json (sizes in bytes). Destructive commands only print\n"
         "what they would do unless --yes is given; --dry-run never deletes anything.";
}

const std::string expectedUsage = usageText();

TEST(Help, TextIsExactForEveryHelpWord) {
  EXPECT_EQ(CLI::usage(), expectedUsage);
  for (const char* word : {"help", "--help", "-h"}) {
    auto run = runOrvane({word});
    EXPECT_EQ(run.code, 0) << word;
    EXPECT_EQ(run.out, std::string(expectedUsage) + "\n") << word;
    EXPECT_EQ(run.err, "") << word;
  }
}

TEST(Help, JsonListsSortedCommandsAndProviders) {
  auto run = runOrvane({"help", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  auto json = nlohmann::json::parse(run.out);
  // The words of the table's cleanup lists and the fixed commands, each once, sorted.
  std::vector<std::string> commands = {"--help", "--version", "-h",      "clean",   "help",
                                       "history", "junk",     "scan",    "status",  "trash", "version"};
  for (const std::string& word : screenWords()) commands.push_back(word);
  std::sort(commands.begin(), commands.end());
  EXPECT_EQ(json["commands"], nlohmann::json(commands));
  EXPECT_EQ(json["providers"], nlohmann::json(screenWords()));
  const std::vector<std::string> known = {"ai",       "apps",       "dedupe", "docker",     "git",        "ide",
                                          "large",    "projects",   "simulators", "system", "toolchains", "worktrees"};
  EXPECT_EQ(orvane::testing::knownOnly(screenWords(), known), known);
  EXPECT_EQ(json.size(), 2u);
}

// As other programs answer it: the version alone on standard output, and 0.
TEST(Version, BothWordsPrintTheVersionAndZero) {
  for (const char* word : {"version", "--version"}) {
    auto run = runOrvane({word});
    EXPECT_EQ(run.code, 0) << word;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(R"(orvane \d+\.\d+\.\d+\n)"))) << word << ": " << run.out;
    EXPECT_EQ(run.err, "") << word;
    auto json = runOrvane({word, "--json"});
    EXPECT_EQ(json.code, 0) << word;
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json({{"version", run.out.substr(7, run.out.size() - 8)}}))
        << word;
  }
}

TEST(Dispatch, UsageErrorsOfTheParserGiveTheHintAndTwo) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"help", "extra"}, "orvane: unexpected argument 'extra'\n"},
      {{"help", "--yes"}, "orvane: unknown option '--yes'\n"},
      {{"--version", "now"}, "orvane: unexpected argument 'now'\n"},
      {{"status", "--json=1"}, "orvane: unknown option '--json=1'\n"},
      {{"status", "now"}, "orvane: unexpected argument 'now'\n"},
      {{"ai", "a", "b"}, "orvane: unexpected argument 'b'\n"},
  };
  for (const auto& [words, message] : cases) {
    auto run = runOrvane(words);
    EXPECT_EQ(run.code, 2) << words[0];
    EXPECT_EQ(run.out, "") << words[0];
    EXPECT_EQ(run.err, message + hint) << words[0];
  }
}

TEST(Dispatch, UnknownWordsPrintTheHelpOnStandardError) {
  // Matching is exact and case-sensitive; a flag is not a command.
  for (const char* word : {"Status", "--json", "HELP", "lists"}) {
    auto run = runOrvane({word, "--json"});
    EXPECT_EQ(run.code, 2) << word;
    EXPECT_EQ(run.out, "") << word;
    EXPECT_EQ(run.err, "orvane: unknown command '" + std::string(word) + "'\n" + expectedUsage + "\n");
  }
}

TEST(Dispatch, NoWordsPrintTheHelpOnStandardOutputAndTwo) {
  auto run = capture([] { return CLI::run({}); });
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, std::string(expectedUsage) + "\n");
  EXPECT_EQ(run.err, "");
}

TEST(Dispatch, OtherErrorsGiveOneLineAndOne) {
  auto failed = capture([] { return CLI::runCommand([]() -> int { throw std::runtime_error("disk on fire"); }); });
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.err, "orvane: disk on fire\n");
  auto usage = capture([] { return CLI::runCommand([]() -> int { throw CLI::UsageError("bad word"); }); });
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.err, "orvane: bad word\n" + hint);
  auto own = capture([] { return CLI::runCommand([] { return 1; }); });
  EXPECT_EQ(own.code, 1);
  EXPECT_EQ(own.err, "");
}

TEST(Dispatch, ScreenWordsReachTheirProviderWithTheScreenFlags) {
  // Usage errors of the screen commands come before the provider is loaded.
  auto run = runOrvane({"docker", "prune"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "orvane: unknown docker subcommand 'prune' (expected 'clean')\n" + hint);
  auto flags = runOrvane({"git", "--items"});
  EXPECT_EQ(flags.code, 2);
  EXPECT_EQ(flags.err, "orvane: unknown option '--items'\n" + hint);
}

TEST(Entry, TheApplicationRoadWithoutADisplaySaysSo) {
  for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
           {}, {"-psn_0_4711"}, {"-NSDocumentRevisionsDebugMode", "YES"}, {"-AppleLanguages", "(en)"}}) {
    auto run = runOrvane(words, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, ::testing::HasSubstr("no display to open the desktop application on"));
  }
}

TEST(Entry, OtherFirstWordsGoToTheCommandLine) {
  // The prefix test is case-sensitive and looks at the first word only.
  auto lower = runOrvane({"-apple"});
  EXPECT_EQ(lower.code, 2);
  EXPECT_THAT(lower.err, ::testing::StartsWith("orvane: unknown command '-apple'\n"));
  auto second = runOrvane({"status", "-NSFoo"});
  EXPECT_EQ(second.code, 2);
  EXPECT_EQ(second.err, "orvane: unknown option '-NSFoo'\n" + hint);
}

TEST(Status, TextShowsTheBarAndFourRows) {
  auto run = runOrvane({"status"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::regex shape(
      "[^\n]+  \\[(█|░){30}\\] \\d+% used\n"
      "Total      +[^ \n].*[^ \n]\n"
      "Used       +[^ \n].*[^ \n]\n"
      "Free       +[^ \n].*  including purgeable space\n"
      "Purgeable  +[^ \n].*  space Linux frees on demand \\(snapshots, caches\\)\n");
  EXPECT_TRUE(std::regex_match(run.out, shape)) << run.out;
}

TEST(Status, JsonHasTheFiguresAsByteCounts) {
  auto run = runOrvane({"status", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  auto json = nlohmann::json::parse(run.out);
  for (const char* key : {"total", "used", "free", "available", "purgeable"})
    EXPECT_TRUE(json[key].is_number_integer()) << key;
  EXPECT_TRUE(json["volume"].is_string());
  EXPECT_TRUE(json["usedPercent"].is_number());
  EXPECT_EQ(json.size(), 7u);
  // The blocks kept for root are neither used nor free.
  EXPECT_LE(json["used"].get<long long>() + json["free"].get<long long>(), json["total"].get<long long>());
}

// The volume status shows is the one that holds the home, whose figures df gives: on a volume of
// its own with 5 % of its blocks kept for root, named by its mount point (no label names it), for
// a home that is there, one not made yet, and one reached through a link. So it is also where the
// process's disk is the demonstration's (ORVANE_DEMO): its samples stand in for what the windows
// show, not for the disk.
TEST(Status, ShowsTheVolumeThatHoldsTheHome) {
  orvane::testing::TempDir dir;
  orvane::testing::Ext4Volume volume(dir / "mnt", {.megabytes = 128, .reservedPercent = 5});
  if (!volume.available()) GTEST_SKIP() << volume.why();
  orvane::testing::allocateFile(volume / "me/data.bin", 40 * 1024 * 1024);
  ::symlink((volume / "me").c_str(), (dir / "home-link").c_str());
  ::sync();
  const std::string mountPoint = platform::resolvedPath(volume.path()).value_or(volume.path());
  std::istringstream df(orvane::testing::sh("df -B1 --output=size,used,avail '" + volume.path() + "' | tail -n 1"));
  long long size = 0, used = 0, available = 0;
  df >> size >> used >> available;
  ASSERT_NE(size, Demo::sampleDisk().total);
  struct Case {
    std::string home;
    std::string demonstration;  // ORVANE_DEMO, empty for unset
  };
  const Case cases[] = {{volume / "me", ""},
                        {volume / "me", "1"},
                        {volume / "me/not-made-yet", ""},
                        {dir / "home-link", ""}};
  for (const Case& c : cases) {
    // Orvane's own folders lie off the volume, so that nothing it makes changes the figures.
    const std::map<std::string, std::string> environment = {
        {"HOME", c.home},
        {"ORVANE_DEMO", c.demonstration},
        {"XDG_CONFIG_HOME", dir / "config"},
        {"XDG_DATA_HOME", dir / "data"},
        {"XDG_CACHE_HOME", dir / "cache"},
        {"XDG_STATE_HOME", dir / "state"}};
    auto run = runOrvane({"status", "--json"}, environment);
    ASSERT_EQ(run.code, 0) << c.home << run.err;
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["volume"], mountPoint) << c.home;
    EXPECT_EQ(json["total"], size) << c.home;
    EXPECT_EQ(json["used"], used) << c.home;
    EXPECT_EQ(json["free"], available) << c.home;
    auto text = runOrvane({"status"}, environment);
    EXPECT_EQ(text.out.rfind(mountPoint + "  [", 0), 0u) << text.out;
  }
}

// On a volume nothing else writes to, with 5 % of its blocks kept for root, the figures are df's:
// used is what files take, and the share is used ÷ (used + available), which df rounds up.
TEST(Status, FiguresAgreeWithDfWhereBlocksAreReserved) {
  orvane::testing::TempDir dir;
  orvane::testing::Ext4Volume volume(dir / "mnt", {.megabytes = 128, .reservedPercent = 5});
  if (!volume.available()) GTEST_SKIP() << volume.why();
  orvane::testing::allocateFile(volume / "data.bin", 40 * 1024 * 1024);
  ::sync();

  auto figures = CLI::statusFigures(platform::volumeFigures(volume.path()), {});
  std::istringstream df(orvane::testing::sh("df -B1 --output=size,used,avail,pcent '" + volume.path() + "' | tail -n 1"));
  long long size = 0, used = 0, available = 0;
  std::string percent;
  df >> size >> used >> available >> percent;
  EXPECT_EQ(figures.total, size);
  EXPECT_EQ(figures.used, used);
  EXPECT_EQ(figures.free, available);
  EXPECT_EQ(std::to_string(static_cast<int>(std::ceil(figures.percent))) + "%", percent);
  EXPECT_LT(figures.used + figures.free, figures.total);  // the reserve is real here
}

std::string cells(int full, int light) {
  std::string bar;
  for (int i = 0; i < full; ++i) bar += "█";
  for (int i = 0; i < light; ++i) bar += "░";
  return bar;
}

TEST(Status, FiguresAndFallbacks) {
  platform::VolumeFigures volume{"Data", 1000, 380, 300};
  auto figures = CLI::statusFigures(volume, DiskInfo{5000, 100});
  EXPECT_EQ(figures.name, "Data");
  EXPECT_EQ(figures.total, 1000);
  EXPECT_EQ(figures.used, 620);
  EXPECT_EQ(figures.purgeable, 80);
  EXPECT_DOUBLE_EQ(figures.percent, 62.0);

  // No answer from the file system: the disk figures, nothing known to be plainly available.
  auto fallback = CLI::statusFigures(std::nullopt, DiskInfo{5000, 1000});
  EXPECT_EQ(fallback.name, "/");
  EXPECT_EQ(fallback.total, 5000);
  EXPECT_EQ(fallback.available, 0);
  EXPECT_EQ(fallback.purgeable, 1000);

  auto overfull = CLI::statusFigures(platform::VolumeFigures{"", 100, 200, 250}, {});
  EXPECT_EQ(overfull.name, "/");
  EXPECT_EQ(overfull.used, 0);
  EXPECT_EQ(overfull.purgeable, 0);
  EXPECT_EQ(CLI::usageBar(overfull.percent), cells(0, 30));

  EXPECT_EQ(CLI::statusFigures(platform::VolumeFigures{"x", 0, 0, 0}, {}).percent, 0);
}

TEST(Status, BarRoundsToTheNearestCell) {
  EXPECT_EQ(CLI::usageBar(62), cells(19, 11));
  EXPECT_EQ(CLI::usageBar(100), cells(30, 0));
  EXPECT_EQ(CLI::usageBar(0), cells(0, 30));
  EXPECT_EQ(CLI::usageBar(1.6), cells(0, 30));
  EXPECT_EQ(CLI::usageBar(1.7), cells(1, 29));
  EXPECT_EQ(CLI::usageBar(150), cells(30, 0));
}

}  // namespace
