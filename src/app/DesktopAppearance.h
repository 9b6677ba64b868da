#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QPalette>

#include "app/Appearance.h"

class QDBusMessage;
class QDBusServiceWatcher;
class QDBusVariant;

// The desktop's light or dark choice, as GNOME and KDE publish it through the settings portal
// (org.freedesktop.portal.Settings, key color-scheme of org.freedesktop.appearance): read once at
// start, then followed through the portal's SettingChanged signal. Qt 6.4 reads neither.
namespace orvane {

inline constexpr const char* portalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* portalSettings = "org.freedesktop.portal.Settings";
inline constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
inline constexpr const char* colorSchemeKey = "color-scheme";

// The color-scheme value as an appearance: 1 dark, 2 light; 0 (no preference), another number or
// anything that is no number gives none.
std::optional<Appearance> appearanceOfScheme(const QVariant& value);

class DesktopAppearance : public QObject {
  Q_OBJECT

 public:
  using Changed = std::function<void(std::optional<Appearance>)>;
  // How long the start waits for the portal's answer: a portal started on demand at login, on a
  // busy machine, can take seconds; one that hangs costs the start no more than this.
  static constexpr int readTimeoutMilliseconds = 5000;

  // Reads the choice now (ReadOne, else the older Read) and hears of every later change, which it
  // hands to `changed`. Without a portal, or with one that has no such setting, the choice is none.
  DesktopAppearance(QDBusConnection bus, Changed changed, QObject* parent = nullptr);

  std::optional<Appearance> choice() const { return choice_; }

 private Q_SLOTS:
  void settingChanged(const QString& space, const QString& key, const QDBusVariant& value, const QDBusMessage& message);

 private:
  QDBusConnection bus_;
  Changed changed_;
  QDBusServiceWatcher* holder_ = nullptr;
  QString portal_;  // the unique name that holds the portal's name now; empty while none does
  std::optional<Appearance> choice_;
};

// The palette the desktop's choice gives: ours in light or dark, or the platform's own (today's
// behaviour without a portal) when the desktop states no preference. Only the palette changes:
// the style, and so every widget, stays as it is, a dialog or a menu open on the windows included.
void applyDesktopChoice(std::optional<Appearance> choice, const QPalette& platform);

}  // namespace orvane
