/*
 * Turns a twelve-spoke spinner by advancing a phase every 80 ms and repainting. The spoke at the
 * current phase is drawn fully opaque, and the spokes behind it are drawn fainter.
 */
#include "ui/design/Spinner.h"

#include <QPainter>
#include <QTimer>

#include "ui/design/Colors.h"

namespace orvane {

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setFixedSize(size, size);
  timer_->setInterval(80);
  connect(timer_, &QTimer::timeout, this, [this] {
    phase_ = (phase_ + 1) % spokes;
    update();
  });
}

// The timer runs only between show and hide, so a hidden spinner schedules no repaints.
void Spinner::showEvent(QShowEvent*) { timer_->start(); }
void Spinner::hideEvent(QHideEvent*) { timer_->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal radius = width() / 2.0;
  painter.translate(radius, radius);
  const QColor ink = Colors::secondary(palette());
  // The width scales with size but never drops below 1.5: for a size of 16 the radius is 8, so the
  // width is 8/4.5 ≈ 1.78.
  QPen pen(ink, std::max(1.5, radius / 4.5), Qt::SolidLine, Qt::RoundCap);
  for (int i = 0; i < spokes; ++i) {
    // The spoke at the current phase is the brightest; the ones behind it fade out.
    const int behind = (phase_ - i + spokes) % spokes;
    // Opacity falls linearly: when behind is 0 the alpha is 1.0, and when behind is 11 it is 1 −
    // 0.75 = 0.25.
    pen.setColor(Colors::withAlpha(ink, 1.0 - 0.75 * behind / (spokes - 1)));
    painter.setPen(pen);
    painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
    painter.rotate(360.0 / spokes);
  }
}

}  // namespace orvane
