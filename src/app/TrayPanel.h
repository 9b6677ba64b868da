#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFrame>

#include "app/AutoClean.h"
#include "core/DiskScanner.h"
#include "core/LifeToken.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvane {

class DiskBar;

// Where a panel of `panel` size opens for a tray icon at `icon`: just below it (or above it, for
// an icon at the bottom of the screen), wholly inside `area`, the screen's available geometry.
QPoint panelPosition(const QRect& icon, const QSize& panel, const QRect& area);

// The panel that opens from the tray icon: the disk bar, a one-click Quick Clean of the Smart
// Clean categories that rebuild themselves, and buttons to open the main window, open the settings
// and quit. It measures what Quick Clean would free each time it is shown.
class TrayPanel : public QFrame {
 public:
  // The side effects, each taken from the application when left empty.
  struct Seams {
    std::function<DiskInfo()> disk;
    std::shared_ptr<const Services> services;  // the application's; they decide the lock and the sources
    std::function<AutoClean::Sources()> sources;  // the services' cleanups when empty
    LifeToken::Starter startWork;  // a thread of its own per task when left empty
    std::function<void()> openMain, openSettings, quit;
  };

  explicit TrayPanel(Seams seams = {}, QWidget* parent = nullptr);

  // Re-reads the disk figures now and measures Quick Clean off the main thread.
  void refresh();
  // Performs the Quick Clean items off the main thread and records them under "Quick Clean": those
  // whose figure the button shows, each as it was listed then, and nothing found since.
  void clean();

  std::optional<ByteCount> quick() const { return quick_; }
  bool working() const { return working_; }
  // As a popup window: beside `icon` (the tray icon's rectangle; invalid when unknown), inside the
  // available area of its screen, as tall as its content. It keeps that place as its content grows.
  void placeBeside(const QRect& icon);

  QPushButton* cleanButton() const { return cleanButton_; }
  QLabel* statusLabel() const { return status_; }
  DiskBar* diskBar() const { return diskBar_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* buildQuickClean();
  QPushButton* plainButton(const QString& title, const std::function<void()>& action);
  void showState();
  void setStatus(const QString& shown);  // as shown: names written out, a tool's lines as lines
  void fitContent();

  Seams seams_;
  DiskBar* diskBar_;
  QPushButton* cleanButton_ = nullptr;
  QProgressBar* spinner_ = nullptr;
  QLabel* status_ = nullptr;
  std::optional<ByteCount> quick_;
  std::vector<OrvItem> quickItems_;  // what quick_ adds up, the items its clean acts on
  bool working_ = false;
  int measurement_ = 0;  // only the newest measurement is kept
  QRect icon_;
  LifeToken life_;       // the measurements and the Quick Clean report through it
};

}  // namespace orvane
