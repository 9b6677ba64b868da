#include "app/Notify.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace orvane::Notify {

void send(const std::string& title, const std::string& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, service, "Notify");
  // The desktop entry's name lets the desktop group the notifications under the application.
  const QVariantMap hints{{"desktop-entry", QString("orvane")}};
  message << QString("Orvane") << 0u << QString("drive-harddisk") << QString::fromStdString(title)
          << QString::fromStdString(body) << QStringList() << hints << -1;
  bus.asyncCall(message);
}

}  // namespace orvane::Notify
