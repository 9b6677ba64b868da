// Runs under dbus-run-session (ctest starts it so), on a session bus of its own.
#include <gtest/gtest.h>

#include <atomic>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include "../support/QtApp.h"
#include "app/Background.h"
#include "app/Notify.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "ui/Prefs.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// The desktop's notification service, reduced to remembering what it was sent. A marker call (no
// notification) tells the test that every call sent before it has been heard.
class FakeNotifications : public QDBusVirtualObject {
 public:
  static constexpr const char* markerInterface = "org.orvane.Test";
  std::vector<QDBusMessage> calls;
  std::atomic<int> markers = 0;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() == markerInterface) {
      ++markers;
      connection.send(message.createReply());
      return true;
    }
    if (message.interface() != Notify::service || message.member() != "Notify") return false;
    calls.push_back(message);
    connection.send(message.createReply(QVariantList{QVariant::fromValue(static_cast<uint>(calls.size()))}));
    return true;
  }
};

// The service is registered on a second connection, so every notification crosses the bus.
struct Notifications : ::testing::Test {
  FixtureHome home;
  FakeNotifications fake;
  QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications");
  HeldWork work;
  ByteCount free = 500'000'000'000;
  AutoClean::Sources sources;
  std::unique_ptr<Background> background;

  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected())
      GTEST_SKIP() << "no session bus: this test runs under dbus-run-session (Debian's dbus package)";
    ASSERT_TRUE(service.registerVirtualObject(Notify::objectPath, &fake));
    ASSERT_TRUE(service.registerService(Notify::service)) << service.lastError().message().toStdString();
    Prefs::registerDefaults();
    background = std::make_unique<Background>(Background::Seams{
        .disk = [this] { return DiskInfo{.total = 1'000'000'000'000, .free = free}; },
        .sources = [this] { return sources; },
        .startWork = work.start()});
  }
  void TearDown() override {
    service.unregisterService(Notify::service);
    service.unregisterObject(Notify::objectPath);
    QDBusConnection::disconnectFromBus("fake-notifications");
  }

  void finishRuns() {
    work.release();
    ASSERT_TRUE(processEventsUntil([this] { return !background->running(); }));
  }
  // Waits until the service has heard everything sent to it so far: a marker sent over the same
  // connection as the notifications reaches it after all of them.
  void heardAllSent() {
    const int before = fake.markers;
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        service.baseService(), Notify::objectPath, FakeNotifications::markerInterface, "Marker"));
    ASSERT_TRUE(processEventsUntil([&] { return fake.markers > before; }));
  }
  // The service has heard exactly `count` calls, none of them stray.
  void hear(std::size_t count) {
    EXPECT_TRUE(processEventsUntil([&] { return fake.calls.size() >= count; }));
    heardAllSent();
    EXPECT_EQ(fake.calls.size(), count);
  }
  std::pair<std::string, std::string> summaryAndBody(std::size_t index) const {
    const QList<QVariant> arguments = fake.calls.at(index).arguments();
    return {arguments.at(3).toString().toStdString(), arguments.at(4).toString().toStdString()};
  }
};

OrvItem sized(ByteCount bytes) {
  OrvItem item;
  item.name = "item";
  item.freeable = bytes;
  item.action = OrvAction::custom([] { return std::optional<std::string>(); });
  return item;
}

}  // namespace

TEST_F(Notifications, AutoCleanResultAndLowSpaceWarningCrossTheBus) {
  Prefs::setBool(Prefs::Key::ruleSmartClean, true);
  sources.smartClean = [] { return std::vector<OrvItem>{sized(1'500'000'000), sized(500'000'000)}; };
  background->tick();
  finishRuns();
  hear(1);
  EXPECT_EQ(summaryAndBody(0), std::make_pair(std::string("Orvane auto-clean"),
                                              "Auto-clean freed " + byteFormatter(2'000'000'000) + " (2 items)."));
  const QList<QVariant> arguments = fake.calls[0].arguments();
  ASSERT_EQ(arguments.size(), 8);
  EXPECT_EQ(arguments[0].toString(), "Orvane");
  EXPECT_EQ(arguments[1].toUInt(), 0u);
  EXPECT_TRUE(arguments[5].toStringList().isEmpty());  // no actions
  EXPECT_EQ(arguments[7].toInt(), -1);

  // A scheduled run that found nothing posts nothing; only Run Now hears its sentence.
  sources.smartClean = [] { return std::vector<OrvItem>{}; };
  std::optional<std::string> heard;
  ASSERT_TRUE(background->runRules(true, [&](const std::string& message) { heard = message; }));
  finishRuns();
  EXPECT_EQ(heard, "Auto-clean found nothing to remove.");
  hear(1);

  free = 19'999'999'999;
  background->checkLowSpace();
  hear(2);
  EXPECT_EQ(summaryAndBody(1), std::make_pair(std::string("Your computer is low on space"),
                                              "Only " + byteFormatter(19'999'999'999) + " left. Open Orvane to see what can go."));
}

// With no notification service on the bus, posting is silent and nothing blocks.
TEST_F(Notifications, NoServiceIsNoFailure) {
  service.unregisterService(Notify::service);
  Notify::send("title", "body");
  heardAllSent();
  EXPECT_TRUE(fake.calls.empty());
}
