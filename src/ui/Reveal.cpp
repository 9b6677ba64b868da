/*
 * Reveals a path in the file manager: a replacement handler set through setHandler takes every
 * call; otherwise a FileManager1 ShowItems call goes over the session D-Bus without waiting. When
 * the bus isn't connected, or the call answers with an error, the folder holding the path is
 * opened through QDesktopServices instead, without selecting anything.
 */
#include "ui/Reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

#include "platform/Installed.h"
#include "platform/Names.h"
#include "platform/Paths.h"

namespace orvane::Reveal {

namespace {

Installed<std::function<void(const std::string&)>>& handler() {
  static Installed<std::function<void(const std::string&)>> replaced;
  return replaced;
}

void openFolder(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(platform::parentPath(path))));
}

}  // namespace

QString entryTitle() { return QString::fromStdString("Reveal in " + platform::facilityNames().finder); }

void setHandler(std::function<void(const std::string&)> replacement) { handler().set(std::move(replacement)); }

void inFileManager(const std::string& path) {
  // A set replacement takes the call alone; the bus is not touched.
  if (auto replaced = handler().get()) return replaced(path);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return openFolder(path);
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  // ShowItems takes a list of file URIs and a startup id, left empty here.
  call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
  // A desktop without the service answers with an error; waiting for it would hold the window.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  // The watcher has no parent, so the deleteLater call in this slot is what frees it once the
  // reply arrives.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* done) {
    if (done->isError()) openFolder(path);
    done->deleteLater();
  });
}

}  // namespace orvane::Reveal
