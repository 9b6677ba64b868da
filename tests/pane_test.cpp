#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/CleanupList.h"
#include "core/History.h"
#include "core/MainQueue.h"
#include "core/Parallel.h"
#include "core/Removals.h"
#include "core/ScanCache.h"
#include "fixtures/Fixtures.h"
#include "fixtures/FullFolder.h"
#include "fixtures/TrashHome.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "providers/general/SmartClean.h"
#include "sources/Pane.h"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

OrvItem item(const std::string& name, std::optional<ByteCount> freeable, bool selected, OrvAction action) {
  return OrvItem{.id = name, .name = name, .detail = name + " detail", .size = freeable, .freeable = freeable,
                 .selected = selected, .action = std::move(action)};
}

OrvItem plain(const std::string& name, std::optional<ByteCount> freeable, bool selected = true) {
  return item(name, freeable, selected, OrvAction::custom([] { return std::optional<Failure>(); }));
}

GroupPtr group(const std::string& id, std::vector<OrvItem> items, std::optional<TimePoint> lastActive = {}) {
  return makeGroup(id, id, "", "folder", std::vector<Badge>{}, std::move(items), lastActive,
                   std::optional<std::string>());
}

Provider fixed(std::vector<GroupPtr> groups, std::optional<std::string> note = {}) {
  return [groups, note] { return ProviderResult{groups, note}; };
}

void loadAndWait(CleanupList& pane) {
  pane.load();
  ASSERT_TRUE(MainQueue::runUntil([&] { return pane.loaded() && !pane.loading(); }));
}

}  // namespace

class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override { MainQueue::setMode(MainQueue::Mode::queued); }
  FixtureHome home;
};

TEST_F(PaneTest, LoadPublishesTheResultAndStoresTheSummary) {
  CleanupList pane(fixed({group("a", {plain("x", 100), plain("y", std::nullopt)})}, "a note"), "projects");
  loadAndWait(pane);
  EXPECT_EQ(pane.groups().size(), 1u);
  EXPECT_EQ(pane.note(), "a note");
  EXPECT_EQ(pane.total(), 100);
  EXPECT_EQ(pane.itemCount(), 2);  // an item without freeable still counts
  auto cached = ScanCache::all();
  ASSERT_TRUE(cached.count("projects"));
  EXPECT_EQ(cached["projects"].bytes, 100);
  EXPECT_EQ(cached["projects"].items, 2);
}

// An exception thrown in a provider's parallel worker reaches the pane as a note on an empty
// screen; it never ends the program.
TEST_F(PaneTest, ProviderThatThrowsInAWorkerLeavesANote) {
  CleanupList pane([] {
    parallelFor(64, [](std::size_t i) {
      if (i == 37) throw std::runtime_error("type must be number, but is string");
    }, 4);
    return ProviderResult{};
  }, std::nullopt);
  loadAndWait(pane);
  EXPECT_TRUE(pane.groups().empty());
  EXPECT_EQ(pane.note(), "This screen couldn't be loaded: type must be number, but is string");
  EXPECT_EQ(pane.unchecked(), Failure{"Couldn't be checked"});
}

