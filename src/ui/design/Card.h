#pragma once

#include <QFrame>

class QVBoxLayout;

namespace orvane {

// A boxed card: its content in a column (12 points apart) inside `padding` points, on the control
// background with a rounded outline.
class Card : public QFrame {
 public:
  Card(int padding, QWidget* content, QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
};

}  // namespace orvane
