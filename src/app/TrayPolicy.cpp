#include "app/TrayPolicy.h"

namespace orvane {

// For example, a login launch with the setting on but no tray gives no extra, shows the window and
// quits when the last window closes.
TrayPolicy trayPolicy(bool launchedAtLogin, bool menuBarEnabled, bool trayAvailable) {
  const bool present = menuBarEnabled && trayAvailable;
  return {.extraPresent = present, .showWindow = !(launchedAtLogin && present), .quitOnLastWindowClosed = !present};
}

}  // namespace orvane
