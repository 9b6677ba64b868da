#include "app/DesktopAppearance.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include "ui/design/PaletteFollow.h"

namespace orvane {

namespace {

// A variant inside a variant, as Read wraps its answer, or a D-Bus variant still in its wrapping:
// the value within.
QVariant unwrapped(QVariant value) {
  for (int depth = 0; depth < 4; ++depth) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
      value = value.value<QDBusVariant>().variant();
    else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
      const QDBusArgument argument = value.value<QDBusArgument>();
      if (argument.currentType() != QDBusArgument::VariantType) break;
      value = qdbus_cast<QDBusVariant>(argument).variant();
    } else
      break;
  }
  return value;
}

// The portal's answer to one method: the value, or the error it answered with (no portal, no such
// method in an older portal, no such setting) or that the bus gave when no answer came in time.
struct Answer {
  std::optional<QVariant> value;
  QString error;
};

Answer ask(QDBusConnection& bus, const char* method) {
  QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, method);
  call << QString(appearanceNamespace) << QString(colorSchemeKey);
  const QDBusMessage reply = bus.call(call, QDBus::Block, DesktopAppearance::readTimeoutMilliseconds);
  if (reply.type() != QDBusMessage::ReplyMessage) return {std::nullopt, reply.errorName()};
  if (reply.arguments().isEmpty()) return {};
  return {unwrapped(reply.arguments().front()), {}};
}

}  // namespace

std::optional<Appearance> appearanceOfScheme(const QVariant& value) {
  const QVariant inner = unwrapped(value);
  bool number = false;
  const uint scheme = inner.toUInt(&number);
  if (!number || inner.metaType() == QMetaType::fromType<QString>()) return std::nullopt;
  if (scheme == 1) return Appearance::dark;
  if (scheme == 2) return Appearance::light;
  return std::nullopt;
}

DesktopAppearance::DesktopAppearance(QDBusConnection bus, Changed changed, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), changed_(std::move(changed)) {
  if (!bus_.isConnected()) return;
  // Listening first: a change made while the value is read is not lost. The signal is taken from
  // any sender and its sender compared with the portal's holder, followed here: Qt's own tracking
  // of who holds a name can fall behind a portal that restarted. The slot's argument types must be
  // known to Qt before it connects one.
  holder_ = new QDBusServiceWatcher(portalService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  QObject::connect(holder_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                   [this](const QString&, const QString&, const QString& owner) { portal_ = owner; });
  if (const QDBusReply<QString> owner = bus_.interface()->serviceOwner(portalService); owner.isValid())
    portal_ = owner.value();
  qRegisterMetaType<QDBusVariant>();
  bus_.connect(QString(), portalPath, portalSettings, "SettingChanged", this,
               SLOT(settingChanged(QString, QString, QDBusVariant, QDBusMessage)));
  // ReadOne came with version 2 of the interface; a portal of version 1 doesn't know it and has
  // Read, whose answer is wrapped once more. A portal that doesn't answer is not asked twice.
  Answer answer = ask(bus_, "ReadOne");
  if (answer.error == "org.freedesktop.DBus.Error.UnknownMethod") answer = ask(bus_, "Read");
  if (answer.value) choice_ = appearanceOfScheme(*answer.value);
}

void DesktopAppearance::settingChanged(const QString& space, const QString& key, const QDBusVariant& value,
                                       const QDBusMessage& message) {
  if (space != appearanceNamespace || key != colorSchemeKey) return;
  // Only the portal speaks for the desktop.
  if (portal_.isEmpty() || message.service() != portal_) return;
  const std::optional<Appearance> choice = appearanceOfScheme(value.variant());
  if (choice == choice_) return;
  choice_ = choice;
  if (changed_) changed_(choice_);
}

void applyDesktopChoice(std::optional<Appearance> choice, const QPalette& platform) {
  setApplicationPalette(choice ? palette(*choice) : platform);
}

}  // namespace orvane
