#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <QTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "core/Demo.h"
#include "core/DiskUsage.h"
#include "core/ScanCache.h"
#include "demo/DemoData.h"
#include "fixtures/DemoChild.h"
#include "fixtures/Fixtures.h"
#include "fixtures/TrashHome.h"
#include "platform/Format.h"
#include "screens/overview/OverviewRow.h"
#include "screens/overview/OverviewRowTexts.h"
#include "screens/overview/OverviewRowView.h"
#include "screens/overview/OverviewView.h"
#include "screens/overview/Recommendations.h"
#include "screens/overview/RecommendationsSection.h"
#include "screens/overview/StorageCard.h"
#include "screens/overview/StorageSegments.h"
#include "sources/SourceTable.h"
#include "support/QtApp.h"
#include "ui/Prefs.h"
#include "ui/WindowModels.h"
#include "ui/design/Colors.h"
#include "ui/design/SizePill.h"
#include "ui/design/StorageBar.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

const TimePoint now = Clock::now();

OverviewRow rowOf(Pane pane, std::optional<ByteCount> bytes, bool junk = true) {
  return OverviewRow{.pane = pane, .title = std::string(rawValue(pane)), .bytes = bytes, .junk = junk};
}

std::vector<Pane> panesOf(const std::vector<OverviewRow>& rows) {
  std::vector<Pane> panes;
  for (const auto& row : rows) panes.push_back(row.pane);
  return panes;
}

// What Scan All's progress says at a step, counting every screen the table has it measure.
QString checking(std::size_t step) {
  return QString::fromStdString("Checking " + std::to_string(step) + " of " +
                                std::to_string(Sources::scanOrder().size()) + "…");
}

const OverviewRow& find(const std::vector<OverviewRow>& rows, Pane pane) {
  for (const auto& row : rows)
    if (row.pane == pane) return row;
  throw std::runtime_error("no row for " + std::string(rawValue(pane)));
}

}  // namespace

// --- rows ---

