#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "core/DiskScanner.h"
#include "core/LifeToken.h"
#include "core/ScanCache.h"
#include "app/OrvaneApp.h"
#include "ui/TrashWatch.h"
#include "ui/WindowModels.h"

class QDialog;
class QListView;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace orvane {

class DiskBar;
class SidebarModel;

// The main window: a sidebar of every screen with what each can free, a footer with the
// access warning, the disk bar and the version; the selected screen beside it. It owns the models
// that outlive a change of screen, keeps the disk figures, scan totals and access state fresh, and
// opens the onboarding sheet on first launch.
class MainWindow : public QMainWindow {
 public:
  // How the window starts; by default from the settings and the environment.
  struct Start {
    std::optional<Pane> pane;   // ORVANE_PANE, when it names a pane
    bool onboarding = false;    // the onboarding sheet opens once the window shows
  };
  static Start startFromEnvironment();

  // Its models, screens and access probe ask `services`.
  explicit MainWindow(Start start = startFromEnvironment(), std::shared_ptr<const Services> services = appServices(),
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  std::optional<Pane> pane() const { return pane_; }
  void setPane(std::optional<Pane> pane);   // none shows the dashboard
  WindowModels& models() { return *models_; }
  const DiskInfo& disk() const { return models_->disk.info; }
  bool fullDiskAccess() const { return fda_; }
  bool onboardingOpen() const;

  void refreshDisk();                       // handed to the screens as onChange
  void refreshAccess();
  // The periodic check: asked off the main thread (a Trash folder on a slow disk must not stop the
  // window), shown once it answers; skipped while the last one is still out.
  void checkAccessLater();
  void refreshBadges();
  void openOnboarding();

  SidebarModel* sidebarModel() const { return sidebarModel_; }
  QWidget* detail() const { return detail_; }
  DiskBar* diskBar() const { return diskBar_; }
  QPushButton* accessWarning() const { return accessWarning_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildContent();
  QWidget* buildSidebar();
  QWidget* buildFooter(QWidget* parent);
  void buildMenus();
  void observeModels();
  void showDetail();
  void onSheetClosed();
  QWidget* onboardingContent(QDialog* sheet);

  std::unique_ptr<WindowModels> models_;
  std::optional<Pane> pane_ = Pane::overview;
  std::map<std::string, ScanCache::Entry> cache_;
  bool onboarding_ = false;
  bool fda_ = false;
  bool shownOnce_ = false;
  std::optional<Pane> startPane_;

  SidebarModel* sidebarModel_ = nullptr;
  QListView* sidebar_ = nullptr;
  QWidget* detailHost_ = nullptr;
  QVBoxLayout* detailLayout_ = nullptr;
  QPointer<QWidget> detail_;
  DiskBar* diskBar_ = nullptr;
  QPushButton* accessWarning_ = nullptr;
  QPointer<QDialog> sheet_;
  QTimer* refresh_ = nullptr;
  std::vector<Signal::Connection> paneConnections_;
  Connection cacheObserver_;
  Connection removalsObserver_;
  TrashWatch* trashWatch_ = nullptr;  // absent in demonstration mode, whose Trash is the samples'
  bool accessAsked_ = false;
  LifeToken accessCheck_;  // last: what it posts is dropped before anything above goes
};

}  // namespace orvane