// A load that couldn't look (Docker isn't running) found nothing out: it says why and leaves the
// scan cache with what an earlier load found, rather than a figure of nothing to clean. The next
// load that looks is told as such again.
TEST_F(PaneTest, ALoadThatCouldNotLookKeepsTheCachedFigures) {
  ScanCache::save("docker", 5'000, 3);
  std::optional<Failure> unchecked = Failure{"Docker isn't running"};
  CleanupList pane([&] { return ProviderResult{.unchecked = unchecked}; }, "docker");
  loadAndWait(pane);
  EXPECT_EQ(pane.unchecked(), Failure{"Docker isn't running"});
  EXPECT_EQ(ScanCache::all()["docker"].bytes, 5'000);
  EXPECT_EQ(ScanCache::all()["docker"].items, 3);

  unchecked.reset();
  pane.load();
  ASSERT_TRUE(MainQueue::runUntil([&] { return !pane.loading(); }));
  EXPECT_EQ(pane.unchecked(), std::nullopt);
  EXPECT_EQ(ScanCache::all()["docker"].items, 0);
}

TEST(ParallelFor, CarriesTheFirstExceptionBackAndStopsHandingOutWork) {
  for (int width : {1, 4}) {
    SCOPED_TRACE(width);
    std::atomic<int> ran{0};
    // The first throw in a process can take milliseconds to unwind; the other items take a
    // millisecond each so that the rest of the run can't finish inside that window.
    EXPECT_THROW(parallelFor(10'000, [&](std::size_t i) {
      ++ran;
      if (i == 3) throw std::out_of_range("three");
      std::this_thread::sleep_for(1ms);
    }, width), std::out_of_range);
    EXPECT_LT(ran.load(), 10'000);
  }
}

TEST_F(PaneTest, CompletionsJoinTheRunningLoadInOrder) {
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  CleanupList pane([&] {
    ++runs;
    while (!release) std::this_thread::sleep_for(1ms);
    return ProviderResult{};
  }, std::nullopt);
  std::vector<int> order;
  pane.load([&] { order.push_back(1); });
  pane.load();  // no completion: no effect at all
  pane.load([&] { order.push_back(2); });
  release = true;
  ASSERT_TRUE(MainQueue::runUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(runs, 1);
}

TEST_F(PaneTest, StaleFilterShowsOnlyGroupsInactiveForMoreThanThirtyDays) {
  auto now = Clock::now();
  auto month = std::chrono::seconds(2'592'000);
  CleanupList pane(fixed({group("exactly", {plain("a", 1)}, now - month + 2s),
                      group("older", {plain("b", 10)}, now - month - 2s),
                      group("undated", {plain("c", 100)}),
                      group("fresh", {plain("d", 1000)}, now)}),
               "git");
  pane.setStaleOnly(true);
  loadAndWait(pane);
  auto visible = pane.visibleGroups();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0]->id, "older");
  EXPECT_EQ(pane.selectedItems().size(), 1u);
  EXPECT_EQ(pane.selectedTotal(), 10);
  EXPECT_EQ(ScanCache::all()["git"].bytes, 10);  // the stored summary sees the filter too
  pane.setStaleOnly(false);
  EXPECT_EQ(pane.total(), 1111);
}

// Each item is recorded as it finishes, so the records of items deleted side by side come in the
// order they finished.
TEST_F(PaneTest, PerformInParallelRecordsEachItemAndSumsUp) {
  std::vector<OrvItem> items;
  for (int i = 0; i < 10; ++i) {
    std::string path = i == 3 || i == 7 ? home / ("Top" + std::to_string(i)) : home / ("p/build" + std::to_string(i));
    writeFile(path + "/f", std::string(100, 'x'));
    items.push_back(item("item" + std::to_string(i), 1000, true, OrvAction::removePaths({path})));
  }
  // The message sums what the deletes gave back to the disk, not what the items were measured at.
  long long freed = 0;
  for (int i = 0; i < 10; ++i)
    if (i != 3 && i != 7) freed += duBytes(home / ("p/build" + std::to_string(i)));
  CleanupList pane(fixed({}), std::nullopt);
  bool completed = false;
  pane.perform(items, std::nullopt, [&] {
    completed = true;
    EXPECT_FALSE(pane.busy());
    EXPECT_FALSE(pane.loaded());
    EXPECT_TRUE(pane.loading());
  });
  ASSERT_TRUE(MainQueue::runUntil([&] { return completed; }));
  EXPECT_EQ(*pane.message(), "Freed " + byteFormatter(freed) + ". 2 failed: Refused to delete ~/Top3 · Refused to delete ~/Top7");
  auto entries = History::all();
  ASSERT_EQ(entries.size(), 8u);
  std::set<std::string> names;
  for (const auto& entry : entries) {
    names.insert(entry.name);
    EXPECT_EQ(entry.category, "Developer");
    EXPECT_EQ(entry.restore, entry.name + " detail");
  }
  EXPECT_EQ(names, (std::set<std::string>{"item0", "item1", "item2", "item4", "item5", "item6", "item8", "item9"}));
  // Progress updates from the workers may arrive out of order; the last to arrive wins.
  EXPECT_GE(pane.progress(), 1);
  EXPECT_LE(pane.progress(), 10);
  MainQueue::runUntil([&] { return pane.loaded(); });
}

// The screen's message writes out every name found on disk and keeps a tool's own lines: a line
// break in a name breaks no line of the footer.
TEST_F(PaneTest, TheMessageWritesOutEveryName) {
  writeFile(home / "Top\nx/f", "x");
  const std::vector<OrvItem> items = {
      item("gone\nname", 10, true, OrvAction::removePaths({home / "p/gone"})),
      item("top", 10, true, OrvAction::removePaths({home / "Top\nx"})),
      item("repo", 10, true, OrvAction::custom([] { return std::optional(Failure{"fatal: a\nhint: b"}); })),
  };
  CleanupList pane(fixed({}), std::nullopt);
  bool completed = false;
  pane.perform(items, std::nullopt, [&] { completed = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return completed; }));
  EXPECT_EQ(*pane.message(), "gone\\nname was already gone; nothing freed. 2 failed: Refused to delete ~/Top\\nx · "
                             "repo: fatal: a\nhint: b");
  MainQueue::runUntil([&] { return pane.loaded(); });
}

