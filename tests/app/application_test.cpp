#include <gtest/gtest.h>

#include <cstdio>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QUrlQuery>

#include "app/MainWindow.h"
#include "app/Manual.h"
#include "app/MenuTexts.h"
#include "app/OrvaneApp.h"
#include "app/Placement.h"
#include "app/SettingsWindow.h"
#include "app/Support.h"
#include "app/TrayIcon.h"
#include "app/TrayPolicy.h"
#include "app/Updater.h"
#include "entry/Launch.h"
#include "fixtures/Fixtures.h"
#include "support/QtApp.h"
#include "ui/AppInfo.h"
#include "ui/Prefs.h"

using namespace orvane;
using namespace orvane::testing;

TEST(TrayPolicy, TheExtraNeedsBothTheSettingAndATray) {
  struct Case {
    bool login, setting, tray;
    TrayPolicy expected;
  };
  const Case cases[] = {
      {false, true, true, {true, true, false}},
      {false, true, false, {false, true, true}},   // no tray: closing the window must quit
      {false, false, true, {false, true, true}},
      {true, true, true, {true, false, false}},    // a login launch starts in the tray
      {true, true, false, {false, true, true}},    // ... but only where there is one
      {true, false, true, {false, true, true}},
  };
  for (const Case& c : cases) {
    TrayPolicy policy = trayPolicy(c.login, c.setting, c.tray);
    EXPECT_EQ(policy.extraPresent, c.expected.extraPresent) << c.login << c.setting << c.tray;
    EXPECT_EQ(policy.showWindow, c.expected.showWindow) << c.login << c.setting << c.tray;
    EXPECT_EQ(policy.quitOnLastWindowClosed, c.expected.quitOnLastWindowClosed) << c.login << c.setting << c.tray;
  }
}

TEST(SettingsPlace, CentredOverTheWindowAndInsideTheScreen) {
  const QRect area(0, 28, 1280, 772);
  const QSize size(520, 420);
  struct Case {
    const char* what;
    QRect over;
    QPoint at;
  };
  const Case cases[] = {
      {"a window in the middle", QRect(100, 100, 1000, 700), QPoint(339, 239)},
      {"a window half off the right edge", QRect(1000, 100, 1000, 700), QPoint(760, 239)},
      {"a window above the top bar", QRect(0, -300, 600, 400), QPoint(39, 28)},
      {"the screen itself", area, QPoint(379, 203)},
  };
  for (const Case& c : cases) EXPECT_EQ(centredOver(c.over, size, area), c.at) << c.what;
}

namespace {

// A build that names all three addresses; the feed is on a port nobody answers.
const Addresses everyAddress{.support = "help@example.org",
                             .guides = "https://example.org/guides",
                             .updateFeed = "http://127.0.0.1:9/version.json"};

struct ShellTest : ::testing::Test {
  FixtureHome home;
  ScopedEnv pane{"ORVANE_PANE", "overview"};  // no onboarding sheet

  ShellTest() { keepTheDashboardIdle(); }

  void TearDown() override {
    // Deleting a window deletes its menus, which are top-level widgets too.
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) windows.append(widget);
    for (const QPointer<QWidget>& widget : windows)
      if (widget) delete dynamic_cast<MainWindow*>(widget.data());
  }
};

}  // namespace

// With the menu-bar setting on (the default) but no tray to put the icon in, closing the window
// quits; where a tray exists, the application stays reachable from it.
TEST_F(ShellTest, ClosingTheLastWindowQuitsUnlessATrayKeepsTheExtra) {
  for (bool tray : {false, true}) {
    OrvaneApp shell({.words = {}, .trayAvailable = [tray] { return tray; }});
    shell.launch();
    EXPECT_EQ(QApplication::quitOnLastWindowClosed(), !tray) << tray;
    // Whatever keeps the process alive can be seen: the icon exists exactly while the extra does.
    EXPECT_EQ(shell.trayIcon() != nullptr, tray) << tray;
    ASSERT_EQ(shell.mainWindows().size(), 1u);
    EXPECT_TRUE(shell.mainWindows().front()->isVisible());
    shell.mainWindows().front()->close();
  }
}

