#pragma once

#include <QWidget>

#include "core/DiskScanner.h"

namespace orvane::screens {

// The storage card's first line on one text baseline: the free space in large bold digits,
// "available", and at the far end "<used> of <total> used".
class StorageHeadline : public QWidget {
 public:
  explicit StorageHeadline(QWidget* parent = nullptr);

  void setDisk(const DiskInfo& disk);
  QString freeText() const;
  QString usedLine() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DiskInfo disk_;
};

}  // namespace orvane::screens
