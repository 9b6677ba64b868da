// Runs under dbus-run-session (ctest starts it so), on a session bus of its own, where a stand-in
// for the desktop's settings portal (orvane_fake_portal) publishes the light or dark choice.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include "../support/QtApp.h"
#include "FakePortal.h"
#include "app/DesktopAppearance.h"
#include "fixtures/Fixtures.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

bool busAvailable() { return QDBusConnection::sessionBus().isConnected(); }

std::string shown(std::optional<Appearance> appearance) {
  return appearance ? (*appearance == Appearance::dark ? "dark" : "light") : "none";
}


}  // namespace

// Only what the portal documents chooses: an unsigned 32-bit 1 or 2 in its variant (in one more
// for Read's answer). A number of another type means no preference, whatever its low half reads.
TEST(DesktopAppearance, SchemeValuesMeanDarkLightOrNothing) {
  const auto wrapped = [](const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); };
  const std::pair<QVariant, std::optional<Appearance>> cases[] = {
      {QVariant(1u), Appearance::dark},
      {QVariant(2u), Appearance::light},
      {QVariant(0u), std::nullopt},
      {QVariant(3u), std::nullopt},
      {wrapped(QVariant(2u)), Appearance::light},
      {wrapped(wrapped(QVariant(1u))), Appearance::dark},
      {QVariant(qulonglong(4294967297ULL)), std::nullopt},
      {QVariant(qulonglong(1)), std::nullopt},
      {QVariant(qlonglong(1)), std::nullopt},
      {QVariant(1), std::nullopt},
      {QVariant::fromValue(ushort(1)), std::nullopt},
      {QVariant::fromValue(uchar(1)), std::nullopt},
      {QVariant(1.0), std::nullopt},
      {QVariant(true), std::nullopt},
      {QVariant("1"), std::nullopt},
      {QVariant(), std::nullopt},
  };
  for (const auto& [value, appearance] : cases)
    EXPECT_EQ(shown(appearanceOfScheme(value)), shown(appearance))
        << value.metaType().name() << " " << value.toString().toStdString();
}

// What a start reads: the portal's answer to ReadOne, or to Read where the portal is of the first
// version; nothing without a portal, without the setting, from a portal that doesn't answer, or of
// a type the portal doesn't document.
TEST(DesktopAppearance, ReadsTheChoiceAtStart) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  {
    DesktopAppearance none(QDBusConnection::sessionBus(), {});
    EXPECT_TRUE(none.waitForAnswer(std::chrono::seconds(60)));
    EXPECT_EQ(shown(none.choice()), "none") << "no portal on the bus";
  }
  const struct {
    QStringList words;
    std::string choice;
  } cases[] = {
      {{"1"}, "dark"},
      {{"2"}, "light"},
      {{"0"}, "none"},
      {{"1", "--read-only"}, "dark"},
      {{"2", "--read-only"}, "light"},
      {{"none"}, "none"},
      {{"1", "--hang"}, "none"},
      {{"4294967297", "--wide"}, "none"},
      {{"2", "--wide"}, "none"},
  };
  for (const auto& c : cases) {
    Portal portal(c.words);
    DesktopAppearance desktop(QDBusConnection::sessionBus(), {});
    EXPECT_TRUE(desktop.waitForAnswer(std::chrono::seconds(60)));
    EXPECT_EQ(shown(desktop.choice()), c.choice) << c.words.join(' ').toStdString();
  }
}

// The start's question stops nothing: the event loop turns (a later start's call is answered)
// while the portal keeps its answer, and the answer is taken when it comes.
TEST(DesktopAppearance, AsksWithoutHoldingTheStart) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  Portal portal({"1", "--hold"});
  std::vector<std::string> heard;
  DesktopAppearance desktop(QDBusConnection::sessionBus(),
                            [&](std::optional<Appearance> choice) { heard.push_back(shown(choice)); });
  EXPECT_FALSE(desktop.answered());
  ASSERT_TRUE(portal.waitFor("asked"));
  // Told to answer from a turn of the loop that waits for the answer.
  QTimer::singleShot(0, [&] { portal.process.write("answer\n"); });
  EXPECT_TRUE(desktop.waitForAnswer(std::chrono::seconds(60)));
  EXPECT_EQ(shown(desktop.choice()), "dark");
  EXPECT_EQ(heard, std::vector<std::string>{"dark"});
}

// A change of the desktop's choice reaches the application while it runs; another namespace's
// setting, or the same signal from anyone but the portal, doesn't. Each change is waited for, as a
// user's changes come one by one.
TEST(DesktopAppearance, FollowsTheChoiceWhileRunning) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  Portal portal({"2"});
  std::vector<std::string> heard;
  DesktopAppearance desktop(QDBusConnection::sessionBus(),
                            [&](std::optional<Appearance> choice) { heard.push_back(shown(choice)); });
  ASSERT_TRUE(desktop.waitForAnswer(std::chrono::seconds(60)));
  EXPECT_EQ(shown(desktop.choice()), "light");
  heard.clear();
  {
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "impostor");
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, portalSettings, "SettingChanged");
    signal << QString(appearanceNamespace) << QString(colorSchemeKey) << QVariant::fromValue(QDBusVariant(1u));
    impostor.send(signal);
    QDBusConnection::disconnectFromBus("impostor");
  }
  const auto step = [&](const char* value, std::size_t count) {
    portal.change(value);
    EXPECT_TRUE(processEventsUntil([&] { return heard.size() >= count; }, std::chrono::seconds(20))) << value;
  };
  step("0", 1);
  portal.change("other");
  step("1", 2);
  step("2", 3);
  runQueuedEvents();
  EXPECT_EQ(heard, (std::vector<std::string>{"none", "dark", "light"}));
  EXPECT_EQ(shown(desktop.choice()), "light");
}

