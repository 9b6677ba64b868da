#pragma once

#include <QSystemTrayIcon>

namespace orvane {

class OrvaneApp;

// The menu-bar extra's icon in the desktop's tray: clicking it brings the main window back, its
// menu opens the window or quits, and its tooltip carries the free space. It exists only while
// the extra is present, so a process whose windows are closed can always be reached. (The panel
// that opens from it belongs here too.)
class TrayIcon : public QSystemTrayIcon {
 public:
  explicit TrayIcon(OrvaneApp* app);

  void refresh();  // re-reads the free space for the tooltip
};

}  // namespace orvane
