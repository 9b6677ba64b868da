#pragma once

#include <QWidget>

class QTimer;

namespace orvane {

// A small indeterminate spinner: twelve spokes in the secondary colour, the brightest one going
// round. It turns only while it is visible.
class Spinner : public QWidget {
 public:
  explicit Spinner(int size = 16, QWidget* parent = nullptr);

  static constexpr int spokes = 12;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer* timer_;
  int phase_ = 0;
};

}  // namespace orvane