TEST_F(ShellTest, TheSettingIsReadWhenTheWindowCloses) {
  OrvaneApp shell({.words = {}, .trayAvailable = [] { return true; }});
  shell.launch();
  EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
  Prefs::setBool(Prefs::Key::menuBarEnabled, false);
  shell.mainWindows().front()->close();
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

TEST_F(ShellTest, ALoginLaunchStaysInTheTrayOnlyWhereThereIsOne) {
  for (bool tray : {true, false}) {
    OrvaneApp shell({.words = {std::string(Launch::loginArgument)}, .trayAvailable = [tray] { return tray; }});
    EXPECT_TRUE(shell.launchedAtLogin());
    shell.launch();
    ASSERT_EQ(shell.mainWindows().size(), 1u);
    EXPECT_EQ(shell.mainWindows().front()->isVisible(), !tray) << tray;
    // The tray panel brings the same window back.
    EXPECT_EQ(shell.openMainWindow(), shell.mainWindows().front().data());
    EXPECT_TRUE(shell.mainWindows().front()->isVisible());
    shell.mainWindows().front()->close();
  }
}

// In a build with a feed and outside demonstration mode the update check is offered; Settings…
// opens the one settings window.
TEST_F(ShellTest, MenuCommandsReachTheUpdaterAndTheSettings) {
  OrvaneApp shell({.words = {}, .trayAvailable = [] { return false; }, .addresses = everyAddress});
  shell.launch();
  auto* updates = shell.mainWindows().front()->findChild<QAction*>("checkForUpdates");
  ASSERT_NE(updates, nullptr);
  EXPECT_TRUE(updates->isEnabled());
  auto* settings = shell.mainWindows().front()->findChild<QAction*>("settings");
  ASSERT_NE(settings, nullptr);
  settings->trigger();
  SettingsWindow* window = shell.settingsWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // It opens over the main window, not wherever a window manager would put it.
  const QRect area = window->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(window->frameGeometry()))
      << window->frameGeometry().x() << "," << window->frameGeometry().y() << " " << window->frameGeometry().width()
      << "×" << window->frameGeometry().height() << " in " << area.width() << "×" << area.height();
  EXPECT_TRUE(shell.mainWindows().front()->frameGeometry().contains(window->frameGeometry().center()));
  EXPECT_EQ(shell.openSettings("privacy"), window);
  EXPECT_EQ(window->tabs()->currentIndex(), 3);
  window->close();  // a closed settings window is deleted, and the shell lets go of it
  EXPECT_TRUE(processEventsUntil([&] { return shell.settingsWindow() == nullptr; }));
}

// Switching the menu-bar setting takes the tray icon away at once (and closing the window then
// quits), and brings it back.
TEST_F(ShellTest, TheTrayIconFollowsTheSetting) {
  OrvaneApp shell({.words = {}, .trayAvailable = [] { return true; }});
  shell.launch();
  ASSERT_NE(shell.trayIcon(), nullptr);
  EXPECT_EQ(shell.trayIcon()->toolTip().left(9), "Orvane — ");
  Prefs::setBool(Prefs::Key::menuBarShowsFree, false);
  shell.applyMenuBarSetting();
  EXPECT_EQ(shell.trayIcon()->toolTip(), "Orvane");
  Prefs::setBool(Prefs::Key::menuBarEnabled, false);
  shell.applyMenuBarSetting();
  EXPECT_EQ(shell.trayIcon(), nullptr);
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
  Prefs::setBool(Prefs::Key::menuBarEnabled, true);
  shell.applyMenuBarSetting();
  EXPECT_NE(shell.trayIcon(), nullptr);
  EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
  ASSERT_NE(shell.trayIcon()->panel(), nullptr);
  shell.mainWindows().front()->close();
}

