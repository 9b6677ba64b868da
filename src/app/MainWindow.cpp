#include "app/MainWindow.h"

#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/DiskBar.h"
#include "app/OrvaneApp.h"
#include "app/ScreenTable.h"
#include "app/SidebarDelegate.h"
#include "app/SidebarEntries.h"
#include "app/SidebarModel.h"
#include "sources/SourceTable.h"
#include "ui/Prefs.h"
#include "core/Disk.h"
#include "ui/ScanCacheWatch.h"
#include "ui/design/Metrics.h"

namespace orvane {

MainWindow::Start MainWindow::startFromEnvironment() {
  const char* pane = std::getenv("ORVANE_PANE");
  Start start;
  if (pane) start.pane = paneFromRaw(pane);
  // A start pane chosen from outside (screenshots, a link) skips the first-run sheet, whatever it names.
  start.onboarding = (!Prefs::boolValue(Prefs::Key::onboarded) && !pane) || std::getenv("ORVANE_ONBOARDING");
  return start;
}

MainWindow::MainWindow(Start start, std::shared_ptr<const Services> services, QWidget* parent)
    : QMainWindow(parent), models_(std::make_unique<WindowModels>(std::move(services))),
      cache_(ScanCache::all()), onboarding_(start.onboarding), fda_(models_->services->access()),
      startPane_(start.pane) {
  setObjectName("main");
  setMinimumSize(Metrics::windowMinimumWidth, Metrics::windowMinimumHeight);
  resize(Metrics::windowWidth, Metrics::windowHeight);

  buildContent();
  buildMenus();

  observeModels();
  refreshBadges();
  showDetail();

  // The window's one reading of the disk, taken again every ten seconds: the sidebar's bar and the
  // dashboard both take its figures.
  refresh_ = new QTimer(this);
  refresh_->setObjectName("periodicCheck");
  refresh_->setInterval(10'000);
  connect(refresh_, &QTimer::timeout, this, [this] {
    refreshDisk();
    checkAccessLater();
  });
  refresh_->start();
}

// Screens and the sidebar watch the models, so they go first. The models go with the window:
// what their background work still sends back is dropped, and a scan still running is told to stop.
MainWindow::~MainWindow() {
  // The badges are the sidebar's: it stops listening before the screens and the sidebar go.
  paneConnections_.clear();
  delete takeCentralWidget();
  if (sheet_) delete sheet_;
}

// The sidebar and the room for the selected screen beside it.
void MainWindow::buildContent() {
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setChildrenCollapsible(false);
  split->addWidget(buildSidebar());
  detailHost_ = new QWidget(split);
  detailLayout_ = new QVBoxLayout(detailHost_);
  detailLayout_->setContentsMargins(0, 0, 0, 0);
  split->addWidget(detailHost_);
  split->setStretchFactor(1, 1);
  split->setSizes({Metrics::sidebarWidth, Metrics::windowWidth - Metrics::sidebarWidth});
  setCentralWidget(split);
}

void MainWindow::observeModels() {
  for (const auto& [pane, model] : models_->panes) {
    paneConnections_.push_back(model->changed.connect([this](const std::string&) { refreshBadges(); }));
  }
  // The sidebar's bar shows the window's one reading, whoever took it: the dashboard reads again
  // when it is shown, and its headline and this bar must agree.
  paneConnections_.push_back(models_->disk.changed.connect([this](const std::string&) { diskBar_->setDisk(models_->disk.info); }));
  cacheObserver_ = watchScanCache(this, [this] {
    cache_ = ScanCache::all();
    refreshBadges();
  });
  // Run Now, Quick Clean, a scheduled run or another screen removed something: the screens drop
  // it or reload, and the badges and the dashboard follow their models and the scan cache.
  removalsObserver_ = watchRemovals(this, [this](const Removals::Change& change) { models_->follow(change); });
  // Another program changed a Trash (a file manager, gio trash, trash-cli): the Trash's figures and
  // lists follow it as they follow Orvane's own removals.
  if (!Disk::current()->showsSamples())
    trashWatch_ = new TrashWatch(
        [this](const std::vector<std::string>& folders) { models_->follow({.changed = folders}); }, this);
}

void MainWindow::refreshBadges() {
  for (const SidebarEntry& entry : sidebarModel_->entries())
    if (entry.badge)
      sidebarModel_->setBadge(entry.pane, badgeText(badgeBytes(entry.pane, models_->pane(entry.pane), cache_)));
}

bool MainWindow::onboardingOpen() const { return !sheet_.isNull(); }

void MainWindow::refreshDisk() {
  models_->disk.refresh();
}

void MainWindow::refreshAccess() {
  fda_ = models_->services->access();
  accessWarning_->setVisible(!fda_);
}

void MainWindow::checkAccessLater() {
  if (accessAsked_) return;
  accessAsked_ = true;
  accessCheck_.run(models_->services->access, [this](bool granted) {
    accessAsked_ = false;
    fda_ = granted;
    accessWarning_->setVisible(!fda_);
  });
}

void MainWindow::setPane(std::optional<Pane> pane) {
  if (pane == pane_ && detail_) return;
  pane_ = pane;
  QModelIndex row = pane ? sidebarModel_->indexOf(*pane) : QModelIndex();
  if (sidebar_->currentIndex() != row) {
    if (row.isValid()) sidebar_->setCurrentIndex(row);
    else sidebar_->clearSelection();
  }
  showDetail();
}

// A fresh widget for every selection: a list screen's confirmation and selection state start
// empty, while everything that must last lives in the models.
void MainWindow::showDetail() {
  if (detail_) delete detail_;
  const Pane shown = pane_.value_or(Pane::overview);
  ScreenContext context{.pane = shown,
                        .row = &Sources::of(shown),
                        .models = models_.get(),
                        .services = models_->services,
                        // A removal may finish after this window has gone.
                        .onChange = [self = QPointer<MainWindow>(this)] { if (self) self->refreshDisk(); },
                        .selectPane = [this](Pane pane) { setPane(pane); },
                        .openSettings = [] {
                          if (auto* app = OrvaneApp::instance()) app->openSettings();
                        }};
  const ScreenEntry& screen = screenEntry(shown);
  setWindowTitle(QString::fromStdString(mainWindowTitle(screen)));
  detail_ = screen.factory(context, detailHost_);
  detail_->setProperty("pane", QString::fromStdString(std::string(rawValue(shown))));
  detailLayout_->addWidget(detail_);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  if (startPane_) setPane(*startPane_);
  if (onboarding_) QTimer::singleShot(0, this, [this] { openOnboarding(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Whether closing the last window quits follows the setting and the tray at this moment.
  if (auto* app = OrvaneApp::instance()) app->refreshQuitPolicy();
  QMainWindow::closeEvent(event);
}

}  // namespace orvane
