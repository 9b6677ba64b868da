#pragma once

#include <QLabel>

namespace orvane::screens {

// The application's icon that can be dragged out of the sheet: what it carries is the program
// itself, as a file.
class DraggableAppIcon : public QLabel {
 public:
  DraggableAppIcon(int size, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPoint pressed_;
  bool armed_ = false;
};

}  // namespace orvane::screens
