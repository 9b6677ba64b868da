#include "app/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>
#include <QVariantMap>

#include "platform/Processes.h"

namespace orvane {

namespace {

constexpr const char* applicationInterface = "org.freedesktop.Application";
// A later start tries this often to claim a name whose owner ended while it asked.
constexpr int claims = 3;

// Errors that mean no answer came: the owner is there, and doesn't answer.
bool unanswered(const QString& error) {
  return error == "org.freedesktop.DBus.Error.NoReply" || error == "org.freedesktop.DBus.Error.Timeout" ||
         error == "org.freedesktop.DBus.Error.TimedOut";
}

// The process that owns a connection, as the bus knows it; 0 when it doesn't say.
uint processOf(const QDBusConnection& bus, const QString& connection) {
  const QDBusReply<uint> pid = bus.interface()->servicePid(connection);
  return pid.isValid() ? pid.value() : 0;
}

std::string processText(uint pid) { return pid != 0 ? "process " + std::to_string(pid) : "a process"; }

// An owner that doesn't answer in time may be an Orvane that hangs, or any program that took the
// name (one that answers only after the time-out included): it is called Orvane only where it runs
// Orvane's own program, or the one an upgrade replaced at the same path (which only whoever may
// replace Orvane itself could have put there), and named by its program where that can be read.
std::string silentOwner(uint pid, const std::string& name, const std::string& program) {
  const platform::ProgramOf found = pid != 0 ? platform::programOf(static_cast<int>(pid), program) : platform::ProgramOf{};
  if (found.runs && *found.runs)
    return "Orvane is already running (" + processText(pid) + ") and doesn't answer; not starting a second one";
  if (found.replaced)
    return "an earlier Orvane is still running (" + processText(pid) + ", started before " + *found.replaced +
           " was replaced) and doesn't answer; not starting a second one";
  const std::string process = processText(pid) + (found.path ? ": " + *found.path : "");
  if (found.runs)
    return "another program (" + process + ") holds Orvane's name " + name +
           " on the session bus and doesn't answer; not starting";
  return "the program holding Orvane's name " + name + " on the session bus (" + process +
         ") doesn't answer, and whether it is Orvane can't be told; not starting";
}

}  // namespace

QString SingleInstance::objectPath(const std::string& name) {
  return "/" + QString::fromStdString(name).replace('.', '/').replace('-', '_');
}

QString SingleInstance::interfaceName(const std::string& name) {
  return QString::fromStdString(name).replace('-', '_') + ".Instance";
}

SingleInstance::SingleInstance(Options options, Activated activated)
    : options_(std::move(options)), activated_(std::move(activated)) {
  if (!options_.bus.isConnected()) {
    why_ = "no session bus";
    return;
  }
  const QString name = QString::fromStdString(options_.name);
  QDBusConnectionInterface* bus = options_.bus.interface();
  // The object is there before the name, so a start that finds the name finds it answering.
  registered_ = options_.bus.registerVirtualObject(objectPath(options_.name), this);
  for (int claim = 0; claim < claims; ++claim) {
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
      role_ = Role::first;
      return;
    }
    const QDBusReply<QString> owner = bus->serviceOwner(name);
    if (!owner.isValid() || owner.value().isEmpty()) {
      // Nobody holds it, and the bus gave it to this start neither: no lock to be had here.
      if (reply.isValid()) continue;
      why_ = "the session bus refused the name: " + reply.error().message().toStdString();
      break;
    }
    const uint pid = processOf(options_.bus, owner.value());
    const Asked asked = handOver(owner.value());
    if (asked == Asked::answered) {
      role_ = Role::handedOver;
      break;
    }
    if (asked == Asked::gone) continue;
    role_ = Role::refused;
    why_ = asked == Asked::silent ? silentOwner(pid, options_.name, options_.program)
                                  : "another program (" + processText(pid) + ") holds Orvane's name " + options_.name +
                                        " on the session bus and doesn't answer as Orvane; not starting";
    break;
  }
  if (role_ == Role::alone && why_.empty()) {
    role_ = Role::refused;
    why_ = "the name " + options_.name + " on the session bus keeps changing hands; not starting";
  }
  if (registered_) options_.bus.unregisterObject(objectPath(options_.name));
  registered_ = false;
}

SingleInstance::~SingleInstance() {
  if (role_ != Role::first) return;
  options_.bus.unregisterObject(objectPath(options_.name));
  options_.bus.unregisterService(QString::fromStdString(options_.name));
}

// Waits for the owner's answer in an event loop of its own: nothing of this start runs yet. Asked
// by its unique name, so that the answer is of the owner found, whose process is named.
SingleInstance::Asked SingleInstance::handOver(const QString& owner) {
  QDBusMessage call = QDBusMessage::createMethodCall(owner, objectPath(options_.name), interfaceName(options_.name), "Start");
  QVariantMap platformData;
  if (!options_.activationToken.empty()) {
    const QString token = QString::fromStdString(options_.activationToken);
    platformData.insert("activation-token", token);
    platformData.insert("desktop-startup-id", token);
  }
  if (options_.login) platformData.insert("login", true);
  call << platformData;
  QDBusPendingCallWatcher watcher(options_.bus.asyncCall(call, options_.timeoutMilliseconds));
  QEventLoop wait;
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
  if (!watcher.isFinished()) wait.exec(QEventLoop::ExcludeUserInputEvents);
  const QDBusMessage reply = watcher.reply();
  if (reply.type() == QDBusMessage::ReplyMessage)
    return reply.arguments().value(0).toString() == QString::fromStdString(options_.name) ? Asked::answered
                                                                                          : Asked::stranger;
  // Ended while asked (or before): the name is free again, or another start's now.
  const QDBusReply<bool> there = options_.bus.interface()->isServiceRegistered(owner);
  if (there.isValid() && !there.value()) return Asked::gone;
  return unanswered(reply.errorName()) ? Asked::silent : Asked::stranger;
}

QString SingleInstance::introspect(const QString&) const {
  return "<interface name=\"org.freedesktop.Application\">"
         "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
         "</interface>"
         "<interface name=\"" +
         interfaceName(options_.name) +
         "\">"
         "<method name=\"Start\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>"
         "<arg type=\"s\" name=\"application_id\" direction=\"out\"/></method>"
         "</interface>";
}

// Activate and Start only: Open and ActivateAction have nothing to do here, and the bus answers
// anything not handled with an error.
bool SingleInstance::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  const bool activate = message.interface() == applicationInterface && message.member() == "Activate";
  const bool start = message.interface() == interfaceName(options_.name) && message.member() == "Start";
  if ((!activate && !start) || message.signature() != "a{sv}") return false;
  const QVariantMap platformData = qdbus_cast<QVariantMap>(message.arguments().value(0));
  QString token = platformData.value("activation-token").toString();
  if (token.isEmpty()) token = platformData.value("desktop-startup-id").toString();
  connection.send(start ? message.createReply(QString::fromStdString(options_.name)) : message.createReply());
  // A login start only asks whether Orvane is there: the windows stay as they are.
  if (start && platformData.value("login").toBool()) return true;
  if (activated_) activated_(token.toStdString());
  return true;
}

}  // namespace orvane
