#pragma once

#include <functional>

#include <QWidget>

#include "screens/overview/OverviewRow.h"

class QLabel;

namespace orvane {
class SizePill;
class Spinner;
}  // namespace orvane

namespace orvane::screens {

// One dashboard row: the screen's tile, title and subtitle, a spinner while it scans, and its
// pill. A click anywhere on it, or on the pill, goes to the screen.
class OverviewRowView : public QWidget {
 public:
  OverviewRowView(const OverviewRow& row, std::function<void(Pane)> select, QWidget* parent = nullptr);

  void setRow(const OverviewRow& row, TimePoint now = Clock::now());  // relative times count from now
  const OverviewRow& row() const { return row_; }
  // A divider above the row, inset to the text; every row of a list but the first has one.
  void setDivided(bool divided);

  QLabel* subtitle() const { return subtitle_; }
  Spinner* spinner() const { return spinner_; }
  SizePill* pill() const { return pill_; }  // null when the row has none

  static constexpr int dividerInset = 58;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void choose();
  void updatePill();

  OverviewRow row_;
  std::function<void(Pane)> select_;
  QLabel* title_;
  QLabel* subtitle_;
  Spinner* spinner_;
  SizePill* pill_ = nullptr;
  bool divided_ = false;
};

}  // namespace orvane::screens
