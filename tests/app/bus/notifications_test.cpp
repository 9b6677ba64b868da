// Runs under dbus-run-session (ctest starts it so), on a session bus of its own.
#include <gtest/gtest.h>

#include <atomic>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include "../support/QtApp.h"
#include "app/Background.h"
#include "app/Notify.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "ui/AppInfo.h"
#include "ui/Prefs.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// The desktop's notification service, reduced to remembering what it was sent. A marker call (no
// notification) tells the test that every call sent before it has been heard.
class FakeNotifications : public QDBusVirtualObject {
 public:
  static constexpr const char* markerInterface = "org.orvane.Test";
  QStringList capabilities = {"body"};
  std::vector<QDBusMessage> calls;
  std::atomic<int> markers = 0;
  std::atomic<int> questions = 0;  // GetCapabilities

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() == markerInterface) {
      ++markers;
      connection.send(message.createReply());
      return true;
    }
    if (message.interface() == Notify::service && message.member() == "GetCapabilities") {
      ++questions;
      connection.send(message.createReply(QVariantList{capabilities}));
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
  item.action = OrvAction::custom([] { return std::optional<Failure>(); });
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
  // The installed menu entry, named by the application id, so the server shows the app's name and icon.
  const QVariantMap hints = qdbus_cast<QVariantMap>(arguments[6]);
  EXPECT_EQ(hints.value("desktop-entry").toString().toStdString(), applicationId());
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

// The body names what was found on disk. A server that reads the body as markup gets it escaped,
// so a name made of markup shows as written; one that reads plain text gets it as it is. Each
// server is asked what it can show once, and the summary is plain text for both.
TEST_F(Notifications, TheBodyIsEscapedExactlyForAServerThatReadsMarkup) {
  const std::string title = "Orvane <auto-clean> & co";
  const std::string body = R"(Auto-clean freed 3 MB. 1 failed: Couldn't delete <img src="file:///x.png"> & )"
                           R"(<a href="https://example.com">b</a>: Permission denied)";
  const std::string escaped = R"(Auto-clean freed 3 MB. 1 failed: Couldn't delete &lt;img src="file:///x.png"&gt; )"
                              R"(&amp; &lt;a href="https://example.com"&gt;b&lt;/a&gt;: Permission denied)";
  struct Case {
    const char* what;
    QStringList capabilities;
    std::string received;
  };
  const Case cases[] = {
      {"reads markup", {"actions", "body", "body-markup", "body-hyperlinks"}, escaped},
      {"reads plain text", {"actions", "body", "body-hyperlinks", "body-images"}, body},
  };
  // Each server is a process of its own on the bus that takes the service from the one before,
  // which stays on the bus (a server replaced by another), and a server is asked only about itself.
  std::vector<std::unique_ptr<FakeNotifications>> servers;
  QDBusConnection holder = service;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeNotifications& server = *servers.emplace_back(std::make_unique<FakeNotifications>());
    server.capabilities = c.capabilities;
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, c.what);
    ASSERT_TRUE(connection.registerVirtualObject(Notify::objectPath, &server));
    holder.unregisterService(Notify::service);
    ASSERT_TRUE(connection.registerService(Notify::service)) << connection.lastError().message().toStdString();
    holder = connection;

    Notify::send(title, body);
    Notify::send(title, body + " again");
    EXPECT_TRUE(processEventsUntil([&] { return server.calls.size() >= 2; }));
    ASSERT_EQ(server.calls.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const QList<QVariant> arguments = server.calls[i].arguments();
      EXPECT_EQ(arguments.at(3).toString().toStdString(), title);
      EXPECT_EQ(arguments.at(4).toString().toStdString(), c.received + (i ? " again" : ""));
    }
    EXPECT_EQ(server.questions, 1) << "asked once";
  }
  heardAllSent();
  for (const auto& server : servers) EXPECT_EQ(server->calls.size(), 2u);
  for (const Case& c : cases) {
    QDBusConnection(c.what).unregisterObject(Notify::objectPath);
    QDBusConnection::disconnectFromBus(c.what);
  }
  EXPECT_TRUE(fake.calls.empty());
}

// With no notification service on the bus, posting is silent and nothing blocks.
TEST_F(Notifications, NoServiceIsNoFailure) {
  service.unregisterService(Notify::service);
  Notify::send("title", "body");
  heardAllSent();
  EXPECT_TRUE(fake.calls.empty());
}
