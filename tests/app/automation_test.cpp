#include <gtest/gtest.h>

#include <chrono>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/AutoClean.h"
#include "app/Background.h"
#include "app/LoginItem.h"
#include "app/MainWindow.h"
#include "app/OrvaneApp.h"
#include "app/Schedule.h"
#include "app/SettingsWindow.h"
#include "app/SidebarEntries.h"
#include "app/SidebarModel.h"
#include "app/TrayPanel.h"
#include "app/Updater.h"
#include "core/CleanupLock.h"
#include "core/Demo.h"
#include "core/History.h"
#include "core/Removals.h"
#include "core/ScanCache.h"
#include "core/Shell.h"
#include "core/Wording.h"
#include "fixtures/DemoChild.h"
#include "fixtures/Fixtures.h"
#include "fixtures/FullFolder.h"
#include "platform/Format.h"
#include "platform/Settings.h"
#include "support/QtApp.h"
#include "ui/Prefs.h"

using namespace orvane;
using namespace orvane::testing;
using std::chrono::hours;
using std::chrono::seconds;

namespace {

const TimePoint noon = Clock::from_time_t(1'760'000'400);

OrvItem customItem(std::string name, std::optional<ByteCount> freeable, std::optional<std::string> failure = {}) {
  OrvItem item;
  item.id = item.name = std::move(name);
  item.freeable = freeable;
  item.action = OrvAction::custom([failure]() -> std::optional<Failure> {
    if (failure) return Failure{*failure};
    return std::nullopt;
  });
  item.restoreHint = "comes back";
  return item;
}

}  // namespace

TEST(Schedule, RulesAreDueAfterTheIntervalMeasuredInWholeDays) {
  const struct {
    std::optional<double> hoursAgo;  // of the last run; none: never ran
    long long interval;
    bool due;
  } cases[] = {
      {std::nullopt, 7, true},
      {6 * 24 + 23, 7, false},
      {7 * 24, 7, true},
      {23, 1, false},
      {24, 1, true},
      {24, 0, true},    // 0 and negative intervals count as one day
      {23, 0, false},
      {24, -3, true},
      {23, -3, false},
      {29 * 24, 30, false},
      {30 * 24, 30, true},
      {10 * 24, 9, true},  // a value the picker doesn't offer is used as it stands
      {-1, 1, false},      // a last run in the future is not yet a day old
  };
  for (const auto& c : cases) {
    std::optional<TimePoint> last;
    if (c.hoursAgo) last = noon - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::ratio<3600>>(*c.hoursAgo));
    EXPECT_EQ(Schedule::rulesDue(noon, last, c.interval), c.due) << c.hoursAgo.value_or(-99) << " h, " << c.interval;
  }
  EXPECT_EQ(Schedule::leftoverDays(3), 7);
  EXPECT_EQ(Schedule::leftoverDays(60), 60);
  EXPECT_EQ(Schedule::leftoverDays(-5), 7);
  EXPECT_EQ(Schedule::intervalDays(0), 1);
  EXPECT_EQ(Schedule::intervalDays(-3), 1);
  // Absurd values written by hand neither overflow nor wrap round to something small.
  EXPECT_EQ(Schedule::leftoverDays(1LL << 40), 365);
  EXPECT_FALSE(Schedule::rulesDue(noon, noon - hours(24 * 400), 1LL << 40));
}

