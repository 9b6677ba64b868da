#include "ui/design/Card.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/design/Colors.h"

namespace orvane {

Card::Card(int padding, QWidget* content, QWidget* parent) : QFrame(parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(padding, padding, padding, padding);
  column_->setSpacing(12);
  if (content) column_->addWidget(content, 0, Qt::AlignLeft);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Card::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painter.fillPath(shape, Colors::controlBackground(palette()));
  painter.setPen(QPen(Colors::withAlpha(Colors::separator(palette()), 0.6), 1));
  painter.drawPath(shape);
}

}  // namespace orvane
