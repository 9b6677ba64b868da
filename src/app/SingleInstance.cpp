#include "app/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>

namespace orvane {

namespace {

constexpr const char* applicationInterface = "org.freedesktop.Application";

}  // namespace

QString SingleInstance::objectPath(const std::string& name) {
  return "/" + QString::fromStdString(name).replace('.', '/').replace('-', '_');
}

SingleInstance::SingleInstance(Options options, Activated activated)
    : options_(std::move(options)), activated_(std::move(activated)) {
  if (!options_.bus.isConnected()) {
    why_ = "no session bus";
    return;
  }
  // The object is there before the name, so a start that finds the name finds it answering.
  registered_ = options_.bus.registerVirtualObject(objectPath(options_.name), this);
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = options_.bus.interface()->registerService(
      QString::fromStdString(options_.name), QDBusConnectionInterface::DontQueueService,
      QDBusConnectionInterface::DontAllowReplacement);
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    role_ = Role::first;
    return;
  }
  if (registered_) options_.bus.unregisterObject(objectPath(options_.name));
  registered_ = false;
  if (!reply.isValid()) {
    why_ = "the session bus refused the name: " + reply.error().message().toStdString();
    return;
  }
  handOver();
}

SingleInstance::~SingleInstance() {
  if (role_ != Role::first) return;
  options_.bus.unregisterObject(objectPath(options_.name));
  options_.bus.unregisterService(QString::fromStdString(options_.name));
}

// Waits for the running one's answer in an event loop of its own: nothing of this start runs yet.
void SingleInstance::handOver() {
  if (options_.login) {
    role_ = Role::handedOver;
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(options_.name), objectPath(options_.name),
                                                     applicationInterface, "Activate");
  QVariantMap platformData;
  if (!options_.activationToken.empty()) {
    const QString token = QString::fromStdString(options_.activationToken);
    platformData.insert("activation-token", token);
    platformData.insert("desktop-startup-id", token);
  }
  call << platformData;
  QDBusPendingCallWatcher watcher(options_.bus.asyncCall(call, options_.timeoutMilliseconds));
  QEventLoop wait;
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
  if (!watcher.isFinished()) wait.exec(QEventLoop::ExcludeUserInputEvents);
  if (watcher.isError()) {
    why_ = "the running Orvane didn't answer (" + watcher.error().message().toStdString() + ")";
    return;
  }
  role_ = Role::handedOver;
}

QString SingleInstance::introspect(const QString&) const {
  return "<interface name=\"org.freedesktop.Application\">"
         "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
         "</interface>";
}

// Activate only: Open and ActivateAction have nothing to do here, and the bus answers anything
// not handled with an error.
bool SingleInstance::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.interface() != applicationInterface || message.member() != "Activate" ||
      message.signature() != "a{sv}")
    return false;
  const QVariantMap platformData = qdbus_cast<QVariantMap>(message.arguments().value(0));
  QString token = platformData.value("activation-token").toString();
  if (token.isEmpty()) token = platformData.value("desktop-startup-id").toString();
  connection.send(message.createReply());
  if (activated_) activated_(token.toStdString());
  return true;
}

}  // namespace orvane
