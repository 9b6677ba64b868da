#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "app/LoginItem.h"
#include "app/SettingsWindow.h"
#include "app/Updater.h"
#include "core/CleanupLock.h"
#include "fixtures/Fixtures.h"
#include "support/QtApp.h"
#include "ui/Prefs.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// A settings window on a fixture home whose rule runs, login item and tray are the test's.
struct Settings : ::testing::Test {
  FixtureHome home;
  Background::Completion pending;
  bool refuseRuns = false;
  int runs = 0;
  std::vector<bool> loginCalls;
  bool loginOn = false;
  bool realLogin = false;  // the window's own login item, on the fixture home's disk
  int menuBarChanges = 0;
  bool tray = true;
  Updater updater{{QUrl("http://127.0.0.1:9/never"), "1.0.0"}};
  std::unique_ptr<SettingsWindow> window;

  void open() {
    SettingsWindow::Seams seams{
        .runRules = [this](bool notify, Background::Completion completion) {
          EXPECT_FALSE(notify);
          if (refuseRuns) {
            completion(CleanupLock::busyMessage());
            return false;
          }
          ++runs;
          pending = std::move(completion);
          return true;
        },
        .loginEnabled = [this] { return loginOn; },
        .setLogin = [this](bool on) -> std::optional<Failure> {
          loginCalls.push_back(on);
          loginOn = on;
          return std::nullopt;
        },
        .menuBarChanged = [this] { ++menuBarChanges; },
        .trayAvailable = [this] { return tray; },
        .updater = &updater};
    if (realLogin) seams.loginEnabled = nullptr, seams.setLogin = nullptr;
    window = std::make_unique<SettingsWindow>(std::move(seams));
  }
  template <class T>
  T* control(const char* name) const {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
};

}  // namespace

// The Updates tab is there in a build with a version feed, as here.
TEST_F(Settings, FourTabsWithTheirSymbols) {
  open();
  EXPECT_EQ(window->objectName(), "settings");
  EXPECT_EQ(window->size(), QSize(520, 420));
  const std::vector<std::pair<QString, QString>> expected = {
      {"General", "gearshape"}, {"Automation", "clock.arrow.circlepath"}, {"Updates", "arrow.down.circle"}, {"Privacy", "hand.raised"}};
  ASSERT_EQ(window->tabs()->count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(window->tabs()->tabText(i), expected[i].first);
    EXPECT_EQ(window->tabs()->widget(i)->property("symbol").toString(), expected[i].second);
  }
  EXPECT_EQ(SettingsWindow::tabNamed("privacy"), SettingsWindow::Tab::privacy);
  EXPECT_FALSE(SettingsWindow::tabNamed("Privacy").has_value());
}

// The tray icon carries no text beside it here: the free space goes into its tooltip, and the
// toggles say so. On a desktop without a tray a note says that no icon can appear.
TEST_F(Settings, TheTrayTogglesSayWhereTheFreeSpaceGoes) {
  for (bool available : {true, false}) {
    tray = available;
    open();
    EXPECT_EQ(control<QCheckBox>(Prefs::Key::menuBarEnabled)->text(), "Show an icon in the system tray");
    EXPECT_EQ(control<QCheckBox>(Prefs::Key::menuBarShowsFree)->text(), "Show free space in the tray icon's tooltip");
    EXPECT_EQ(window->findChild<QLabel*>("noTray") != nullptr, !available);
  }
}

// Controls start at the registered defaults, write their keys at once, and switch off what
// depends on them without changing its value.
TEST_F(Settings, DisabledStatesFollowTheirToggles) {
  open();
  auto* menuBar = control<QCheckBox>(Prefs::Key::menuBarEnabled);
  auto* showFree = control<QCheckBox>(Prefs::Key::menuBarShowsFree);
  auto* alert = control<QCheckBox>(Prefs::Key::lowSpaceAlert);
  auto* gigabytes = control<QSpinBox>(Prefs::Key::lowSpaceGB);
  auto* leftovers = control<QCheckBox>(Prefs::Key::ruleProjectLeftovers);
  auto* days = control<QSpinBox>(Prefs::Key::ruleProjectLeftoverDays);
  EXPECT_TRUE(menuBar->isChecked() && showFree->isChecked() && alert->isChecked());
  EXPECT_EQ(gigabytes->value(), 20);
  EXPECT_EQ(days->value(), 60);
  EXPECT_FALSE(days->isEnabled());

  menuBar->setChecked(false);
  EXPECT_FALSE(Prefs::boolValue(Prefs::Key::menuBarEnabled));
  EXPECT_FALSE(showFree->isEnabled());
  EXPECT_TRUE(showFree->isChecked());
  EXPECT_EQ(menuBarChanges, 1);
  alert->setChecked(false);
  EXPECT_FALSE(gigabytes->isEnabled());
  leftovers->setChecked(true);
  EXPECT_TRUE(days->isEnabled());
  EXPECT_TRUE(Prefs::boolValue(Prefs::Key::ruleProjectLeftovers));

  control<QCheckBox>("login")->setChecked(true);
  control<QCheckBox>("login")->setChecked(false);
  EXPECT_EQ(loginCalls, (std::vector<bool>{true, false}));
}

