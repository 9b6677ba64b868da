// The desktop turns light or dark while Orvane runs (the portal's SettingChanged, as a desktop does
// at sunset): the palette changes under the windows as they are.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/Appearance.h"
#include "app/DesktopAppearance.h"
#include "app/MainWindow.h"
#include "app/OrvaneApp.h"
#include "app/SettingsWindow.h"
#include "app/TrayPanel.h"
#include "fixtures/Fixtures.h"
#include "screens/onboarding/OnboardingView.h"
#include "support/QtApp.h"
#include "ui/Services.h"
#include "ui/design/Confirm.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Starts in light, as a start that read the desktop's choice does; the platform's palette again
// after.
struct Appearances : ::testing::Test {
  const QPalette platform = QApplication::palette();
  FixtureHome home;

  void SetUp() override {
    applyAppearance(Appearance::light);
    keepTheDashboardIdle();
  }
  void TearDown() override {
    QApplication::setPalette(platform);
    runQueuedEvents();
  }
  // As the application follows the portal's change: the palette goes out to every widget through
  // posted events.
  void turn(Appearance appearance) {
    applyDesktopChoice(appearance, platform);
    runQueuedEvents();
    runQueuedEvents();
  }
};

bool dark(const QWidget* widget) { return widget->palette().color(QPalette::Window).lightness() < 128; }

// A main window on the Projects screen, shown, its samples listed.
std::unique_ptr<MainWindow> projectsWindow() {
  auto window = std::make_unique<MainWindow>(MainWindow::Start{.pane = Pane::projects}, Services::samples());
  window->show();
  EXPECT_TRUE(finishBackgroundWork());
  EXPECT_TRUE(waitForUpdates(window.get()));
  EXPECT_EQ(window->pane(), Pane::projects);
  return window;
}

// What is open over `screen` after the desktop turned dark: still open, in the new colours, over
// the same screen.
void expectStillOpen(const QPointer<QWidget>& open, MainWindow& window, QWidget* screen) {
  ASSERT_FALSE(open.isNull());
  EXPECT_TRUE(open->isVisible());
  EXPECT_TRUE(dark(open));
  EXPECT_EQ(window.detail(), screen);
}

}  // namespace

// What is open on the Projects screen when the desktop turns dark stays open, over the same screen,
// in the new colours: Add Folder's file dialog (its own event loop on the stack, over the screen
// that is its parent), a confirmation and a menu.
TEST_F(Appearances, WhatIsOpenStaysOpenAtAChange) {
  auto window = projectsWindow();
  QWidget* screen = window->detail();
  ASSERT_NE(screen, nullptr);

  {
    SCOPED_TRACE("a file dialog");
    auto* add = screen->findChild<QAbstractButton*>("addFolder");
    ASSERT_NE(add, nullptr);
    bool changed = false;
    QTimer::singleShot(0, window.get(), [&] {
      QPointer<QWidget> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr) << "Add Folder opened no file dialog";
      turn(Appearance::dark);
      changed = true;
      expectStillOpen(dialog, *window, screen);
      static_cast<QFileDialog*>(dialog.data())->reject();
    });
    add->click();
    EXPECT_TRUE(changed);
    turn(Appearance::light);
  }
  const std::pair<const char*, std::function<QWidget*()>> opened[] = {
      {"a confirmation",
       [&] { return confirm(screen, {.title = "Delete 3 items immediately?", .destructive = "Delete"}, [] {}); }},
      {"a menu",
       [&] {
         auto* menu = new QMenu(screen);
         menu->setAttribute(Qt::WA_DeleteOnClose);
         menu->addAction("Reveal in Files");
         menu->popup(screen->mapToGlobal(QPoint(40, 40)));
         return menu;
       }},
  };
  for (const auto& [what, open] : opened) {
    SCOPED_TRACE(what);
    QPointer<QWidget> shown = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.data()));
    turn(Appearance::dark);
    expectStillOpen(shown, *window, screen);
    if (shown) shown->close();
    turn(Appearance::light);
  }
}

