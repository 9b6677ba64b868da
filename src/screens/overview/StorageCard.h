#pragma once

#include <vector>

#include "core/DiskScanner.h"
#include "screens/overview/OverviewRow.h"
#include "ui/design/Card.h"

class QLabel;

namespace orvane {
class StorageBar;
}

namespace orvane::screens {

class StorageHeadline;
class StorageLegend;

// The dashboard's storage card: the free space in large digits over "available", how much of the
// disk is used, the bar of what the junk screens hold, its legend, and what could be freed.
class StorageCard : public Card {
 public:
  explicit StorageCard(QWidget* parent = nullptr);

  // `sorted`: the dashboard's rows, largest first; `freeable`: what the junk screens could free
  // together, each path counted once.
  void setFigures(const std::vector<OverviewRow>& sorted, const DiskInfo& disk, ByteCount freeable);

  StorageBar* bar() const { return bar_; }
  StorageLegend* legend() const { return legend_; }
  QLabel* footnote() const { return footnote_; }

 private:
  void showSegments();  // the bar and its legend, of the figures last set, in the palette of now

  std::vector<OverviewRow> sorted_;
  DiskInfo disk_;
  StorageHeadline* headline_;
  StorageBar* bar_;
  StorageLegend* legend_;
  QLabel* footnote_;
};

}  // namespace orvane::screens
