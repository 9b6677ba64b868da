#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "core/DiskScanner.h"
#include "core/ScanCache.h"
#include "core/Signal.h"
#include "screens/overview/OverviewRow.h"
#include "screens/overview/Recommendations.h"
#include "screens/overview/ScanAll.h"
#include "ui/Coalesced.h"
#include "ui/ScreenContext.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane::screens {

class OverviewRowView;
class RecommendationsSection;
class StorageCard;

// What the dashboard runs that tests replace.
struct OverviewSeams {
  std::optional<ScanAll::Seams> scan;  // the window's models when absent
  std::function<bool()> access;        // the access probe when empty
  std::function<TimePoint()> now;      // the clock when empty; "checked 5 minutes ago" counts from it
};

// The dashboard: how full the disk is and what the junk screens hold, one row per cleanup screen
// and the Trash (largest first, junk apart from the user's own things), what to set up, and Scan
// All. It deletes nothing; it reads the window's models, the scan cache and the disk figures,
// and a click on a row goes to that screen. Shown while the scan cache is empty, it starts Scan
// All by itself.
class OverviewView : public QWidget {
 public:
  OverviewView(const ScreenContext& context, OverviewSeams seams = {}, QWidget* parent = nullptr);

  void scanAll();
  bool scanning() const { return scanning_; }
  int step() const { return step_; }
  std::vector<OverviewRow> rows() const;  // sorted, read afresh

  QPushButton* scanButton() const { return scanButton_; }
  QLabel* progress() const { return progress_; }
  OverviewRowView* rowView(Pane pane) const;
  std::vector<Pane> shownOrder(bool junk) const;  // the rows of a section as laid out
  StorageCard* storageCard() const { return storage_; }
  RecommendationsSection* recommendations() const { return recommendations_; }
  // Reads the disk again and refreshes every figure and relative time.

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildColumn();
  QWidget* buildHeader(QWidget* parent);
  QVBoxLayout* buildRowList(bool junk, QWidget* parent);
  void observeModels();
  void act(Recommendation::Kind kind);
  void onShown();
  void readDisk();

  RowSources sources() const;
  void refresh();
  void placeRows(QVBoxLayout* list, const std::vector<OverviewRow>& rows, TimePoint now);
  void refreshHeader();

  WindowModels* models_;
  std::function<void(Pane)> select_;
  std::function<void()> openSettings_;
  OverviewSeams seams_;
  std::map<std::string, ScanCache::Entry> cache_;
  DiskInfo disk_;
  bool scanning_ = false;
  int step_ = 0;
  // A scan changes its model several times in a row; the dashboard is redrawn once for them all.
  Coalesced refreshSoon_{this, [this] { refresh(); }};

  StorageCard* storage_ = nullptr;
  QLabel* progress_ = nullptr;
  QPushButton* scanButton_ = nullptr;
  QVBoxLayout* junkList_ = nullptr;
  QVBoxLayout* otherList_ = nullptr;
  std::map<Pane, OverviewRowView*> rowViews_;
  RecommendationsSection* recommendations_ = nullptr;

  std::vector<Connection> connections_;  // the models' and the scan cache's
};

// The factory the screen table lists for the dashboard.
QWidget* makeOverview(const ScreenContext& context, QWidget* parent);

}  // namespace orvane::screens