// The application's windows take the new palette where they stand: the main window on the same
// screen, its sidebar (a shade apart from the window) with it, and the settings window on the same
// tab.
TEST_F(Appearances, TheApplicationsWindowsStayWhereTheyAre) {
  ScopedEnv pane{"ORVANE_PANE", "trash"};
  OrvaneApp shell({.words = {}, .trayAvailable = [] { return false; }});
  shell.launch();
  MainWindow* window = shell.mainWindows().front();
  QWidget* screen = window->detail();
  SettingsWindow* settings = shell.openSettings("privacy");
  QWidget* sidebar = window->findChild<QWidget*>("sidebar");
  ASSERT_NE(sidebar, nullptr);
  EXPECT_FALSE(dark(sidebar));

  turn(Appearance::dark);
  EXPECT_TRUE(dark(sidebar));
  EXPECT_NE(sidebar->palette().color(QPalette::Window), window->palette().color(QPalette::Window)) << "a shade apart";
  EXPECT_EQ(window->pane(), Pane::trash);
  EXPECT_EQ(window->detail(), screen);
  EXPECT_EQ(shell.settingsWindow(), settings);
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(settings->tabs()->currentWidget()->objectName(), "privacy");
  EXPECT_TRUE(dark(settings));
  settings->close();
  window->close();
}

namespace {

// How two pictures of a window differ: none, or how many pixels and where.
std::string difference(const QImage& turned, const QImage& made) {
  if (turned.size() != made.size()) return "of another size";
  long long pixels = 0;
  QRect where;
  for (int y = 0; y < made.height(); ++y)
    for (int x = 0; x < made.width(); ++x)
      if (turned.pixel(x, y) != made.pixel(x, y)) {
        ++pixels;
        where |= QRect(x, y, 1, 1);
      }
  if (pixels == 0) return "";
  return std::to_string(pixels) + " pixels apart, within " + std::to_string(where.x()) + "," +
         std::to_string(where.y()) + " " + std::to_string(where.width()) + "×" + std::to_string(where.height());
}

// A window of the application, made, shown and at rest.
using Make = std::function<std::unique_ptr<QWidget>()>;

// The texts of a window's labels, in the order of its widgets.
std::vector<QString> texts(const QWidget& window) {
  std::vector<QString> found;
  for (const QLabel* label : window.findChildren<QLabel*>()) found.push_back(label->text());
  return found;
}

// Two windows made alike may still say something else where the words come from a clock (a scan
// "scanned in 0.1 s"): the second says what the first said, so that only colours tell them apart.
void sayTheSame(QWidget& window, const std::vector<QString>& said) {
  const QList<QLabel*> labels = window.findChildren<QLabel*>();
  if (static_cast<std::size_t>(labels.size()) != said.size()) return;
  for (qsizetype i = 0; i < labels.size(); ++i)
    if (labels[i]->text() != said[static_cast<std::size_t>(i)]) labels[i]->setText(said[static_cast<std::size_t>(i)]);
}

// The window once it has come to rest: what its background work brought is shown, and what that
// started in turn too, until two pictures in a row agree.
QImage picture(QWidget& window) {
  QImage last;
  for (int turn = 0; turn < 20; ++turn) {
    EXPECT_TRUE(finishBackgroundWork());
    EXPECT_TRUE(waitForUpdates(&window));
    EXPECT_TRUE(waitForLayout(&window));
    QImage now = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (now == last) return now;
    last = std::move(now);
  }
  ADD_FAILURE() << "the window never came to rest";
  return last;
}

}  // namespace

// Every window turned dark where it stands looks as one made dark: nothing keeps a colour of the
// light palette it was made in (a tinted symbol, a text tone, the sidebar's shade, a link, a
// chart's "everything else", a button filled with the accent).
TEST_F(Appearances, AWindowTurnedDarkLooksAsOneMadeDark) {
  std::vector<std::pair<std::string, Make>> windows;
  for (const Pane pane : allPanes())
    windows.emplace_back(std::string(rawValue(pane)), [pane]() -> std::unique_ptr<QWidget> {
      return std::make_unique<MainWindow>(MainWindow::Start{.pane = pane}, Services::samples());
    });
  windows.emplace_back("settings", [] { return std::make_unique<SettingsWindow>(); });
  windows.emplace_back("tray panel", [] { return std::make_unique<TrayPanel>(TrayPanel::Seams{.services = Services::samples()}); });
  windows.emplace_back("onboarding", []() -> std::unique_ptr<QWidget> {
    const ScreenContext context{.services = Services::samples(), .dismiss = [] {}};
    return std::unique_ptr<QWidget>(screens::makeOnboarding(context, nullptr));
  });
  for (const auto& [name, make] : windows) {
    SCOPED_TRACE(name);
    turn(Appearance::light);
    QImage turned;
    std::vector<QString> said;
    {
      std::unique_ptr<QWidget> window = make();
      window->show();
      picture(*window);
      turn(Appearance::dark);
      turned = picture(*window);
      said = texts(*window);
    }
    QImage made;
    {
      std::unique_ptr<QWidget> window = make();
      window->show();
      picture(*window);
      sayTheSame(*window, said);
      made = picture(*window);
    }
    EXPECT_EQ(difference(turned, made), "");
  }
}