// Typed values off the step land on the nearest step, as the arrows would have left them.
TEST_F(Settings, TypedValuesSnapToTheStep) {
  open();
  const struct {
    const char* key;
    QString typed;
    int value;
  } cases[] = {
      {Prefs::Key::lowSpaceGB, "12 GB", 10},  {Prefs::Key::lowSpaceGB, "13", 15},
      {Prefs::Key::lowSpaceGB, "500 GB", 500}, {Prefs::Key::ruleProjectLeftoverDays, "10 days", 7},
      {Prefs::Key::ruleProjectLeftoverDays, "12 days", 14}, {Prefs::Key::ruleProjectLeftoverDays, "365 days", 365}, {Prefs::Key::ruleProjectLeftoverDays, "363 days", 364},
  };
  for (const auto& c : cases) {
    auto* spin = control<QSpinBox>(c.key);
    auto* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(c.typed);
    spin->interpretText();
    EXPECT_EQ(spin->value(), c.value) << c.typed.toStdString();
    EXPECT_EQ(Prefs::intValue(c.key), c.value) << c.typed.toStdString();
  }
}

TEST_F(Settings, SteppersStopAtTheirEndsAndMoveInTheirSteps) {
  open();
  auto* gigabytes = control<QSpinBox>(Prefs::Key::lowSpaceGB);
  gigabytes->stepUp();
  EXPECT_EQ(Prefs::intValue(Prefs::Key::lowSpaceGB), 25);
  EXPECT_EQ(gigabytes->text(), "25 GB");
  for (int i = 0; i < 200; ++i) gigabytes->stepUp();
  EXPECT_EQ(gigabytes->value(), 500);
  for (int i = 0; i < 200; ++i) gigabytes->stepDown();
  EXPECT_EQ(gigabytes->value(), 5);
  EXPECT_EQ(Prefs::intValue(Prefs::Key::lowSpaceGB), 5);

  auto* days = control<QSpinBox>(Prefs::Key::ruleProjectLeftoverDays);
  days->stepUp();
  EXPECT_EQ(days->value(), 67);  // a week from the default of 60
  EXPECT_EQ(days->text(), "67 days");
  for (int i = 0; i < 100; ++i) days->stepUp();
  EXPECT_EQ(days->value(), 365);
  for (int i = 0; i < 100; ++i) days->stepDown();
  EXPECT_EQ(days->value(), 7);
}

// A value stored outside the window shows as the nearest end (or no choice) and stays stored
// until the user changes the control.
TEST_F(Settings, ValuesFromOutsideTheWindowAreKept) {
  Prefs::setInt(Prefs::Key::ruleIntervalDays, 3);
  Prefs::setInt(Prefs::Key::lowSpaceGB, 0);
  open();
  auto* picker = control<QComboBox>("interval");
  EXPECT_EQ(picker->currentIndex(), -1);
  ASSERT_EQ(picker->count(), 3);
  EXPECT_EQ(picker->itemText(0), "Every day");
  EXPECT_EQ(picker->itemText(2), "Every month");
  EXPECT_EQ(Prefs::intValue(Prefs::Key::ruleIntervalDays), 3);
  EXPECT_EQ(control<QSpinBox>(Prefs::Key::lowSpaceGB)->value(), 5);
  EXPECT_EQ(Prefs::intValue(Prefs::Key::lowSpaceGB), 0);

  picker->setCurrentIndex(2);
  Q_EMIT picker->activated(2);
  EXPECT_EQ(Prefs::intValue(Prefs::Key::ruleIntervalDays), 30);

  Prefs::setInt(Prefs::Key::ruleIntervalDays, 1);
  open();
  EXPECT_EQ(control<QComboBox>("interval")->currentText(), "Every day");
}

// What the steppers show of a value stored outside their range is what the scheduler uses.
TEST_F(Settings, SteppersShowStoredValuesAsTheSchedulerUsesThem) {
  const struct {
    const char* key;
    long long stored;
    int shown;
    int (*used)(long long);
  } cases[] = {
      {Prefs::Key::lowSpaceGB, 1, 5, Schedule::lowSpaceGigabytes},
      {Prefs::Key::lowSpaceGB, 1LL << 40, 500, Schedule::lowSpaceGigabytes},
      {Prefs::Key::lowSpaceGB, 35, 35, Schedule::lowSpaceGigabytes},
      {Prefs::Key::ruleProjectLeftoverDays, 1000, 365, Schedule::leftoverDays},
      {Prefs::Key::ruleProjectLeftoverDays, 1, 7, Schedule::leftoverDays},
  };
  for (const auto& c : cases) {
    Prefs::setInt(c.key, c.stored);
    open();
    EXPECT_EQ(control<QSpinBox>(c.key)->value(), c.shown) << c.key << " " << c.stored;
    EXPECT_EQ(c.used(c.stored), c.shown) << c.key << " " << c.stored;
    EXPECT_EQ(Prefs::intValue(c.key), c.stored) << "kept until the user changes it";
  }
}

