/*
 * Sets up the tray icon and its panel: a single click places and shows the panel, a double click
 * opens the main window, and the context menu calls the application. A timer reruns refresh every
 * minute to rebuild the tooltip. The panel is a parentless popup window that the icon owns and
 * deletes.
 */
#include "app/TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "app/OrvaneApp.h"
#include "app/TrayPanel.h"
#include "app/TrayTexts.h"
#include "core/DiskUsage.h"
#include "ui/Prefs.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Metrics.h"

namespace orvane {

namespace {

constexpr int labelRefreshMilliseconds = 60'000;

}  // namespace

TrayPanel* TrayIcon::makePanel() {
  auto* panel = new TrayPanel();
  panel->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  return panel;
}

TrayIcon::TrayIcon(OrvaneApp* app) : QSystemTrayIcon(app), panel_(makePanel()), timer_(new QTimer(this)) {
  setIcon(QIcon(Symbols::tinted("internaldrive", Metrics::trayIcon, Colors::trayGlyph(), 2.0)));
  auto* menu = new QMenu;
  // The menu has no parent, so it is scheduled for deletion when the icon is destroyed.
  connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
  menu->addAction(QString::fromStdString(TrayTexts::openMain()), app, [app] { app->openMainWindow(); });
  menu->addAction(QString::fromStdString(TrayTexts::settings()), app, [app] { app->openSettings(); });
  menu->addSeparator();
  menu->addAction(QString::fromStdString(TrayTexts::quit()), qApp, &QApplication::quit);
  setContextMenu(menu);
  connect(this, &QSystemTrayIcon::activated, app, [this, app](ActivationReason reason) {
    // Trigger is the single click, which opens the panel.
    if (reason == Trigger) showPanel();
    else if (reason == DoubleClick) app->openMainWindow();
  });
  timer_->setInterval(labelRefreshMilliseconds);
  connect(timer_, &QTimer::timeout, this, &TrayIcon::refresh);
  timer_->start();
  // Called once here so the tooltip is right at once rather than after the first minute.
  refresh();
}

// The panel has no parent, so the icon deletes it; if it is already gone, the QPointer yields null
// and the delete does nothing.
TrayIcon::~TrayIcon() { delete panel_.data(); }

TrayPanel* TrayIcon::panel() const { return panel_.data(); }

void TrayIcon::refresh() {
  const bool showFree = Prefs::boolValue(Prefs::Key::menuBarShowsFree);
  // The disk is queried only when the free space is shown; otherwise 0 is passed and ignored.
  setToolTip(QString::fromStdString(TrayTexts::toolTip(showFree, showFree ? diskUsage(appServices()->disk()).available : 0)));
}

void TrayIcon::showPanel() {
  if (!panel_) return;
  // The icon's geometry may be invalid; the panel then falls back to a position at the top right
  // of the primary screen's available area.
  panel_->placeBeside(geometry());
  panel_->show();
  panel_->activateWindow();
}

}  // namespace orvane
