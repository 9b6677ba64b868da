#pragma once

#include <QWidget>

#include "core/Model.h"

namespace orvane {

// One badge as a small capsule: its text in the caption2 style, medium weight, in the tone's
// colour, on the tone's colour at opacity 0.15. A badge keeps its natural size: it is never
// shortened or wrapped. Delegates paint it with the static functions; a row of widgets can use
// the widget.
class BadgeView : public QWidget {
 public:
  explicit BadgeView(Badge badge, QWidget* parent = nullptr);
  QSize sizeHint() const override;

  static QFont font();
  static QSize naturalSize(const std::string& text);
  // info: the secondary text colour; ok green, warn orange, danger red.
  static QColor toneColor(Badge::Tone tone, const QPalette& palette);
  static void paint(QPainter& painter, const QRect& capsule, const Badge& badge, const QPalette& palette);

  static constexpr int horizontalMargin = 6, verticalMargin = 1;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Badge badge_;
};

}  // namespace orvane
