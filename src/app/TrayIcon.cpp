#include "app/TrayIcon.h"

#include <QApplication>
#include <QMenu>

#include "app/OrvaneApp.h"
#include "app/Symbols.h"
#include "core/DiskScanner.h"
#include "platform/Format.h"

namespace orvane {

TrayIcon::TrayIcon(OrvaneApp* app) : QSystemTrayIcon(app) {
  setIcon(QIcon(Symbols::tinted("internaldrive", 22, QColor(0x80, 0x80, 0x85), 2.0)));
  auto* menu = new QMenu;
  connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
  menu->addAction("Open Orvane", app, [app] { app->openMainWindow(); });
  menu->addSeparator();
  menu->addAction("Quit Orvane", qApp, &QApplication::quit);
  setContextMenu(menu);
  connect(this, &QSystemTrayIcon::activated, app, [app](ActivationReason reason) {
    if (reason == Trigger || reason == DoubleClick) app->openMainWindow();
  });
  refresh();
}

void TrayIcon::refresh() {
  setToolTip(QString::fromStdString("Orvane — " + byteFormatter(DiskInfo::current().free) + " free"));
}

}  // namespace orvane