namespace {

// The menu bar's menus by title, each with its actions' object names in order (separators as "-").
std::vector<std::pair<QString, std::vector<std::string>>> menuBar(const MainWindow& window) {
  std::vector<std::pair<QString, std::vector<std::string>>> menus;
  for (QAction* menu : window.menuBar()->actions()) {
    std::vector<std::string> names;
    for (QAction* action : menu->menu()->actions())
      names.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
    menus.emplace_back(menu->text(), names);
  }
  return menus;
}

QAction* action(const MainWindow& window, const char* name) {
  QAction* found = window.findChild<QAction*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

}  // namespace

// File, Edit and Help as GNOME's and KDE's programs have them, no menu named after the program,
// and each command with the shortcut Linux programs give it.
TEST_F(ShellTest, TheMenuBarIsLaidOutAsOnLinux) {
  OrvaneApp shell({.words = {}, .trayAvailable = [] { return false; }, .addresses = everyAddress});
  shell.launch();
  const MainWindow& window = *shell.mainWindows().front();
  using Menus = std::vector<std::pair<QString, std::vector<std::string>>>;
  EXPECT_EQ(menuBar(window), (Menus{{"&File", {"closeWindow", "-", "quit"}},
                                    {"&Edit", {"settings"}},
                                    {"&Help", {"manual", "guides", "contactSupport", "checkForUpdates", "-", "about"}}}));
  const struct {
    const char* name;
    const char* text;
    QKeySequence shortcut;
  } commands[] = {
      {"closeWindow", "&Close Window", QKeySequence("Ctrl+W")},
      {"quit", "&Quit", QKeySequence("Ctrl+Q")},
      {"settings", "&Settings…", QKeySequence("Ctrl+,")},
      {"manual", "Orvane &Manual", QKeySequence()},
      {"guides", "Orvane &Guides", QKeySequence("F1")},
      {"contactSupport", "Contact &Support…", QKeySequence()},
      {"checkForUpdates", "Check for &Updates…", QKeySequence()},
      {"about", "&About Orvane", QKeySequence()},
  };
  for (const auto& c : commands) {
    QAction* found = action(window, c.name);
    if (!found) continue;
    EXPECT_EQ(found->text().toStdString(), c.text);
    EXPECT_EQ(found->shortcut(), c.shortcut) << c.name << ": " << found->shortcut().toString().toStdString();
  }
  shell.mainWindows().front()->close();
}

// F1 opens the manual the package installs through the desktop's opener of addresses, and knows
// whether it opened: where the opener says it couldn't (xdg-open exits 3 on a desktop with no help
// browser for man: addresses) or there is no opener, a message says how to read it in a terminal.
// QDesktopServices answered "opened" as soon as xdg-open had started, and nothing happened.
TEST_F(ShellTest, F1OpensTheManualOrSaysWhereItIs) {
  OrvaneApp shell({.words = {}, .trayAvailable = [] { return false; }, .addresses = Addresses{}});
  shell.launch();
  MainWindow& window = *shell.mainWindows().front();
  QAction* manual = action(window, "manual");
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(manual->shortcut(), QKeySequence(Qt::Key_F1));
  TempDir tools;
  const struct {
    const char* opener;
    int status;  // of a stand-in for xdg-open; -1: there is none
    bool says;
  } cases[] = {{"opens it", 0, false}, {"finds no help browser", 3, true}, {"isn't there", -1, true}};
  for (const auto& c : cases) {
    const std::string asked = tools / "asked";
    std::remove(asked.c_str());
    setManualOpener(c.status < 0 ? tools / "no-such-opener"
                                 : fakeTool(tools.path(), "opener", "printf %s \"$*\" >'" + asked +
                                                                        "'\nexit " + std::to_string(c.status)));
    manual->trigger();
    EXPECT_TRUE(processEventsUntil([] { return !qApp->findChild<QObject*>("manualOpener"); })) << c.opener;
    setManualOpener("");
    if (c.status >= 0) {
      EXPECT_EQ(readFile(asked), "man:orvane") << c.opener;
    }
    auto* box = window.findChild<QMessageBox*>("manualBox");
    EXPECT_EQ(box != nullptr, c.says) << c.opener;
    if (!box) continue;
    EXPECT_TRUE(box->text().endsWith("man orvane")) << box->text().toStdString();
    delete box;
  }
  window.close();
}

// One opener runs at a time and one box shows: pressed again while the opener hasn't finished (it
// may never: five presses left five behind, and nothing showed), F1 starts no other and the box
// says the manual is on its way; the opener's end says what it found in that same box, and F1 with
// the box open brings no second one on top. An opener that opens it closes the box.
TEST_F(ShellTest, TheManualHasOneOpenerAndOneBox) {
  OrvaneApp shell({.words = {}, .trayAvailable = [] { return false; }, .addresses = Addresses{}});
  shell.launch();
  MainWindow& window = *shell.mainWindows().front();
  QAction* manual = action(window, "manual");
  ASSERT_NE(manual, nullptr);
  TempDir tools;
  const std::string go = tools / "go";
  const auto openers = [] { return qApp->findChildren<QObject*>("manualOpener").size(); };
  const auto boxes = [&window] { return window.findChildren<QMessageBox*>("manualBox"); };
  const auto ended = [&] { return processEventsUntil([&] { return openers() == 0; }); };

  // It waits until told to end (a minute at most, should the test stop before it tells it).
  setManualOpener(fakeTool(tools.path(), "waits",
                           "i=0\nwhile [ ! -e '" + go + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\nexit 3"));
  for (int press = 0; press < 5; ++press) manual->trigger();
  EXPECT_EQ(openers(), 1u);
  EXPECT_EQ(boxes().size(), 1u);
  for (QMessageBox* box : boxes()) EXPECT_EQ(box->text(), MenuTexts::manualPending());
  writeFile(go, "");
  ASSERT_TRUE(ended());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes().front()->text(), MenuTexts::manualUnavailable());

  setManualOpener(fakeTool(tools.path(), "finds-none", "exit 3"));
  manual->trigger();
  ASSERT_TRUE(ended());
  EXPECT_EQ(boxes().size(), 1u);

  setManualOpener(fakeTool(tools.path(), "opens", "exit 0"));
  manual->trigger();
  ASSERT_TRUE(ended());
  EXPECT_TRUE(processEventsUntil([&] { return boxes().empty(); }));
  setManualOpener("");
  window.close();
}

// A build that names no address (the default) offers nothing that would lead there: no guides, no
// mail, no update check in the menu or the settings, no address in Settings › Privacy, no daily
// check; the About box says that the package manager brings new versions. Each address the build
// names brings back its own entries only.
TEST_F(ShellTest, NothingPointsAtAnAddressTheBuildDoesNotName) {
  const auto packageManager = [](const QString& text) { return text.contains("package manager"); };
  {
    OrvaneApp shell({.words = {}, .trayAvailable = [] { return false; }, .addresses = Addresses{}});
    shell.launch();
    MainWindow& window = *shell.mainWindows().front();
    const auto menus = menuBar(window);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[2].second, (std::vector<std::string>{"manual", "-", "about"}));
    EXPECT_FALSE(shell.offersUpdateCheck());
    EXPECT_TRUE(shell.updater().inert());
    Prefs::setBool("automaticUpdateChecks", true);
    EXPECT_FALSE(shell.updater().check([](const UpdateFeed::Result&) { ADD_FAILURE() << "checked"; }));

    action(window, "about")->trigger();
    auto* about = window.findChild<QMessageBox*>("aboutBox");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->text().startsWith(QString::fromStdString(versionLine()))) << about->text().toStdString();
    EXPECT_TRUE(packageManager(about->text())) << about->text().toStdString();
    about->close();

    SettingsWindow* settings = shell.openSettings("updates");
    std::vector<QString> tabs;
    for (int i = 0; i < settings->tabs()->count(); ++i) tabs.push_back(settings->tabs()->tabText(i));
    EXPECT_EQ(tabs, (std::vector<QString>{"General", "Automation", "Privacy"}));
    EXPECT_EQ(settings->tabs()->currentIndex(), 0) << "no Updates tab to show";
    shell.openSettings("privacy");
    EXPECT_EQ(settings->tabs()->currentWidget()->objectName(), "privacy");
    EXPECT_EQ(settings->findChild<QPushButton*>("privacyQuestions"), nullptr);
    for (const QLabel* label : settings->tabs()->currentWidget()->findChildren<QLabel*>()) {
      EXPECT_FALSE(label->text().contains('@')) << label->text().toStdString();
      EXPECT_FALSE(label->text().contains("check for updates")) << label->text().toStdString();
    }
    settings->close();
    window.close();
  }
  {
    OrvaneApp shell(
        {.words = {}, .trayAvailable = [] { return false; }, .addresses = Addresses{.support = "help@example.org"}});
    shell.launch();
    MainWindow& window = *shell.mainWindows().front();
    EXPECT_EQ(menuBar(window)[2].second, (std::vector<std::string>{"manual", "contactSupport", "-", "about"}));
    SettingsWindow* settings = shell.openSettings("privacy");
    auto* questions = settings->findChild<QPushButton*>("privacyQuestions");
    ASSERT_NE(questions, nullptr);
    EXPECT_EQ(questions->text(), "Questions? Email help@example.org");
    settings->close();
    window.close();
  }
  {
    OrvaneApp shell({.words = {}, .trayAvailable = [] { return false; }, .addresses = everyAddress});
    shell.launch();
    MainWindow& window = *shell.mainWindows().front();
    action(window, "about")->trigger();
    auto* about = window.findChild<QMessageBox*>("aboutBox");
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(packageManager(about->text())) << about->text().toStdString();
    about->close();
    EXPECT_EQ(shell.openSettings("updates")->tabs()->currentWidget()->objectName(), "updates");
    shell.settingsWindow()->close();
    window.close();
  }
}

TEST(Support, TheMailCarriesSubjectAndABodyWithVersionAndSystem) {
  QUrl url = supportMailUrl("help@example.org", "Orvane support & more", "1.2.0", "Debian 12 (kernel 6.1)");
  EXPECT_EQ(url.scheme(), "mailto");
  EXPECT_EQ(url.path(), "help@example.org");
  QUrlQuery query(url);
  EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Orvane support & more");
  EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(),
            "\n\n—\nOrvane 1.2.0, Linux Debian 12 (kernel 6.1)");
  const QList<QPair<QString, QString>> items = query.queryItems();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].first, "subject");
  EXPECT_EQ(items[1].first, "body");
  EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains(' '));
}
