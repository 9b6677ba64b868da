#include <gtest/gtest.h>

#include <filesystem>

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "app/DiskBar.h"
#include "app/TrayPanel.h"
#include "app/TrayTexts.h"
#include "core/CleanupLock.h"
#include "core/History.h"
#include "core/Shell.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "support/QtApp.h"

using namespace orvane;
using namespace orvane::testing;

TEST(TrayTexts, ShortFree) {
  const struct {
    ByteCount free;
    const char* text;
  } cases[] = {
      {250'900'000'000, "250 GB"},    // whole gigabytes from 100 up, cut off, not rounded
      {100'000'000'000, "100 GB"},
      {99'950'000'000, "100.0 GB"},   // below 100 one decimal, rounded as printf rounds
      {99'949'999'999, "99.9 GB"},
      {1'250'000'000, "1.2 GB"},
      {0, "0.0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrayTexts::shortFree(c.free), c.text) << c.free;
  EXPECT_EQ(TrayTexts::toolTip(true, 250'900'000'000), "Orvane — 250 GB free");
  EXPECT_EQ(TrayTexts::toolTip(false, 250'900'000'000), "Orvane");
}

TEST(TrayTexts, QuickCleanButton) {
  const struct {
    bool working;
    std::optional<ByteCount> quick;
    std::string title;
    bool enabled;
  } cases[] = {
      {false, std::nullopt, "Clean …", false},  // before the first measurement
      {false, 0, "Clean " + byteFormatter(0), false},
      {false, 1'400'000'000, "Clean " + byteFormatter(1'400'000'000), true},
      {true, 1'400'000'000, "Cleaning…", false},
      {true, std::nullopt, "Cleaning…", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrayTexts::quickCleanTitle(c.working, c.quick), c.title);
    EXPECT_EQ(TrayTexts::quickCleanEnabled(c.working, c.quick), c.enabled) << c.title;
  }
}

namespace {

// A panel on a fixture home whose background work waits until the test releases it.
struct Panel : ::testing::Test {
  FixtureHome home;
  HeldWork work;
  int opened = 0, settings = 0;
  std::unique_ptr<TrayPanel> panel;

  void SetUp() override {
    panel = std::make_unique<TrayPanel>(TrayPanel::Seams{
        .disk = [] { return DiskInfo{.total = 1'000'000'000'000, .free = 250'900'000'000}; },
        .startWork = work.start(),
        .openMain = [this] { ++opened; },
        .openSettings = [this] { ++settings; },
        .quit = [] {}});
  }

  // Runs the held work, then what it posted back: the panel then shows its answers.
  void release() {
    work.release();
    ASSERT_TRUE(waitForPostedWork());
  }

  QString title() const { return panel->cleanButton()->text(); }
};

}  // namespace

// Measured, cleaned, measured again: the button's states in order, the files gone from the
// sandboxed home and every removal recorded under "Quick Clean".
TEST_F(Panel, QuickCleanStatesAndResult) {
  allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
  allocateFile(home / ".local/share/Trash/files/keep.txt", 4096);
  EXPECT_EQ(title(), "Clean …");
  EXPECT_FALSE(panel->cleanButton()->isEnabled());

  panel->refresh();
  release();
  ASSERT_TRUE(panel->quick().has_value());
  EXPECT_GT(*panel->quick(), 0);
  EXPECT_EQ(title().toStdString(), "Clean " + byteFormatter(*panel->quick()));
  EXPECT_TRUE(panel->cleanButton()->isEnabled());
  EXPECT_EQ(panel->diskBar()->caption().toStdString(), byteFormatter(250'900'000'000) + " free of " + byteFormatter(1'000'000'000'000));

  panel->cleanButton()->click();
  EXPECT_TRUE(panel->working());
  EXPECT_EQ(title(), "Cleaning…");
  EXPECT_FALSE(panel->cleanButton()->isEnabled());
  EXPECT_FALSE(panel->findChild<QProgressBar*>()->isHidden());
  release();
  release();  // the measurement that follows the clean

  EXPECT_FALSE(panel->working());
  EXPECT_TRUE(panel->findChild<QProgressBar*>()->isHidden());
  EXPECT_FALSE(exists(home / "Library/Caches/com.app"));
  EXPECT_TRUE(exists(home / ".local/share/Trash/files/keep.txt"));
  auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].category, "Quick Clean");
  EXPECT_EQ(history[0].name, home / "Library/Caches/com.app");
  EXPECT_EQ(panel->statusLabel()->text().toStdString(), "Freed " + byteFormatter(history[0].bytes) + ".");
  EXPECT_FALSE(panel->statusLabel()->isHidden());
  EXPECT_EQ(panel->quick(), 0);
  EXPECT_EQ(title().toStdString(), "Clean " + byteFormatter(0));
  EXPECT_FALSE(panel->cleanButton()->isEnabled());
}

// An item that fails frees nothing and is not recorded, and the panel says what stayed and why,
// as the cleanup screens do, naming it as they show it: a line break or a direction override in
// the name written out, not obeyed. What a tool said reads in its lines, as on the command line.
TEST_F(Panel, AFailingItemIsNamedWithWhy) {
  const struct {
    std::string name, failure, shown;
  } cases[] = {
      {"stuck", "couldn't delete", "stuck: couldn't delete"},
      {"line1\nline2", "couldn't delete", "line1\\nline2: couldn't delete"},
      {"rtl\u202etxt.exe", "couldn't delete", "rtl\\u202etxt.exe: couldn't delete"},
      {"repo", Shell::failureText({128, "", "fatal: not a git repository\nhint: run git init\n"}),
       "repo: fatal: not a git repository\nhint: run git init"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    panel = std::make_unique<TrayPanel>(TrayPanel::Seams{
        .disk = [] { return DiskInfo{}; },
        .sources = [c] {
          OrvItem item;
          item.name = c.name;
          item.freeable = 5000;
          item.action = OrvAction::custom([failure = c.failure] { return std::optional(Failure{failure}); });
          return AutoClean::Sources{.smartClean = [item] { return std::vector<OrvItem>{item}; }};
        },
        .startWork = work.start()});
    panel->refresh();
    release();
    EXPECT_EQ(panel->quick(), 5000);
    panel->clean();
    release();
    EXPECT_EQ(panel->statusLabel()->text().toStdString(), "Freed " + byteFormatter(0) + ". 1 failed: " + c.shown);
    EXPECT_TRUE(History::all().empty());
  }
}

// The button's figure is the question: a cache that appears after it was measured is no part of
// the clean it starts, nor of what that clean says it freed; the next measurement shows it.
TEST_F(Panel, QuickCleanActsOnWhatItsFigureCounted) {
  allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
  panel->refresh();
  release();
  const auto shown = panel->quick();
  ASSERT_TRUE(shown.has_value());
  allocateFile(home / "Library/Caches/com.newcomer/blob", 128 * 1024);

  panel->clean();
  release();
  release();  // the measurement that follows the clean
  EXPECT_FALSE(exists(home / "Library/Caches/com.app"));
  EXPECT_TRUE(exists(home / "Library/Caches/com.newcomer/blob"));
  auto history = History::all();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].name, home / "Library/Caches/com.app");
  EXPECT_EQ(panel->statusLabel()->text().toStdString(), "Freed " + byteFormatter(history[0].bytes) + ".");
  EXPECT_GT(panel->quick().value_or(0), 0);
}

// Only the newest measurement counts: an older one that comes back late is dropped.
TEST_F(Panel, ALateMeasurementIsDropped) {
  allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
  panel->refresh();
  auto first = std::move(work.jobs.front());
  work.jobs.pop_front();
  std::filesystem::remove_all(home / "Library/Caches/com.app");
  panel->refresh();
  release();
  first();
  ASSERT_TRUE(waitForPostedWork());  // its answer has come, and gone nowhere
  EXPECT_EQ(panel->quick(), 0);
}

TEST_F(Panel, ButtonsOpenTheWindowAndTheSettings) {
  for (QPushButton* button : panel->findChildren<QPushButton*>()) {
    if (button->text() == "Open Orvane") button->click();
    if (button->text() == "Settings…") button->click();
  }
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(settings, 1);
}

// While a rule run (or the command line's clean) is deleting, Quick Clean starts nothing and says why.
TEST_F(Panel, QuickCleanWaitsForNoOtherCleanup) {
  allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
  panel->refresh();
  release();
  auto held = CleanupLock::tryTake();
  ASSERT_TRUE(held);
  panel->cleanButton()->click();
  EXPECT_FALSE(panel->working());
  EXPECT_TRUE(work.jobs.empty());
  EXPECT_EQ(panel->statusLabel()->text().toStdString(), CleanupLock::busyMessage());
  EXPECT_TRUE(exists(home / "Library/Caches/com.app/blob"));
}

// A cleanup lock that can't be used refuses Quick Clean as a held one does, saying what is wrong.
TEST_F(Panel, QuickCleanRefusesAnUnusableCleanupLock) {
  allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
  panel->refresh();
  release();
  makeDirs(CleanupLock::path());
  panel->cleanButton()->click();
  EXPECT_FALSE(panel->working());
  EXPECT_TRUE(work.jobs.empty());
  EXPECT_EQ(panel->statusLabel()->text().toStdString(),
            "Orvane can't use its cleanup lock " + CleanupLock::path() +
                " (it's a folder, not a file), so it can't make sure no other cleanup runs at the same time.");
  EXPECT_TRUE(exists(home / "Library/Caches/com.app/blob"));
}

TEST(TrayPanelPlace, BesideTheIconAndWhollyInsideTheAvailableArea) {
  const QRect area(0, 28, 1280, 772);  // a top bar of 28 pixels
  const QSize panel(280, 300);
  struct Case {
    const char* what;
    QRect icon;
    QPoint at;
  };
  const Case cases[] = {
      {"in the middle of a top bar", QRect(600, 2, 24, 24), QPoint(471, 28)},
      {"at the right end of a top bar", QRect(1250, 2, 24, 24), QPoint(1000, 28)},
      {"past the right edge", QRect(1290, 2, 24, 24), QPoint(1000, 28)},
      {"at the left end", QRect(0, 2, 24, 24), QPoint(0, 28)},
      {"at the bottom right", QRect(1250, 776, 24, 24), QPoint(1000, 476)},
      {"unknown", QRect(), QPoint(1000, 28)},
  };
  for (const Case& c : cases) {
    const QPoint at = panelPosition(c.icon, panel, area);
    EXPECT_EQ(at, c.at) << c.what;
    EXPECT_TRUE(area.contains(QRect(at, panel))) << c.what;
  }
  // Taller than the screen: its top stays on the screen.
  EXPECT_EQ(panelPosition(QRect(1250, 776, 24, 24), QSize(280, 900), area).y(), 28);
}

// The next opening shows no result of the last Quick Clean: the new figure stands alone, and the
// button opens where it did the first time, the panel above the icon or below it.
TEST_F(Panel, EachOpeningStartsWithoutTheLastResult) {
  panel->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const QRect icon : {QRect(area.right() - 10, area.top(), 24, 24), QRect(area.right() - 10, area.bottom() - 24, 24, 24)}) {
    SCOPED_TRACE(icon.y());
    allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
    panel->placeBeside(icon);
    panel->show();
    release();
    ASSERT_TRUE(waitForLayout(panel.get()));
    const QRect first = panel->geometry();
    const QPoint button = panel->cleanButton()->mapToGlobal(QPoint(0, 0));
    panel->cleanButton()->click();
    release();
    release();
    ASSERT_FALSE(panel->statusLabel()->isHidden());
    panel->hide();

    allocateFile(home / "Library/Caches/com.other/blob", 64 * 1024);
    panel->placeBeside(icon);
    panel->show();
    release();
    ASSERT_TRUE(waitForLayout(panel.get()));
    EXPECT_TRUE(panel->statusLabel()->isHidden()) << panel->statusLabel()->text().toStdString();
    EXPECT_EQ(title().toStdString(), "Clean " + byteFormatter(*panel->quick()));
    EXPECT_EQ(panel->geometry(), first);
    EXPECT_EQ(panel->cleanButton()->mapToGlobal(QPoint(0, 0)), button);
    panel->cleanButton()->click();  // the second result shows at once, in the opening that ran it
    release();
    release();
    EXPECT_FALSE(panel->statusLabel()->isHidden());
    panel->hide();
  }
}

// After Quick Clean the status line appears below the button: the popup grows to hold it rather
// than squeezing the wrapped caption above, and stays inside the screen.
TEST_F(Panel, GrowsWithTheStatusLineAndStaysOnTheScreen) {
  panel->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  allocateFile(home / "Library/Caches/com.app/blob", 64 * 1024);
  panel->placeBeside(QRect(area.right() - 10, area.top(), 24, 24));
  panel->show();
  ASSERT_TRUE(waitForLayout(panel.get()));
  const int before = panel->height();
  panel->refresh();
  release();
  panel->cleanButton()->click();
  release();
  release();
  ASSERT_FALSE(panel->statusLabel()->isHidden());
  ASSERT_TRUE(waitForLayout(panel.get()));
  EXPECT_GT(panel->height(), before);
  EXPECT_TRUE(area.contains(panel->geometry())) << panel->geometry().x() << "," << panel->geometry().y();
  for (QLabel* label : panel->findChildren<QLabel*>()) {
    if (label->isHidden() || !label->wordWrap()) continue;
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
  }
}