TEST(Schedule, LowSpaceWarnsBelowTheThresholdAtMostEverySixHours) {
  const struct {
    ByteCount free;
    long long gigabytes;
    std::optional<long> secondsSinceLast;
    bool warn;
  } cases[] = {
      {19'999'999'999, 20, 21'601, true},
      {19'999'999'999, 20, 21'600, false},  // exactly six hours is not enough
      {20'000'000'000, 20, 21'601, false},  // not below the threshold
      {19'999'999'999, 20, std::nullopt, true},
      {0, 0, std::nullopt, false},          // a threshold of 0 never warns
      {4'999'999'999, 5, 100'000, true},
      {1, 1LL << 62, std::nullopt, true},   // a huge threshold doesn't overflow into a negative one
  };
  for (const auto& c : cases) {
    std::optional<TimePoint> last;
    if (c.secondsSinceLast) last = noon - seconds(*c.secondsSinceLast);
    EXPECT_EQ(Schedule::lowSpaceDue(c.free, c.gigabytes, noon, last), c.warn)
        << c.free << " free, " << c.gigabytes << " GB, " << c.secondsSinceLast.value_or(-1) << " s";
  }
  EXPECT_EQ(Schedule::lowSpaceBody(12'300'000'000), "Only " + byteFormatter(12'300'000'000) + " left. Open Orvane to see what can go.");
}

// Three items that go (1,000 bytes, 2,000 bytes and one whose size is unknown), one that fails and
// one another cleaner removed first: three removals, 3,000 bytes, three history entries.
TEST(AutoCleanPerform, CountsAndRecordsOnlyWhatWent) {
  FixtureHome home;
  OrvItem gone = customItem("gone", 500);
  gone.action = OrvAction::counting([] { return Road::Outcome::alreadyGone(); });
  const std::vector<OrvItem> items = {customItem("a", 1000), customItem("b", 2000), customItem("c", std::nullopt),
                                      customItem("d", 4000, "couldn't delete"), gone};
  auto tally = AutoClean::perform(items, "Auto-clean · Smart Clean");
  EXPECT_EQ(tally.recorded(), 3);
  EXPECT_EQ(tally.bytes, 3000);
  auto message = AutoClean::resultMessage(tally);
  // It says, as the cleanup screens do, what had gone and what stayed and why.
  EXPECT_EQ(message, "Auto-clean freed " + byteFormatter(3000) + " (3 items). gone was already gone. 1 failed: d: couldn't delete");
  auto history = History::all();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].category, "Auto-clean · Smart Clean");
  EXPECT_EQ(history[0].name, "a");
  EXPECT_EQ(history[0].bytes, 1000);
  EXPECT_EQ(history[0].restore, "comes back");
  EXPECT_EQ(history[2].bytes, 0);
  EXPECT_EQ(AutoClean::resultMessage({.whole = 1, .bytes = 5}), "Auto-clean freed " + byteFormatter(5) + " (1 item).");
  EXPECT_EQ(AutoClean::resultMessage({}), "Auto-clean found nothing to remove.");
}

// The message and the notification count what History records: an item that stopped part-way is
// recorded with the part that went, so it counts too.
TEST(AutoCleanReport, CountsWhatHistoryRecordsPartialItemsIncluded) {
  const struct {
    Road::Result tally;
    std::string message;
    bool notifies;
  } cases[] = {
      {{}, "Auto-clean found nothing to remove.", false},
      {{.whole = 1, .bytes = 5}, "Auto-clean freed " + byteFormatter(5) + " (1 item).", true},
      {{.whole = 3, .bytes = 3000}, "Auto-clean freed " + byteFormatter(3000) + " (3 items).", true},
      {{.left = 2, .partial = 2, .bytes = 700},
       "Auto-clean freed " + byteFormatter(700) + " (2 items, 2 of them only in part).", true},
      {{.whole = 3, .left = 1, .partial = 1, .bytes = 9000},
       "Auto-clean freed " + byteFormatter(9000) + " (4 items, 1 of them only in part).", true},
      {{.left = 1, .partial = 1, .bytes = 0},  // the part that went held no data, yet History has its entry
       "Auto-clean freed " + byteFormatter(0) + " (1 item, only in part).", true},
  };
  for (const auto& c : cases) {
    const auto report = AutoClean::report(c.tally);
    EXPECT_EQ(report.message, c.message);
    EXPECT_EQ(report.notifies, c.notifies) << c.message;
    EXPECT_EQ(AutoClean::resultMessage(c.tally), c.message);
  }
}

