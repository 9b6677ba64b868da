#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <limits>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app/DiskBar.h"
#include "app/DiskBarFigures.h"
#include "app/MainWindow.h"
#include "app/ScreenTable.h"
#include "app/SidebarDelegate.h"
#include "app/SidebarEntries.h"
#include "app/SidebarModel.h"
#include "core/ScanCache.h"
#include "fixtures/Fixtures.h"
#include "fixtures/TrashHome.h"
#include "platform/Format.h"
#include "providers/general/TrashFolders.h"
#include "screens/overview/StorageHeadline.h"
#include "sources/SourceTable.h"
#include "support/QtApp.h"
#include "ui/AccessProbe.h"
#include "ui/Prefs.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

OrvItem sized(ByteCount bytes) {
  return OrvItem{.id = "item", .name = "item", .freeable = bytes,
                 .action = OrvAction::custom([] { return std::optional<Failure>(); })};
}

// A pane whose provider finds one item of `bytes`.
std::unique_ptr<CleanupList> paneFinding(ByteCount bytes, std::optional<std::string> cacheKey = std::nullopt) {
  return std::make_unique<CleanupList>(
      [bytes] {
        return ProviderResult{{makeGroup("g", "g", "", "folder", std::vector<Badge>{}, std::vector<OrvItem>{sized(bytes)},
                                         std::nullopt, std::nullopt)}};
      },
      cacheKey);
}

void loadAndWait(CleanupList& pane) {
  pane.load();
  ASSERT_TRUE(processEventsUntil([&] { return pane.loaded(); }));
}

std::map<std::string, ScanCache::Entry> cacheOf(const std::string& key, ByteCount bytes) {
  return {{key, ScanCache::Entry{bytes, 1, Clock::now()}}};
}

}  // namespace

