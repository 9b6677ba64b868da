// A stand-in for the desktop's settings portal on a test's private session bus: it owns
// org.freedesktop.portal.Desktop and answers org.freedesktop.portal.Settings for
// org.freedesktop.appearance color-scheme.
//
//   orvane_fake_portal SCHEME [--read-only] [--hang] [--hold] [--wide]
//
// SCHEME is the color-scheme value (0 no preference, 1 dark, 2 light) or "none" for a portal
// without the setting. --read-only is a portal of the interface's first version: no ReadOne, and
// Read's answer wrapped in one more variant. --hang never answers; --hold answers what it was asked
// once it reads the line "answer" (and prints "answered"). --wide gives the value as an unsigned
// 64-bit number, which the portal documents as 32 bits. Prints "ready" once it owns the name and
// "asked" for every question about a setting; each other line read from standard input (a number,
// or "other" for a setting of another namespace) changes the value and announces it with
// SettingChanged, then prints "sent".
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

namespace {

constexpr const char* service = "org.freedesktop.portal.Desktop";
constexpr const char* path = "/org/freedesktop/portal/desktop";
constexpr const char* settings = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* key = "color-scheme";

class Portal : public QDBusVirtualObject {
 public:
  std::optional<qulonglong> scheme;
  bool readOnly = false;
  bool hang = false;
  bool hold = false;
  bool wide = false;
  std::vector<std::pair<QDBusMessage, QDBusConnection>> held;

  // The value in its variant, of the type the portal documents unless --wide.
  QVariant value(qulonglong number) const {
    return wide ? QVariant::fromValue(QDBusVariant(number)) : QVariant::fromValue(QDBusVariant(static_cast<uint>(number)));
  }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != settings) return false;
    std::printf("asked\n");
    std::fflush(stdout);
    if (hang) return true;
    if (hold) {
      held.emplace_back(message, connection);
      return true;
    }
    return respond(message, connection);
  }

  // Answers the questions held so far.
  void release() {
    for (const auto& [message, connection] : std::exchange(held, {})) respond(message, connection);
  }

 private:
  bool respond(const QDBusMessage& message, const QDBusConnection& connection) {
    const QList<QVariant> arguments = message.arguments();
    const bool ours = arguments.size() == 2 && arguments[0].toString() == appearance && arguments[1].toString() == key;
    if (message.member() == "ReadOne" && !readOnly) return answer(message, connection, ours, false);
    if (message.member() == "Read") return answer(message, connection, ours, true);
    // As a portal of the first version answers ReadOne.
    connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "No such method"));
    return true;
  }

  bool answer(const QDBusMessage& message, const QDBusConnection& connection, bool ours, bool wrapped) {
    if (!ours || !scheme) {
      connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found"));
      return true;
    }
    QVariant answer = value(*scheme);
    if (wrapped && readOnly) answer = QVariant::fromValue(QDBusVariant(answer));
    connection.send(message.createReply(QVariantList{answer}));
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList words = application.arguments().mid(1);
  if (words.isEmpty()) {
    std::fprintf(stderr, "usage: orvane_fake_portal SCHEME [--read-only] [--hang] [--hold] [--wide]\n");
    return 2;
  }
  Portal portal;
  if (words[0] != "none") portal.scheme = words[0].toULongLong();
  portal.readOnly = words.contains("--read-only");
  portal.hang = words.contains("--hang");
  portal.hold = words.contains("--hold");
  portal.wide = words.contains("--wide");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(path, &portal) || !bus.registerService(service)) {
    std::fprintf(stderr, "orvane_fake_portal: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  // Lines as they come: a read of the descriptor rather than a buffered stream, so none waits in
  // a buffer the notifier knows nothing of.
  QSocketNotifier input(0, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char chunk[256];
    const ssize_t got = ::read(0, chunk, sizeof chunk);
    if (got <= 0) return QCoreApplication::quit();
    pending.append(chunk, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line == "answer") {
        portal.release();
        std::printf("answered\n");
        std::fflush(stdout);
        continue;
      }
      const bool other = line == "other";
      if (!other) portal.scheme = std::stoull(line);
      QDBusMessage signal = QDBusMessage::createSignal(path, settings, "SettingChanged");
      signal << QString(other ? "org.example.other" : appearance) << QString(key)
             << (other ? QVariant::fromValue(QDBusVariant(1u)) : portal.value(*portal.scheme));
      bus.send(signal);
      std::printf("sent\n");
      std::fflush(stdout);
    }
  });
  return QCoreApplication::exec();
}
