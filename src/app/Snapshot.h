#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/Appearance.h"

class QWidget;

// Screenshot mode: with ORVANE_SNAPSHOT set, the application forces its appearance, waits,
// brings the main window to 1180 × 780, renders it (or the sheet open on it, alone) to a PNG file
// and exits with status 0 whatever happened. Failures are not reported; a caller checks for the file.
namespace orvane::Snapshot {

inline constexpr double defaultDelay = 6.0;

// What the environment asks for, read once at launch.
struct Request {
  bool environmentEmpty = false;          // nothing at all to read: the mode does nothing
  std::optional<Appearance> appearance;   // ORVANE_APPEARANCE: exactly "dark", else light
  std::optional<std::string> path;        // ORVANE_SNAPSHOT: the PNG to write
  double delay = defaultDelay;            // ORVANE_SNAPSHOT_DELAY, in seconds
};

using Lookup = std::function<const char*(const char* name)>;
Request request(const Lookup& lookup, bool environmentEmpty);
Request requestFromEnvironment();

// "dark" exactly gives dark; any other value, also "Dark" or empty, gives light.
Appearance parseAppearance(const std::string& value);
// A decimal number; 6.0 when it does not parse or is no finite number; 0 for a negative delay.
double parseDelay(const char* value);

// What the mode does to end the process, replaceable in tests.
struct Exits {
  std::function<void()> quit;             // the ordinary quit of the application
  std::function<void(int status)> exit;   // ends the application with the status
};
Exits processExits();

// The main window: the first top-level widget whose object name begins with "main", in the
// application's list order.
QWidget* mainWindow();
// The window that is photographed: the settings window when it is open (ORVANE_SETTINGS) or the
// tray panel shown alone (ORVANE_TRAY_PANEL), at its own size, else the main window; nothing
// without a main window.
QWidget* photographed();

// Step 1 and 2 at once, the rest later on the event loop.
void scheduleIfRequested(const Request& request, const Exits& exits);
// Resizes the main window (not the settings window) and schedules the capture a second later;
// quits when there is none.
void resizeThenCapture(const std::string& path, const Exits& exits);
// Renders the window, or the sheet alone at its own size when one is open on it, into the file,
// then exits 0.
void capture(QWidget* window, const std::string& path, const Exits& exits);

}  // namespace orvane::Snapshot
