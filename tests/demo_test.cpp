/*
 * Tests the demonstration's sample data. Each cleanup screen's sample groups are checked against
 * counts, byte totals, selections and titles worked out by hand, and every sample item must be
 * inert, uniquely identified and shown largest first. Further tests pin the rules of the item,
 * group, project, file and folder builders, and check that no sample text names anything only a
 * Mac has. They also check that sample paths follow the XDG variables and that screens Linux can't
 * fill carry the real screen's note. The history, Trash, tree and change samples are covered, as
 * is the hand-over of the tree and changes to Demo by DemoData::install. The sample dates are made
 * relative to Clock::now(), so date checks allow a few seconds of slack.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <regex>
#include <set>

#include "core/Demo.h"
#include "core/NodePath.h"
#include "demo/DemoData.h"
#include "fixtures/Fixtures.h"
#include "platform/Paths.h"
#include "providers/developer/Simulators.h"
#include "providers/general/SystemData.h"
#include "providers/general/Uninstaller.h"
#include "sources/SourceTable.h"

namespace orvane {
namespace {

// Decimal gigabytes, so 386 * GB is 386,000,000,000 bytes, as the sample figures are written.
constexpr ByteCount GB = 1'000'000'000;

// Positive for a date in the past, such as a sample dated some days before it was built; callers
// compare the result with EXPECT_NEAR because the clock moves between building a sample and
// reading it.
double secondsBefore(TimePoint date) { return std::chrono::duration<double>(Clock::now() - date).count(); }

// Flattens the groups into one list, keeping group order and each group's own item order, so
// indexes and sums cover a whole screen.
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

// regex_match needs the whole text to match the 8-4-4-4-12 hex pattern, so an id with anything
// around it fails; the regex is static and is compiled only once.
bool isUUID(const std::string& text) {
  static const std::regex uuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  return std::regex_match(text, uuid);
}

// ---- cleanup screens ---------------------------------------------------------------------------

struct PaneFigures {
  // One row of expected figures per screen, checked by the first test below.
  Pane pane;
  // selected counts items whose selected flag is set, not groups.
  std::size_t groups, items, selected;
  // Both totals sum freeable bytes, and a missing freeable value counts as zero.
  ByteCount total, selectedTotal;
  std::vector<std::string> titles;
};

// Counts and sums worked out from the sample tables, so a row typed wrong (a size, a mark, a
// missing item) changes a figure here.
const std::vector<PaneFigures> paneFigures = {
    {Pane::clean, 5, 12, 10, 7'120'000'000, 6'220'000'000,
     {"User Cache Files", "App & Browser Caches", "Log Files", "Developer Caches", "Installers in Downloads"}},
    {Pane::large, 3, 6, 0, 6'104'000'000, 0,
     {"Large files (500 MB+)", "Old downloads (not touched in 90+ days)", "Mobile app builds"}},
    {Pane::apps, 0, 0, 0, 0, 0, {}},
    {Pane::system, 0, 0, 0, 0, 0, {}},
    {Pane::projects, 8, 18, 11, 25'625'000'000, 20'115'000'000,
     {"orbit-mobile", "ledger-rs", "acme-web", "ml-experiments", "atlas-api", "pixel-app", "design-system",
      "marketing-site"}},
    {Pane::worktrees, 2, 8, 6, 6'640'000'000, 5'230'000'000, {"acme-web", "orbit-mobile"}},
    {Pane::git, 1, 2, 1, 2'000'000'000, 1'300'000'000, {"Bloated repositories"}},
    {Pane::simulators, 2, 5, 0, 15'700'000'000, 0, {"Android Emulators", "Android System Images"}},
    {Pane::toolchains, 4, 11, 0, 8'326'000'000, 0,
     {"Node.js Versions", "Python Versions", "Rust Toolchains", "Android NDKs"}},
    {Pane::ide, 3, 7, 5, 6'450'000'000, 4'040'000'000, {"IntelliJ IDEA", "VS Code Extensions", "Gradle Versions"}},
    {Pane::docker, 3, 6, 2, 10'600'000'000, 6'000'000'000, {"Images", "Build Cache", "Volumes"}},
    {Pane::ai, 2, 5, 3, 23'200'000'000, 11'900'000'000, {"Ollama", "Hugging Face"}},
    {Pane::dedupe, 2, 3, 3, 540'000'000, 540'000'000, {"acme-web + design-system", "ml-experiments"}},
};

// Recomputes every figure from the live samples and compares it with the hand-made row, so any
// change to a sample table shows up as a mismatch.
TEST(DemoPanes, CountsTotalsAndGroupOrderOfEveryScreen) {
  for (const auto& expected : paneFigures) {
    // The loop covers every screen, so this trace tags each failure with the pane's raw name.
    SCOPED_TRACE(std::string(rawValue(expected.pane)));
    auto groups = Sources::samples(expected.pane).groups;
    auto items = itemsOf(groups);
    std::size_t selected = 0;
    ByteCount total = 0, selectedTotal = 0;
    for (const auto& item : items) {
      // A missing freeable value adds 0, the same rule the group's own total follows in
      // GroupSortKeepsTiesAndCountsMissingAsZero.
      total += item.freeable.value_or(0);
      // The comma expression makes both updates happen only for a selected item.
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
  // Shared across all screens, so an id must be unique in the whole sample set, not just within
  // its group.
  std::set<std::string> ids;
  for (const auto& expected : paneFigures) {
    SCOPED_TRACE(std::string(rawValue(expected.pane)));
    for (const auto& group : Sources::samples(expected.pane).groups) {
      EXPECT_EQ(group->id, group->title);
      EXPECT_FALSE(group->note());
      // Starting at INT64_MAX lets the first item pass; after that each freeable value may equal
      // the previous one but not exceed it, so a group must be non-increasing.
      ByteCount previous = INT64_MAX;
      for (const auto& item : group->items()) {
        EXPECT_TRUE(isUUID(item.id)) << item.id;
        EXPECT_TRUE(ids.insert(item.id).second) << "ids are fresh: " << item.name;
        // Inert means the action reports that it touches nothing, and performing it returns
        // nullopt.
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

// A row that is not listed must give neither groups nor a note, so its screen shows nothing from
// the samples.
TEST(DemoPanes, ScreensWithoutSamplesGetNoGroups) {
  for (const Source& row : Sources::all()) {
    if (row.listed()) continue;
    auto result = Sources::samples(row.pane);
    EXPECT_TRUE(result.groups.empty()) << row.raw;
    EXPECT_FALSE(result.note) << row.raw;
  }
}

// The same provider is called twice: names and values must match while ids differ, which shows
// that ids are made on each load and are not stored in the table.
TEST(DemoPanes, EachLoadBuildsTheSameValuesWithFreshIds) {
  auto provider = Sources::of(Pane::ide).samples;
  auto first = itemsOf(provider().groups), second = itemsOf(provider().groups);
  ASSERT_EQ(names(first), names(second));
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_NE(first[i].id, second[i].id);
    EXPECT_EQ(first[i].detail, second[i].detail);
    EXPECT_EQ(first[i].freeable, second[i].freeable);
    EXPECT_EQ(first[i].selected, second[i].selected);
    EXPECT_EQ(first[i].badges, second[i].badges);
  }
  EXPECT_FALSE(provider().note);
}

// Both groups are built in an order of their own; the group sorts them by freeable bytes.
TEST(DemoPanes, GroupsShowTheirItemsLargestFirst) {
  // Finds the first group with the given title. It returns an empty list when none matches, so a
  // missing group fails the comparison rather than the lookup.
  auto byTitle = [](Pane pane, const std::string& title) {
    for (const auto& group : Sources::samples(pane).groups)
      if (group->title == title) return names(group->items());
    return std::vector<std::string>{};
  };
  EXPECT_EQ(byTitle(Pane::simulators, "Android System Images"),
            (std::vector<std::string>{"android-35 · google_apis_playstore · x86_64",
                                      "android-34 · google_apis · x86_64", "android-30 · google_apis · x86_64"}));
  EXPECT_EQ(byTitle(Pane::docker, "Images"),
            (std::vector<std::string>{"acme-web:dev", "<none>", "postgres:15", "node:20-alpine"}));
}

// Inputs a5, unmeasured, b9, c5 and d1 sort by freeable, largest first. a and c tie at 5 and keep
// their given order, and unmeasured counts as 0, so it comes after d. The total is 9+5+5+1 = 20.
TEST(DemoPanes, GroupSortKeepsTiesAndCountsMissingAsZero) {
  auto a = DemoData::item("a", "", 5), b = DemoData::item("b", "", 9), c = DemoData::item("c", "", 5),
       unmeasured = DemoData::item("unmeasured", "", 7), d = DemoData::item("d", "", 1);
  // Only freeable is cleared; its size stays 7, and neither the sort nor the total uses it.
  unmeasured.freeable.reset();
  auto group = DemoData::group("G", "", "folder", {a, unmeasured, b, c, d});
  EXPECT_EQ(names(group->items()), (std::vector<std::string>{"b", "a", "c", "d", "unmeasured"}));
  EXPECT_EQ(group->total(), 20);
}

// item(name, detail, size) copies size into freeable, and a size of 0 gives a freeable of 0, not a
// missing value. The git sample shows that freeable can still be set apart from size: 2.6 GB on
// disk, 1.3 GB freeable.
TEST(DemoPanes, ItemBuilderDefaultsFreeableToSizeAndKeepsAGivenZero) {
  auto plain = DemoData::item("n", "d", 42);
  EXPECT_EQ(plain.freeable, 42);
  EXPECT_FALSE(plain.selected);
  EXPECT_TRUE(plain.badges.empty());
  EXPECT_FALSE(plain.warning);
  auto empty = DemoData::item("empty", "", 0);
  EXPECT_EQ(empty.size, 0);
  EXPECT_EQ(empty.freeable, 0);
  auto git = Sources::samples(Pane::git).groups.front()->items();
  EXPECT_EQ(git.front().size, 2'600'000'000);
  EXPECT_EQ(git.front().freeable, 1'300'000'000);
}

TEST(DemoPanes, ProjectsUntouchedForMoreThanThirtyDaysAreBadgedAndPreselected) {
  struct Case {
    double days;
    bool untouched;
  };
  // The cut is strictly more than 30 days: exactly 30 is still fresh, while 30.01 is untouched.
  for (Case c : {Case{29.9, false}, Case{30, false}, Case{30.01, true}, Case{64, true}}) {
    SCOPED_TRACE(c.days);
    // Given smallest first (10, then 20), the artefacts are expected back as target then
    // node_modules, so the project group sorts by size too.
    auto group = DemoData::project("shop", c.days, {{"node_modules", "deps", 10}, {"target", "build", 20}});
    EXPECT_EQ(group->id, "shop");
    EXPECT_EQ(group->icon, "folder.badge.gearshape");
    const std::vector<Badge> badge = {{"untouched 30+ days", Badge::Tone::warn}};
    EXPECT_EQ(group->badges(), c.untouched ? badge : std::vector<Badge>());
    for (const auto& item : group->items()) EXPECT_EQ(item.selected, c.untouched);
    EXPECT_EQ(names(group->items()), (std::vector<std::string>{"target", "node_modules"}))
        << "named by their path in the project, as the real screen names them";
    ASSERT_TRUE(group->lastActive);
    // lastActive lies c.days before now, for example 30 days = 2,592,000 s, within 5 s.
    EXPECT_NEAR(secondsBefore(*group->lastActive), c.days * 86'400, 5);
  }
  // Index 1 is ledger-rs, the second title in the projects row of paneFigures.
  auto ledger = Sources::samples(Pane::projects).groups[1];
  EXPECT_EQ(ledger->subtitle, "~/code/ledger-rs · last active 1 month ago");
}

TEST(DemoPanes, WorktreeDetailsBadgesAndWarnings) {
  auto acme = Sources::samples(Pane::worktrees).groups.front()->items();
  // Index 0 is a clean worktree with no warning. Index 2 has uncommitted work, so it carries a
  // warn badge and a warning and is left unselected. Index 4 has unpushed commits.
  ASSERT_EQ(acme.size(), 6u);
  EXPECT_EQ(acme[0].detail, "Last commit 1 week ago · ~/code/acme-web/.worktrees/agent-3f9c21");
  EXPECT_EQ(acme[0].badges, (std::vector<Badge>{{"agent/checkout-redesign", Badge::Tone::info},
                                                {"safe to remove", Badge::Tone::ok}}));
  EXPECT_FALSE(acme[0].warning);
  EXPECT_EQ(acme[2].name, "agent-7b0e44");
  EXPECT_EQ(acme[2].badges.back(), (Badge{"3 uncommitted", Badge::Tone::warn}));
  EXPECT_EQ(acme[2].warning, "agent-7b0e44: uncommitted or unpushed work");
  EXPECT_FALSE(acme[2].selected);
  EXPECT_EQ(acme[4].badges.back(), (Badge{"2 unpushed", Badge::Tone::warn}));
}

// ---- on this system -----------------------------------------------------------------------------

// Every text the samples show, each with where it comes from.
std::vector<std::pair<std::string, std::string>> sampleTexts() {
  // Each text is paired with a label for where it came from, so a failing check can say which
  // screen, group or record holds it.
  std::vector<std::pair<std::string, std::string>> texts;
  for (Pane pane : allPanes())
    for (const auto& group : Sources::samples(pane).groups) {
      // The label is the pane's raw name and the group title, joined by a › sign.
      const std::string where = std::string(rawValue(pane)) + " › " + group->title;
      for (const auto& text : {group->title, group->subtitle}) texts.emplace_back(where, text);
      for (const auto& item : group->items()) {
        // A missing warning adds an empty text, which none of the patterns below can match.
        for (const auto& text : {item.name, item.detail, item.warning.value_or("")}) texts.emplace_back(where, text);
        for (const auto& badge : item.badges) texts.emplace_back(where, badge.text);
      }
    }
  for (const auto& entry : DemoData::history())
    for (const auto& text : {entry.category, entry.name, entry.restore.value_or("")})
      texts.emplace_back("history", text);
  for (const auto& item : DemoData::trash())
    for (const auto& text : {item.path, item.name, item.origin.value_or("")}) texts.emplace_back("trash", text);
  // std::function lets the lambda call itself, so the walk visits every node depth-first, parent
  // before children, and records each node's full path.
  std::function<void(const NodePtr&)> walk = [&](const NodePtr& node) {
    texts.emplace_back("tree", nodePath(*node));
    for (const auto& child : node->children) walk(child);
  };
  walk(DemoData::lensTree());
  for (const auto& change : DemoData::changes().changes) texts.emplace_back("changes", change.path);
  return texts;
}

// A Linux user reads the samples as their own machine: no macOS home, place, product or file kind.
TEST(DemoOnLinux, SamplesNameNothingThatOnlyAMacHas) {
  // regex_search finds a pattern anywhere in a text. \bMac\b matches only the whole word, so words
  // that merely start with Mac are not flagged, and the file pattern is anchored with $ so it
  // looks only at extensions at the end of a text.
  const std::vector<std::pair<std::string, std::regex>> macOnly = {
      {"a macOS home", std::regex("/Users/")},
      {"a Library folder", std::regex("Library|Application Support|Movies")},
      {"a part of macOS", std::regex(R"(macOS|\bMac\b|Finder|Time Machine|App Store|iCloud)")},
      {"an Apple tool", std::regex("Xcode|DerivedData|Simulator|CocoaPods|Pods|Homebrew|xcframework")},
      {"an Apple device", std::regex("iOS|iPhone|iPad|watchOS")},
      {"a macOS file", std::regex(R"(\.(dmg|pkg|app|key|mov)$|darwin)")},
  };
  auto texts = sampleTexts();
  // Keeps the check from passing on an empty or near-empty list of texts.
  ASSERT_GT(texts.size(), 200u);
  for (const auto& [where, text] : texts)
    for (const auto& [what, pattern] : macOnly)
      EXPECT_FALSE(std::regex_search(text, pattern)) << where << " names " << what << ": " << text;
}

// The samples name the folders the real screens name: where this system keeps caches, settings,
// logs and the Android SDK, as the home-layout table says, following the XDG variables.
TEST(DemoOnLinux, PathsFollowTheHomeLayoutTable) {
  // The home folder is used to build absolute XDG values and to expand the ~ form in the history
  // check.
  const std::string home = DemoData::home();
  auto detail = [](Pane pane, const std::string& name) {
    for (const auto& item : itemsOf(Sources::samples(pane).groups))
      if (item.name == name) return item.detail;
    return std::string("(no " + name + ")");
  };
  auto subtitle = [](Pane pane, const std::string& title) {
    for (const auto& group : Sources::samples(pane).groups)
      if (group->title == title) return group->subtitle;
    return std::string("(no " + title + ")");
  };
  struct Case {
    std::string what;
    std::optional<std::string> cache, config, state;
    std::string cacheShown, configShown, stateShown;
  };
  // The first case leaves the three variables unset, so the defaults apply. The second points them
  // at folders under home, which the samples show with ~ in place of home.
  const std::vector<Case> cases = {
      {"the XDG defaults", std::nullopt, std::nullopt, std::nullopt, "~/.cache", "~/.config", "~/.local/state"},
      {"folders of the user's choice", home + "/.xdg/cache", home + "/.xdg/config", home + "/.xdg/state",
       "~/.xdg/cache", "~/.xdg/config", "~/.xdg/state"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case's values for the three XDG variables apply while the samples below are built, and
    // nullopt means the variable is absent.
    testing::ScopedEnv cache("XDG_CACHE_HOME", c.cache), config("XDG_CONFIG_HOME", c.config),
        state("XDG_STATE_HOME", c.state);
    EXPECT_EQ(subtitle(Pane::clean, "User Cache Files"),
              "App caches in " + c.cacheShown + ". Apps rebuild them when needed.");
    EXPECT_EQ(detail(Pane::clean, "google-chrome"), c.cacheShown + "/google-chrome");
    EXPECT_EQ(detail(Pane::clean, "pip"), c.cacheShown + "/pip");
    EXPECT_EQ(detail(Pane::clean, "Code Cache"), c.configShown + "/Code/Code Cache");
    EXPECT_EQ(subtitle(Pane::clean, "Log Files"), "Diagnostic logs in " + c.stateShown + ".");
    EXPECT_EQ(detail(Pane::clean, "lsp.log"), c.stateShown + "/nvim/lsp.log");
    EXPECT_EQ(subtitle(Pane::ide, "IntelliJ IDEA"), c.cacheShown + "/JetBrains and " + c.configShown + "/JetBrains");
    EXPECT_EQ(subtitle(Pane::ai, "Hugging Face"), c.cacheShown + "/huggingface/hub");
    // The NDK path depends on none of the XDG variables, so it is the same in both cases.
    EXPECT_EQ(detail(Pane::toolchains, "27.1.12297006"), "~/Android/Sdk/ndk/27.1.12297006");
    // History names hold absolute paths: with "~/.cache", substr(1) gives "/.cache", so the name
    // is home + "/.cache/google-chrome".
    EXPECT_EQ(DemoData::history()[1].name, home + c.cacheShown.substr(1) + "/google-chrome");
  }
}

// Where the real screen finds nothing on Linux (no Xcode, no app bundles, no Time Machine), the
// samples show what it shows: its note, and of the simulators only Android's.
TEST(DemoOnLinux, ScreensOfWhatLinuxCantHaveShowTheRealScreensNote) {
  // A fixture home, so that the real providers look at a prepared folder rather than the user's.
  testing::FixtureHome home;
  // On this system each real provider must return a note and no groups, and those notes are what
  // the samples are compared with.
  const std::vector<std::pair<Pane, ProviderResult>> real = {
      {Pane::simulators, Simulators::load()}, {Pane::apps, Uninstaller::load()}, {Pane::system, SystemData::load()}};
  for (const auto& [pane, screen] : real) {
    SCOPED_TRACE(std::string(rawValue(pane)));
    ASSERT_TRUE(screen.note);
    EXPECT_TRUE(screen.groups.empty());
    // Simulators' note is true for what is listed: beside Android's samples it speaks of iOS alone.
    const ProviderResult samples = Sources::samples(pane);
    // Only the simulators' note is built with noXcode(…), whose argument says whether Android
    // samples are listed beside it; the other two screens copy the real note exactly.
    EXPECT_EQ(samples.note, pane == Pane::simulators ? Simulators::noXcode(!samples.groups.empty()) : *screen.note);
  }
  // Every other screen's samples must carry no note at all.
  for (Pane pane : allPanes()) {
    if (pane != Pane::simulators && pane != Pane::apps && pane != Pane::system) {
      EXPECT_FALSE(Sources::samples(pane).note) << rawValue(pane);
    }
  }
}

// ---- history and Trash -------------------------------------------------------------------------

TEST(DemoRecords, HistoryHasFiveEntriesInTheRealHomeFolder) {
  auto entries = DemoData::history();
  ASSERT_EQ(entries.size(), 5u);
  ByteCount total = 0;
  for (const auto& entry : entries) {
    total += entry.bytes;
    EXPECT_TRUE(isUUID(entry.id));
    // rfind with position 0 is a starts-with check, so every name must lie under the home folder.
    EXPECT_EQ(entry.name.rfind(platform::homeDir() + "/", 0), 0u) << entry.name;
  }
  EXPECT_EQ(total, 11'880'000'000);
  // Ages in seconds: 0.1 day, 0.1 day, 1.2 days, 1.2 days and 6 days before now.
  const std::vector<double> ages = {8'640, 8'640, 103'680, 103'680, 518'400};
  for (std::size_t i = 0; i < ages.size(); ++i) EXPECT_NEAR(secondsBefore(entries[i].date), ages[i], 5);
  // Equal dates show that one moment of now is taken per call and shared by the entries.
  EXPECT_EQ(entries[0].date, entries[1].date) << "one moment per read";
  EXPECT_EQ(entries[2].category, "Auto-clean · Projects");
  EXPECT_EQ(entries[4].category, "Trash");
  EXPECT_EQ(entries[4].restore, "Deleted from the Trash for good") << "as every delete from the Trash is recorded";
  // A second call builds new entries with new ids.
  EXPECT_NE(DemoData::history()[0].id, entries[0].id);
}

TEST(DemoRecords, TrashHasFiveMeasuredItemsUnderTheHomeTrash) {
  auto items = DemoData::trash();
  ASSERT_EQ(items.size(), 5u);
  const std::string home = platform::homeDir();
  ByteCount total = 0;
  for (const auto& item : items) {
    total += *item.freeable;
    // Each item lives in the Trash files folder under the data home, named as it was at its
    // origin.
    EXPECT_EQ(item.path, platform::dataHome() + "/Trash/files/" + item.name);
    ASSERT_TRUE(item.origin);
    EXPECT_EQ(platform::lastComponent(*item.origin), item.name);
    EXPECT_EQ(item.origin->rfind(home + "/", 0), 0u);
    // Size equals freeable for folders as well, so no item waits to be measured.
    EXPECT_EQ(item.size, item.freeable) << "folders need no measuring";
  }
  EXPECT_EQ(total, 5'554'000'000);
  EXPECT_EQ(items[0].name, "old-prototype");
  EXPECT_TRUE(items[0].isDir);
  EXPECT_FALSE(items[1].isDir);
  EXPECT_EQ(*items[1].origin, home + "/Videos/Screencasts/Screencast from 2026-07-11 10-42-17.webm");
  // 6,480,000 s is 75 days before now.
  EXPECT_NEAR(secondsBefore(*items[2].trashed), 6'480'000, 5);
  EXPECT_TRUE(items[4].isDir);
}

// ---- Darur Adur ---------------------------------------------------------------------------------

TEST(DemoTree, RootChildrenAndCounts) {
  auto root = DemoData::lensTree();
  EXPECT_EQ(root->name, "/home/quill");
  EXPECT_EQ(root->size, 386 * GB);
  // The file rule of 2,000,000 bytes per item would give 386,000,000,000 / 2,000,000 = 193,000, so
  // the root's count is set by hand instead.
  EXPECT_EQ(root->itemCount, 6'214'380) << "its own size rule would give 193,000";
  ASSERT_EQ(root->children.size(), 16u);
  ByteCount sum = 0;
  for (const auto& child : root->children) sum += child->size;
  // The children are pinned at 370.2 GB, 15.8 GB below the root's 386 GB, so the root's size is
  // set rather than summed.
  EXPECT_EQ(sum, 370'200'000'000) << "the children don't add up to the root";

  std::set<std::string> withChildren;
  // Checks every node: freeable equals size, children come largest first, each child's weak parent
  // link points back to the node, and only the iso file is not a folder.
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
  // Exactly these five nodes have children; every other node is a leaf.
  EXPECT_EQ(withChildren, (std::set<std::string>{"/home/quill", "/home/quill/code", "/home/quill/.local",
                                                  "/home/quill/.local/share", "/home/quill/.cache"}));

  auto code = root->children[0];
  EXPECT_EQ(code->name, "code");
  EXPECT_EQ(code->itemCount, 48'000);
  EXPECT_EQ(code->children[0]->name, "orbit-mobile");
  EXPECT_EQ(code->children.back()->name, "marketing-site");
  EXPECT_EQ(root->children[1]->name, ".local");
  EXPECT_EQ(root->children[1]->children[0]->children[0]->name, "containers");
  auto iso = std::find_if(root->children.begin(), root->children.end(),
                          [](const NodePtr& n) { return n->name == "ubuntu-24.04.iso"; });
  ASSERT_NE(iso, root->children.end());
  EXPECT_EQ((*iso)->itemCount, 1'350);
  // Different pointers show that each call builds a new tree.
  EXPECT_NE(DemoData::lensTree(), root) << "a new tree on every call";
}

// The cases fit max(1, size / 2,000,000) rounded down: 3,999,999 gives 1, 4,000,000 gives 2, and 0
// still gives 1.
TEST(DemoTree, NodeItemCountComesFromItsOwnSize) {
  struct Case {
    ByteCount size;
    long items;
  };
  for (Case c : {Case{0, 1}, Case{1'999'999, 1}, Case{2'000'000, 1}, Case{3'999'999, 1}, Case{4'000'000, 2}}) {
    EXPECT_EQ(DemoData::file("f", c.size)->itemCount, c.items) << c.size;
  }
  // The folder's 10 bytes give it 1 item, whatever its children hold. The children are sorted
  // largest first with ties kept in order: b(3), c(3), a(1).
  auto parent = DemoData::folder("p", 10, {DemoData::file("a", 1), DemoData::folder("b", 3), DemoData::file("c", 3)});
  EXPECT_EQ(parent->itemCount, 1) << "children are not added";
  EXPECT_EQ(parent->children[0]->name, "b") << "equal sizes keep their order";
  EXPECT_EQ(parent->children[1]->name, "c");
}

TEST(DemoTree, ChangesAreDatedAWeekBeforeFirstUseAndStaySo) {
  // Taken by reference: the same object comes back on every call, and its date is fixed at the
  // first call, 604,800 s (7 days) earlier. The 60 s slack covers a first use earlier in the run.
  const auto& changes = DemoData::changes();
  EXPECT_NEAR(secondsBefore(changes.since), 604'800, 60);
  ASSERT_EQ(changes.changes.size(), 5u);
  EXPECT_EQ(changes.changes[0], (ScanChange{"/home/quill", 371 * GB, 386 * GB}));
  EXPECT_EQ(changes.changes[2], (ScanChange{"/home/quill/.local/share/containers", 41 * GB, 45'600'000'000}));
  EXPECT_EQ(changes.changes[4], (ScanChange{"/home/quill/Downloads", 6 * GB, 4'100'000'000}));
  // rfind with position 0 checks that each change's path starts with the sample home.
  for (const auto& change : changes.changes) EXPECT_EQ(change.path.rfind("/home/quill", 0), 0u);
  EXPECT_EQ(&DemoData::changes(), &changes);
  EXPECT_EQ(DemoData::changes().since, changes.since);
}

// Without the switch, core's seams stay unused; installing them changes no behaviour here.
TEST(DemoInstall, HandsTheSamplesDownToCore) {
  // Precondition: the demonstration switch is off. Before install, Demo holds no changes and an
  // empty tree of size 0.
  ASSERT_FALSE(Demo::on());
  EXPECT_FALSE(Demo::sampleChanges());
  EXPECT_EQ(Demo::sampleTree()->size, 0);
  // After install, Demo returns the sample tree, with its hand-set item count, and the same
  // changes object whose date matches DemoData::changes().
  DemoData::install();
  EXPECT_EQ(Demo::sampleTree()->itemCount, 6'214'380);
  ASSERT_TRUE(Demo::sampleChanges());
  EXPECT_EQ(Demo::sampleChanges()->since, DemoData::changes().since);
}

}  // namespace
}  // namespace orvane
