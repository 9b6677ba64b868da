#include "ui/design/Metrics.h"
#pragma once

#include <QWidget>

namespace orvane {

// Placeholder rows shown while a screen is scanned for the first time: grey bars where the
// checkbox, tile, texts and size would be. The lengths vary from row to row without randomness.
class SkeletonRows : public QWidget {
 public:
  explicit SkeletonRows(int count, QWidget* parent = nullptr);

  struct Lengths {
    int headline;  // letters of the row's title
    int caption;   // letters of its detail line
    bool operator==(const Lengths&) const = default;
  };
  static Lengths lengths(int row);  // 14 + (7·row mod 18), 30 + (11·row mod 24)
  static constexpr int rowHeight = Metrics::skeletonRow;

  int count() const { return count_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int count_;
};

}  // namespace orvane