TEST_F(Settings, RunNowShowsRunningThenTheResult) {
  open();
  auto* run = control<QPushButton>("runNow");
  auto* status = control<QLabel>("runStatus");
  EXPECT_FALSE(run->isEnabled());
  control<QCheckBox>(Prefs::Key::ruleMergedWorktrees)->setChecked(true);
  EXPECT_TRUE(run->isEnabled());
  run->click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(status->text(), "Running…");
  pending("Auto-clean found nothing to remove.");
  EXPECT_EQ(status->text(), "Auto-clean found nothing to remove.");
  // The run words its message as the line shows it (a name's line break written out, a tool's lines
  // as lines: Scheduler.RunNowHearsNamesWrittenOutAndAToolsLinesAsLines), and the line shows it so.
  run->click();
  pending("Auto-clean removed nothing. 2 failed: line1\\nline2: couldn't delete · repo: fatal: a\nhint: b");
  EXPECT_EQ(status->text(), "Auto-clean removed nothing. 2 failed: line1\\nline2: couldn't delete · repo: fatal: a\nhint: b");

  // A refused run answers at once with why; the line says so instead of waiting for ever.
  refuseRuns = true;
  run->click();
  EXPECT_EQ(status->text().toStdString(), CleanupLock::busyMessage());

  // A result that comes back after the window closed touches nothing.
  refuseRuns = false;
  run->click();
  window.reset();
  pending("Auto-clean freed 1 GB (1 item).");

  open();
  control<QCheckBox>(Prefs::Key::ruleMergedWorktrees)->setChecked(false);
  EXPECT_FALSE(control<QPushButton>("runNow")->isEnabled());
}

// Escape closes the window, as it closes a dialog, wherever the focus is in it.
TEST_F(Settings, EscapeClosesTheWindow) {
  for (const char* focused : {"", "ruleMergedWorktrees", "lowSpaceGB"}) {
    open();
    window->show();
    QWidget* target = *focused ? control<QWidget>(focused) : window.get();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << focused;
  }
}

TEST_F(Settings, UpdatesAreOffUntilTurnedOn) {
  open();
  auto* automatic = control<QCheckBox>("automaticUpdates");
  EXPECT_FALSE(automatic->isChecked());
  EXPECT_FALSE(updater.automatic());
  EXPECT_TRUE(control<QPushButton>("checkNow")->isEnabled());
}

// Whatever stands in the login entry's place (a link, a FIFO, a folder), ticking the box writes
// nothing and leaves it unticked, as the entry is on disk, with the reason under it as plain text;
// the window opened next shows it unticked too. With the place clear it turns on and off.
TEST_F(Settings, TheLoginBoxShowsTheEntryAsItIsOnDisk) {
  namespace fs = std::filesystem;
  realLogin = true;
  const std::string entry = LoginItem::entryPath(), folder = fs::path(entry).parent_path();
  writeFile(home / "Documents/thesis.txt", "chapter one");
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a link", [&] { fs::create_symlink(home / "Documents/thesis.txt", entry); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); }},
      {"a folder", [&] { makeDirs(entry); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    makeDirs(folder);
    c.plant();
    open();
    auto* login = control<QCheckBox>("login");
    auto* problem = control<QLabel>("loginProblem");
    ASSERT_TRUE(login && problem);
    EXPECT_FALSE(login->isChecked());
    EXPECT_TRUE(problem->isHidden());
    login->click();
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(problem->isHidden());
    EXPECT_EQ(problem->textFormat(), Qt::PlainText);
    EXPECT_TRUE(problem->text().startsWith("Couldn't turn this on: " + QString::fromStdString(entry) + " "))
        << problem->text().toStdString();
    EXPECT_EQ(readFile(home / "Documents/thesis.txt"), "chapter one");
    open();
    EXPECT_FALSE(control<QCheckBox>("login")->isChecked());
  }

  fs::remove_all(folder);
  open();
  auto* login = control<QCheckBox>("login");
  login->click();
  EXPECT_TRUE(login->isChecked());
  EXPECT_TRUE(control<QLabel>("loginProblem")->isHidden());
  EXPECT_TRUE(fs::is_regular_file(entry));
  login->click();
  EXPECT_FALSE(login->isChecked());
  EXPECT_FALSE(exists(entry));
}

// Two Settings windows open at once: turning the login item on or off in one shows in the other's
// box, as the entry is on disk.
TEST_F(Settings, EveryOpenWindowsLoginBoxFollowsAChange) {
  realLogin = true;
  open();
  std::unique_ptr<SettingsWindow> first = std::move(window);
  open();
  auto* mine = control<QCheckBox>("login");
  QCheckBox* theirs = first->findChild<QCheckBox*>("login");
  ASSERT_TRUE(mine && theirs);
  EXPECT_FALSE(theirs->isChecked());
  mine->click();
  EXPECT_TRUE(mine->isChecked());
  EXPECT_TRUE(theirs->isChecked());
  theirs->click();
  EXPECT_FALSE(theirs->isChecked());
  EXPECT_FALSE(mine->isChecked());
}