// Only what this process removed counts and is recorded: an item another cleaner removed first
// adds nothing, and one that stopped part-way adds what went, recorded as partial.
TEST_F(PaneTest, PerformCountsAndRecordsOnlyWhatItRemoved) {
  std::string stuck = home / "p/node_modules/pkg/stuck";
  allocateFile(home / "p/node_modules/pkg/index.js", 65536);
  allocateFile(stuck, 4096);
  if (std::system(("chattr +i '" + stuck + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not supported here";
  long long before = duBytes(home / "p/node_modules");
  std::vector<OrvItem> items = {item("gone", 1000, true, OrvAction::removePaths({home / "p/gone"})),
                                item("node_modules", 70000, true, OrvAction::removePaths({home / "p/node_modules"}))};
  CleanupList pane(fixed({}), std::nullopt);
  bool completed = false;
  pane.perform(items, std::nullopt, [&] { completed = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return completed; }));
  long long went = before - duBytes(home / "p/node_modules");
  EXPECT_EQ(*pane.message(), "Freed " + byteFormatter(went) +
                                 ". gone was already gone. 1 failed: node_modules was only partly deleted: "
                                 "~/p/node_modules/pkg/stuck: Operation not permitted");
  auto entries = History::all();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "node_modules");
  EXPECT_EQ(entries[0].bytes, went);
  EXPECT_TRUE(entries[0].partial);
  MainQueue::runUntil([&] { return pane.loaded(); });
}

// Items another road (an automatic cleanup, a Quick Clean) removed after the list was made: on
// both roads of perform, and for a tool whose paths are gone too (the tool is never run), the
// pane says they were already gone, frees nothing and records nothing.
TEST_F(PaneTest, ItemsAlreadyGoneAreSaidSoAndFreeNothing) {
  TempDir tools;
  const std::string marker = tools / "ran";
  auto tool = fakeTool(tools.path(), "tool", "touch '" + marker + "'");
  OrvAction byTool = OrvAction::run({{tool}});
  byTool.frees = {home / "p/model.bin"};
  const struct {
    const char* what;
    std::vector<OrvItem> items;
    std::string message;
  } cases[] = {
      {"one deletion", {item("build", 4096, true, OrvAction::removePaths({home / "p/build"}))},
       "build was already gone; nothing freed."},
      {"several, side by side",
       {item("build", 4096, true, OrvAction::removePaths({home / "p/build"})),
        item("cache", 4096, true, OrvAction::removePaths({home / "p/cache", home / "p/cache2"}))},
       "2 items were already gone; nothing freed."},
      {"a move to the Trash and a tool, one after another",
       {item("old.iso", 4096, true, OrvAction::trash({home / "Downloads/old.iso"})),
        item("model", 4096, true, byTool)},
       "2 items were already gone; nothing freed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CleanupList pane(fixed({}), std::nullopt);
    bool completed = false;
    pane.perform(c.items, std::nullopt, [&] { completed = true; });
    ASSERT_TRUE(MainQueue::runUntil([&] { return completed; }));
    EXPECT_EQ(*pane.message(), c.message);
    EXPECT_TRUE(History::all().empty());
    MainQueue::runUntil([&] { return pane.loaded(); });
  }
  EXPECT_FALSE(exists(marker)) << "the tool was run on what was gone";
}

TEST(PerformResultLine, SaysWhatWentWhatWasGoneAndWhatFailed) {
  const struct {
    Road::Result summary;
    std::string line;
  } cases[] = {
      {{.bytes = 1'500'000}, "Freed " + byteFormatter(1'500'000) + "."},
      {{}, "Done."},  // a tool that can't tell what it freed
      {{.goneNames = {"build"}}, "build was already gone; nothing freed."},
      {{.goneNames = {"a", "b", "c"}}, "3 items were already gone; nothing freed."},
      {{.bytes = 2'000, .goneNames = {"build"}}, "Freed " + byteFormatter(2'000) + ". build was already gone."},
      {{.goneNames = {"build"}, .failures = {"x: no"}}, "build was already gone; nothing freed. 1 failed: x: no"},
      {{.failures = {"a", "b", "c", "d"}}, "Done. 4 failed: a · b · c"},
      // What moved to the Trash still takes its space there: it is told as moved, never as freed.
      {{.bytes = 4'096, .moved = 4'096}, "Moved " + byteFormatter(4'096) + " to the Trash."},
      {{.bytes = 6'000, .moved = 4'000},
       "Freed " + byteFormatter(2'000) + " and moved " + byteFormatter(4'000) + " to the Trash."},
  };
  for (const auto& c : cases) EXPECT_EQ(resultLine(c.summary), c.line);
}

// A move to the Trash through the pane: its closing message says what moved there, which the
// Trash still holds, rather than claiming it freed it.
TEST_F(PaneTest, AMoveToTheTrashIsToldAsAMove) {
  const std::string path = home / "Downloads/old.iso";
  allocateFile(path, 64 * 1024);
  const ByteCount bytes = duBytes(path);
  CleanupList pane(fixed({}), std::nullopt);
  bool completed = false;
  pane.perform({item("old.iso", bytes, true, OrvAction::trash({path}))}, std::nullopt, [&] { completed = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return completed; }));
  EXPECT_EQ(*pane.message(), "Moved " + byteFormatter(bytes) + " to the Trash.");
  EXPECT_FALSE(exists(path));
  MainQueue::runUntil([&] { return pane.loaded(); });
}

// The data folder full: the items go, and the pane's closing message says the history wasn't
// written rather than claiming a recorded removal.
TEST_F(PaneTest, PerformSaysWhenTheHistoryCanNotBeWritten) {
  FullFolder full(home / ".local/share/Orvane");
  if (!full.available()) GTEST_SKIP() << full.why();
  CleanupList pane(fixed({}), std::nullopt);
  bool completed = false;
  pane.perform({plain("x", 8000), plain("y", 2000)}, std::nullopt, [&] { completed = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return completed; }));
  EXPECT_EQ(*pane.message(),
            "Freed " + byteFormatter(10'000) + ", but the history couldn't be written: No space left on device.");
  EXPECT_TRUE(History::all().empty());
  MainQueue::runUntil([&] { return pane.loaded(); });
}

TEST_F(PaneTest, SequentialPerformNamesFailuresAndShowsOnlyThree) {
  std::vector<OrvItem> items;
  for (int i = 0; i < 5; ++i)
    items.push_back(item("bad" + std::to_string(i), 5, true,
                         OrvAction::custom([i] { return std::optional(Failure{"no " + std::to_string(i)}); })));
  CleanupList pane(fixed({}), std::nullopt);
  bool completed = false;
  pane.perform(items, std::nullopt, [&] { completed = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return completed; }));
  EXPECT_EQ(*pane.message(), "Done. 5 failed: bad0: no 0 · bad1: no 1 · bad2: no 2");
  EXPECT_TRUE(History::all().empty());
  MainQueue::runUntil([&] { return pane.loaded(); });
}

TEST_F(PaneTest, OverrideIsNotRecordedAndAbsentFreeableCountsZero) {
  CleanupList pane(fixed({}), std::nullopt);
  bool completed = false;
  pane.perform({plain("x", 500)}, OrvAction::custom([] { return std::optional<Failure>(); }),
               [&] { completed = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return completed; }));
  EXPECT_EQ(*pane.message(), "Done.");
  EXPECT_TRUE(History::all().empty());
  MainQueue::runUntil([&] { return pane.loaded(); });

  completed = false;
  pane.perform({plain("unmeasured", std::nullopt)}, std::nullopt, [&] { completed = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return completed; }));
  EXPECT_EQ(*pane.message(), "Done.");
  auto entries = History::all();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].bytes, 0);
  MainQueue::runUntil([&] { return pane.loaded(); });
}

