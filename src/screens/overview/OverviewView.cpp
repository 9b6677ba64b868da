/*
 * The dashboard's behaviour. The constructor fills any seam left empty, builds the widgets,
 * subscribes to the window's models and the scan cache, and refreshes once. Every change notice
 * goes through refreshSoon_, so a burst of changes gives one refresh. sources() takes a snapshot
 * of the models, the cache and the clock as RowSources, from which the rows and figures are built.
 * Being shown rereads the disk and the cache and starts Scan All when the cache is empty. scanAll
 * drives the header through ScanAll's observer, guarded by a QPointer because the run can outlive
 * the dashboard.
 */
#include "screens/overview/OverviewView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "screens/overview/OverviewRowTexts.h"
#include "screens/overview/OverviewRowView.h"
#include "screens/overview/RecommendationsSection.h"
#include "screens/overview/StorageCard.h"
#include "sources/SourceTable.h"
#include "ui/AccessProbe.h"
#include "ui/AccessSettings.h"
#include "ui/Prefs.h"
#include "ui/ScanCacheWatch.h"
#include "ui/WindowModels.h"

namespace orvane::screens {

// The seams are left empty, so the constructor fills each one from the context.
QWidget* makeOverview(const ScreenContext& context, QWidget* parent) { return new OverviewView(context, {}, parent); }

OverviewView::OverviewView(const ScreenContext& context, OverviewSeams seams, QWidget* parent)
    : QWidget(parent), models_(context.models), select_(context.selectPane), openSettings_(context.openSettings),
      seams_(std::move(seams)), cache_(ScanCache::all()), disk_(models_ ? models_->disk.info : DiskInfo{}) {
  setObjectName("overview");
  // Order of choice: a test's probe, then the context's services, then a direct fullDiskAccess
  // check.
  if (!seams_.access) {
    if (context.services) seams_.access = context.services->access;
    else seams_.access = [] { return fullDiskAccess(); };
  }
  if (!seams_.now) seams_.now = [] { return Clock::now(); };
  // With no models and no test seam, scan stays empty and scanAll returns at once.
  if (!seams_.scan && models_) seams_.scan = ScanAll::windowSeams(*models_);
  // buildColumn must come first, since observeModels' callbacks and refresh both write into the
  // widgets it creates.
  buildColumn();
  observeModels();
  refresh();
}

void OverviewView::observeModels() {
  if (models_) {
    // The models outlive the dashboard; the connections end with it.
    for (const auto& [pane, model] : models_->panes)
      connections_.push_back(model->changed.connect([this](const std::string&) { refreshSoon_.request(); }));
    connections_.push_back(models_->trash.changed.connect([this](const std::string&) { refreshSoon_.request(); }));
    connections_.push_back(models_->disk.changed.connect([this](const std::string&) {
      // The reading is copied now and shown by the next coalesced refresh.
      disk_ = models_->disk.info;
      refreshSoon_.request();
    }));
  }
  // Connected even without models, so a dashboard made without them still follows the scan cache.
  connections_.push_back(watchScanCache(this, [this] {
    cache_ = ScanCache::all();
    refreshSoon_.request();
  }));
}

namespace {

// What removing the item deletes: its paths, or what the tool or closure is to remove.
CountedItem countedItem(const OrvItem& item, bool inTrash) {
  const OrvAction& action = item.action;
  // An action with no paths is counted by what it frees instead; an item with no known freeable
  // size counts as 0 bytes.
  return {.paths = action.paths.empty() ? action.frees : action.paths, .bytes = item.freeable.value_or(0),
          .inTrash = inTrash};
}

std::vector<CountedItem> countedItems(const CleanupList& pane) {
  std::vector<CountedItem> items;
  // Only visible groups count, and each item takes the trash flag of its group.
  for (const auto& group : pane.visibleGroups())
    for (const auto& item : group->items()) items.push_back(countedItem(item, group->inTrash));
  return items;
}

std::vector<CountedItem> countedItems(const TrashModel& trash) {
  std::vector<CountedItem> items;
  // Trash items keep the default inTrash.
  for (const auto& item : trash.items()) items.push_back({.paths = {item.path}, .bytes = item.freeable.value_or(0)});
  return items;
}

}  // namespace

RowSources OverviewView::sources() const {
  RowSources sources{.cache = cache_, .now = seams_.now()};
  if (!models_) return sources;
  for (const auto& [pane, model] : models_->panes) {
    sources.panes[pane] = {.loaded = model->loaded(), .loading = model->loading(), .total = model->total(),
                           .inTrash = model->trashTotal(), .items = model->itemCount(), .checked = model->checkedAt(),
                           .unchecked = model->unchecked()};
    // Every pane gets its figures, but counted items come only from loaded junk panes.
    if (model->loaded() && Sources::of(pane).junk) sources.items[pane] = countedItems(*model);
  }
  const TrashModel& trash = models_->trash;
  sources.trash = {.loaded = trash.loaded(), .denied = trash.denied(), .loading = trash.loading(),
                   .sizing = trash.sizing(), .total = trash.total(), .items = static_cast<long>(trash.items().size())};
  // A denied Trash still reports its state but contributes no counted items.
  if (trash.loaded() && !trash.denied()) sources.items[Pane::trash] = countedItems(trash);
  return sources;
}

std::vector<OverviewRow> OverviewView::rows() const { return sortRows(buildRows(sources())); }

// Shown means shown to the user: a dashboard built and at once replaced by the start screen the
// environment names never starts a scan.
void OverviewView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shows that come from the window system, such as un-minimising, start nothing.
  if (event->spontaneous()) return;
  // Deferred to the next turn of the event loop; if the dashboard has been hidden again by then,
  // onShown is skipped.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) onShown();
  });
}

// The disk is read again through the window's one reading, which the sidebar shows too.
void OverviewView::readDisk() {
  if (models_) models_->disk.refresh();  // its change reaches disk_
}

void OverviewView::onShown() {
  readDisk();
  // Read here rather than waiting for the watch, so the empty check below sees the current cache.
  cache_ = ScanCache::all();
  refresh();
  // Only when no screen has a cached scan at all.
  if (cache_.empty()) scanAll();
}

void OverviewView::scanAll() {
  // A second call while a run is going, or with no scan seam, is ignored.
  if (scanning_ || !seams_.scan) return;
  scanning_ = true;
  // Reset so the header shows the first step before the first callback arrives.
  step_ = 0;
  refreshHeader();
  // The QPointer turns null when the dashboard is destroyed, and each callback tests it before
  // touching members.
  QPointer<OverviewView> self(this);
  ScanAll::start(*seams_.scan, {.step =
                                    [self](int step) {
                                      if (!self) return;
                                      self->step_ = step;
                                      self->refreshHeader();
                                    },
                                .finished =
                                    [self] {
                                      if (!self) return;
                                      self->scanning_ = false;
                                      // The disk is read again after the scan. The refresh is
                                      // requested rather than run, so it joins any refresh still
                                      // pending from the models' changes.
                                      self->readDisk();
                                      self->refreshHeader();
                                      self->refreshSoon_.request();
                                    }});
}

void OverviewView::act(Recommendation::Kind kind) {
  if (kind == Recommendation::Kind::access) {
    // The access card only shows advice; every other kind raises the window and opens the
    // settings.
    showAccessAdvice(this);
    return;
  }
  window()->raise();
  window()->activateWindow();
  if (openSettings_) openSettings_();
}

}  // namespace orvane::screens
