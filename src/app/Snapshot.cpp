/*
 * Runs screenshot mode: it reads the request from the environment, sets the appearance at once,
 * and later, on the event loop, resizes the window to be photographed, waits a second, renders it
 * to a PNG file and ends the process. The order is fixed: scheduleIfRequested sets a timer for
 * resizeThenCapture, which sets a timer for capture. Each path ends through the Exits it is
 * handed, so a test can replace quitting or exiting the application.
 */
#include "app/Snapshot.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include "ui/design/Metrics.h"

// Read only to tell whether the process has any environment variable at all, which decides
// environmentEmpty.
extern char** environ;

namespace orvane::Snapshot {

namespace {

// A window-modal dialog open on the window: what the user would see in front.
QWidget* sheetOn(QWidget* window) {
  for (QDialog* dialog : window->findChildren<QDialog*>())
    if (dialog->isVisible() && dialog->isWindow()) return dialog;
  return nullptr;
}

}  // namespace

Appearance parseAppearance(const std::string& value) { return value == "dark" ? Appearance::dark : Appearance::light; }

double parseDelay(const char* value) {
  if (!value) return defaultDelay;
  const char* begin = value;
  const char* end = value + std::strlen(value);
  // from_chars rejects a leading plus, so it is skipped by hand: "+2.5" parses as 2.5.
  if (begin != end && *begin == '+') ++begin;
  double seconds = 0;
  auto [stop, error] = std::from_chars(begin, end, seconds);
  // A partial parse falls back to the default: "3s" stops at the "s" and gives 6.0, and so does an
  // empty string or a lone "+"; "inf" and "nan" parse but are not finite.
  if (error != std::errc() || stop != end || begin == end || !std::isfinite(seconds)) return defaultDelay;
  // A negative delay such as "-1" becomes 0, so the capture waits for nothing but the event loop.
  return std::max(seconds, 0.0);
}

Request request(const Lookup& lookup, bool environmentEmpty) {
  Request result;
  result.environmentEmpty = environmentEmpty;
  // An empty environment leaves every field at its default, including the appearance.
  if (environmentEmpty) return result;
  if (const char* appearance = lookup("ORVANE_APPEARANCE")) result.appearance = parseAppearance(appearance);
  if (const char* path = lookup("ORVANE_SNAPSHOT")) result.path = path;
  result.delay = parseDelay(lookup("ORVANE_SNAPSHOT_DELAY"));
  return result;
}

Request requestFromEnvironment() {
  // The flag is computed once, at this call, from the same environment the lookup reads.
  return request([](const char* name) { return std::getenv(name); }, environ == nullptr || *environ == nullptr);
}

Exits processExits() {
  return {[] { QApplication::quit(); }, [](int status) { QApplication::exit(status); }};
}

QWidget* mainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName().startsWith("main")) return widget;
  return nullptr;
}

QWidget* photographed() {
  // The settings window is photographed over a running application, never instead of one.
  QWidget* main = mainWindow();
  if (!main) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if ((widget->objectName() == "settings" || widget->objectName() == "trayPanel") && widget->isVisible()) return widget;
  return main;
}

void scheduleIfRequested(const Request& request, const Exits& exits) {
  if (request.environmentEmpty) return;
  if (request.appearance) applyAppearance(*request.appearance);
  if (!request.path) return;
  // The cap of 86,400,000 ms keeps the conversion inside int: the default 6.0 gives 6000, while a
  // delay of 1e12 seconds would otherwise overflow.
  const int milliseconds = static_cast<int>(std::min(request.delay * 1000.0, 24.0 * 3600 * 1000));
  // The path is copied into the closure, so the request need not outlive this call.
  QTimer::singleShot(milliseconds, qApp, [path = *request.path, exits] { resizeThenCapture(path, exits); });
}

void resizeThenCapture(const std::string& path, const Exits& exits) {
  QWidget* window = photographed();
  if (!window) {
    exits.quit();
    return;
  }
  // The settings window and the tray panel keep their own size; only the main window is brought to
  // the design size.
  if (window == mainWindow()) window->resize(Metrics::windowWidth, Metrics::windowHeight);
  // The QPointer is checked when the timer fires; a window gone by then ends with status 0 and no
  // file.
  QTimer::singleShot(1000, window, [window = QPointer<QWidget>(window), path, exits] {
    if (window) capture(window, path, exits);
    else exits.exit(0);
  });
}

void capture(QWidget* window, const std::string& path, const Exits& exits) {
  // A sheet is photographed alone, at its own size: the picture is of the sheet, not of a window
  // behind it that the sheet's image would only cover and dim.
  QWidget* sheet = sheetOn(window);
  // A visible window-modal dialog is rendered in place of the window it covers.
  QPixmap image = (sheet ? sheet : window)->grab();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // An empty grab or a failed PNG encoding ends the process without touching the file.
  if (image.isNull() || !image.save(&buffer, "PNG")) {
    exits.exit(0);
    return;
  }
  QSaveFile file(QString::fromStdString(path));
  // QSaveFile replaces the path only on commit, so a failed open or a short write leaves the old
  // file, or none, rather than a partial PNG.
  if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size()) file.commit();
  exits.exit(0);
}

}  // namespace orvane::Snapshot
