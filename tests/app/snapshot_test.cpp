/*
 * Tests the snapshot feature, from parsing its settings to running the whole program. It checks
 * how the delay and appearance texts are parsed and how the request is read from an environment
 * lookup. It checks capturing a main window, or the sheet on it, into a PNG, and running the
 * executable offscreen with the snapshot variables set. The unit tests pass an Ends recorder in
 * place of the application's quit and exit, so they can see which one was called, and with what
 * status, without ending the test process.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QDialog>
#include <QImage>
#include <QMainWindow>

#include "app/Snapshot.h"
#include "fixtures/Fixtures.h"
#include "support/QtApp.h"

using namespace orvane;
using namespace orvane::testing;

TEST(Snapshot, TheDelayIsADecimalNumberElseSixSeconds) {
  struct Case {
    const char* text;
    double delay;
  };
  // Anything but a plain decimal number falls back to six seconds, including a leading space, a
  // unit suffix and the nan and inf spellings. A negative number gives 0.0 instead, and a leading
  // plus and exponent notation are accepted.
  const Case cases[] = {
      {nullptr, 6.0}, {"", 6.0},  {"soon", 6.0}, {"1.5s", 6.0}, {" 2", 6.0}, {"nan", 6.0}, {"inf", 6.0},
      {"2", 2.0},     {"0.25", 0.25}, {"+1.5", 1.5}, {"0", 0.0}, {"-3", 0.0}, {"1e-1", 0.1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Snapshot::parseDelay(c.text), c.delay) << (c.text ? c.text : "(unset)");
}

TEST(Snapshot, OnlyExactlyDarkIsDark) {
  EXPECT_EQ(Snapshot::parseAppearance("dark"), Appearance::dark);
  for (const char* value : {"Dark", "DARK", "", "light", "dark "})
    EXPECT_EQ(Snapshot::parseAppearance(value), Appearance::light) << value;
}

TEST(Snapshot, TheRequestReadsTheThreeVariables) {
  std::map<std::string, std::string> env = {{"ORVANE_SNAPSHOT", "out.png"}, {"ORVANE_APPEARANCE", "dark"}};
  // Stands in for the process environment: an unset name gives nullptr, so the absent
  // ORVANE_SNAPSHOT_DELAY gives the six-second default.
  auto lookup = [&](const char* name) -> const char* {
    auto found = env.find(name);
    return found == env.end() ? nullptr : found->second.c_str();
  };
  Snapshot::Request request = Snapshot::request(lookup, false);
  EXPECT_EQ(request.path, "out.png");
  EXPECT_EQ(request.appearance, Appearance::dark);
  EXPECT_DOUBLE_EQ(request.delay, 6.0);
  // The same lookup now sees a new map: there is no snapshot path, and an empty appearance reads
  // as light.
  env = {{"ORVANE_APPEARANCE", ""}, {"ORVANE_SNAPSHOT_DELAY", "0.5"}};
  request = Snapshot::request(lookup, false);
  EXPECT_EQ(request.path, std::nullopt);
  EXPECT_EQ(request.appearance, Appearance::light);
  EXPECT_TRUE(Snapshot::request(lookup, true).environmentEmpty);
}

namespace {

// Records which exit the snapshot code took: quits counts calls of the first callback, and status
// stays empty until the second is called with a code. The callbacks capture this, so an Ends must
// outlive the Exits it hands out.
struct Ends {
  int quits = 0;
  std::optional<int> status;
  Snapshot::Exits exits() {
    return {[this] { ++quits; }, [this](int code) { status = code; }};
  }
};

}  // namespace

TEST(Snapshot, WithoutAMainWindowTheApplicationQuitsAndWritesNothing) {
  TempDir dir;
  QMainWindow other;
  // A shown window whose object name isn't a main window's, so the capture finds nothing to
  // photograph and only quits.
  other.setObjectName("settings");
  other.show();
  Ends ends;
  Snapshot::resizeThenCapture(dir / "shot.png", ends.exits());
  EXPECT_EQ(ends.quits, 1);
  EXPECT_EQ(ends.status, std::nullopt);
  EXPECT_FALSE(exists(dir / "shot.png"));
}

TEST(Snapshot, TheWindowIsResizedAndWrittenThenTheProcessEnds) {
  TempDir dir;
  QMainWindow window;
  window.setObjectName("main-2");
  window.show();
  Ends ends;
  Snapshot::resizeThenCapture(dir / "shot.png", ends.exits());
  // The resize and capture finish in a later turn of the event loop, so the test turns it until an
  // exit status arrives.
  ASSERT_TRUE(processEventsUntil([&] { return ends.status.has_value(); }));
  EXPECT_EQ(ends.status, 0);
  QImage image(QString::fromStdString(dir / "shot.png"));
  // The window is resized to 1180 by 780 and the PNG is in device pixels: at a ratio of 2 it is
  // 2360 by 1560.
  EXPECT_EQ(image.size(), QSize(1180, 780) * window.devicePixelRatio());
}

TEST(Snapshot, ASheetOnTheWindowIsPhotographedAlone) {
  TempDir dir;
  QMainWindow window;
  window.setObjectName("main");
  window.resize(1180, 780);
  window.setStyleSheet("QMainWindow { background: rgb(0, 0, 255); }");
  window.show();
  QDialog sheet(&window);
  sheet.setStyleSheet("QDialog { background: rgb(255, 0, 0); }");
  sheet.resize(400, 300);
  sheet.setWindowModality(Qt::WindowModal);
  sheet.show();
  Ends ends;
  // A blue window under a red window-modal sheet. Capture is called directly, and the status is
  // checked with no event loop turned.
  Snapshot::capture(&window, dir / "sheet.png", ends.exits());
  EXPECT_EQ(ends.status, 0);
  QImage image(QString::fromStdString(dir / "sheet.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(400, 300) * sheet.devicePixelRatio()) << "the sheet's size, not the window's";
  for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)}) {
    const QColor colour = image.pixelColor(corner);
    EXPECT_GT(colour.red(), 200) << "no window shows around the sheet";
    EXPECT_LT(colour.blue(), 60);
  }
}

TEST(Snapshot, AFolderThatDoesNotExistWritesNothingAndStillEnds) {
  TempDir dir;
  QMainWindow window;
  window.setObjectName("main");
  window.show();
  Ends ends;
  Snapshot::capture(&window, dir / "missing/shot.png", ends.exits());
  EXPECT_EQ(ends.status, 0);
  EXPECT_FALSE(exists(dir / "missing/shot.png"));
}

// The whole road: the executable opens the desktop face, shows the window and photographs it.
TEST(Snapshot, TheExecutableWritesTheWindowOfAPane) {
  FixtureHome home;
  const std::string shot = home / "docker.png";
  RunResult run = runOrvane({}, {{"QT_QPA_PLATFORM", "offscreen"},
                                 {"ORVANE_DEMO", "1"},
                                 {"ORVANE_PANE", "docker"},
                                 {"ORVANE_APPEARANCE", "dark"},
                                 {"ORVANE_SNAPSHOT", shot},
                                 {"ORVANE_SNAPSHOT_DELAY", "0.1"}});
  EXPECT_EQ(run.code, 0) << run.err;
  QImage image(QString::fromStdString(shot));
  ASSERT_FALSE(image.isNull()) << run.err;
  // Only the scale is unknown here: a width of 2360 gives a ratio of 2, and the height must then
  // be 1560.
  EXPECT_EQ(image.width() % 1180, 0);
  EXPECT_EQ(image.width() / 1180.0, image.height() / 780.0);
  // Dark: the window's background is dark.
  EXPECT_LT(image.pixelColor(image.width() - 5, image.height() - 5).lightness(), 80);
}

// Offscreen there is no tray to open the panel from: ORVANE_TRAY_PANEL shows it as a window of its
// own, and it is what is photographed, at its own size.
TEST(Snapshot, TheExecutableWritesTheTrayPanelAlone) {
  FixtureHome home;
  const std::string shot = home / "tray.png";
  RunResult run = runOrvane({}, {{"QT_QPA_PLATFORM", "offscreen"},
                                 {"ORVANE_DEMO", "1"},
                                 {"ORVANE_TRAY_PANEL", "1"},
                                 {"ORVANE_SNAPSHOT", shot},
                                 {"ORVANE_SNAPSHOT_DELAY", "0.1"}});
  EXPECT_EQ(run.code, 0) << run.err;
  QImage image(QString::fromStdString(shot));
  ASSERT_FALSE(image.isNull()) << run.err;
  // The panel is 280 wide in logical pixels, and its height stays under the main window's 780 at
  // the same scale.
  EXPECT_EQ(image.width() % 280, 0) << "the panel's width";
  EXPECT_LT(image.height(), 780 * (image.width() / 280));
}
