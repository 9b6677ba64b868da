#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <regex>
#include <set>

#include "core/Demo.h"
#include "core/NodePath.h"
#include "demo/Demo.h"
#include "platform/Paths.h"

namespace orvane {
namespace {

constexpr ByteCount GB = 1'000'000'000;

double secondsBefore(TimePoint date) { return std::chrono::duration<double>(Clock::now() - date).count(); }

std::vector<OrvItem> itemsOf(const std::vector<GroupPtr>& groups) {
  std::vector<OrvItem> items;
  for (const auto& group : groups) items.insert(items.end(), group->items().begin(), group->items().end());
  return items;
}

std::vector<std::string> titles(const std::vector<GroupPtr>& groups) {
  std::vector<std::string> text;
  for (const auto& group : groups) text.push_back(group->title);
  return text;
}

std::vector<std::string> names(const std::vector<OrvItem>& items) {
  std::vector<std::string> text;
  for (const auto& item : items) text.push_back(item.name);
  return text;
}

bool isUUID(const std::string& text) {
  static const std::regex uuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  return std::regex_match(text, uuid);
}

// ---- cleanup screens ---------------------------------------------------------------------------

struct PaneFigures {
  Pane pane;
  std::size_t groups, items, selected;
  ByteCount total, selectedTotal;
  std::vector<std::string> titles;
};

// Counts and sums worked out from the sample tables, so a row typed wrong (a size, a mark, a
// missing item) changes a figure here.
const std::vector<PaneFigures> paneFigures = {
    {Pane::clean, 4, 12, 10, 7'120'000'000, 6'220'000'000,
     {"User Cache Files", "App & Browser Caches", "Log Files", "Installers in Downloads"}},
    {Pane::large, 3, 6, 0, 6'104'000'000, 0,
     {"Large files (500 MB+)", "Old downloads (not touched in 90+ days)", "Mobile app builds"}},
    {Pane::apps, 1, 7, 0, 21'190'000'000, 0, {"Applications"}},
    {Pane::system, 3, 3, 1, 53'600'000'000, 15'200'000'000,
     {"Time Machine Snapshots", "iPhone & iPad Backups", "macOS Installers"}},
    {Pane::projects, 8, 18, 11, 25'625'000'000, 20'115'000'000,
     {"orbit-mobile", "ledger-rs", "acme-web", "ml-experiments", "atlas-api", "pixel-ios", "design-system",
      "marketing-site"}},
    {Pane::worktrees, 2, 8, 6, 6'640'000'000, 5'230'000'000, {"acme-web", "orbit-mobile"}},
    {Pane::git, 1, 2, 1, 2'000'000'000, 1'300'000'000, {"Bloated repositories"}},
    {Pane::simulators, 4, 11, 2, 44'818'000'000, 6'400'000'000,
     {"iOS 27.0 Simulators", "iOS 26.2 Simulators", "Simulator Runtimes", "Android Emulators"}},
    {Pane::toolchains, 5, 13, 3, 14'786'000'000, 7'000'000'000,
     {"Node.js Versions", "Python Versions", "Android NDKs", "Xcode", "Homebrew"}},
    {Pane::ide, 3, 7, 5, 6'450'000'000, 4'040'000'000, {"IntelliJ IDEA", "VS Code Extensions", "Gradle Versions"}},
    {Pane::docker, 3, 6, 2, 10'600'000'000, 6'000'000'000, {"Images", "Build Cache", "Volumes"}},
    {Pane::ai, 2, 5, 3, 23'200'000'000, 11'900'000'000, {"Ollama", "Hugging Face"}},
    {Pane::dedupe, 2, 3, 3, 540'000'000, 540'000'000, {"acme-web + design-system", "orbit-mobile"}},
};

TEST(DemoPanes, CountsTotalsAndGroupOrderOfEveryScreen) {
  for (const auto& expected : paneFigures) {
    SCOPED_TRACE(std::string(rawValue(expected.pane)));
    auto groups = Demo::groups(expected.pane);
    auto items = itemsOf(groups);
    std::size_t selected = 0;
    ByteCount total = 0, selectedTotal = 0;
    for (const auto& item : items) {
      total += item.freeable.value_or(0);
      if (item.selected) ++selected, selectedTotal += item.freeable.value_or(0);
    }
    EXPECT_EQ(titles(groups), expected.titles);
    EXPECT_EQ(groups.size(), expected.groups);
    EXPECT_EQ(items.size(), expected.items);
    EXPECT_EQ(selected, expected.selected);
    EXPECT_EQ(total, expected.total);
    EXPECT_EQ(selectedTotal, expected.selectedTotal);
  }
}

TEST(DemoPanes, EveryItemIsAnInertSampleInDisplayOrder) {
  std::set<std::string> ids;
  for (const auto& expected : paneFigures) {
    SCOPED_TRACE(std::string(rawValue(expected.pane)));
    for (const auto& group : Demo::groups(expected.pane)) {
      EXPECT_EQ(group->id, group->title);
      EXPECT_FALSE(group->note());
      ByteCount previous = INT64_MAX;
      for (const auto& item : group->items()) {
        EXPECT_TRUE(isUUID(item.id)) << item.id;
        EXPECT_TRUE(ids.insert(item.id).second) << "ids are fresh: " << item.name;
        EXPECT_TRUE(item.action.touchesNothing()) << item.name;
        EXPECT_EQ(item.action.perform(), std::nullopt);
        EXPECT_TRUE(item.size.has_value());
        EXPECT_TRUE(item.extra.empty());
        EXPECT_FALSE(item.revealPath);
        EXPECT_FALSE(item.restoreHint);
        EXPECT_LE(*item.freeable, previous) << item.name << " is out of order";
        previous = *item.freeable;
      }
    }
  }
}

TEST(DemoPanes, ScreensWithoutSamplesGetNoGroups) {
  for (Pane pane : {Pane::overview, Pane::lens, Pane::trash, Pane::history}) {
    auto result = Demo::provider(pane)();
    EXPECT_TRUE(result.groups.empty()) << rawValue(pane);
    EXPECT_FALSE(result.note);
  }
}

TEST(DemoPanes, EachLoadBuildsTheSameValuesWithFreshIds) {
  auto provider = Demo::provider(Pane::simulators);
  auto first = itemsOf(provider().groups), second = itemsOf(provider().groups);
  ASSERT_EQ(names(first), names(second));
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_NE(first[i].id, second[i].id);
    EXPECT_EQ(first[i].freeable, second[i].freeable);
    EXPECT_EQ(first[i].selected, second[i].selected);
    EXPECT_EQ(first[i].badges, second[i].badges);
  }
  // Simulator devices are told apart by an identifier made anew on every build.
  EXPECT_TRUE(isUUID(first.front().detail));
  EXPECT_NE(first.front().detail, second.front().detail);
  EXPECT_FALSE(provider().note);
}

// Both groups are built in an order of their own; the group sorts them by freeable bytes.
TEST(DemoPanes, GroupsShowTheirItemsLargestFirst) {
  auto byTitle = [](Pane pane, const std::string& title) {
    for (const auto& group : Demo::groups(pane))
      if (group->title == title) return names(group->items());
    return std::vector<std::string>{};
  };
  EXPECT_EQ(byTitle(Pane::toolchains, "Xcode"),
            (std::vector<std::string>{"All DerivedData", "SwiftUI Previews", "Atlas 2.3.0"}));
  EXPECT_EQ(byTitle(Pane::docker, "Images"),
            (std::vector<std::string>{"acme-web:dev", "<none>", "postgres:15", "node:20-alpine"}));
}

TEST(DemoPanes, GroupSortKeepsTiesAndCountsMissingAsZero) {
  auto a = Demo::item("a", "", 5), b = Demo::item("b", "", 9), c = Demo::item("c", "", 5),
       unmeasured = Demo::item("unmeasured", "", 7), d = Demo::item("d", "", 1);
  unmeasured.freeable.reset();
  auto group = Demo::group("G", "", "folder", {a, unmeasured, b, c, d});
  EXPECT_EQ(names(group->items()), (std::vector<std::string>{"b", "a", "c", "d", "unmeasured"}));
  EXPECT_EQ(group->total(), 20);
}

TEST(DemoPanes, ItemBuilderDefaultsFreeableToSizeAndKeepsAGivenZero) {
  auto plain = Demo::item("n", "d", 42);
  EXPECT_EQ(plain.freeable, 42);
  EXPECT_FALSE(plain.selected);
  EXPECT_TRUE(plain.badges.empty());
  EXPECT_FALSE(plain.warning);
  // The Time Machine snapshot: size and freeable 0, present, adding nothing.
  auto snapshot = Demo::groups(Pane::system).front()->items().front();
  EXPECT_EQ(snapshot.size, 0);
  EXPECT_EQ(snapshot.freeable, 0);
  auto git = Demo::groups(Pane::git).front()->items();
  EXPECT_EQ(git.front().size, 2'600'000'000);
  EXPECT_EQ(git.front().freeable, 1'300'000'000);
}

TEST(DemoPanes, ProjectsUntouchedForMoreThanThirtyDaysAreBadgedAndPreselected) {
  struct Case {
    double days;
    bool untouched;
  };
  for (Case c : {Case{29.9, false}, Case{30, false}, Case{30.01, true}, Case{64, true}}) {
    SCOPED_TRACE(c.days);
    auto group = Demo::project("shop", c.days, {{"node_modules", "deps", 10}, {"target", "build", 20}});
    EXPECT_EQ(group->id, "shop");
    EXPECT_EQ(group->icon, "folder.badge.gearshape");
    const std::vector<Badge> badge = {{"untouched 30+ days", Badge::Tone::warn}};
    EXPECT_EQ(group->badges(), c.untouched ? badge : std::vector<Badge>());
    for (const auto& item : group->items()) EXPECT_EQ(item.selected, c.untouched);
    EXPECT_EQ(names(group->items()), (std::vector<std::string>{"target", "node_modules"}));
    ASSERT_TRUE(group->lastActive);
    EXPECT_NEAR(secondsBefore(*group->lastActive), c.days * 86'400, 5);
  }
  auto ledger = Demo::groups(Pane::projects)[1];
  EXPECT_EQ(ledger->subtitle, "~/Developer/ledger-rs · last active 1 month ago");
}

TEST(DemoPanes, WorktreeDetailsBadgesAndWarnings) {
  auto acme = Demo::groups(Pane::worktrees).front()->items();
  ASSERT_EQ(acme.size(), 6u);
  EXPECT_EQ(acme[0].detail, "Last commit 1 week ago · ~/Developer/acme-web/.worktrees/agent-3f9c21");
  EXPECT_EQ(acme[0].badges, (std::vector<Badge>{{"agent/checkout-redesign", Badge::Tone::info},
                                                {"safe to remove", Badge::Tone::ok}}));
  EXPECT_FALSE(acme[0].warning);
  EXPECT_EQ(acme[2].name, "agent-7b0e44");
  EXPECT_EQ(acme[2].badges.back(), (Badge{"3 uncommitted", Badge::Tone::warn}));
  EXPECT_EQ(acme[2].warning, "agent-7b0e44: uncommitted or unpushed work");
  EXPECT_FALSE(acme[2].selected);
  EXPECT_EQ(acme[4].badges.back(), (Badge{"2 unpushed", Badge::Tone::warn}));
}

// ---- history and Trash -------------------------------------------------------------------------

TEST(DemoRecords, HistoryHasFiveEntriesInTheRealHomeFolder) {
  auto entries = Demo::history();
  ASSERT_EQ(entries.size(), 5u);
  ByteCount total = 0;
  for (const auto& entry : entries) {
    total += entry.bytes;
    EXPECT_TRUE(isUUID(entry.id));
    EXPECT_EQ(entry.name.rfind(platform::homeDir() + "/", 0), 0u) << entry.name;
  }
  EXPECT_EQ(total, 11'880'000'000);
  const std::vector<double> ages = {8'640, 8'640, 103'680, 103'680, 518'400};
  for (std::size_t i = 0; i < ages.size(); ++i) EXPECT_NEAR(secondsBefore(entries[i].date), ages[i], 5);
  EXPECT_EQ(entries[0].date, entries[1].date) << "one moment per read";
  EXPECT_EQ(entries[2].category, "Auto-clean · DerivedData");
  EXPECT_EQ(entries[4].category, "Trash");
  EXPECT_FALSE(entries[4].restore);
  EXPECT_NE(Demo::history()[0].id, entries[0].id);
}

TEST(DemoRecords, TrashHasFiveMeasuredItemsUnderTheHomeTrash) {
  auto items = Demo::trash();
  ASSERT_EQ(items.size(), 5u);
  const std::string home = platform::homeDir();
  ByteCount total = 0;
  for (const auto& item : items) {
    total += *item.freeable;
    EXPECT_EQ(item.path, home + "/.Trash/" + item.name);
    ASSERT_TRUE(item.origin);
    EXPECT_EQ(platform::lastComponent(*item.origin), item.name);
    EXPECT_EQ(item.origin->rfind(home + "/", 0), 0u);
    EXPECT_EQ(item.size, item.freeable) << "folders need no measuring";
  }
  EXPECT_EQ(total, 5'554'000'000);
  EXPECT_EQ(items[0].name, "old-prototype");
  EXPECT_TRUE(items[0].isDir);
  EXPECT_FALSE(items[1].isDir);
  EXPECT_EQ(*items[1].origin, home + "/Desktop/Screen Recording 2026-07-11.mov");
  EXPECT_NEAR(secondsBefore(*items[2].trashed), 6'480'000, 5);
  EXPECT_TRUE(items[4].isDir);
}

// ---- Darur Adur ---------------------------------------------------------------------------------

TEST(DemoTree, RootChildrenAndCounts) {
  auto root = Demo::lensTree();
  EXPECT_EQ(root->name, "/Users/quill");
  EXPECT_EQ(root->size, 386 * GB);
  EXPECT_EQ(root->itemCount, 6'214'380) << "its own size rule would give 193,000";
  ASSERT_EQ(root->children.size(), 16u);
  ByteCount sum = 0;
  for (const auto& child : root->children) sum += child->size;
  EXPECT_EQ(sum, 371'600'000'000) << "the children don't add up to the root";

  std::set<std::string> withChildren;
  std::function<void(const NodePtr&)> walk = [&](const NodePtr& node) {
    EXPECT_EQ(node->freeable, node->size);
    ByteCount previous = INT64_MAX;
    for (const auto& child : node->children) {
      EXPECT_LE(child->size, previous) << child->name;
      previous = child->size;
      EXPECT_EQ(child->parent.lock(), node);
      walk(child);
    }
    if (!node->children.empty()) withChildren.insert(nodePath(*node));
    EXPECT_EQ(node->isDir, node->name != "ubuntu-24.04.iso") << node->name;
  };
  walk(root);
  EXPECT_EQ(withChildren, (std::set<std::string>{"/Users/quill", "/Users/quill/Library", "/Users/quill/Developer"}));

  auto library = root->children[0];
  EXPECT_EQ(library->name, "Library");
  EXPECT_EQ(library->itemCount, 71'000);
  EXPECT_EQ(library->children[0]->name, "Developer");
  EXPECT_EQ(root->children[1]->children.back()->name, "marketing-site");
  auto iso = std::find_if(root->children.begin(), root->children.end(),
                          [](const NodePtr& n) { return n->name == "ubuntu-24.04.iso"; });
  ASSERT_NE(iso, root->children.end());
  EXPECT_EQ((*iso)->itemCount, 1'350);
  EXPECT_NE(Demo::lensTree(), root) << "a new tree on every call";
}

TEST(DemoTree, NodeItemCountComesFromItsOwnSize) {
  struct Case {
    ByteCount size;
    long items;
  };
  for (Case c : {Case{0, 1}, Case{1'999'999, 1}, Case{2'000'000, 1}, Case{3'999'999, 1}, Case{4'000'000, 2}}) {
    EXPECT_EQ(Demo::file("f", c.size)->itemCount, c.items) << c.size;
  }
  auto parent = Demo::folder("p", 10, {Demo::file("a", 1), Demo::folder("b", 3), Demo::file("c", 3)});
  EXPECT_EQ(parent->itemCount, 1) << "children are not added";
  EXPECT_EQ(parent->children[0]->name, "b") << "equal sizes keep their order";
  EXPECT_EQ(parent->children[1]->name, "c");
}

TEST(DemoTree, ChangesAreDatedAWeekBeforeFirstUseAndStaySo) {
  const auto& changes = Demo::changes();
  EXPECT_NEAR(secondsBefore(changes.since), 604'800, 60);
  ASSERT_EQ(changes.changes.size(), 5u);
  EXPECT_EQ(changes.changes[0], (ScanChange{"/Users/quill", 371 * GB, 386 * GB}));
  EXPECT_EQ(changes.changes[4], (ScanChange{"/Users/quill/Downloads", 6 * GB, 4'100'000'000}));
  for (const auto& change : changes.changes) EXPECT_EQ(change.path.rfind("/Users/quill", 0), 0u);
  EXPECT_EQ(&Demo::changes(), &changes);
  EXPECT_EQ(Demo::changes().since, changes.since);
}

// Without the switch, core's seams stay unused; installing them changes no behaviour here.
TEST(DemoInstall, HandsTheSamplesDownToCore) {
  ASSERT_FALSE(Demo::on());
  EXPECT_FALSE(Demo::sampleChanges());
  EXPECT_EQ(Demo::sampleTree()->size, 0);
  Demo::install();
  EXPECT_EQ(Demo::sampleTree()->itemCount, 6'214'380);
  ASSERT_TRUE(Demo::sampleChanges());
  EXPECT_EQ(Demo::sampleChanges()->since, Demo::changes().since);
}

}  // namespace
}  // namespace orvane
