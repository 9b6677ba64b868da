#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QPalette>

#include "app/Appearance.h"

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusVariant;
class QEventLoop;

// The desktop's light or dark choice, as GNOME and KDE publish it through the settings portal
// (org.freedesktop.portal.Settings, key color-scheme of org.freedesktop.appearance): asked for at
// start, then followed through the portal's SettingChanged signal. Qt 6.4 reads neither.
namespace orvane {

inline constexpr const char* portalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* portalSettings = "org.freedesktop.portal.Settings";
inline constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
inline constexpr const char* colorSchemeKey = "color-scheme";

// The color-scheme value as an appearance. Only what the portal documents chooses one: an
// unsigned 32-bit number in its variant (Read wraps it once more), 1 dark, 2 light. 0 (no
// preference), another number, a number of another type (a 64-bit 4294967297 is no 1) or no
// number at all give none.
std::optional<Appearance> appearanceOfScheme(const QVariant& value);

class DesktopAppearance : public QObject {
  Q_OBJECT

 public:
  using Changed = std::function<void(std::optional<Appearance>)>;
  // How long the portal has to answer the start's question: a portal started on demand at login,
  // on a busy machine, can take seconds.
  static constexpr int readTimeoutMilliseconds = 5000;

  // Asks for the choice (ReadOne, else the older Read) without waiting for the answer, and hears
  // of every later change. `changed` runs on every change of choice(), the answer to the start's
  // question included. Without a portal, or with one that has no such setting, the choice is none.
  DesktopAppearance(QDBusConnection bus, Changed changed, QObject* parent = nullptr);

  std::optional<Appearance> choice() const { return choice_; }
  // Whether the start's question has its answer (or its error, or ran out of time).
  bool answered() const { return answered_; }
  // Turns the event loop (calls from the bus are answered meanwhile) until the answer is here or
  // `limit` has passed; whether it is here.
  bool waitForAnswer(std::chrono::milliseconds limit);

 private Q_SLOTS:
  void settingChanged(const QString& space, const QString& key, const QDBusVariant& value, const QDBusMessage& message);

 private:
  void ask(const char* method);
  void answer(QDBusPendingCallWatcher* call, const char* method, std::uint64_t heard);
  // Takes a choice heard as the `heard`-th of what came from the bus, unless something heard later
  // was taken already.
  void take(std::optional<Appearance> choice, std::uint64_t heard);

  QDBusConnection bus_;
  Changed changed_;
  std::optional<Appearance> choice_;
  bool answered_ = false;
  QEventLoop* waiting_ = nullptr;  // the loop of waitForAnswer while it turns
  std::uint64_t heard_ = 0;  // answers and signals come in so far, in the order the bus sent them
  std::uint64_t taken_ = 0;  // the newest of them whose choice was taken
};

// The palette the desktop's choice gives: ours in light or dark, or the platform's own (today's
// behaviour without a portal) when the desktop states no preference. Only the palette changes:
// the style, and so every widget, stays as it is, a dialog or a menu open on the windows included.
void applyDesktopChoice(std::optional<Appearance> choice, const QPalette& platform);

}  // namespace orvane
