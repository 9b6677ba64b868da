#pragma once

#include <QWidget>

#include "app/DiskBarFigures.h"

class QLabel;

namespace orvane {

// The usage of the volume that holds the home: its name, a bar of the used share (red past 90 %) and
// "<free> free of <total>". Shown in the sidebar footer and atop the tray panel.
class DiskBar : public QWidget {
 public:
  explicit DiskBar(DiskInfo disk, QWidget* parent = nullptr);

  void setDisk(DiskInfo disk);
  const DiskBarFigures& figures() const { return figures_; }
  QString caption() const;

 private:
  class Meter;
  DiskBarFigures figures_;
  Meter* meter_;
  QLabel* caption_;
};

}  // namespace orvane
