#include "screens/overview/StorageCard.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/DiskUsage.h"
#include "screens/overview/OverviewRowTexts.h"
#include "screens/overview/StorageHeadline.h"
#include "screens/overview/StorageLegend.h"
#include "screens/overview/StorageSegments.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/PaletteFollow.h"
#include "ui/design/StorageBar.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

StorageCard::StorageCard(QWidget* parent)
    : Card({}, nullptr, parent), headline_(new StorageHeadline(this)), bar_(new StorageBar({}, 0, this)),
      legend_(new StorageLegend(this)), footnote_(textLabel(QString(), {.style = TextStyle::callout, .tone = Colors::Tone::secondary, .wrap = true}, this)) {
  setObjectName("storageCard");
  footnote_->setObjectName("footnote");
  column()->addWidget(headline_);
  column()->addWidget(bar_);
  column()->addWidget(legend_);
  column()->addWidget(footnote_);
  // "Everything else" is a shade of the palette's text colour: drawn again in a new appearance.
  followPalette(this, "segments", [this](QWidget*) { showSegments(); });
}

void StorageCard::setFigures(const std::vector<OverviewRow>& sorted, const DiskInfo& disk, ByteCount freeable) {
  headline_->setDisk(disk);
  sorted_ = sorted;
  disk_ = disk;
  showSegments();
  const auto note = reclaimableNote(freeable);
  footnote_->setText(note.value_or(QString()));
  footnote_->setVisible(note.has_value());
}

void StorageCard::showSegments() {
  auto segments = storageSegments(sorted_, disk_, DS::chartOther(palette()));
  // The bar spans what a user can fill, so its used share is the one df gives.
  bar_->setSegments(segments, diskUsage(disk_).fillable());
  legend_->setSegments(std::move(segments));
}

}  // namespace orvane::screens
