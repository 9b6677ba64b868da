/*
 * Tests the command-line side of a provider screen: listing its groups and items as text or JSON,
 * rejecting wrong words, and cleaning the pre-selected items with a plan, dry run, progress,
 * failures and history records. Each test builds a ProviderResult and passes words through
 * Screen::run, which parses them with CLI::Args, hands them to CLI::provider under the name
 * "docker" and captures exit code, stdout and stderr. A loader counter shows whether the argument
 * checks stopped the command before the provider loaded. The last tests check CLI::describe,
 * CLI::commandText quoting and CLI::badgeText on their own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/History.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"

using namespace orvane;
using orvane::testing::capture;
using orvane::testing::Captured;
using ::testing::HasSubstr;

namespace {

// Usage line that follows every usage error on stderr, after the "orvane: " message, as the
// wrong-words test checks.
const std::string hint = "Run 'orvane help' for usage.\n";

// Builds an item whose apparent size is twice its freeable bytes, so the two text columns differ:
// freeable 1000 gives size 2000. With no freeable both stay absent; text then shows "—" and JSON
// leaves out both keys.
OrvItem item(const std::string& name, std::optional<ByteCount> freeable, bool selected, OrvAction action) {
  return OrvItem{.id = "id-" + name,
                 .name = name,
                 .detail = "detail of " + name,
                 .size = freeable ? std::optional<ByteCount>(*freeable * 2) : std::nullopt,
                 .freeable = freeable,
                 .selected = selected,
                 .action = std::move(action)};
}

// Custom action that reports no failure, so a clean counts its item as done.
OrvAction nothing() {
  return OrvAction::custom([] { return std::optional<Failure>(); });
}

// A screen loaded through the command line, with a count of how often its loader ran.
struct Screen {
  // What the loader hands back on every run; tests edit it between runs.
  ProviderResult result;
  // Times the loader ran; it stays 0 when argument checks reject the words first.
  int loads = 0;

  // Each call parses the words afresh and reloads the provider, so two runs on one Screen count
  // two loads.
  Captured run(std::vector<std::string> words) {
    return capture([&] {
      return CLI::runCommand([&] {
        // Only these four long flags are accepted; the dry-run test shows -n and -y are taken as
        // well.
        CLI::Args args(words, {"json", "selected", "dry-run", "yes"}, {}, 1);
        // The loader returns a copy of result, but groups are held through pointers, so items
        // edited through a group show in later runs.
        return CLI::provider("docker", [this] { ++loads; return result; }, args);
      });
    });
  }
};

// Two groups: "caches" holds selected alpha (1000 freeable) and unselected beta (none); "images"
// holds unselected gamma (500). Freeable total is 1500, pre-selected total 1000.
Screen twoGroups() {
  Screen screen;
  auto caches = makeGroup("caches", "Build caches", "rebuilt on the next build", "folder",
                          std::vector<Badge>{{"stale", Badge::Tone::warn}},
                          std::vector<OrvItem>{item("alpha", 1000, true, nothing()),
                                               item("beta", std::nullopt, false, nothing())},
                          Clock::from_time_t(1740821400), "Some are in use.");
  // Item badges are set after makeGroup, through the group's mutable items.
  caches->mutableItems()[0].badges = {{"old", Badge::Tone::info}};
  auto images = makeGroup("images", "Images", "", "shippingbox", std::vector<Badge>{},
                          std::vector<OrvItem>{item("gamma", 500, false, nothing())}, std::nullopt,
                          std::nullopt);
  // The groups and a screen-level note printed after them.
  screen.result = {{caches, images}, "Docker is not running."};
  return screen;
}

// Both no words and "list" give the listing. Each group header shows its freeable total and
// badges, then subtitle and note; each row shows checkbox, freeable, apparent size, name and
// badges. The summary sums 1000 + 500 freeable and 1000 pre-selected.
TEST(ScreenList, TextListsGroupsItemsAndTheSummary) {
  Screen screen = twoGroups();
  for (auto words : std::vector<std::vector<std::string>>{{}, {"list"}}) {
    auto run = screen.run(words);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Build caches  " + byteFormatter(1000) + "  [stale]\n"
                       "  rebuilt on the next build\n"
                       "  Some are in use.\n"
                       "  [x]  " + byteFormatter(1000) + "  " + byteFormatter(2000) + "  alpha  [old]\n"
                       "  [ ]     —     —  beta\n"
                       "\n"
                       "Images  " + byteFormatter(500) + "\n"
                       "  [ ]  " + byteFormatter(500) + "  " + byteFormatter(1000) + "  gamma\n"
                       "\n"
                       "Docker is not running.\n"
                       "\n"
                       "3 items · " + byteFormatter(1500) + " freeable · " + byteFormatter(1000) +
                       " pre-selected [x]  (columns: space freed, apparent size)\n"
                       "Preview cleanup with `orvane docker clean --selected --dry-run`.\n");
  }
  // One load for each of the two runs.
  EXPECT_EQ(screen.loads, 2);
}

// --selected keeps only selected items, so images (gamma unselected) drops out entirely and total
// falls to the selected 1000.
TEST(ScreenList, SelectedDropsGroupsWithoutSelectedItems) {
  Screen screen = twoGroups();
  auto run = screen.run({"--selected", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json["groups"].size(), 1u);
  EXPECT_EQ(json["groups"][0]["items"].size(), 1u);
  EXPECT_EQ(json["total"], 1000);
  EXPECT_EQ(json["selectedTotal"], 1000);
}

// Absent optional fields are left out of JSON, not written as null, while an empty subtitle stays
// as "".
TEST(ScreenList, JsonLeavesOutWhatIsAbsent) {
  Screen screen = twoGroups();
  screen.result.groups[0]->mutableItems()[0].warning = "Stops the build server.";
  screen.result.groups[0]->mutableItems()[0].revealPath = "/tmp/alpha";
  auto run = screen.run({"--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["provider"], "docker");
  EXPECT_EQ(json["note"], "Docker is not running.");
  EXPECT_EQ(json["total"], 1500);
  EXPECT_EQ(json["selectedTotal"], 1000);

  auto caches = json["groups"][0];
  // The Clock value given in twoGroups, printed in UTC.
  EXPECT_EQ(caches["lastActive"], "2025-03-01T09:30:00Z");
  EXPECT_EQ(caches["note"], "Some are in use.");
  EXPECT_EQ(caches["badges"], nlohmann::json({"stale"}));
  EXPECT_EQ(caches["total"], 1000);
  // revealPath is written under the key "path" and the action as its describe text.
  EXPECT_EQ(caches["items"][0], nlohmann::json({{"id", "id-alpha"},
                                                {"name", "alpha"},
                                                {"detail", "detail of alpha"},
                                                {"size", 2000},
                                                {"freeable", 1000},
                                                {"selected", true},
                                                {"badges", {"old"}},
                                                {"warning", "Stops the build server."},
                                                {"path", "/tmp/alpha"},
                                                {"action", "custom action"}}));
  // beta has no freeable, warning, restore hint or path, so none of those keys exist.
  auto beta = caches["items"][1];
  for (const char* key : {"size", "freeable", "warning", "restoreHint", "path"})
    EXPECT_FALSE(beta.contains(key)) << key;

  auto images = json["groups"][1];
  EXPECT_FALSE(images.contains("lastActive"));
  EXPECT_FALSE(images.contains("note"));
  EXPECT_EQ(images["subtitle"], "");
}

// With no groups only the note and a bare summary print; the column legend and dry-run hint are
// left out.
TEST(ScreenList, AnEmptyScreenShowsTheNoteAndTheSummary) {
  Screen screen;
  screen.result = {{}, "Docker is not installed."};
  auto run = screen.run({});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "Docker is not installed.\n\n0 items · " + byteFormatter(0) + " freeable · " +
                         byteFormatter(0) + " pre-selected [x]\n");
}

// Escape and bell bytes in a group title or item name must not reach the output, whatever they are
// replaced with.
TEST(ScreenList, NamesFromDiskCannotDriveTheTerminal) {
  Screen screen;
  screen.result = {{makeGroup("g", "Title\x1b[2J", "", "folder", std::vector<Badge>{},
                              std::vector<OrvItem>{item("bad\x1b]0;x\x07", 1, false, nothing())},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  auto run = screen.run({});
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
}

// Each case exits 2 with nothing on stdout and never loads the provider. The subcommand match is
// case-sensitive, so "Clean" is unknown.
TEST(ScreenUsage, WrongWordsFailBeforeTheProviderLoads) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"list", "--yes"}, "--yes and --dry-run only apply to `docker clean --selected`"},
      {{"--dry-run"}, "--yes and --dry-run only apply to `docker clean --selected`"},
      {{"clean"}, "docker clean needs --selected (runs every pre-selected item; see `orvane docker --selected`)"},
      {{"clean", "--yes"}, "docker clean needs --selected (runs every pre-selected item; see `orvane docker --selected`)"},
      {{"prune"}, "unknown docker subcommand 'prune' (expected 'clean')"},
      {{"Clean", "--selected"}, "unknown docker subcommand 'Clean' (expected 'clean')"},
  };
  for (const auto& [words, message] : cases) {
    // A fresh screen per case, so loads starts at 0 each time.
    Screen screen = twoGroups();
    auto run = screen.run(words);
    EXPECT_EQ(run.code, 2) << message;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "orvane: " + message + "\n" + hint);
    EXPECT_EQ(screen.loads, 0) << message;
  }
}

// --- clean ---

struct Counted {
  // Shared so every copy of an action, including those in reloaded results, adds to one counter.
  std::shared_ptr<int> runs = std::make_shared<int>(0);
  // With an outcome the action fails with that text; without one it succeeds.
  OrvAction action(std::optional<std::string> outcome = std::nullopt) {
    auto count = runs;
    return OrvAction::custom([count, outcome]() -> std::optional<Failure> {
      ++*count;
      if (outcome) return Failure{*outcome};
      return std::nullopt;
    });
  }
};

// Without --yes the clean prints a plan and exits 1 with nothing run or recorded. Only selected
// items appear, so "skipped" is left out.
TEST(ScreenClean, WithoutYesShowsThePlanAndAsksForConfirmation) {
  orvane::testing::FixtureHome home;
  Counted counted;
  Screen screen;
  auto first = item("alpha", 1000, true, counted.action());
  first.warning = "Stops the daemon.";
  screen.result = {{makeGroup("g", "G", "", "folder", std::vector<Badge>{},
                              std::vector<OrvItem>{first, item("beta", std::nullopt, true, counted.action()),
                                                   item("skipped", 5, false, counted.action())},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  // Neither --yes nor --dry-run, so only the plan is shown.
  auto run = screen.run({"clean", "--selected"});
  EXPECT_EQ(run.code, 1);
  // Names are padded to the longest, so "beta" takes a trailing blank; the missing freeable "—" is
  // right-aligned to the width of the 1000 figure. The total counts two actions but only alpha's
  // known 1000 bytes.
  EXPECT_EQ(run.out, byteFormatter(1000) + "  alpha  custom action\n" +
                         std::string(byteFormatter(1000).size() - 1, ' ') + "—  beta   custom action\n"
                         "\n"
                         "Warnings:\n"
                         "  ! Stops the daemon.\n"
                         "\n"
                         "Will run 2 actions, freeing about " + byteFormatter(1000) + ".\n");
  EXPECT_EQ(run.err, "\nNothing was deleted. Re-run with --yes to run them, or --dry-run to preview.\n");
  EXPECT_EQ(*counted.runs, 0);
  EXPECT_TRUE(History::all().empty());
}

// In JSON the unconfirmed plan is one object marked dryRun true and confirmed false, with stderr
// empty and exit code still 1.
TEST(ScreenClean, JsonPlanWithoutYesIsOnlyThePlanObject) {
  Counted counted;
  Screen screen;
  auto first = item("alpha", 1000, true, counted.action());
  first.warning = "Stops the daemon.";
  screen.result = {{makeGroup("g", "G", "", "folder", std::vector<Badge>{}, std::vector<OrvItem>{first},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  auto run = screen.run({"clean", "--selected", "--json"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "");
  auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["provider"], "docker");
  EXPECT_EQ(json["dryRun"], true);
  EXPECT_EQ(json["confirmed"], false);
  EXPECT_EQ(json["wouldFree"], 1000);
  EXPECT_EQ(json["warnings"], nlohmann::json({"Stops the daemon."}));
  EXPECT_EQ(json["items"].size(), 1u);
  EXPECT_EQ(*counted.runs, 0);
}

// With both flags the preview wins: exit 0, "Would run" wording, and no action runs; the short
// forms behave the same.
TEST(ScreenClean, DryRunWinsOverYes) {
  Counted counted;
  Screen screen;
  screen.result = {{makeGroup("g", "G", "", "folder", std::vector<Badge>{},
                              std::vector<OrvItem>{item("alpha", 1000, true, counted.action())},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  for (auto words : std::vector<std::vector<std::string>>{{"clean", "--selected", "--dry-run", "--yes"},
                                                          {"clean", "--selected", "-n", "-y"}}) {
    auto run = screen.run(words);
    EXPECT_EQ(run.code, 0);
    EXPECT_THAT(run.out, HasSubstr("\nWould run 1 action, freeing about " + byteFormatter(1000) + ".\n"));
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(*counted.runs, 0);
}

// With no selected item the clean exits 0 with one line, even with --yes.
TEST(ScreenClean, NothingSelectedIsNothingToDoEvenWithYes) {
  Screen screen = twoGroups();
  for (auto& group : screen.result.groups)
    for (auto& it : group->mutableItems()) it.selected = false;
  auto run = screen.run({"clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0);
  // Only that: the screen's note, which `docker` alone shows, says nothing of a plan with no items.
  EXPECT_EQ(run.out, "No pre-selected docker items. Nothing to do.\n");
  EXPECT_EQ(run.err, "");
}

// Removals delete the selected folders and leave the unselected one in place.
TEST(ScreenClean, RemovalsRunAndAreRecorded) {
  orvane::testing::FixtureHome home;
  orvane::testing::writeFile(home / "cache/a/file", std::string(5000, 'a'));
  orvane::testing::writeFile(home / "cache/b/file", std::string(5000, 'b'));
  orvane::testing::writeFile(home / "cache/keep/file", "keep");
  Screen screen;
  // Freeable here is deliberately unlike the real disk use, to show the report uses du measured
  // before the delete.
  auto a = item("cache a", 4096, true, OrvAction::removePaths({home / "cache/a"}));
  a.revealPath = home / "cache/a";
  a.restoreHint = "Rebuilt on the next build.";
  auto b = item("cache b", 8192, true, OrvAction::removePaths({home / "cache/b"}));
  auto keep = item("keep", 1, false, OrvAction::removePaths({home / "cache/keep"}));
  screen.result = {{makeGroup("g", "G", "", "folder", std::vector<Badge>{}, std::vector<OrvItem>{a, b, keep},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  // A delete reports what the disk got back, not what the item was measured at.
  long long freedA = orvane::testing::duBytes(home / "cache/a"), freedB = orvane::testing::duBytes(home / "cache/b");
  // All actions are removals here, and the output has no numbered progress lines.
  auto run = screen.run({"clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "Freed " + byteFormatter(freedA + freedB) + " (2 items done).\n");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(orvane::testing::exists(home / "cache/a"));
  EXPECT_FALSE(orvane::testing::exists(home / "cache/b"));
  EXPECT_TRUE(orvane::testing::exists(home / "cache/keep/file"));

  // Items deleted side by side are recorded in the order they finish; the full path sorts first.
  auto history = History::all();
  // Sorted by name because completion order is not fixed.
  std::sort(history.begin(), history.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].category, "Developer");
  // The history name is revealPath when one is set; otherwise the item name.
  EXPECT_EQ(history[0].name, home / "cache/a");
  EXPECT_EQ(history[0].bytes, freedA);
  // Restore text is restoreHint when set, else the item's detail, as history[1] shows.
  EXPECT_EQ(history[0].restore, "Rebuilt on the next build.");
  EXPECT_EQ(history[1].name, "cache b");
  EXPECT_EQ(history[1].bytes, freedB);
  EXPECT_EQ(history[1].restore, "detail of cache b");
}

// An item another road removed between the listing and the clean is said to be gone, counts
// neither as done nor as freed, and is not recorded.
TEST(ScreenClean, ItemsAlreadyGoneAreNamedAndNotCountedAsDone) {
  // cache b is never written, so its removal finds nothing.
  orvane::testing::FixtureHome home;
  orvane::testing::writeFile(home / "cache/a/file", std::string(5000, 'a'));
  Screen screen;
  screen.result = {{makeGroup("g", "G", "", "folder", std::vector<Badge>{},
                              std::vector<OrvItem>{item("cache a", 4096, true, OrvAction::removePaths({home / "cache/a"})),
                                                   item("cache b", 8192, true, OrvAction::removePaths({home / "cache/b"}))},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  long long freedA = orvane::testing::duBytes(home / "cache/a");
  // cache a is deleted; cache b is reported as already gone and freed nothing.
  auto run = screen.run({"clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "Freed " + byteFormatter(freedA) + " (1 item done, 1 already gone).\n"
                     "  already gone, nothing freed: cache b\n");
  auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].name, "cache a");

  // Reusing the same result after the first run: cache a is now gone too, so both are listed as
  // gone, freed and done are 0, and history still holds one record.
  auto json = nlohmann::json::parse(screen.run({"clean", "--selected", "--yes", "--json"}).out);
  EXPECT_EQ(json["freed"], 0);
  EXPECT_EQ(json["done"], 0);
  EXPECT_EQ(json["alreadyGone"], (nlohmann::json{"cache a", "cache b"}));
  EXPECT_EQ(History::all().size(), 1u);
}

// Custom actions count their item's freeable bytes as freed (1 and 3) while the removal counts
// what du measured. Each step prints "[i/n] name: description", with the home folder shown as ~.
TEST(ScreenClean, MixedActionsRunInOrderWithNumberedProgress) {
  orvane::testing::FixtureHome home;
  orvane::testing::writeFile(home / "cache/a/file", "a");
  auto order = std::make_shared<std::vector<std::string>>();
  auto note = [order](std::string name) {
    return OrvAction::custom([order, name] {
      order->push_back(name);
      return std::optional<Failure>();
    });
  };
  Screen screen;
  screen.result = {{makeGroup("g", "G", "", "folder", std::vector<Badge>{},
                              std::vector<OrvItem>{item("one", 1, true, note("one")),
                                                   item("two", 2, true, OrvAction::removePaths({home / "cache/a"})),
                                                   item("three", 3, true, note("three"))},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  long long deleted = orvane::testing::duBytes(home / "cache/a");
  auto run = screen.run({"clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "[1/3] one: custom action\n"
                     "[2/3] two: delete ~/cache/a\n"
                     "[3/3] three: custom action\n"
                     "Freed " + byteFormatter(1 + deleted + 3) + " (3 items done).\n");
  // The removal between them ran no custom code, so only one and three appear, in list order.
  EXPECT_EQ(*order, (std::vector<std::string>{"one", "three"}));
  EXPECT_FALSE(orvane::testing::exists(home / "cache/a"));
}

// A failing action does not stop later ones. The clean exits 1, reports only the succeeded item's
// bytes, lists the failure, and records only the success.
TEST(ScreenClean, AFailureIsReportedAndTheOthersStillRun) {
  orvane::testing::FixtureHome home;
  Counted counted;
  Screen screen;
  screen.result = {{makeGroup("g", "G", "", "folder", std::vector<Badge>{},
                              std::vector<OrvItem>{item("bad", 100, true, counted.action("Image is in use")),
                                                   item("good", 200, true, counted.action())},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  auto run = screen.run({"clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "[1/2] bad: custom action\n"
                     "[2/2] good: custom action\n"
                     "Freed " + byteFormatter(200) + " (1 item done).\n"
                     "  failed: bad: Image is in use\n");
  EXPECT_EQ(*counted.runs, 2);
  auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].name, "good");

  // The same run in JSON gives exactly this object, with each failure as name and error.
  auto json = screen.run({"clean", "--selected", "--yes", "--json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(nlohmann::json::parse(json.out),
            nlohmann::json({{"provider", "docker"},
                            {"dryRun", false},
                            {"confirmed", true},
                            {"freed", 200},
                            {"done", 1},
                            {"failed", {{{"name", "bad"}, {"error", "Image is in use"}}}}}));
}

// A tool that appends its first argument to a log beside it.
std::string loggingTool(const std::string& folder) {
  // The script writes its first argument to a log file in its own folder; the returned path is
  // used as the command's program.
  return orvane::testing::fakeTool(folder, "docker", "echo \"$1\" >> \"$(dirname \"$0\")/log\"\n");
}

// Two items sharing one run action execute it once: one progress line and one log line. Both items
// still count as done, freed 10 + 20, and are recorded.
TEST(ScreenClean, SameCommandsRunOnceAndShareTheOutcome) {
  orvane::testing::FixtureHome home;
  orvane::testing::TempDir tools;
  std::string docker = loggingTool(tools.path());
  Screen screen;
  // Built once and copied into both items.
  auto shared = OrvAction::run({{docker, "rmi", "abc"}});
  screen.result = {{makeGroup("g", "G", "", "folder", std::vector<Badge>{},
                              std::vector<OrvItem>{item("tag one", 10, true, shared), item("tag two", 20, true, shared)},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  auto run = screen.run({"clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "[1/2] tag one: docker rmi abc\n"
                     "Freed " + byteFormatter(30) + " (2 items done).\n");
  EXPECT_EQ(orvane::testing::readFile(tools / "log"), "rmi\n");
  EXPECT_EQ(History::all().size(), 2u);
}

TEST(ScreenClean, DifferentCommandsThatReadTheSameBothRun) {
  // Two tools of one name in different folders describe alike but are different commands.
  orvane::testing::FixtureHome home;
  // Two folders, each getting its own logging tool named docker.
  orvane::testing::TempDir first, second;
  Screen screen;
  screen.result = {{makeGroup("g", "G", "", "folder", std::vector<Badge>{},
                              std::vector<OrvItem>{
                                  item("one", 10, true, OrvAction::run({{loggingTool(first.path()), "prune"}})),
                                  item("two", 20, true, OrvAction::run({{loggingTool(second.path()), "prune"}}))},
                              std::nullopt, std::nullopt)},
                   std::nullopt};
  auto run = screen.run({"clean", "--selected", "--yes"});
  EXPECT_EQ(run.code, 0) << run.err;
  // Both descriptions read "docker prune"; each command still runs and logs once.
  EXPECT_EQ(run.out, "[1/2] one: docker prune\n"
                     "[2/2] two: docker prune\n"
                     "Freed " + byteFormatter(30) + " (2 items done).\n");
  EXPECT_EQ(orvane::testing::readFile(first / "log"), "prune\n");
  EXPECT_EQ(orvane::testing::readFile(second / "log"), "prune\n");
  EXPECT_EQ(History::all().size(), 2u);
}

// describe shows a path under home with ~, several paths under one folder as a count, and a run
// command by its program's base name joined with "&&". Words bash would read otherwise get single
// quotes, an embedded quote written as '\''. Admin commands keep the full program path behind a
// prefix.
TEST(Describe, Actions) {
  orvane::testing::FixtureHome home;
  const std::string h = home.path();
  const std::pair<OrvAction, std::string> cases[] = {
      {OrvAction::removePaths({h + "/Library/Caches/x"}), "delete ~/Library/Caches/x"},
      {OrvAction::removePaths({h + "/p/a", h + "/p/b", h + "/p/c"}), "delete 3 paths in ~/p"},
      {OrvAction::removePaths({"/opt/x"}), "delete /opt/x"},
      {OrvAction::removePaths({}), "delete nothing"},
      {OrvAction::trash({h + "/a.dmg", "/tmp/b"}), "move to Trash: ~/a.dmg, /tmp/b"},
      {OrvAction::custom(nullptr), "custom action"},
      {OrvAction::run({{"/usr/local/bin/docker", "image", "rm", "sha:1"}, {"/usr/bin/git", "gc"}}),
       "docker image rm sha:1 && git gc"},
      {OrvAction::run({{"/bin/rm", "-rf", "a b", "it's", "$HOME", "x;y", "*"}}),
       "rm -rf 'a b' 'it'\\''s' '$HOME' 'x;y' '*'"},
      {OrvAction::run({{"tool", "", "plain-word_1.2/x", "a=b"}}), "tool '' plain-word_1.2/x 'a=b'"},
      // Quoted only where a word holds a character bash reads otherwise.
      {OrvAction::run({{"/usr/bin/git", "-C", "/code/my app", "gc", "--prune=now"}}), "git -C '/code/my app' gc --prune=now"},
      {OrvAction::run({{"/usr/bin/git", "-c", "gc.auto=0", "reflog", "expire", "--expire=90.days.ago", "caf\xc3\xa9"}}),
       "git -c gc.auto=0 reflog expire --expire=90.days.ago caf\xc3\xa9"},
      {OrvAction::run({}), "no commands"},
      {OrvAction::run({{}}), "(empty command)"},
      {OrvAction::admin({"/usr/bin/tmutil", "deletelocalsnapshots", "2025-03-01 (x)"}),
       "as administrator: /usr/bin/tmutil deletelocalsnapshots '2025-03-01 (x)'"},
  };
  // Each action is described on its own, with nothing run.
  for (const auto& [action, expected] : cases) EXPECT_EQ(CLI::describe(action), expected);
}

// Any one of these characters after "a" makes the second word quoted, so the text starts "x '".
TEST(Describe, EveryShellCharacterIsQuoted) {
  for (char c : std::string(" '\"$`\\()&;|<>*?!{}[]~#="))
    EXPECT_EQ(CLI::commandText({"x", std::string("a") + c}).substr(0, 3), "x '") << c;
}

// No badges give an empty string; each badge is bracketed and joined by one blank, its tone not
// shown.
TEST(BadgeText, BracketsJoinedByBlanks) {
  EXPECT_EQ(CLI::badgeText({}), "");
  EXPECT_EQ(CLI::badgeText({{"old", Badge::Tone::warn}, {"3 GB", Badge::Tone::danger}}), "[old] [3 GB]");
}

}  // namespace
