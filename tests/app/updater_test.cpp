#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "app/UpdateFeed.h"
#include "app/Updater.h"
#include "fixtures/Fixtures.h"
#include "support/QtApp.h"

using namespace orvane;
using namespace orvane::testing;

TEST(UpdateFeed, ParsesOnlyAVersionAndAWebAddress) {
  auto feed = UpdateFeed::parse(R"({"version": "1.4.0", "url": "https://orvane.example/download"})");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->version, "1.4.0");
  EXPECT_EQ(feed->url, "https://orvane.example/download");
  for (const char* text : {"", "<html>", "[]", R"({"version": 2})", R"({"version": "1..2"})", R"({"version": "v2"})",
                           R"({"version": "1.2.3.4.5"})", R"({"version": ""})", R"({"url": "https://x"})"})
    EXPECT_FALSE(UpdateFeed::parse(text)) << text;
  // A page that isn't a web address is not offered as a link.
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "ftp://x", "", "/relative"})
    EXPECT_FALSE(UpdateFeed::parse(std::string(R"({"version": "2.0", "url": ")") + url + "\"}")->url) << url;
  EXPECT_FALSE(UpdateFeed::parse(std::string(UpdateFeed::sizeLimit + 1, ' ') + R"({"version": "1"})"));
}

TEST(UpdateFeed, ComparesNumberByNumber) {
  const struct {
    const char* candidate;
    const char* current;
    bool newer;
  } cases[] = {
      {"1.10.0", "1.9.9", true}, {"1.2", "1.2.0", false}, {"1.2.0.1", "1.2", true},
      {"0.9", "1.0", false},     {"2", "1.99.99", true},  {"1.0.0", "1.0.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateFeed::newer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
}

namespace {

// Whether the updater has a request under way: a request is a reply of its network access.
bool requesting(const Updater& updater) { return !updater.findChildren<QNetworkReply*>().isEmpty(); }

// An HTTP server on the loopback address that answers every request with one canned reply and
// keeps what it was asked.
struct FeedServer {
  QTcpServer server;
  QByteArray reply;
  QByteArray request;
  int connections = 0;

  FeedServer() {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server.nextPendingConnection();
      ++connections;
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        socket->write(reply);
        socket->disconnectFromHost();
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
  }
  void answer(int status, const QByteArray& body) {
    reply = "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\nContent-Type: application/json\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }
  QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/feed.json").arg(server.serverPort())); }
};

std::optional<UpdateFeed::Result> checkOnce(const QUrl& feed, const std::string& version = "1.0.0") {
  FixtureHome home;
  Updater updater({feed, version, 5000});
  std::optional<UpdateFeed::Result> result;
  EXPECT_TRUE(updater.check([&](const UpdateFeed::Result& r) { result = r; }));
  EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
  return result;
}

}  // namespace

TEST(Updater, AnswersFromTheFeed) {
  FeedServer server;
  server.answer(200, R"({"version": "2.1.0", "url": "https://orvane.example/download"})");
  auto available = checkOnce(server.url());
  ASSERT_TRUE(available);
  EXPECT_EQ(available->kind, UpdateFeed::Result::Kind::available);
  EXPECT_EQ(available->message, "Version 2.1.0 is available.");
  EXPECT_EQ(available->url, "https://orvane.example/download");
  // A plain GET whose only word about the user is the version.
  EXPECT_TRUE(server.request.startsWith("GET /feed.json HTTP/1.1\r\n")) << server.request.toStdString();
  EXPECT_TRUE(server.request.contains("\r\nUser-Agent: Orvane/1.0.0\r\n")) << server.request.toStdString();
  EXPECT_TRUE(server.request.contains("\r\nAccept-Language: *\r\n")) << server.request.toStdString();
  EXPECT_FALSE(server.request.contains("Cookie")) << server.request.toStdString();

  server.answer(200, R"({"version": "1.0.0"})");
  auto same = checkOnce(server.url());
  ASSERT_TRUE(same);
  EXPECT_EQ(same->kind, UpdateFeed::Result::Kind::upToDate);
  EXPECT_EQ(same->message, "Orvane 1.0.0 is up to date.");
}

// A malformed, refused, missing or oversized answer ends in one clear sentence, never a crash.
TEST(Updater, FailuresAreToldPlainly) {
  FeedServer server;
  const struct {
    int status;
    QByteArray body;
    std::string message;
  } cases[] = {
      {200, "<html>not a feed</html>", "Couldn't check for updates: the server's answer isn't a version feed."},
      {200, "", "Couldn't check for updates: the server's answer isn't a version feed."},
      {404, "{}", "Couldn't check for updates: the server answered with status 404."},
      {200, QByteArray(200 * 1024, 'x'), "Couldn't check for updates: the server's answer is too large to be a version feed."},
  };
  for (const auto& c : cases) {
    server.answer(c.status, c.body);
    auto result = checkOnce(server.url());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, UpdateFeed::Result::Kind::failed);
    EXPECT_EQ(result->message, c.message);
  }

  // Nobody listens on this port any more.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  auto refused = checkOnce(QUrl(QString("http://127.0.0.1:%1/feed.json").arg(port)));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, UpdateFeed::Result::Kind::failed);
  EXPECT_EQ(refused->message, "Couldn't check for updates: Connection refused.");
}

// Off by default: starting the updater makes no request until automatic checks are turned on,
// and then one a day.
TEST(Updater, ChecksByItselfOnlyWhenTurnedOn) {
  FixtureHome home;
  FeedServer server;
  server.answer(200, R"({"version": "9.0"})");
  Updater updater({server.url(), "1.0.0", 5000});
  std::vector<std::string> announced;
  updater.start([&](const UpdateFeed::Result& result) { announced.push_back(result.message); });
  EXPECT_FALSE(updater.automatic());
  EXPECT_FALSE(requesting(updater));
  EXPECT_EQ(server.connections, 0);
  updater.setAutomatic(true);
  ASSERT_TRUE(processEventsUntil([&] { return !announced.empty(); }));
  EXPECT_EQ(announced, (std::vector<std::string>{"Version 9.0 is available."}));
  ASSERT_TRUE(processEventsUntil([&] { return !requesting(updater); }));  // the answered request is let go
  updater.checkIfDue();
  EXPECT_FALSE(requesting(updater)) << "checked again within the day";
  EXPECT_EQ(server.connections, 1);
}

// A build that names no feed leaves updates to the package manager: whatever the setting says, the
// updater never checks, by hand or by itself, and arms no daily check.
TEST(Updater, WithoutAFeedNothingIsChecked) {
  FixtureHome home;
  Updater updater({QUrl(), "1.0.0", 5000});
  EXPECT_FALSE(updater.hasFeed());
  EXPECT_TRUE(updater.inert());
  updater.setAutomatic(true);
  updater.start([](const UpdateFeed::Result&) { ADD_FAILURE() << "announced"; });
  EXPECT_TRUE(updater.findChildren<QTimer*>().isEmpty());
  EXPECT_FALSE(updater.check([](const UpdateFeed::Result&) { ADD_FAILURE() << "checked"; }));
  updater.checkIfDue();
  EXPECT_FALSE(requesting(updater));
}
