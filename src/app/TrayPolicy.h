#pragma once

namespace orvane {

// How the application behaves around its tray icon (the menu-bar extra). The extra is present
// only while the setting is on and the desktop offers a tray: stock GNOME without the extension,
// offscreen and bare X servers have none, and an icon nobody can see must not keep a windowless
// process alive.
struct TrayPolicy {
  bool extraPresent = false;
  bool showWindow = true;               // a login launch with the extra present starts in the tray only
  bool quitOnLastWindowClosed = true;   // closing the last main window quits unless the extra remains
};

TrayPolicy trayPolicy(bool launchedAtLogin, bool menuBarEnabled, bool trayAvailable);

}  // namespace orvane