TEST(OverviewRows, LiveFiguresWinOverTheCacheUntilThenTheCacheStands) {
  const TimePoint cachedAt = now - 72h;
  RowSources sources{
      .panes = {{Pane::clean, {.loaded = true, .total = 10, .items = 1}},  // smaller than its cache entry
                {Pane::large, {.loaded = false, .loading = true}},
                {Pane::projects, {.loaded = false}}},
      .cache = {{"clean", {5'000, 9, cachedAt}}, {"large", {7'000, 3, cachedAt}}},
      .now = now};
  const auto rows = buildRows(sources);
  ASSERT_EQ(rows.size(), Sources::scanOrder().size());
  EXPECT_EQ(rows.back().pane, Pane::trash);

  const OverviewRow& clean = find(rows, Pane::clean);
  EXPECT_EQ(clean.bytes, 10);
  EXPECT_EQ(clean.items, 1);
  EXPECT_EQ(clean.checked, now);
  const OverviewRow& large = find(rows, Pane::large);
  EXPECT_EQ(large.bytes, 7'000);
  EXPECT_EQ(large.items, 3);
  EXPECT_EQ(large.checked, cachedAt);
  EXPECT_TRUE(large.loading);
  const OverviewRow& projects = find(rows, Pane::projects);
  EXPECT_EQ(projects.bytes, std::nullopt);
  EXPECT_EQ(projects.items, std::nullopt);
  EXPECT_EQ(projects.checked, std::nullopt);
  // A screen without a model is neither loading nor measured.
  EXPECT_FALSE(find(rows, Pane::docker).loading);
  EXPECT_EQ(find(rows, Pane::docker).bytes, std::nullopt);
}

// A screen that couldn't look (the Docker screen with Docker not running) has no figures: the row
// says why, never "All clear", and offers the screen that says what to do.
TEST(OverviewRows, AScreenThatCouldNotLookSaysWhyInsteadOfAllClear) {
  RowSources sources{.panes = {{Pane::docker, {.loaded = true, .checked = now, .unchecked = Failure{"Docker isn't running"}}}},
                     .cache = {{"docker", {5'000, 3, now - 72h}}},
                     .now = now};
  const OverviewRow docker = find(buildRows(sources), Pane::docker);
  EXPECT_EQ(docker.bytes, std::nullopt);
  EXPECT_EQ(docker.items, std::nullopt);
  EXPECT_EQ(rowSubtitle(docker), "Docker isn't running");
  EXPECT_EQ(rowPill(docker), (PillSpec{"Review", true}));
  EXPECT_EQ(reclaimable({docker}), 0);
}

TEST(OverviewRows, TrashTakesTheModelOnlyWhileItCouldReadAndAlwaysTheCachesDate) {
  const TimePoint cachedAt = now - 1h;
  const ScanCache::Entry cached{400, 4, cachedAt};
  struct Case {
    const char* name;
    TrashFigures trash;
    bool withCache;
    std::optional<ByteCount> bytes;
    std::optional<long> items;
    bool loading;
  };
  const Case cases[] = {
      {"loaded", {.loaded = true, .total = 900, .items = 2}, true, 900, 2, false},
      {"loaded, no cache", {.loaded = true, .total = 900, .items = 2}, false, 900, 2, false},
      {"denied", {.loaded = true, .denied = true, .total = 900, .items = 2}, true, 400, 4, false},
      {"not loaded", {}, true, 400, 4, false},
      {"nothing known", {}, false, std::nullopt, std::nullopt, false},
      {"listing", {.loading = true}, false, std::nullopt, std::nullopt, true},
      {"sizing", {.loaded = true, .sizing = true, .total = 5, .items = 1}, true, 5, 1, true},
  };
  for (const Case& c : cases) {
    RowSources sources{.trash = c.trash, .now = now};
    if (c.withCache) sources.cache["trash"] = cached;
    const OverviewRow trash = buildRows(sources).back();
    EXPECT_EQ(trash.bytes, c.bytes) << c.name;
    EXPECT_EQ(trash.items, c.items) << c.name;
    EXPECT_EQ(trash.loading, c.loading) << c.name;
    EXPECT_EQ(trash.checked, c.withCache ? std::optional(cachedAt) : std::nullopt) << c.name;
    EXPECT_TRUE(trash.junk);
    EXPECT_EQ(trash.title, "Trash");
    EXPECT_EQ(trash.icon, "trash");
  }
}

TEST(OverviewRows, JunkScreensAndTheOthersFallIntoTheirSections) {
  const auto rows = buildRows({.now = now});
  const std::vector<Pane> junk = {Pane::clean,      Pane::system, Pane::projects, Pane::worktrees,
                                  Pane::simulators, Pane::toolchains, Pane::ide, Pane::docker,
                                  Pane::git,        Pane::ai,     Pane::trash};
  EXPECT_EQ(knownOnly(panesOf(section(rows, true)), junk), junk);
  const std::vector<Pane> others = {Pane::large, Pane::apps, Pane::dedupe};
  EXPECT_EQ(knownOnly(panesOf(section(rows, false)), others), others);
  // A source added later falls into the section its row's junk flag names.
  for (const OverviewRow& row : rows) EXPECT_EQ(row.junk, Sources::of(row.pane).junk) << rawValue(row.pane);
}

// Equal sizes keep the catalogue order (the Trash last); 0 bytes beats every unmeasured screen,
// and the unmeasured ones keep their order at the end.
TEST(OverviewRows, SortIsStableLargestFirstWithUnmeasuredLast) {
  const std::vector<OverviewRow> rows = {
      rowOf(Pane::clean, std::nullopt), rowOf(Pane::large, 50),      rowOf(Pane::apps, 0),
      rowOf(Pane::system, 50),          rowOf(Pane::projects, std::nullopt), rowOf(Pane::worktrees, 900),
      rowOf(Pane::trash, 50),
  };
  EXPECT_EQ(panesOf(sortRows(rows)), (std::vector<Pane>{Pane::worktrees, Pane::large, Pane::system, Pane::trash,
                                                         Pane::apps, Pane::clean, Pane::projects}));
}

TEST(OverviewRows, ReclaimableSumsTheJunkScreensOnly) {
  const std::vector<OverviewRow> rows = {rowOf(Pane::clean, 100), rowOf(Pane::large, 5'000, false),
                                         rowOf(Pane::system, std::nullopt), rowOf(Pane::trash, 23)};
  EXPECT_EQ(reclaimable(rows), 123);
  EXPECT_EQ(reclaimableNote(0), std::nullopt);
  EXPECT_EQ(reclaimableNote(-4), std::nullopt);
  EXPECT_EQ(reclaimableNote(1'500'000'000),
            "Up to 1.5 GB can be freed. Sizes are real space: data shared between clones and hard links isn't counted.");
}

// A path is counted once however many items list it, as itself or inside another's path.
TEST(OverviewRows, EachPathIsCountedOnce) {
  const std::string h = "/home/u";
  const struct {
    const char* what;
    std::vector<CountedItem> items;
    ByteCount expected;
  } cases[] = {
      {"apart", {{{h + "/.cache/app"}, 10}, {{h + "/code/site/node_modules"}, 5}}, 15},
      {"a trashed file on the Trash screen and in Smart Clean",
       {{{h + "/.local/share/Trash/files/a"}, 7}, {{h + "/.local/share/Trash/files/a"}, 7}}, 7},
      {"an IDE version inside a cache folder offered whole, inner first",
       {{{h + "/.cache/JetBrains/IntelliJIdea2023.1", h + "/.config/JetBrains/IntelliJIdea2023.1"}, 30},
        {{h + "/.cache/JetBrains"}, 100}},
       100},
      {"a Gradle version inside the Gradle caches, outer first",
       {{{h + "/.gradle/caches"}, 50}, {{h + "/.gradle/caches/8.5"}, 20}, {{h + "/.gradle/caches/8.4"}, 10}}, 50},
      {"names that only begin alike",
       {{{h + "/.cache/app"}, 1}, {{h + "/.cache/app-old"}, 2}, {{h + "/.cache/app.d"}, 4}, {{h + "/.cache/ap"}, 8}},
       15},
      {"a path holding one already counted, past a name that sorts between them",
       {{{"/x", h + "/a/c"}, 1}, {{"/y", h + "/a-b"}, 2}, {{h + "/a"}, 4}}, 3},
      {"what a tool removes by name has no paths and always counts",
       {{{}, 3}, {{}, 3}, {{h + "/.docker"}, 1}}, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(countedOnce(c.items), c.expected) << c.what;
}

// The rows with items behind them count those items together; the others their figure.
TEST(OverviewRows, ReclaimableCountsWhatTwoScreensListOnce) {
  const std::string trashed = "/home/u/.local/share/Trash/files/film.mkv";
  const std::vector<OverviewRow> rows = {rowOf(Pane::clean, 110), rowOf(Pane::trash, 100),
                                         rowOf(Pane::docker, 40), rowOf(Pane::large, 100, false)};
  const std::map<Pane, std::vector<CountedItem>> items = {
      {Pane::clean, {{{"/home/u/.cache/app"}, 10}, {{trashed}, 100}}},
      {Pane::trash, {{{trashed}, 100}}},
      {Pane::large, {{{trashed}, 100}}},  // not junk: never counted
  };
  EXPECT_EQ(reclaimable(rows, items), 150);
  EXPECT_EQ(reclaimable(rows), 250);
}

// --- storage segments ---

TEST(StorageSegments, SixLargestJunkScreensAboveAQuarterPercentThenEverythingElse) {
  const DiskInfo disk{.total = 400'000, .free = 100'000};  // a quarter percent is 1,000 bytes
  const std::vector<OverviewRow> sorted = sortRows({
      rowOf(Pane::clean, 9'000), rowOf(Pane::large, 8'500, false), rowOf(Pane::system, 8'000),
      rowOf(Pane::projects, 7'000), rowOf(Pane::worktrees, 6'000), rowOf(Pane::git, 5'000),
      rowOf(Pane::ide, 4'000), rowOf(Pane::docker, 3'000),  // the seventh qualifying screen
      rowOf(Pane::ai, 1'000),                                // exactly a quarter percent: no segment
      rowOf(Pane::trash, std::nullopt),
  });
  const auto segments = storageSegments(sorted, disk, Qt::gray);
  ASSERT_EQ(segments.size(), 7u);
  const std::vector<std::string> labels = {"clean", "system", "projects", "worktrees", "git", "ide", "Everything else"};
  ByteCount shown = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].label, labels[i]);
    if (i < 6) {
      EXPECT_EQ(segments[i].color, DS::chart()[i]);
      shown += segments[i].bytes;
    }
  }
  EXPECT_EQ(segments.back().bytes, 300'000 - shown);
  EXPECT_EQ(segments.back().color, QColor(Qt::gray));
}

// The Trash Smart Clean lists is the Trash's own: while the Trash's row has a figure it is drawn in
// the Trash's segment alone, and "Everything else" is the used space less what the segments show.
TEST(StorageSegments, DrawTheTrashOnceWhereverItIsListed) {
  const DiskInfo disk{.total = 400'000, .free = 100'000};
  auto clean = [](ByteCount bytes, ByteCount inTrash) {
    OverviewRow row = rowOf(Pane::clean, bytes);
    row.inTrash = inTrash;
    return row;
  };
  const struct {
    const char* what;
    std::vector<OverviewRow> rows;
    std::vector<std::pair<std::string, ByteCount>> segments;
  } cases[] = {
      {"Smart Clean lists only the Trash", {clean(7'200, 7'200), rowOf(Pane::trash, 7'200)},
       {{"trash", 7'200}, {"Everything else", 292'800}}},
      {"Smart Clean lists more than the Trash",
       {clean(9'000, 7'200), rowOf(Pane::trash, 7'200)},
       {{"trash", 7'200}, {"clean", 1'800}, {"Everything else", 291'000}}},
      {"the Trash unmeasured: Smart Clean keeps its share",
       {clean(9'000, 7'200), rowOf(Pane::trash, std::nullopt)},
       {{"clean", 9'000}, {"Everything else", 291'000}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, ByteCount>> seen;
    for (const auto& segment : storageSegments(sortRows(c.rows), disk, Qt::gray)) seen.emplace_back(segment.label, segment.bytes);
    EXPECT_EQ(seen, c.segments) << c.what;
  }
}

TEST(StorageSegments, EverythingElseIsNeverNegative) {
  const struct {
    DiskInfo disk;
    ByteCount screen;
    ByteCount rest;
  } cases[] = {
      {{.total = 400'000, .free = 395'000}, 40'000, 0},  // the screens hold more than is used
      {{.total = 400'000, .free = 500'000}, 40'000, 0},  // free above total: nothing used
      {{.total = 0, .free = 0}, 1, 0},                   // no figures: any size counts
  };
  for (const auto& c : cases) {
    const auto segments = storageSegments({rowOf(Pane::clean, c.screen)}, c.disk, Qt::gray);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments.back().bytes, c.rest);
  }
}

// --- row texts ---

TEST(OverviewTexts, Subtitles) {
  auto row = [](Pane pane, std::optional<ByteCount> bytes, std::optional<long> items, bool loading,
                std::optional<TimePoint> checked = std::nullopt) {
    return OverviewRow{.pane = pane, .bytes = bytes, .items = items, .checked = checked, .loading = loading};
  };
  const struct {
    OverviewRow row;
    QString subtitle;
  } cases[] = {
      {row(Pane::clean, std::nullopt, std::nullopt, true), "Checking…"},
      {row(Pane::clean, std::nullopt, std::nullopt, false), "Not checked yet"},
      {row(Pane::clean, 5, 3, true), "3 items"},  // rescanning with figures
      {row(Pane::clean, 0, 0, false, now), "All clear · checked 1 second ago"},
      {row(Pane::clean, 10, 1, false), "1 item"},
      {row(Pane::apps, 10, 1, false), "1 app"},
      {row(Pane::apps, 10, 2, false), "2 apps"},
      {row(Pane::large, 10, 1'234, false), "1,234 items"},
      {row(Pane::docker, 10, 7, false, now - 72h), "7 items · checked 3 days ago"},
  };
  for (const auto& c : cases) EXPECT_EQ(rowSubtitle(c.row), c.subtitle) << c.subtitle.toStdString();
}

TEST(OverviewTexts, Pills) {
  auto row = [](std::optional<ByteCount> bytes, bool loading, bool junk = true) {
    return OverviewRow{.pane = Pane::clean, .bytes = bytes, .loading = loading, .junk = junk};
  };
  const struct {
    const char* name;
    OverviewRow row;
    std::optional<PillSpec> pill;
  } cases[] = {
      {"junk size", row(2'000'000'000, false), PillSpec{"2 GB", false}},
      {"own things", row(2'000'000'000, false, false), PillSpec{"2 GB", true}},
      {"one byte", row(1, false), PillSpec{"1 byte", false}},
      {"rescanning", row(2'000'000'000, true), PillSpec{"2 GB", false}},
      {"never scanned", row(std::nullopt, false), PillSpec{"Scan", true}},
      {"nothing found", row(0, false), PillSpec{"Review", true}},
      {"below zero", row(-3, false), PillSpec{"Review", true}},
      {"first scan", row(std::nullopt, true), std::nullopt},
      {"rescanning empty", row(0, true), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rowPill(c.row), c.pill) << c.name;
}

TEST(OverviewTexts, ProgressAndUsage) {
  const std::size_t count = Sources::scanOrder().size();
  EXPECT_EQ(scanProgress(0), checking(1));
  EXPECT_EQ(scanProgress(count - 1), checking(count));
  EXPECT_EQ(scanProgress(count), checking(count));
  EXPECT_EQ(usedText({.total = 994'662'584'320, .free = 128'400'000'000}), "866.26 GB of 994.66 GB used");
  EXPECT_EQ(usedText({.total = 100, .free = 200}), "0 bytes of 100 bytes used");
}

TEST(OverviewTexts, RecommendationsFollowAccessAndRules) {
  auto kinds = [](bool access, bool rule) {
    std::vector<Recommendation::Kind> found;
    for (const auto& card : recommendations(access, rule)) found.push_back(card.kind);
    return found;
  };
  using K = Recommendation::Kind;
  EXPECT_EQ(kinds(false, false), (std::vector<K>{K::access, K::automation}));
  EXPECT_EQ(kinds(true, false), (std::vector<K>{K::automation}));
  EXPECT_EQ(kinds(false, true), (std::vector<K>{K::access}));
  EXPECT_TRUE(kinds(true, true).empty());
  const auto cards = recommendations(false, false);
  EXPECT_EQ(cards[0].title, "Access to your Trash folder is off");
  EXPECT_EQ(cards[0].button, "How to Fix…");
  EXPECT_EQ(cards[1].title, "Clean automatically");
  EXPECT_EQ(cards[1].button, "Set Up…");
}

// --- the dashboard ---

namespace {

// A dashboard on the window's models whose pane loads are held until the test releases them.
class OverviewViewTest : public ::testing::Test {
 protected:
  FixtureHome home;  // an empty scan cache
  WindowModels models;
  std::vector<Pane> asked;
  std::vector<std::function<void()>> held;
  std::set<Pane> withoutModel;
  int trashLoads = 0;
  std::vector<Pane> selected;

  ScanAll::Seams gate() {
    return {.loadPane =
                [this](Pane pane, std::function<void()> done) {
                  if (withoutModel.count(pane)) return false;
                  asked.push_back(pane);
                  held.push_back(std::move(done));
                  return true;
                },
            .loadTrash = [this] { ++trashLoads; }};
  }

  std::unique_ptr<OverviewView> makeView() {
    ScreenContext context{.pane = Pane::overview, .models = &models,
                          .selectPane = [this](Pane pane) { selected.push_back(pane); }};
    auto view = std::make_unique<OverviewView>(context, OverviewSeams{.scan = gate(), .access = [] { return true; }});
    view->resize(900, 700);
    return view;
  }

  std::unique_ptr<OverviewView> showView() {
    auto view = makeView();
    view->show();
    // Showing queues the dashboard's first look at the cache (and a Scan All when it is empty).
    EXPECT_TRUE(waitForUpdates(view.get()));
    return view;
  }

  void release() {
    ASSERT_FALSE(held.empty());
    auto done = std::move(held.front());
    held.erase(held.begin());
    done();
  }
};

QString progressOf(const OverviewView& view) { return view.progress()->isVisible() ? view.progress()->text() : QString(); }

}  // namespace

// Each screen is scanned only once the one before it has published; the Trash's step and a
// screen without a model pass at once.
TEST_F(OverviewViewTest, ScanAllStartsByItselfAndGoesStepByStep) {
  withoutModel = {Pane::docker};
  auto view = showView();
  EXPECT_EQ(trashLoads, 1);
  EXPECT_EQ(asked, std::vector<Pane>{Pane::clean});
  EXPECT_EQ(progressOf(*view), checking(1));
  EXPECT_EQ(view->scanButton()->text(), "Scanning…");
  EXPECT_FALSE(view->scanButton()->isEnabled());

  view->scanButton()->click();  // disabled; and a second Scan All would be refused anyway
  view->scanAll();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(trashLoads, 1);

  // Every later step of the table's order in turn but the Trash's and the one without a model,
  // which pass at once.
  const std::vector<Pane>& order = Sources::scanOrder();
  std::vector<Pane> visited;
  for (std::size_t step = 1; step < order.size(); ++step) {
    if (order[step] == Pane::trash || withoutModel.count(order[step])) continue;
    release();
    visited.push_back(asked.back());
    EXPECT_EQ(asked.back(), order[step]);
    EXPECT_EQ(held.size(), 1u) << "one screen at a time";
    EXPECT_EQ(progressOf(*view), checking(step + 1));
    EXPECT_TRUE(view->scanning());
  }
  const std::vector<Pane> known = {Pane::system, Pane::simulators, Pane::toolchains, Pane::ide,
                                   Pane::ai,     Pane::apps,       Pane::large,      Pane::git,
                                   Pane::projects, Pane::worktrees, Pane::dedupe};
  EXPECT_EQ(knownOnly(visited, known), known);
  release();
  EXPECT_FALSE(view->scanning());
  EXPECT_EQ(progressOf(*view), "");
  EXPECT_EQ(view->scanButton()->text(), "Scan All");
  EXPECT_TRUE(view->scanButton()->isEnabled());
}

// Scan All keeps going after the user leaves the dashboard; the loads it waits for must not
// reach the dashboard that is gone.
TEST_F(OverviewViewTest, ScanAllOutlivesItsDashboard) {
  auto view = showView();
  release();
  view.reset();
  while (!held.empty()) release();
  EXPECT_EQ(asked.size(), Sources::scanOrder().size() - 1) << "every screen but the Trash";
  EXPECT_EQ(asked.back(), Sources::scanOrder().back());
  // A dashboard shown meanwhile starts idle.
  ScanCache::save("clean", 1, 1);
  auto again = showView();
  EXPECT_FALSE(again->scanning());
  EXPECT_TRUE(again->scanButton()->isEnabled());
}

TEST_F(OverviewViewTest, ACachedScanKeepsItFromStartingByItself) {
  ScanCache::save("large", 2'000, 2);
  auto view = showView();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(trashLoads, 0);
  EXPECT_FALSE(view->scanning());
  // A save of the cache reaches the row.
  ScanCache::save("large", 0, 0);
  OverviewRowView* row = view->rowView(Pane::large);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return row->subtitle()->text().startsWith("All clear"); }));
  ASSERT_NE(row->pill(), nullptr);
  EXPECT_EQ(row->pill()->text(), "Review");
}

// Pressing Scan All disables the button that has the focus; the page must stay where it is rather
// than scroll to whatever control the focus would pass to.
TEST_F(OverviewViewTest, ScanAllLeavesThePageWhereItWas) {
  // The row built first sorts last, far below the button: the next control in the focus chain.
  for (const Source* screen : Sources::lists())
    ScanCache::save(screen->raw, screen->pane == Pane::clean ? 1 : 9'000'000'000, 3);
  auto view = showView();
  view->resize(900, 360);  // shorter than the page
  QApplication::setActiveWindow(view.get());
  EXPECT_TRUE(waitForLayout(view.get()));
  QScrollBar* scroll = view->findChild<QScrollArea*>()->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  scroll->setValue(0);
  view->scanButton()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(view->scanButton()->hasFocus());
  view->scanButton()->click();
  ASSERT_TRUE(waitForUpdates(view.get()));
  EXPECT_TRUE(waitForLayout(view.get()));
  EXPECT_TRUE(view->scanning());
  EXPECT_EQ(scroll->value(), 0);
}

// The dashboard keeps no poll of its own: the window's reading of the disk redraws its card.
TEST_F(OverviewViewTest, TheWindowsDiskReadingRedrawsTheStorageCard) {
  auto view = makeView();
  const DiskInfo polled{.total = 1'000'000'000, .free = 400'000'000};
  ASSERT_NE(view->storageCard()->bar()->total(), diskUsage(polled).fillable());
  models.disk.update(polled);
  ASSERT_TRUE(processEventsUntil([&] { return view->storageCard()->bar()->total() == diskUsage(polled).fillable(); }));
}

TEST_F(OverviewViewTest, ABuiltButNeverShownDashboardStartsNothing) {
  auto view = makeView();
  runQueuedEvents();  // where a shown dashboard would take its first look
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(view->scanning());
}

// The click goes through once the row's own event is over: going there takes the dashboard down.
TEST_F(OverviewViewTest, ARowOrItsPillGoesToItsScreen) {
  ScanCache::save("docker", 3'000'000'000, 12);
  auto view = showView();
  OverviewRowView* docker = view->rowView(Pane::docker);
  ASSERT_NE(docker->pill(), nullptr);
  EXPECT_EQ(docker->pill()->text(), "3 GB");
  docker->pill()->click();
  EXPECT_TRUE(selected.empty());
  ASSERT_TRUE(processEventsUntil([&] { return !selected.empty(); }));
  EXPECT_EQ(selected, std::vector<Pane>{Pane::docker});

  OverviewRowView* git = view->rowView(Pane::git);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), git->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), git->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(git, &press);
  QApplication::sendEvent(git, &up);
  ASSERT_TRUE(processEventsUntil([&] { return selected.size() == 2; }));
  EXPECT_EQ(selected, (std::vector<Pane>{Pane::docker, Pane::git}));
  // The cached screen leads its section.
  EXPECT_EQ(view->shownOrder(true).front(), Pane::docker);
}

TEST_F(OverviewViewTest, RecommendationCardsFollowTheProbeAndTheRules) {
  bool access = false;
  ScanCache::save("clean", 1, 1);
  ScreenContext context{.models = &models};
  auto view = std::make_unique<OverviewView>(context, OverviewSeams{.scan = gate(), .access = [&] { return access; }});
  using K = Recommendation::Kind;
  EXPECT_EQ(view->recommendations()->kinds(), (std::vector<K>{K::access, K::automation}));
  EXPECT_NE(view->recommendations()->button(K::access), nullptr);
  access = true;
  Prefs::setBool(Prefs::Key::ruleSmartClean, true);
  view->show();
  ASSERT_TRUE(processEventsUntil([&] { return view->recommendations()->isHidden(); }));
  EXPECT_EQ(view->recommendations()->button(K::access), nullptr);
}

// The Trash's items are in Smart Clean's Trash group too: the footnote counts them once, and after
// a restart the figures saved by the same scan add up to the same footnote.
TEST(OverviewViewCounts, TheTrashInSmartCleanAndOnItsRowCountsOnceLiveAndSaved) {
  TrashHome home;
  allocateFile(home.home / ".cache/app/blob", 64 * 1024);
  home.trash("film.mkv", "/home/u/film.mkv", std::string(200'000, 'x'));
  const OverviewSeams seams{.scan = ScanAll::Seams{.loadPane = [](Pane, std::function<void()>) { return false; },
                                                   .loadTrash = [] {}},
                            .access = [] { return true; }};
  QString live;
  {
    WindowModels models;
    ScreenContext context{.pane = Pane::overview, .models = &models};
    auto view = std::make_unique<OverviewView>(context, seams);
    CleanupList& clean = *models.pane(Pane::clean);
    clean.load();
    models.trash.load();
    ASSERT_TRUE(processEventsUntil([&] {
      return clean.loaded() && !clean.loading() && models.trash.loaded() && !models.trash.sizing();
    }));
    ASSERT_GT(models.trash.total(), 0);
    ASSERT_GT(clean.trashTotal(), 0) << "the trashed file";
    ASSERT_GT(clean.total(), clean.trashTotal()) << "the cache too";
    live = *reclaimableNote(clean.total() - clean.trashTotal() + models.trash.total());
    ASSERT_TRUE(processEventsUntil([&] { return view->storageCard()->footnote()->text() == live; }))
        << view->storageCard()->footnote()->text().toStdString();
  }
  // A new window, as after a restart: nothing loaded, every figure from the saved scan.
  WindowModels models;
  ScreenContext context{.pane = Pane::overview, .models = &models};
  OverviewView saved(context, seams);
  ASSERT_FALSE(models.pane(Pane::clean)->loaded());
  ASSERT_FALSE(models.trash.loaded());
  EXPECT_EQ(saved.storageCard()->footnote()->text().toStdString(), live.toStdString());
}

// However the figures of Smart Clean and the Trash are had, live with their items or saved, the
// Trash counts once; with no figure of the Trash's own, Smart Clean's share of it counts.
TEST(OverviewRows, TheTrashCountsOnceWhereverItsFiguresComeFrom) {
  const std::string trashed = "/home/u/.local/share/Trash/files/film.mkv";
  OverviewRow clean = rowOf(Pane::clean, 110), trash = rowOf(Pane::trash, 100);
  clean.inTrash = 100;
  const std::vector<CountedItem> cleanItems = {{{"/home/u/.cache/app"}, 10}, {{trashed}, 100, true}};
  const std::vector<CountedItem> trashItems = {{{trashed}, 100}};
  const struct {
    const char* what;
    std::vector<Pane> live;
    ByteCount expected;
  } cases[] = {
      {"both live", {Pane::clean, Pane::trash}, 110},
      {"both saved", {}, 110},
      {"Smart Clean live, the Trash saved", {Pane::clean}, 110},
      {"Smart Clean saved, the Trash live", {Pane::trash}, 110},
  };
  for (const auto& c : cases) {
    std::map<Pane, std::vector<CountedItem>> items;
    for (Pane pane : c.live) items[pane] = pane == Pane::clean ? cleanItems : trashItems;
    EXPECT_EQ(reclaimable({clean, trash}, items), c.expected) << c.what;
  }
  const OverviewRow unmeasured = rowOf(Pane::trash, std::nullopt);
  EXPECT_EQ(reclaimable({clean, unmeasured}), 110);
  EXPECT_EQ(reclaimable({clean, unmeasured}, {{Pane::clean, cleanItems}}), 110);
}

// --- demonstration mode ---

// The Trash row's figures come from the Trash model's own demonstration guard, which reads the
// process's switch, so this runs in a fresh copy of the program with ORVANE_DEMO set.
TEST(OverviewDemoChild, ScanAllShowsTheSampleFiguresInOrder) {
  if (!std::getenv("ORVANE_OVERVIEW_DEMO_CHILD")) GTEST_SKIP() << "runs inside the demonstration check only";
  ASSERT_TRUE(Demo::on());
  DemoData::install();
  FixtureHome home;
  WindowModels models(Services::samples());
  ScreenContext context{.models = &models, .services = models.services};
  OverviewView view(context);
  view.resize(900, 700);
  view.show();
  ASSERT_TRUE(processEventsUntil(
      [&] { return ScanCache::all().size() == Sources::scanOrder().size() && !view.scanning(); }));
  ASSERT_TRUE(waitForUpdates(&view));
  const std::vector<Pane> junk = {Pane::projects, Pane::ai,  Pane::simulators, Pane::docker,
                                  Pane::toolchains, Pane::clean, Pane::worktrees, Pane::ide,
                                  Pane::trash,    Pane::git, Pane::system};
  EXPECT_EQ(knownOnly(view.shownOrder(true), junk), junk);
  const std::vector<Pane> others = {Pane::large, Pane::dedupe, Pane::apps};
  EXPECT_EQ(knownOnly(view.shownOrder(false), others), others);
  // The samples known here free 111.22 GB; a source added later adds its own samples' figure.
  ByteCount freeable = 111'220'000'000;
  for (const Source* row : Sources::lists())
    if (row->junk && std::find(junk.begin(), junk.end(), row->pane) == junk.end())
      for (const GroupPtr& group : Sources::samples(row->pane).groups) freeable += group->total();
  EXPECT_TRUE(view.storageCard()->footnote()->text().startsWith(
      QString::fromStdString("Up to " + byteFormatter(freeable) + " can be freed. ")))
      << view.storageCard()->footnote()->text().toStdString();
  EXPECT_TRUE(view.recommendations()->button(Recommendation::Kind::access) == nullptr);
}

TEST(OverviewDemo, ShowsTheSamples) {
  expectPassInDemoChild("OverviewDemoChild.*", "ORVANE_OVERVIEW_DEMO_CHILD", 1);
}

// "checked …" follows the clock: a screen loaded in this window and a row from the cache both age
// as the refresh timer fires, rather than saying "checked 1 second ago" for ever.
TEST_F(OverviewViewTest, RelativeTimesFollowTheClockOnTheWindowsPoll) {
  ScanCache::save("large", 2'000, 2);
  CleanupList& clean = *models.pane(Pane::clean);
  clean.load();
  ASSERT_TRUE(processEventsUntil([&] { return clean.loaded(); }));
  TimePoint clock = Clock::now();
  ScreenContext context{.pane = Pane::overview, .models = &models};
  auto view = std::make_unique<OverviewView>(
      context, OverviewSeams{.scan = gate(), .access = [] { return true; }, .now = [&] { return clock; }});
  view->show();
  ASSERT_TRUE(waitForUpdates(view.get()));
  auto subtitle = [&](Pane pane) { return view->rowView(pane)->subtitle()->text().toStdString(); };
  EXPECT_TRUE(subtitle(Pane::clean).ends_with("checked 1 second ago")) << subtitle(Pane::clean);
  EXPECT_TRUE(subtitle(Pane::large).ends_with("checked 1 second ago")) << subtitle(Pane::large);

  clock += 5min;
  models.disk.update(models.disk.info);  // the window's disk poll, as after its interval
  ASSERT_TRUE(processEventsUntil([&] { return subtitle(Pane::clean).ends_with("checked 5 minutes ago"); }))
      << subtitle(Pane::clean);
  EXPECT_TRUE(subtitle(Pane::large).ends_with("checked 5 minutes ago")) << subtitle(Pane::large);
}