TEST(Badges, ShownFromOneMillionBytes) {
  EXPECT_EQ(badgeText(0), std::nullopt);
  EXPECT_EQ(badgeText(999'999), std::nullopt);
  EXPECT_EQ(badgeText(1'000'000), "1 MB");
  EXPECT_EQ(badgeText(-5), std::nullopt);
}

// Until its model has loaded in this window a row shows the last run's total; from then on the
// live total, even when it is smaller and falls below the threshold.
TEST(Badges, CachedUntilTheFirstScanThenLive) {
  auto below = paneFinding(999'999);
  auto cache = cacheOf("clean", 1'000'000);
  EXPECT_EQ(badgeText(badgeBytes(Pane::clean, below.get(), cache)), "1 MB");
  loadAndWait(*below);
  EXPECT_EQ(badgeBytes(Pane::clean, below.get(), cache), 999'999);
  EXPECT_EQ(badgeText(badgeBytes(Pane::clean, below.get(), cache)), std::nullopt);

  auto above = paneFinding(1'000'000);
  auto small = cacheOf("clean", 999'999);
  EXPECT_EQ(badgeText(badgeBytes(Pane::clean, above.get(), small)), std::nullopt);
  loadAndWait(*above);
  EXPECT_EQ(badgeText(badgeBytes(Pane::clean, above.get(), small)), "1 MB");

  // No model (the Trash) and no cache entry: nothing to show.
  EXPECT_EQ(badgeBytes(Pane::trash, nullptr, {}), 0);
  EXPECT_EQ(badgeBytes(Pane::trash, nullptr, cacheOf("trash", 2'000'000)), 2'000'000);
}

TEST(DiskBarFigures, RedOnlyAboveNinetyPercentAndEmptyWithoutFigures) {
  struct Case {
    DiskInfo disk;
    ByteCount used, maximum;
    bool red;
  };
  const Case cases[] = {
      {{1000, 100}, 900, 1000, false},  // exactly 0.9
      {{1000, 99}, 901, 1000, true},
      {{1000, 50, 900}, 900, 950, true},  // 50 kept for root: 900 of the 950 a user can fill, as df says
      {{0, 0}, 0, 1, false},            // no volume figures
      {{0, 500}, 0, 500, false},
      {{1000, 2000}, 0, 2000, false},   // free larger than total
  };
  for (const Case& c : cases) {
    DiskBarFigures figures = diskBarFigures(c.disk);
    EXPECT_EQ(figures.used, c.used);
    EXPECT_EQ(figures.maximum, c.maximum);
    EXPECT_EQ(figures.red, c.red) << c.disk.total << " " << c.disk.free;
  }
  EXPECT_EQ(diskBarFigures({994'662'584'320, 128'400'000'000}).caption, "128.4 GB free of 994.66 GB");
}

namespace {

struct WindowTest : ::testing::Test {
  FixtureHome home;
  std::unique_ptr<MainWindow> window;

  WindowTest() { keepTheDashboardIdle(); }

  void open(MainWindow::Start start = {}, std::shared_ptr<const Services> services = Services::real()) {
    window = std::make_unique<MainWindow>(start, std::move(services));
    window->show();
    runQueuedEvents();  // the window's first turn: what showing it started (the welcome sheet)
  }
  std::optional<std::string> badge(Pane pane) { return window->sidebarModel()->badge(pane); }
};

}  // namespace

TEST_F(WindowTest, TheWindowIsMainWithTitleMinimumSizeAndFooter) {
  open();
  EXPECT_EQ(window->objectName(), "main");
  EXPECT_EQ(window->windowTitle(), "Overview \u2014 Orvane");
  EXPECT_EQ(window->minimumSize(), QSize(920, 620));
  EXPECT_EQ(window->pane(), Pane::overview);
  EXPECT_TRUE(window->diskBar()->caption().endsWith(QString::fromStdString(" free of " + byteFormatter(window->disk().total))));
  auto* version = window->findChild<QLabel*>("version");
  ASSERT_NE(version, nullptr);
  EXPECT_TRUE(version->text().startsWith("Orvane ")) << version->text().toStdString();
  EXPECT_TRUE(version->text().endsWith(")"));
}

TEST_F(WindowTest, BadgesFollowTheScanCacheAndTheTrashOnlyThroughIt) {
  ScanCache::save("clean", 1'000'000, 3);
  ScanCache::save("trash", 999'999, 1);
  open();
  EXPECT_EQ(badge(Pane::clean), "1 MB");
  EXPECT_EQ(badge(Pane::trash), std::nullopt);
  ScanCache::save("trash", 5'000'000, 2);
  ASSERT_TRUE(processEventsUntil([&] { return badge(Pane::trash) == "5 MB"; }));
  // The screens whose rows show no figure, whatever the cache holds for their names.
  for (const ScreenEntry& screen : screenTable()) {
    if (screen.sidebar.badge) continue;
    const Pane pane = screen.pane;
    ScanCache::save(std::string(rawValue(pane)), 9'000'000, 1);
    runQueuedEvents();  // the window hears of a save through a queued call
    EXPECT_EQ(badge(pane), std::nullopt) << rawValue(pane);
  }
}

TEST_F(WindowTest, TheStartPaneComesFromTheEnvironmentOnlyWhenItNamesOne) {
  struct Case {
    std::optional<std::string> value;
    Pane shown;
    bool onboarding;
  };
  const Case cases[] = {
      {"docker", Pane::docker, false},
      {"Docker", Pane::overview, false},   // a title, not a raw value: the dashboard, and no sheet either
      {"nothing", Pane::overview, false},
      {std::nullopt, Pane::overview, true},  // first launch
  };
  for (const Case& c : cases) {
    ScopedEnv pane("ORVANE_PANE", c.value);
    ScopedEnv forced("ORVANE_ONBOARDING", std::nullopt);
    MainWindow::Start start = MainWindow::startFromEnvironment();
    EXPECT_EQ(start.onboarding, c.onboarding) << c.value.value_or("(unset)");
    open(start);
    EXPECT_EQ(window->pane().value_or(Pane::overview), c.shown) << c.value.value_or("(unset)");
    EXPECT_EQ(window->onboardingOpen(), c.onboarding) << c.value.value_or("(unset)");
  }
}

TEST_F(WindowTest, OnboardingOpensWhenForcedOrNotYetDone) {
  Prefs::setBool(Prefs::Key::onboarded, true);
  {
    ScopedEnv pane("ORVANE_PANE", std::nullopt);
    ScopedEnv forced("ORVANE_ONBOARDING", std::nullopt);
    EXPECT_FALSE(MainWindow::startFromEnvironment().onboarding);
  }
  for (const char* value : {"", "0"}) {
    ScopedEnv pane("ORVANE_PANE", "docker");
    ScopedEnv forced("ORVANE_ONBOARDING", value);
    EXPECT_TRUE(MainWindow::startFromEnvironment().onboarding) << value;
  }
}

TEST_F(WindowTest, EverySelectionBuildsAFreshScreenTitledByTheWindowAndNoneShowsTheDashboard) {
  open({.pane = Pane::large});
  QWidget* first = window->detail();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->property("pane").toString(), "large");
  EXPECT_EQ(window->windowTitle(), "Large & Old Files \u2014 Orvane");
  EXPECT_NE(first->findChild<QLabel*>(), nullptr);
  // The screens that once titled the window themselves on show and hide leave it to the window,
  // which names the screen and then the program, as task bars and window switchers show it.
  const std::pair<Pane, const char*> visits[] = {{Pane::trash, "Trash \u2014 Orvane"},
                                                 {Pane::lens, "Darur Adur \u2014 Orvane"},
                                                 {Pane::docker, "Docker \u2014 Orvane"},
                                                 {Pane::history, "History \u2014 Orvane"}};
  for (auto [pane, title] : visits) {
    window->setPane(pane);
    EXPECT_EQ(window->detail()->property("pane").toString().toStdString(), rawValue(pane));
    EXPECT_EQ(window->windowTitle(), title);
  }
  window->setPane(std::nullopt);
  EXPECT_EQ(window->detail()->property("pane").toString(), "overview");
  EXPECT_EQ(window->windowTitle(), "Overview \u2014 Orvane");
  auto* list = window->findChild<QListView*>();
  list->setCurrentIndex(window->sidebarModel()->indexOf(Pane::history));
  EXPECT_EQ(window->pane(), Pane::history);
  list->clearSelection();
  EXPECT_EQ(window->pane(), std::nullopt);
  EXPECT_EQ(window->detail()->property("pane").toString(), "overview");
}

// Asking for a pane the table lacks stops the process, so every pane must be in it once, built by
// a factory; a catalogue pane is named as its catalogue row names it.
TEST(ScreenTable, EveryPaneOnceWithItsFactory) {
  std::map<Pane, int> seen;
  for (const ScreenEntry& entry : screenTable()) {
    ++seen[entry.pane];
    EXPECT_TRUE(entry.factory) << rawValue(entry.pane);
    EXPECT_FALSE(entry.title.empty()) << rawValue(entry.pane);
    EXPECT_FALSE(entry.symbol.empty()) << rawValue(entry.pane);
    if (const Source& row = Sources::of(entry.pane); row.listed()) {
      EXPECT_EQ(entry.title, row.title);
      EXPECT_EQ(entry.symbol, row.symbol);
    }
  }
  for (Pane pane : allPanes()) EXPECT_EQ(seen[pane], 1) << rawValue(pane);
  EXPECT_EQ(seen.size(), allPanes().size());
}

TEST_F(WindowTest, TheAccessWarningShowsOnlyWhileTheTrashCannotBeListed) {
  open();
  EXPECT_TRUE(window->fullDiskAccess());
  EXPECT_TRUE(window->accessWarning()->isHidden());
  // A home Trash that is a file, not a folder, cannot be listed.
  const std::string trash = home / ".local/share/Trash";
  sh("rm -rf '" + trash + "' && mkdir -p '" + trash + "' && touch '" + trash + "/files'");
  window->refreshAccess();
  EXPECT_FALSE(window->fullDiskAccess());
  EXPECT_FALSE(window->accessWarning()->isHidden());
  EXPECT_EQ(window->accessWarning()->text(), "Access to your Trash folder is off");  // as the sheet it opens says
  window->accessWarning()->click();
  EXPECT_TRUE(window->onboardingOpen());
}

// The check the window makes every ten seconds, on every screen, lists nothing: it opens the home
// Trash folder without reading an entry of it (a Trash of half a million items takes seconds to
// read), and it asks off the window's thread, showing the answer once it comes.
TEST_F(WindowTest, ThePeriodicAccessCheckListsNothingAndAsksOffTheWindowsThread) {
  const std::string files = TrashFolders::homeTrash().dir;
  for (int i = 0; i < 3; ++i) writeFile(files + "/f" + std::to_string(i), "x");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, files.c_str(), IN_OPEN | IN_ACCESS), 0);
  EXPECT_TRUE(fullDiskAccess());
  uint32_t seen = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + got; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
      seen |= reinterpret_cast<inotify_event*>(at)->mask;
  ::close(watch);
  EXPECT_TRUE(seen & IN_OPEN) << "the folder is opened";
  EXPECT_FALSE(seen & IN_ACCESS) << "and never read";

  // What the window asked, and on which thread; shared with the check, which may outlive the test.
  struct Asked {
    std::mutex lock;
    std::vector<std::thread::id> threads;
    std::atomic<bool> granted = true;
    std::size_t count() {
      const std::lock_guard hold(lock);
      return threads.size();
    }
  };
  auto asked = std::make_shared<Asked>();
  auto services = std::make_shared<Services>(*Services::real());
  services->access = [asked] {
    const std::lock_guard hold(asked->lock);
    asked->threads.push_back(std::this_thread::get_id());
    return asked->granted.load();
  };
  // On the Trash screen: the dashboard asks again itself each time it redraws, which costs an open.
  open({.pane = Pane::trash}, services);
  const std::size_t first = asked->count();  // what the window asked as it opened
  asked->granted = false;
  auto* periodic = window->findChild<QTimer*>("periodicCheck");
  ASSERT_TRUE(periodic);
  periodic->start(1);
  ASSERT_TRUE(processEventsUntil([&] { return asked->count() > first && !window->fullDiskAccess(); }));
  periodic->stop();
  EXPECT_FALSE(window->accessWarning()->isHidden()) << "the answer shows";
  const std::lock_guard hold(asked->lock);
  for (std::size_t i = first; i < asked->threads.size(); ++i) EXPECT_NE(asked->threads[i], std::this_thread::get_id());
}

// The welcome sheet is the window's dialog: window-modal and transient for the window, so that
// window managers stack and place it with the window, and centred on it; centred again when the
// window moves, as it does when a window manager places the window after it first shows.
TEST_F(WindowTest, TheWelcomeSheetIsTheWindowsDialogCentredOnIt) {
  open({.onboarding = true});
  auto* sheet = window->findChild<QDialog*>("onboarding");
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_TRUE(sheet->isWindow());
  EXPECT_EQ(sheet->parentWidget(), window.get());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->windowTitle(), "Welcome to Orvane");
  ASSERT_NE(sheet->windowHandle(), nullptr);
  EXPECT_EQ(sheet->windowHandle()->transientParent(), window->windowHandle());

  // The window where the whole sheet fits on the screen when centred on it (the offscreen screen
  // is smaller than the window), then moved.
  const QRect area = window->screen()->availableGeometry();
  ASSERT_LE(sheet->width(), area.width() - 80);
  ASSERT_LE(sheet->height(), area.height() - 60);
  auto centresMatch = [&] {
    const QPoint offset = sheet->frameGeometry().center() - window->frameGeometry().center();
    return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
  };
  const QPoint centred = area.center() - QPoint(window->frameGeometry().width() / 2, window->frameGeometry().height() / 2);
  for (const QPoint& at : {centred, centred + QPoint(40, 30)}) {
    window->move(at);
    ASSERT_TRUE(processEventsUntil([&] { return window->pos() == at; }));
    runQueuedEvents();
    EXPECT_TRUE(centresMatch()) << "sheet " << sheet->frameGeometry().x() << "," << sheet->frameGeometry().y() << " "
                                << sheet->frameGeometry().width() << "×" << sheet->frameGeometry().height() << ", window "
                                << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
                                << window->frameGeometry().width() << "×" << window->frameGeometry().height();
  }
}

// The sidebar is as wide as its widest line: with the widest badges and the window at its minimum
// size, no title is cut short.
TEST_F(WindowTest, TheSidebarFitsEveryTitleBesideItsBadge) {
  for (const SidebarEntry& entry : sidebarEntries())
    if (entry.badge) ScanCache::save(std::string(rawValue(entry.pane)), 888'880'000'000, 1);
  open();
  window->resize(window->minimumSize());
  ASSERT_TRUE(waitForLayout(window.get()));
  auto* list = window->findChild<QListView*>();
  ASSERT_EQ(window->sidebarModel()->badge(Pane::large), "888.88 GB");
  for (int row = 0; row < window->sidebarModel()->rowCount(); ++row) {
    const QModelIndex index = window->sidebarModel()->index(row, 0);
    if (index.data(SidebarModel::headerRole).toBool()) continue;
    // A list paints every row across its whole viewport, whatever the row's own rectangle says.
    const QRect cell(0, 0, list->viewport()->width(), list->visualRect(index).height());
    const QRect room = SidebarDelegate::titleArea(cell, index.data(SidebarModel::badgeRole).toString());
    EXPECT_GE(room.width(), SidebarDelegate::titleWidth(index.data().toString())) << index.data().toString().toStdString();
  }
}

// The sidebar has one width: a badge appearing, growing to its widest or going moves neither the
// sidebar's edge nor the screen beside it.
TEST_F(WindowTest, TheSidebarKeepsOneWidthAsBadgesComeAndGo) {
  open();
  ASSERT_TRUE(waitForLayout(window.get()));
  QWidget* sidebar = window->findChild<QWidget*>("sidebar");
  ASSERT_NE(sidebar, nullptr);
  const int width = sidebar->width();
  const int detail = window->detail()->mapTo(window.get(), QPoint()).x();
  for (const SidebarEntry& entry : sidebarEntries()) EXPECT_FALSE(badge(entry.pane)) << rawValue(entry.pane);
  // Wide badges on every badge row, the widest there is, then none again.
  for (const ByteCount bytes : {ByteCount{999'900'000}, ByteCount{888'880'000'000}, ByteCount{999'990'000'000'000},
                                std::numeric_limits<ByteCount>::max(), ByteCount{0}}) {
    for (const SidebarEntry& entry : sidebarEntries())
      if (entry.badge) ScanCache::save(std::string(rawValue(entry.pane)), bytes, 1);
    ASSERT_TRUE(processEventsUntil([&] { return badge(Pane::large) == badgeText(bytes); })) << bytes;
    ASSERT_TRUE(waitForLayout(window.get()));
    EXPECT_EQ(sidebar->width(), width) << bytes;
    EXPECT_EQ(window->detail()->mapTo(window.get(), QPoint()).x(), detail) << bytes;
  }
}

// A window handed the demonstration services lists the samples and counts access as granted,
// though the real Trash folder can't be listed.
TEST_F(WindowTest, DemonstrationServicesShowSamplesAndCountAccessAsGranted) {
  const std::string trash = home / ".local/share/Trash";
  sh("rm -rf '" + trash + "' && mkdir -p '" + trash + "' && touch '" + trash + "/files'");
  open({}, Services::samples());
  EXPECT_TRUE(window->fullDiskAccess());
  EXPECT_TRUE(window->accessWarning()->isHidden());
  CleanupList* projects = window->models().pane(Pane::projects);
  loadAndWait(*projects);
  EXPECT_EQ(projects->groups().size(), Sources::samples(Pane::projects).groups.size());
  ASSERT_GE(projects->total(), 1'000'000);
  // The scan's summary goes to the cache and the badge shows the live total.
  EXPECT_EQ(ScanCache::all().at("projects").bytes, projects->total());
  EXPECT_EQ(badge(Pane::projects), byteFormatter(projects->total()));
}

namespace {

// The free space the dashboard's headline shows once its first look is over, and the sidebar's.
std::pair<std::string, std::string> freeFigures(MainWindow& window) {
  // The headline has no meta-object of its own: it is told apart by its C++ type.
  screens::StorageHeadline* headline = nullptr;
  if (window.detail())
    for (QWidget* child : window.detail()->findChildren<QWidget*>())
      if (!headline) headline = dynamic_cast<screens::StorageHeadline*>(child);
  if (!headline) return {};
  const std::string caption = window.diskBar()->caption().toStdString();
  return {headline->freeText().toStdString(), caption.substr(0, caption.find(" free of "))};
}

}  // namespace

// The disk changes while the window is open; the dashboard, shown again, reads it again, and the
// sidebar shows that same reading rather than the one before.
TEST_F(WindowTest, TheDashboardAndTheSidebarShowOneReadingOfTheDisk) {
  open();
  ASSERT_TRUE(waitForUpdates(window.get()));
  allocateFile(home / "ballast", 300'000'000);
  window->setPane(Pane::large);
  window->setPane(Pane::overview);
  ASSERT_TRUE(waitForUpdates(window.get()));
  runQueuedEvents();  // the dashboard's first look
  const auto [dashboard, sidebar] = freeFigures(*window);
  ASSERT_FALSE(dashboard.empty());
  EXPECT_EQ(dashboard, sidebar);
}

// The services decide what the disk reads: the samples' fixed figures on every face of a window
// given the demonstration services, never this machine's disk.
TEST_F(WindowTest, DemonstrationServicesShowTheSampleDisk) {
  open({}, Services::samples());
  ASSERT_TRUE(waitForUpdates(window.get()));
  runQueuedEvents();
  EXPECT_EQ(window->diskBar()->caption().toStdString(), "128.4 GB free of 994.66 GB");
  EXPECT_EQ(freeFigures(*window).first, "128.4 GB");
  window->refreshDisk();
  EXPECT_EQ(window->diskBar()->caption().toStdString(), "128.4 GB free of 994.66 GB");
}

// A move to the Trash made on another screen (Large Files, the Uninstaller) reaches the Trash
// screen's list and its badge without a Refresh; a Put Back takes it off again.
TEST_F(WindowTest, TheTrashFollowsMovesToItAndPutBacks) {
  const std::string file = home / "Downloads/old.iso";
  allocateFile(file, 3'000'000);
  open();
  TrashModel& trash = window->models().trash;
  trash.load();
  ASSERT_TRUE(processEventsUntil([&] { return trash.loaded() && !trash.sizing(); }));
  ASSERT_TRUE(trash.items().empty());

  CleanupList largeFiles([] { return ProviderResult{}; }, std::nullopt);
  bool done = false;
  largeFiles.perform({OrvItem{.id = file, .name = "old.iso", .freeable = 3'000'000, .action = OrvAction::trash({file})}},
                     std::nullopt, [&] { done = true; });
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  ASSERT_FALSE(exists(file));
  ASSERT_TRUE(processEventsUntil([&] { return trash.items().size() == 1 && !trash.sizing() && badge(Pane::trash); }));
  EXPECT_EQ(badge(Pane::trash), "3 MB");

  trash.putBack(trash.items());
  ASSERT_TRUE(processEventsUntil([&] { return !trash.busy(); }));  // it runs off the main thread
  EXPECT_TRUE(exists(file));
  ASSERT_TRUE(processEventsUntil([&] { return trash.items().empty() && !trash.sizing() && !badge(Pane::trash); }));
}

// Smart Clean's figure of the Trash, remembered from an earlier run, differs from what the Trash
// holds now: once the Trash is listed, Smart Clean lists again. Then another program trashes
// something (gio trash, a file manager): the window's Trash list and its badge follow without a
// Refresh.
TEST(WindowTrashTest, FollowsATrashChangedByAnotherProgram) {
  keepTheDashboardIdle();
  TrashHome t;
  t.trash("a", "/x/a", std::string(200'000, 'a'));
  ScanCache::save("clean", 9'000'000, 3, 9'000'000);
  auto smartLoads = std::make_shared<std::atomic<int>>(0);
  auto services = std::make_shared<Services>(*Services::real());
  services->provider = [real = Services::real(), smartLoads](const Source& source) -> Provider {
    if (source.pane != Pane::clean) return real->provider(source);
    return [smartLoads] {
      ++*smartLoads;
      return ProviderResult{};
    };
  };
  MainWindow window({.pane = Pane::trash}, services);
  window.show();
  TrashModel& trash = window.models().trash;
  ASSERT_TRUE(processEventsUntil([&] { return trash.loaded() && !trash.sizing() && trash.items().size() == 1; }));
  ASSERT_TRUE(processEventsUntil([&] { return *smartLoads >= 1; }))
      << "Smart Clean kept a figure of the Trash that differs from the Trash's own";

  t.trash("late", "/x/late", std::string(3'000'000, 'l'));
  ASSERT_TRUE(processEventsUntil([&] { return trash.items().size() == 2 && !trash.sizing() && !trash.loading(); }));
  ASSERT_TRUE(processEventsUntil([&] { return window.sidebarModel()->badge(Pane::trash) == std::optional<std::string>("3.2 MB"); }));
}