// A portal that ended is no portal: its going, heard only after its successor was found, leaves
// the successor's word as good as before. (This process still listened for the first one's owner
// when it ended, and nothing turned the event loop until the second was asked.)
TEST(DesktopAppearance, APortalsEndHeardLateSilencesNoSuccessor) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  auto first = std::make_unique<Portal>(QStringList{"2"});
  auto earlier = std::make_unique<DesktopAppearance>(QDBusConnection::sessionBus(), DesktopAppearance::Changed{});
  first.reset();
  earlier.reset();
  Portal second({"2"});
  std::vector<std::string> heard;
  DesktopAppearance desktop(QDBusConnection::sessionBus(),
                            [&](std::optional<Appearance> choice) { heard.push_back(shown(choice)); });
  ASSERT_TRUE(desktop.waitForAnswer(std::chrono::seconds(60)));
  second.change("1");
  EXPECT_TRUE(processEventsUntil([&] { return heard.size() >= 2; }));
  EXPECT_EQ(heard, (std::vector<std::string>{"light", "dark"}));
}

namespace {

// The application itself photographs its main window after `delay` seconds, on this bus, with
// the portal's choice; `during` runs while it waits. How light (0 to 255, on average) the picture's
// sidebar and the screen beside it are.
struct Lightness {
  int sidebar = -1, screen = -1;
  bool dark() const { return sidebar >= 0 && sidebar < 100 && screen < 100; }
  bool light() const { return sidebar > 150 && screen > 150; }
};
std::ostream& operator<<(std::ostream& out, const Lightness& shot) {
  return out << "sidebar " << shot.sidebar << ", screen " << shot.screen;
}

Lightness photographed(const std::map<std::string, std::string>& extra, const std::function<void()>& during,
                          const char* delay = "1") {
  FixtureHome home;
  const std::string shot = home / "shot.png";
  QProcess app;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("ORVANE_APPEARANCE");
  std::map<std::string, std::string> variables{{"QT_QPA_PLATFORM", "offscreen"}, {"ORVANE_DEMO", "1"},
                                               {"ORVANE_PANE", "overview"}, {"ORVANE_SNAPSHOT", shot},
                                               {"ORVANE_SNAPSHOT_DELAY", delay}};
  variables.insert(extra.begin(), extra.end());
  for (const auto& [name, value] : variables)
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  app.setProcessEnvironment(environment);
  app.start(ORVANE_BINARY, {});
  EXPECT_TRUE(app.waitForStarted(10'000));
  during();
  EXPECT_TRUE(app.waitForFinished(120'000)) << app.readAllStandardError().toStdString();
  const QImage image(QString::fromStdString(shot));
  EXPECT_FALSE(image.isNull()) << "no picture taken: " << app.readAllStandardError().toStdString();
  if (image.isNull()) return {};
  const auto average = [&](const QRect& part) {
    long long sum = 0, count = 0;
    for (int y = part.top(); y <= part.bottom(); y += 4)
      for (int x = part.left(); x <= part.right(); x += 4, ++count) sum += QColor(image.pixel(x, y)).lightness();
    return static_cast<int>(sum / std::max(count, 1LL));
  };
  return {average(QRect(0, 40, image.width() / 6, image.height() - 80)),
          average(QRect(image.width() / 3, 40, image.width() / 2, image.height() - 80))};
}

}  // namespace

// The running application as the desktop starts it: dark where the portal says dark, light where it
// says light, its choice followed when it changes before the picture is taken; ORVANE_APPEARANCE
// still forces either.
TEST(DesktopAppearance, TheApplicationFollowsThePortal) {
  if (!busAvailable()) GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
  const auto nothing = [] {};
  {
    Portal portal({"1"});
    const Lightness dark = photographed({}, nothing), forced = photographed({{"ORVANE_APPEARANCE", "light"}}, nothing);
    EXPECT_TRUE(dark.dark()) << "dark through the portal: " << dark;
    EXPECT_TRUE(forced.light()) << "forced light: " << forced;
  }
  {
    Portal portal({"2"});
    const Lightness light = photographed({}, nothing), forced = photographed({{"ORVANE_APPEARANCE", "dark"}}, nothing);
    EXPECT_TRUE(light.light()) << "light through the portal: " << light;
    EXPECT_TRUE(forced.dark()) << "forced dark: " << forced;
    // Turned dark while the application runs: once it has asked (and so listens), well before its
    // picture.
    const Lightness followed = photographed({}, [&] {
      ASSERT_TRUE(portal.waitFor("asked", 60'000));
      portal.change("1");
    }, "4");
    EXPECT_TRUE(followed.dark()) << "followed while running: " << followed;
  }
}
