// A stand-in for the desktop's settings portal on a test's private session bus: it owns
// org.freedesktop.portal.Desktop and answers org.freedesktop.portal.Settings for
// org.freedesktop.appearance color-scheme.
//
//   orvane_fake_portal SCHEME [--read-only] [--hang]
//
// SCHEME is the color-scheme value (0 no preference, 1 dark, 2 light) or "none" for a portal
// without the setting. --read-only is a portal of the interface's first version: no ReadOne, and
// Read's answer wrapped in one more variant. --hang never answers. Prints "ready" once it owns the
// name and "asked" for every question about a setting; each line read from standard input (a
// number, or "other" for a setting of another namespace) changes the value and announces it with
// SettingChanged, then prints "sent".
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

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
  std::optional<uint> scheme;
  bool readOnly = false;
  bool hang = false;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != settings) return false;
    std::printf("asked\n");
    std::fflush(stdout);
    if (hang) return true;
    const QList<QVariant> arguments = message.arguments();
    const bool ours = arguments.size() == 2 && arguments[0].toString() == appearance && arguments[1].toString() == key;
    if (message.member() == "ReadOne" && !readOnly) return answer(message, connection, ours, false);
    if (message.member() == "Read") return answer(message, connection, ours, true);
    // As a portal of the first version answers ReadOne.
    connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "No such method"));
    return true;
  }

 private:
  bool answer(const QDBusMessage& message, const QDBusConnection& connection, bool ours, bool wrapped) {
    if (!ours || !scheme) {
      connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found"));
      return true;
    }
    QVariant value = QVariant::fromValue(QDBusVariant(*scheme));
    if (wrapped && readOnly) value = QVariant::fromValue(QDBusVariant(value));
    connection.send(message.createReply(QVariantList{value}));
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList words = application.arguments().mid(1);
  if (words.isEmpty()) {
    std::fprintf(stderr, "usage: orvane_fake_portal SCHEME [--read-only] [--hang]\n");
    return 2;
  }
  Portal portal;
  if (words[0] != "none") portal.scheme = words[0].toUInt();
  portal.readOnly = words.contains("--read-only");
  portal.hang = words.contains("--hang");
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
      const bool other = line == "other";
      if (!other) portal.scheme = static_cast<uint>(std::stoul(line));
      QDBusMessage signal = QDBusMessage::createSignal(path, settings, "SettingChanged");
      signal << QString(other ? "org.example.other" : appearance) << QString(key)
             << QVariant::fromValue(QDBusVariant(other ? 1u : *portal.scheme));
      bus.send(signal);
      std::printf("sent\n");
      std::fflush(stdout);
    }
  });
  return QCoreApplication::exec();
}
