#pragma once

#include <QPointer>
#include <QSystemTrayIcon>

class QTimer;

namespace orvane {

class OrvaneApp;
class TrayPanel;

// The menu-bar extra's icon in the desktop's tray. Clicking it opens the panel (disk bar, Quick
// Clean, open, settings, quit) below the icon; its menu opens the window or the settings or quits;
// its tooltip stands for the label beside the icon and carries the free space, refreshed every
// minute. It exists only while the extra is present, so a process whose windows are closed can
// always be reached.
class TrayIcon : public QSystemTrayIcon {
 public:
  explicit TrayIcon(OrvaneApp* app);
  ~TrayIcon() override;

  void refresh();  // re-reads the free space and whether to show it
  void showPanel();
  TrayPanel* panel() const;

 private:
  static TrayPanel* makePanel();

  QPointer<TrayPanel> panel_;  // a window of its own, deleted with the icon
  QTimer* timer_;
};

}  // namespace orvane
