#include "app/DesktopAppearance.h"

#include <string_view>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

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

constexpr const char* busService = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";

}  // namespace

std::optional<Appearance> appearanceOfScheme(const QVariant& value) {
  const QVariant inner = unwrapped(value);
  // The bus's own type, never a conversion: toUInt() would cut a 64-bit number to its low half.
  if (inner.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
  switch (inner.value<uint>()) {
    case 1: return Appearance::dark;
    case 2: return Appearance::light;
    default: return std::nullopt;
  }
}

DesktopAppearance::DesktopAppearance(QDBusConnection bus, Changed changed, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), changed_(std::move(changed)) {
  if (!bus_.isConnected()) {
    answered_ = true;
    return;
  }
  // Listening first: a change made while the value is asked for is not lost. The slot's argument
  // types must be known to Qt before it connects one.
  qRegisterMetaType<QDBusVariant>();
  bus_.connect(QString(), portalPath, portalSettings, "SettingChanged", this,
               SLOT(settingChanged(QString, QString, QDBusVariant, QDBusMessage)));
  // ReadOne came with version 2 of the interface; a portal of version 1 doesn't know it and has
  // Read, whose answer is wrapped once more.
  ask("ReadOne");
}

void DesktopAppearance::ask(const char* method) {
  QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, method);
  call << QString(appearanceNamespace) << QString(colorSchemeKey);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, readTimeoutMilliseconds), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, method](QDBusPendingCallWatcher* call) { answer(call, method, ++heard_); });
}

// The answer, or the error the portal gave (no portal, no such method in an older portal, no such
// setting) or the bus gave when none came in time. A portal that doesn't answer is not asked twice.
void DesktopAppearance::answer(QDBusPendingCallWatcher* call, const char* method, std::uint64_t heard) {
  call->deleteLater();
  const QDBusMessage reply = call->reply();
  if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == "org.freedesktop.DBus.Error.UnknownMethod" &&
      std::string_view(method) == "ReadOne")
    return ask("Read");
  answered_ = true;
  if (waiting_) waiting_->quit();
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
    take(appearanceOfScheme(reply.arguments().front()), heard);
}

bool DesktopAppearance::waitForAnswer(std::chrono::milliseconds limit) {
  if (answered_) return true;
  QEventLoop wait;
  QTimer::singleShot(limit, &wait, &QEventLoop::quit);
  waiting_ = &wait;
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  waiting_ = nullptr;
  return answered_;
}

// Only the portal speaks for the desktop: a signal counts when its sender holds the portal's name
// as the bus answers after it. The bus is asked each time rather than followed, since a portal that
// just ended can announce its going after its successor's coming was read.
void DesktopAppearance::settingChanged(const QString& space, const QString& key, const QDBusVariant& value,
                                       const QDBusMessage& message) {
  if (space != appearanceNamespace || key != colorSchemeKey) return;
  const std::uint64_t heard = ++heard_;
  const std::optional<Appearance> choice = appearanceOfScheme(value.variant());
  QDBusMessage question = QDBusMessage::createMethodCall(busService, busPath, busService, "GetNameOwner");
  question << QString(portalService);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(question), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, sender = message.service(), choice, heard](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QString> owner = *call;
            if (owner.isValid() && !sender.isEmpty() && owner.value() == sender) take(choice, heard);
          });
}

void DesktopAppearance::take(std::optional<Appearance> choice, std::uint64_t heard) {
  if (heard <= taken_) return;
  taken_ = heard;
  if (choice == choice_) return;
  choice_ = choice;
  if (changed_) changed_(choice_);
}

void applyDesktopChoice(std::optional<Appearance> choice, const QPalette& platform) {
  setApplicationPalette(choice ? palette(*choice) : platform);
}

}  // namespace orvane