// A listing after a clean of part of the list keeps what the user left: the rows they unticked
// stay unticked, those they ticked stay ticked, and what the clean acted on but stayed shows
// unticked; a row new to the list, or one that now warns of something, takes the default.
TEST_F(PaneTest, AListingAfterACleanKeepsTheTicksTheUserLeft) {
  int loads = 0;
  const auto failing = OrvAction::custom([] { return std::optional(Failure{"in use"}); });
  CleanupList pane(
      [&] {
        ++loads;
        std::vector<OrvItem> items = {item("stayed", 5, true, failing), plain("unticked", 5), plain("ticked", 5, false),
                                      plain("warns", 5)};
        if (loads > 1) {
          items.push_back(plain("new", 5));
          items[3].warning = "warns: uncommitted changes";
        }
        return ProviderResult{{group("trash", std::move(items))}};
      },
      std::nullopt);
  loadAndWait(pane);
  std::vector<OrvItem> items = pane.groups()[0]->items();
  items[1].selected = false;
  items[2].selected = true;
  items[3].selected = false;
  pane.groups()[0]->setItems(items);
  bool completed = false;
  pane.perform({items[0]}, std::nullopt, [&] { completed = true; });
  ASSERT_TRUE(MainQueue::runUntil([&] { return completed && pane.loaded() && !pane.loading(); }));
  std::map<std::string, bool> ticks;
  for (const auto& shown : pane.groups()[0]->items()) ticks[shown.id] = shown.selected;
  EXPECT_EQ(ticks, (std::map<std::string, bool>{
                       {"stayed", false}, {"unticked", false}, {"ticked", true}, {"warns", true}, {"new", true}}));
}