// Each item stopping part-way: History records both parts that went, and the run says so rather
// than finding nothing.
TEST(AutoCleanPerform, ItemsThatStoppedPartWayCountAsHistoryRecordsThem) {
  FixtureHome home;
  auto stuck = [](ByteCount went) {
    OrvItem item = customItem("stuck", 5000);
    item.action = OrvAction::counting([went] {
      return Road::Outcome::leftBehind(Road::Outcome::Why::deleteStopped, "stuck was only partly deleted", true, went);
    });
    return item;
  };
  const auto tally = AutoClean::perform({stuck(300), stuck(400)}, "Auto-clean · Smart Clean");
  EXPECT_EQ(tally.recorded(), 2);
  EXPECT_EQ(tally.partial, 2);
  EXPECT_EQ(tally.bytes, 700);
  const auto history = History::all();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_TRUE(history[0].partial && history[1].partial);
  EXPECT_EQ(history[0].bytes + history[1].bytes, tally.bytes);
  EXPECT_TRUE(AutoClean::report(tally).notifies);
}

// Removals whose history can't be written (the data folder full) still count, and the messages
// of the automatic cleanup and of Quick Clean say the history wasn't written.
TEST(AutoCleanPerform, SaysWhenTheHistoryCanNotBeWritten) {
  FixtureHome home;
  FullFolder full(home / ".local/share/Orvane");
  if (!full.available()) GTEST_SKIP() << full.why();
  const auto tally = AutoClean::perform({customItem("a", 8000), customItem("b", 2000)}, AutoClean::quickCleanCategory);
  EXPECT_EQ(tally.recorded(), 2);
  EXPECT_EQ(tally.unwritten, Failure{"No space left on device"});
  const std::string note = ", but the history couldn't be written: No space left on device.";
  EXPECT_EQ(AutoClean::resultMessage(tally), "Auto-clean freed " + byteFormatter(10'000) + " (2 items)" + note);
  EXPECT_EQ(AutoClean::quickCleanMessage(tally), "Freed " + byteFormatter(10'000) + note);
  EXPECT_TRUE(History::all().empty());
}

namespace {

// A scheduler whose clock, disk, notifications and sources are the test's; runs go to a queue
// the test releases when it likes.
struct Scheduler : ::testing::Test {
  FixtureHome home;
  TimePoint now = noon;
  ByteCount free = 500'000'000'000;
  int diskReads = 0;
  std::vector<std::pair<std::string, std::string>> sent;
  HeldWork work;
  int sourceCalls = 0;
  std::optional<TimePoint> lastRunSeenBySource;
  AutoClean::Sources sources = Services::real()->cleanups;
  std::unique_ptr<Background> background;

  void SetUp() override {
    Prefs::registerDefaults();
    background = std::make_unique<Background>(Background::Seams{
        .now = [this] { return now; },
        .disk = [this] {
          ++diskReads;
          return DiskInfo{.total = 1'000'000'000'000, .free = free};
        },
        .notify = [this](const std::string& title, const std::string& body) { sent.emplace_back(title, body); },
        .sources = [this] { return counted(); },
        .startWork = work.start()});
  }

  // The sources, noting that they were asked and what lastRuleRun held by then.
  AutoClean::Sources counted() {
    AutoClean::Sources wrapped = sources;
    wrapped.smartClean = [this, inner = sources.smartClean] {
      ++sourceCalls;
      lastRunSeenBySource = Prefs::date(Prefs::Key::lastRuleRun);
      return inner();
    };
    return wrapped;
  }

  // Runs the queued work and the main-thread step that ends it.
  void finishRuns() {
    work.release();
    ASSERT_TRUE(processEventsUntil([this] { return !background->running(); }));
  }
};

}  // namespace

// The rules on, the last run 8 days back: the next tick cleans the safe categories of the home,
// records each removal, has stored the date before any work, and sends one notification. A second
// tick the same day does nothing.
TEST_F(Scheduler, ADueTickCleansRecordsAndNotifiesOnce) {
  allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
  allocateFile(home / "Library/Logs/tool/run.log", 8 * 1024);
  allocateFile(home / ".local/share/Trash/files/keep.txt", 4096);
  allocateFile(home / "Downloads/Setup.dmg", 4096);
  Prefs::setBool(Prefs::Key::ruleSmartClean, true);
  Prefs::setDate(Prefs::Key::lastRuleRun, now - hours(8 * 24));

  background->tick();
  ASSERT_TRUE(background->running());
  EXPECT_EQ(Prefs::date(Prefs::Key::lastRuleRun), now);
  finishRuns();

  EXPECT_EQ(lastRunSeenBySource, now);
  EXPECT_FALSE(exists(home / "Library/Caches/com.app"));
  EXPECT_FALSE(exists(home / "Library/Logs/tool"));
  EXPECT_TRUE(exists(home / ".local/share/Trash/files/keep.txt"));
  EXPECT_TRUE(exists(home / "Downloads/Setup.dmg"));
  auto history = History::all();
  ASSERT_EQ(history.size(), 2u);
  ByteCount recorded = 0;
  for (const auto& entry : history) {
    EXPECT_EQ(entry.category, "Auto-clean · Smart Clean");
    recorded += entry.bytes;
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "Orvane auto-clean");
  EXPECT_EQ(sent[0].second, "Auto-clean freed " + byteFormatter(recorded) + " (2 items).");

  now += hours(3);
  background->tick();
  EXPECT_FALSE(background->running());
  EXPECT_TRUE(work.jobs.empty());
  EXPECT_EQ(sourceCalls, 1);
  EXPECT_EQ(sent.size(), 1u);
}

// A scheduled run whose only item stopped part-way notifies, with the bytes History records.
TEST_F(Scheduler, APartialRemovalIsNotifiedAsHistoryRecordsIt) {
  OrvItem partly = customItem("node_modules", 9000);
  partly.action = OrvAction::counting([] {
    return Road::Outcome::leftBehind(Road::Outcome::Why::deleteStopped, "node_modules was only partly deleted", true, 6000);
  });
  sources.smartClean = [partly] { return std::vector<OrvItem>{partly}; };
  Prefs::setBool(Prefs::Key::ruleSmartClean, true);
  background->tick();
  finishRuns();
  const auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_TRUE(history[0].partial);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second, "Auto-clean freed " + byteFormatter(history[0].bytes) +
                                " (1 item, only in part). 1 failed: node_modules: node_modules was only partly deleted");
}

TEST_F(Scheduler, NothingRunsWithAllRulesOffAndTheDateStays) {
  allocateFile(home / "Library/Caches/com.app/blob", 4096);
  background->tick();
  EXPECT_FALSE(background->running());
  EXPECT_FALSE(Prefs::date(Prefs::Key::lastRuleRun).has_value());
  EXPECT_TRUE(exists(home / "Library/Caches/com.app/blob"));
}

// A run that finds nothing still counts as the last run, posts nothing when scheduled, and hands
// its message to Run Now.
TEST_F(Scheduler, NothingFoundIsToldOnlyToRunNow) {
  Prefs::setBool(Prefs::Key::ruleMergedWorktrees, true);
  background->tick();
  finishRuns();
  EXPECT_EQ(Prefs::date(Prefs::Key::lastRuleRun), now);
  EXPECT_TRUE(sent.empty());

  std::optional<std::string> heard;
  EXPECT_TRUE(background->runRules(false, [&](const std::string& message) { heard = message; }));
  finishRuns();
  EXPECT_EQ(heard, "Auto-clean found nothing to remove.");
  EXPECT_TRUE(sent.empty());
}

// Run Now is told the message as its line shows it: a name's line break and direction override
// written out, not obeyed, and what a tool said in its own lines.
TEST_F(Scheduler, RunNowHearsNamesWrittenOutAndAToolsLinesAsLines) {
  const std::string said = Shell::failureText({128, "", "fatal: not a git repository\nhint: run git init\n"});
  const std::vector<OrvItem> items = {customItem("line1\nline2\u202e", 10, "couldn't delete"), customItem("repo", 10, said)};
  sources.smartClean = [items] { return items; };
  Prefs::setBool(Prefs::Key::ruleSmartClean, true);
  std::optional<std::string> heard;
  ASSERT_TRUE(background->runRules(false, [&](const std::string& shown) { heard = shown; }));
  finishRuns();
  EXPECT_EQ(heard, "Auto-clean removed nothing. 2 failed: line1\\nline2\\u202e: couldn't delete · repo: fatal: not a git "
                   "repository\nhint: run git init");
}

// A rule the settings window doesn't offer here (DerivedData is Xcode's, and Xcode runs only on a
// Mac) is off though the settings file holds it on, as an earlier build left it: with every shown
// rule off the scheduler doesn't run, Run Now is off and, asked anyway, runs none of it.
TEST_F(Scheduler, ARuleTheWindowDoesNotOfferIsOff) {
  ASSERT_FALSE(Prefs::ruleOffered(Prefs::Key::ruleDerivedData));
  int derivedAsked = 0;
  sources.derivedData = [&] {
    ++derivedAsked;
    return std::vector<OrvItem>{customItem("DerivedData", 4096)};
  };
  Prefs::setBool(Prefs::Key::ruleDerivedData, true);
  EXPECT_FALSE(Prefs::anyRuleOn());
  background->tick();
  EXPECT_FALSE(background->running());
  EXPECT_FALSE(Prefs::date(Prefs::Key::lastRuleRun).has_value());

  SettingsWindow settings({.runRules = [](bool, Background::Completion) { return true; },
                           .loginEnabled = [] { return false; },
                           .setLogin = [](bool) { return std::optional<Failure>(); },
                           .menuBarChanged = [] {},
                           .trayAvailable = [] { return false; }});
  EXPECT_EQ(settings.findChild<QCheckBox*>(Prefs::Key::ruleDerivedData), nullptr);
  EXPECT_FALSE(settings.findChild<QPushButton*>("runNow")->isEnabled());

  std::optional<std::string> heard;
  ASSERT_TRUE(background->runRules(false, [&](const std::string& message) { heard = message; }));
  finishRuns();
  EXPECT_EQ(heard, "Auto-clean found nothing to remove.");
  EXPECT_EQ(derivedAsked, 0);
  EXPECT_TRUE(History::all().empty());
}

// Runs never overlap: not in this process (the running flag), nor with another process's
// cleanup (the lock). A refused run says why at once and leaves the date of the last one alone.
TEST_F(Scheduler, ASecondRunIsRefusedHereAndAcrossProcesses) {
  Prefs::setBool(Prefs::Key::ruleSmartClean, true);
  std::optional<std::string> secondHeard;
  EXPECT_TRUE(background->runRules(true));
  now += seconds(30);
  EXPECT_FALSE(background->runRules(false, [&](const std::string& message) { secondHeard = message; }));
  EXPECT_EQ(Prefs::date(Prefs::Key::lastRuleRun), noon);
  EXPECT_EQ(secondHeard, CleanupLock::busyMessage());
  finishRuns();

  // Another process (the command line's clean) holds the lock while it deletes.
  auto held = CleanupLock::tryTake();
  ASSERT_TRUE(held);
  std::optional<std::string> heard;
  EXPECT_FALSE(background->runRules(false, [&](const std::string& message) { heard = message; }));
  EXPECT_EQ(heard, CleanupLock::busyMessage());
  EXPECT_FALSE(background->running());
  EXPECT_EQ(Prefs::date(Prefs::Key::lastRuleRun), noon);
  held = {};
  EXPECT_TRUE(background->runRules(false));
  finishRuns();
}

// A value stored outside the settings window's range is used as the window shows it, the nearest
// end of its stepper: 1 GB warns below 5 GB, a huge threshold below 500 GB (not always), and a
// project age of 1,000 days asks for projects idle 365 days.
TEST_F(Scheduler, StoredValuesAreUsedAsTheSettingsWindowShowsThem) {
  Prefs::setBool(Prefs::Key::lowSpaceAlert, true);
  const struct {
    long long stored;
    ByteCount free;
    bool warns;
  } lowSpace[] = {
      {1, 3'000'000'000, true},         {1, 5'000'000'000, false},
      {1LL << 40, 600'000'000'000, false}, {1LL << 40, 499'000'000'000, true},
      {0, 4'000'000'000, true},
  };
  for (const auto& c : lowSpace) {
    sent.clear();
    Prefs::setInt(Prefs::Key::lowSpaceGB, c.stored);
    platform::Settings::shared().remove(Prefs::Key::lastLowSpaceAlert);
    free = c.free;
    background->checkLowSpace();
    EXPECT_EQ(!sent.empty(), c.warns) << c.stored << " GB stored, " << c.free << " free";
    EXPECT_EQ(Schedule::lowSpaceRange.clamp(c.stored), Schedule::lowSpaceGigabytes(c.stored));
  }

  Prefs::setBool(Prefs::Key::ruleProjectLeftovers, true);
  int daysAsked = 0;
  sources.projectLeftovers = [&](int days) {
    daysAsked = days;
    return std::vector<OrvItem>{};
  };
  for (const auto& [stored, used] : std::vector<std::pair<long long, int>>{{1000, 365}, {1, 7}, {60, 60}}) {
    Prefs::setInt(Prefs::Key::ruleProjectLeftoverDays, stored);
    background->runRules(false);
    finishRuns();
    EXPECT_EQ(daysAsked, used) << stored;
  }
}

// Each rule's key is read when the run reaches it, and the project rule gets at least 7 days.
TEST_F(Scheduler, RulesRunInOrderWithTheirOwnCategories) {
  std::vector<std::string> asked;
  int daysAsked = 0;
  sources = {.smartClean = [&] { asked.push_back("smart"); return std::vector<OrvItem>{customItem("s", 1)}; },
             .derivedData = [&] { asked.push_back("derived"); return std::vector<OrvItem>{customItem("d", 2)}; },
             .projectLeftovers = [&](int days) {
               asked.push_back("projects");
               daysAsked = days;
               return std::vector<OrvItem>{customItem("p", 3)};
             },
             .mergedWorktrees = [&] { asked.push_back("worktrees"); return std::vector<OrvItem>{customItem("w", 4)}; }};
  for (const char* key : {Prefs::Key::ruleSmartClean, Prefs::Key::ruleProjectLeftovers, Prefs::Key::ruleMergedWorktrees})
    Prefs::setBool(key, true);
  Prefs::setInt(Prefs::Key::ruleProjectLeftoverDays, 3);
  std::optional<std::string> heard;
  background->runRules(false, [&](const std::string& message) { heard = message; });
  finishRuns();
  EXPECT_EQ(asked, (std::vector<std::string>{"smart", "projects", "worktrees"}));
  EXPECT_EQ(daysAsked, 7);
  std::vector<std::string> categories;
  for (const auto& entry : History::all()) categories.push_back(entry.category);
  EXPECT_EQ(categories, (std::vector<std::string>{"Auto-clean · Smart Clean", "Auto-clean · Projects", "Auto-clean · Worktrees"}));
  EXPECT_EQ(heard, "Auto-clean freed " + byteFormatter(8) + " (3 items).");
}

// A cleanup lock that can't be used refuses every run like a held one, but says what is wrong:
// Run Now hears it at once, and the scheduled run tells it in one notification a launch rather
// than one every tick.
TEST_F(Scheduler, AnUnusableCleanupLockRefusesRunsAndIsToldOnce) {
  allocateFile(home / "Library/Caches/com.app/blob", 4096);
  Prefs::setBool(Prefs::Key::ruleSmartClean, true);
  makeDirs(CleanupLock::path());
  const std::string refusal = "Orvane can't use its cleanup lock " + CleanupLock::path() +
                              " (it's a folder, not a file), so it can't make sure no other cleanup runs at the same time.";
  std::optional<std::string> heard;
  EXPECT_FALSE(background->runRules(false, [&](const std::string& message) { heard = message; }));
  EXPECT_EQ(heard, refusal);
  EXPECT_TRUE(sent.empty());

  background->tick();
  now += seconds(Schedule::tickSeconds);
  background->tick();
  EXPECT_FALSE(background->running());
  EXPECT_TRUE(work.jobs.empty());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::make_pair(std::string(Schedule::autoCleanTitle), refusal));
  EXPECT_TRUE(exists(home / "Library/Caches/com.app/blob"));
  EXPECT_FALSE(Prefs::date(Prefs::Key::lastRuleRun).has_value());
}

// Dates stored before any possible run, down to the platform's "distant past" (year 1), overflowed
// the clock: the rules never ran again and no low-space warning came. They read as long ago.
TEST_F(Scheduler, DatesBeforeAnyRunMakeTheRulesDueAndTheWarningSent) {
  Prefs::setBool(Prefs::Key::ruleSmartClean, true);
  Prefs::setInt(Prefs::Key::lowSpaceGB, 20);
  free = 19'999'999'999;
  for (double stored : {-63'114'076'800.0, -8'500'000'000.0}) {
    SCOPED_TRACE(stored);
    sent.clear();
    platform::Settings::shared().set(Prefs::Key::lastRuleRun, stored);
    platform::Settings::shared().set(Prefs::Key::lastLowSpaceAlert, stored);
    background->tick();
    EXPECT_TRUE(background->running());
    EXPECT_EQ(Prefs::date(Prefs::Key::lastRuleRun), now);
    EXPECT_EQ(Prefs::date(Prefs::Key::lastLowSpaceAlert), now);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].first, Schedule::lowSpaceTitle());
    finishRuns();
  }
}

TEST_F(Scheduler, LowSpaceWarningStoresItsDateAndRepeatsAfterSixHours) {
  Prefs::setInt(Prefs::Key::lowSpaceGB, 20);
  free = 19'999'999'999;
  background->checkLowSpace();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "Your computer is low on space");
  EXPECT_EQ(sent[0].second, "Only " + byteFormatter(free) + " left. Open Orvane to see what can go.");
  EXPECT_EQ(Prefs::date(Prefs::Key::lastLowSpaceAlert), now);
  now += seconds(21'600);
  background->checkLowSpace();
  EXPECT_EQ(sent.size(), 1u);
  now += seconds(1);
  background->checkLowSpace();
  EXPECT_EQ(sent.size(), 2u);

  // Switched off, the disk isn't even asked.
  Prefs::setBool(Prefs::Key::lowSpaceAlert, false);
  const int reads = diskReads;
  now += hours(24);
  background->tick();
  EXPECT_EQ(diskReads, reads);
  EXPECT_EQ(sent.size(), 2u);
}

// A scheduler that was never started has no timer; start arms the 15-minute one.
TEST_F(Scheduler, StartArmsTheTimer) {
  EXPECT_EQ(background->timer(), nullptr);
  background->start();
  ASSERT_NE(background->timer(), nullptr);
  EXPECT_TRUE(background->timer()->isActive());
  EXPECT_EQ(background->timer()->interval(), 900'000);
}

// Demonstration mode changes nothing on disk: Quick Clean and Run Now act on the samples and say
// what those would free (not a failure), nothing is recorded, no lock file or autostart entry is
// written, and the updater never goes online. The application's own choice of services is used,
// and the history file is left alone by the core's guard, which reads the process's switch: so
// it is checked in a fresh copy of this program started with ORVANE_DEMO.
TEST(DemoChild, QuickCleanAndRunNowActOnTheSamples) {
  if (!std::getenv("ORVANE_AUTOMATION_DEMO_CHILD")) GTEST_SKIP() << "runs inside the demonstration check only";
  ASSERT_TRUE(Demo::on());
  FixtureHome home;
  // The tray panel, the scheduler and the settings window take its services; a build with a feed,
  // whose update check demonstration mode still turns off.
  OrvaneApp shell({.addresses = Addresses{.updateFeed = "http://127.0.0.1:9/version.json"}});
  allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
  allocateFile(home / "Library/Developer/Xcode/DerivedData/App-abc/out.o", 4096);
  for (const char* key : {Prefs::Key::ruleSmartClean, Prefs::Key::ruleDerivedData, Prefs::Key::ruleProjectLeftovers,
                          Prefs::Key::ruleMergedWorktrees})
    Prefs::setBool(key, true);

  ByteCount samples = 0;
  for (const auto& item : appServices()->cleanups.smartClean()) samples += item.freeable.value_or(0);
  ASSERT_GT(samples, 0);

  TrayPanel panel;
  panel.refresh();
  ASSERT_TRUE(processEventsUntil([&] { return panel.quick().has_value(); }));
  EXPECT_EQ(*panel.quick(), samples);
  panel.clean();
  ASSERT_TRUE(processEventsUntil([&] { return !panel.working(); }));
  EXPECT_EQ(panel.statusLabel()->text().toStdString(), "Freed " + byteFormatter(samples) + ".");

  Background background;
  std::optional<std::string> heard;
  ASSERT_TRUE(background.runRules(false, [&](const std::string& message) { heard = message; }));
  ASSERT_TRUE(processEventsUntil([&] { return heard.has_value(); }));
  EXPECT_EQ(heard->rfind("Auto-clean freed ", 0), 0u) << *heard;

  EXPECT_TRUE(exists(home / "Library/Caches/com.app/blob"));
  EXPECT_TRUE(exists(home / "Library/Developer/Xcode/DerivedData/App-abc/out.o"));
  EXPECT_FALSE(exists(History::path()));
  EXPECT_FALSE(exists(CleanupLock::path()));

  SettingsWindow settings;
  auto* login = settings.findChild<QCheckBox*>("login");
  ASSERT_NE(login, nullptr);
  login->setChecked(true);
  EXPECT_FALSE(exists(LoginItem::entryPath()));

  EXPECT_FALSE(settings.findChild<QPushButton*>("checkNow")->isEnabled());
  EXPECT_FALSE(shell.canCheckForUpdates());
  EXPECT_FALSE(Updater::shared().check([](const UpdateFeed::Result&) { ADD_FAILURE() << "checked in demonstration mode"; }));
}

TEST(DemoMode, QuickCleanAndRunNowTouchNothing) {
  expectPassInDemoChild("DemoChild.*", "ORVANE_AUTOMATION_DEMO_CHILD", 1);
}

namespace {

std::vector<std::string> listed(const CleanupList& pane) {
  std::vector<std::string> paths;
  for (const auto& group : pane.groups())
    for (const auto& item : group->items())
      for (const auto& path : Removals::pathsOf(item)) paths.push_back(path);
  return paths;
}

bool lists(const CleanupList& pane, const std::string& path) {
  const auto paths = listed(pane);
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

// Run Now removes the caches Smart Clean had listed in an open window: opening Smart Clean then
// shows what is left on disk, and its badge and the scan cache the dashboard reads follow.
TEST_F(Scheduler, RunNowThenSmartCleanShowsWhatIsLeftOnDisk) {
  keepTheDashboardIdle();
  const std::string cache = home / "Library/Caches/com.app";
  allocateFile(cache + "/blob", 8 * 1024 * 1024);
  allocateFile(home / ".local/share/Trash/files/keep.txt", 4096);
  MainWindow window(MainWindow::Start{});
  window.show();
  CleanupList& smartClean = *window.models().pane(Pane::clean);
  smartClean.load();
  ASSERT_TRUE(processEventsUntil([&] { return smartClean.loaded(); }));
  ASSERT_TRUE(lists(smartClean, cache)) << "the fixture's cache isn't listed";
  const ByteCount before = smartClean.total();

  Prefs::setBool(Prefs::Key::ruleSmartClean, true);
  std::optional<std::string> said;
  ASSERT_TRUE(background->runRules(false, [&](const std::string& message) { said = message; }));
  finishRuns();
  ASSERT_TRUE(said);
  EXPECT_FALSE(exists(cache));

  ASSERT_TRUE(processEventsUntil([&] { return smartClean.loaded() && !smartClean.loading() && !lists(smartClean, cache); }));
  window.setPane(Pane::clean);
  // The badge follows the scan cache the reload wrote, through a queued call.
  EXPECT_TRUE(processEventsUntil(
      [&] { return window.sidebarModel()->badge(Pane::clean) == badgeText(smartClean.total()); }));
  EXPECT_FALSE(lists(smartClean, cache));
  EXPECT_LT(smartClean.total(), before);
  EXPECT_EQ(ScanCache::all()["clean"].bytes, smartClean.total());
  EXPECT_EQ(window.sidebarModel()->badge(Pane::clean), badgeText(smartClean.total()));
}
