#include "app/Notify.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

#include "ui/AppInfo.h"

namespace orvane::Notify {

namespace {

// A server that advertises "body-markup" reads the body as markup (b, i, u, a href, img), and the
// body names what was found on disk: a name like <img src="…"> would be drawn, not shown.
constexpr const char* bodyMarkup = "body-markup";

// The server last asked, by its unique bus name, and whether it reads the body as markup. Only
// the main thread, which runs every reply, touches it.
struct Server {
  QString name;
  bool markup = true;
};
std::optional<Server>& known() {
  static std::optional<Server> server;
  return server;
}

void whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> answered) {
  auto* watcher = new QDBusPendingCallWatcher(call);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                     answered(done->reply());
                     done->deleteLater();
                   });
}

QString escaped(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'&') result += QStringLiteral("&amp;");
    else if (c == u'<') result += QStringLiteral("&lt;");
    else if (c == u'>') result += QStringLiteral("&gt;");
    else result += c;
  }
  return result;
}

struct Note {
  QString title, body;
};

// The notification goes to the server's unique name, so the body always has the form that the
// process reading it was asked about, even if another server took the service meanwhile.
void post(const Server& server, const Note& note) {
  QDBusMessage message = QDBusMessage::createMethodCall(server.name, objectPath, service, "Notify");
  // The installed menu entry's name (the application id, without ".desktop") lets the server show
  // the application's name and icon and group its notifications. The summary is plain text for
  // every server; only the body may be read as markup.
  const QVariantMap hints{{"desktop-entry", QString::fromStdString(applicationId())}};
  message << QString("Orvane") << 0u << QString("drive-harddisk") << note.title
          << (server.markup ? escaped(note.body) : note.body) << QStringList() << hints << -1;
  QDBusConnection::sessionBus().asyncCall(message);
}

// The notifications waiting for a server's answer, by the name the question went to: a second
// notification sent before the answer waits with the first rather than asking again.
std::map<QString, std::vector<Note>>& waiting() {
  static std::map<QString, std::vector<Note>> notes;
  return notes;
}

// Asks `destination` what it can show, then posts. A server that can't say (it answers the question
// with an error) is sent the escaped body, which shows as text whichever way it reads it, and is
// asked again next time; with no server there, nothing is sent.
void askThenPost(const QString& destination, const Note& note) {
  std::vector<Note>& queued = waiting()[destination];
  queued.push_back(note);
  if (queued.size() > 1) return;
  QDBusMessage question = QDBusMessage::createMethodCall(destination, objectPath, service, "GetCapabilities");
  whenAnswered(QDBusConnection::sessionBus().asyncCall(question), [destination](const QDBusMessage& reply) {
    const std::vector<Note> notes = std::move(waiting()[destination]);
    waiting().erase(destination);
    std::optional<Server> server;
    if (reply.type() != QDBusMessage::ErrorMessage) {
      const QVariant answer = reply.arguments().value(0);
      server = known() = Server{.name = reply.service(), .markup = answer.toStringList().contains(bodyMarkup)};
    } else if (QDBusError(reply).type() != QDBusError::ServiceUnknown &&
               reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
      server = Server{.name = destination, .markup = true};
    }
    if (server)
      for (const Note& note : notes) post(*server, note);
  });
}

}  // namespace

// The server's capabilities are asked once: later notifications only ask the bus who holds the
// service now, and a server that isn't the one asked (a desktop that restarted its own, another
// that replaced it) is asked in turn. With no holder, the question goes to the service's name,
// which lets the bus start a server that is started on demand.
void send(const std::string& title, const std::string& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  const Note note{QString::fromStdString(title), QString::fromStdString(body)};
  QDBusMessage owner = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "GetNameOwner");
  owner << QString(service);
  whenAnswered(bus.asyncCall(owner), [note](const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) return askThenPost(service, note);
    const QString holder = reply.arguments().value(0).toString();
    if (known() && known()->name == holder) return post(*known(), note);
    askThenPost(holder, note);
  });
}

}  // namespace orvane::Notify