// The user leaves a's tick and takes c's; another program deletes b and makes another under its
// name, and the list reloads as a change made elsewhere sets it off. The newcomer is not the item
// the user ticked: it shows unticked, whatever the screen's default, and at the end of its group,
// as anything new does; the items listed again keep their ticks and their places. So on a screen
// that lists by path, and on Smart Clean's Trash, whose items a file manager's next "b" can take.
TEST_F(PaneTest, ATickStaysOnTheItemItWasPutOn) {
  TrashHome t;  // Smart Clean lists its home's Trash alone
  struct Case {
    const char* what;
    std::string folder;  // where a, b and c are
    Provider provider;
  };
  const std::string caches = t.home / "cache";
  const Case cases[] = {
      {"listed by path", caches,
       [caches] {
         std::vector<OrvItem> items;
         for (const char* name : {"a", "b", "c"})
           items.push_back(item(caches + "/" + name, 5, true, OrvAction::removePaths({caches + "/" + name})));
         return ProviderResult{{group("g", std::move(items))}};
       }},
      {"Smart Clean's Trash", t.files(), [] { return SmartClean::load(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"a", "b", "c"}) writeFile(c.folder + "/" + name, std::string(4096, name[0]));
    CleanupList pane(c.provider, std::nullopt);
    loadAndWait(pane);
    // The rows of the group that lists the folder: each by its name, and whether it is ticked.
    const auto rows = [&] {
      std::vector<std::pair<std::string, bool>> shown;
      for (const auto& group : pane.groups())
        for (const auto& listed : group->items())
          if (listed.id.starts_with(c.folder + "/")) shown.emplace_back(platform::lastComponent(listed.id), listed.selected);
      return shown;
    };
    auto before = rows();
    ASSERT_EQ(before.size(), 3u);
    for (const auto& group : pane.groups()) {
      auto items = group->items();
      for (auto& listed : items)
        if (listed.id == c.folder + "/c") listed.selected = false;
      group->setItems(std::move(items));
    }

    std::filesystem::remove(c.folder + "/b");
    writeFile(c.folder + "/b", "another b");
    pane.follow({.changed = {c.folder + "/b"}});
    ASSERT_TRUE(MainQueue::runUntil([&] { return !pane.loading(); }));
    std::vector<std::pair<std::string, bool>> expected;
    for (const auto& [name, ticked] : before)
      if (name != "b") expected.emplace_back(name, name == "a");
    expected.emplace_back("b", false);
    EXPECT_EQ(rows(), expected);
    std::filesystem::remove_all(c.folder);
  }
}

// Nothing to remove starts nothing. A removal asked for while another runs (a row's menu stays
// open meanwhile) is done once that one has ended: the progress counts the items of both, the
// message tells both, and both completions run at the end.
TEST_F(PaneTest, ARemovalAskedForWhileAnotherRunsFollowsIt) {
  CleanupList pane(fixed({}), std::nullopt);
  bool called = false;
  pane.perform({}, std::nullopt, [&] { called = true; });
  EXPECT_FALSE(pane.busy());
  std::atomic<bool> release{false};
  bool first = false;
  pane.perform({item("slow", 1000, true, OrvAction::custom([&] {
                  while (!release) std::this_thread::sleep_for(1ms);
                  return std::optional<Failure>();
                }))},
               std::nullopt, [&] { first = true; });
  pane.perform({plain("x", 2000), plain("y", 3000)}, std::nullopt, [&] { called = true; });
  EXPECT_EQ(pane.progressTotal(), 3);
  release = true;
  ASSERT_TRUE(MainQueue::runUntil([&] { return first && called; }));
  EXPECT_EQ(pane.message(), "Freed " + byteFormatter(6000) + ".");
  EXPECT_EQ(pane.progress(), 3);
  EXPECT_EQ(pane.progressTotal(), 0);
  EXPECT_EQ(History::all().size(), 3u);
  MainQueue::runUntil([&] { return pane.loaded(); });
}

TEST(Ago, ReadsAsPastTimeInFullWords) {
  EXPECT_EQ(ago(Clock::now() + std::chrono::hours(1)), "1 second ago");
  EXPECT_EQ(ago(Clock::now() - std::chrono::hours(49)), "2 days ago");
}

TEST(PaneRawValue, RoundTripsEveryPaneAndRefusesNearMisses) {
  for (Pane pane : allPanes())
    EXPECT_EQ(paneFromRaw(rawValue(pane)), pane);
  EXPECT_EQ(paneFromRaw("dedupe"), Pane::dedupe);
  for (const char* text : {"Dedupe", "", "Overview", " dedupe", "dedupe ", "trash2"})
    EXPECT_FALSE(paneFromRaw(text).has_value()) << text;
}

// What a change made elsewhere does to an item, by its paths: gone when all of them went (or a
// folder above them), changed when only some went, when something inside went, or when a folder
// it holds or lies in changed.
TEST(RemovalsEffect, GoneChangedOrUntouchedByPath) {
  using Removals::Effect;
  const struct {
    const char* what;
    std::vector<std::string> item;
    Removals::Change change;
    Effect effect;
  } cases[] = {
      {"the item itself", {"/h/p/build"}, {.gone = {"/h/p/build"}}, Effect::gone},
      {"a folder above it", {"/h/p/build"}, {.gone = {"/h/p"}}, Effect::gone},
      {"a name that only starts the same", {"/h/p/build"}, {.gone = {"/h/p/bui"}}, Effect::none},
      {"a sibling", {"/h/p/build"}, {.gone = {"/h/p/cache"}}, Effect::none},
      {"something inside", {"/h/p/build"}, {.gone = {"/h/p/build/x.o"}}, Effect::changed},
      {"one of its two paths", {"/h/a", "/h/b"}, {.gone = {"/h/a"}}, Effect::changed},
      {"both of its paths", {"/h/a", "/h/b"}, {.gone = {"/h/a", "/h/b"}}, Effect::gone},
      {"the Trash gaining an item", {"/h/Trash/files"}, {.changed = {"/h/Trash/files"}}, Effect::changed},
      {"a put back into its folder", {"/h/p"}, {.changed = {"/h/p/node_modules"}}, Effect::changed},
      {"an item without paths", {}, {.gone = {"/h"}}, Effect::none},
  };
  for (const auto& c : cases) EXPECT_EQ(Removals::effectOn(c.item, c.change), c.effect) << c.what;
}

// A loaded screen drops what another road removed and saves its smaller total for the dashboard
// and the badges; an item changed inside makes it reload; one never loaded but remembered in the
// scan cache reloads; a change during a load loads again after it.
TEST_F(PaneTest, FollowsChangesMadeByOtherRoads) {
  std::atomic<int> loads = 0;
  auto provider = [&loads] {
    ++loads;
    return ProviderResult{{group("g", {item("a", 100, true, OrvAction::removePaths({"/h/a"})),
                                        item("b", 50, true, OrvAction::removePaths({"/h/b"}))})}};
  };
  CleanupList pane(provider, "clean");
  loadAndWait(pane);
  ASSERT_EQ(loads, 1);

  pane.follow({.gone = {"/h/a"}});
  EXPECT_EQ(pane.itemCount(), 1);
  EXPECT_EQ(pane.total(), 50);
  EXPECT_EQ(ScanCache::all()["clean"].bytes, 50);
  EXPECT_FALSE(pane.loading());

  pane.follow({.gone = {"/h/b/inner"}});
  EXPECT_TRUE(pane.loading());
  pane.follow({.gone = {"/h/elsewhere"}});  // comes while loading: one more load after it
  ASSERT_TRUE(MainQueue::runUntil([&] { return loads == 3 && !pane.loading(); }));

  CleanupList unseen(provider, "clean");
  unseen.follow({.gone = {"/h/elsewhere"}});
  ASSERT_TRUE(MainQueue::runUntil([&] { return unseen.loaded(); }));
  CleanupList neverCached(provider, "projects");
  neverCached.follow({.gone = {"/h/elsewhere"}});
  EXPECT_FALSE(neverCached.loading());
}

// What a change can add to a screen that lists nothing it touches: whatever comes back from the
// Trash may be anything any screen lists, and a folder the screen watches (its Trash, while empty)
// may have gained an item. Taking something away elsewhere adds nothing.
TEST_F(PaneTest, ReloadsWhenAChangeMayRaiseItsFigure) {
  std::atomic<int> loads = 0;
  auto provider = [&loads] {
    ++loads;
    ProviderResult result{{group("g", {item("a", 100, true, OrvAction::removePaths({"/h/a"}))})}};
    result.watched = {"/h/.local/share/Trash/files"};
    return result;
  };
  const struct {
    const char* what;
    Removals::Change change;
    bool reloads;
  } cases[] = {
      {"put back where nothing is listed", {.gone = {"/h/.local/share/Trash/files/x.iso"}, .changed = {"/h/Downloads/x.iso"},
                                            .back = {"/h/Downloads/x.iso"}}, true},
      {"the watched Trash gains an item", {.gone = {"/h/Downloads/x.iso"}, .changed = {"/h/.local/share/Trash/files"}}, true},
      {"another Trash gains an item", {.gone = {"/m/x.iso"}, .changed = {"/m/.Trash-0/files"}}, false},
      {"a removal elsewhere", {.gone = {"/h/elsewhere"}}, false},
  };
  for (const auto& c : cases) {
    CleanupList pane(provider, std::nullopt);
    loadAndWait(pane);
    const int before = loads;
    pane.follow(c.change);
    EXPECT_EQ(pane.loading(), c.reloads) << c.what;
    ASSERT_TRUE(MainQueue::runUntil([&] { return !pane.loading(); }));
    EXPECT_EQ(loads - before, c.reloads ? 1 : 0) << c.what;
  }
}
