#pragma once

#include <vector>

#include <QWidget>

#include "ui/design/StorageBar.h"

namespace orvane::screens {

// The storage bar's legend: one entry per segment, in order (a coloured dot, the label on one
// line, the size in the secondary colour), in as many columns of at least 190 points as fit.
class StorageLegend : public QWidget {
 public:
  explicit StorageLegend(QWidget* parent = nullptr);

  void setSegments(std::vector<StorageBar::Segment> segments);
  const std::vector<StorageBar::Segment>& segments() const { return segments_; }

  // How many columns a legend `width` points wide holds.
  static int columns(int width);
  static constexpr int minimumColumn = 190, spacing = 8;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int lineHeight() const;

  std::vector<StorageBar::Segment> segments_;
};

}  // namespace orvane::screens
