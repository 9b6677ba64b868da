/*
 * Lays out one content widget in a padded column and paints the card behind it: a rounded
 * rectangle filled and outlined in palette colours, with the radius, the fill and the outline's
 * strength chosen by the style.
 */
#include "ui/design/Card.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/design/Colors.h"
#include "ui/design/Metrics.h"

namespace orvane {

Card::Card(const Options& options, QWidget* content, QWidget* parent)
    : QFrame(parent), style_(options.style), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(options.padding);
  column_->setSpacing(options.spacing);
  if (content) column_->addWidget(content, 0, Qt::AlignLeft);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Card::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool muted = style_ == Style::muted;
  const qreal radius = muted ? Metrics::panelRadius : Metrics::cardRadius;
  QPainterPath shape;
  // The half-pixel inset puts the one-pixel antialiased outline fully inside the widget, instead
  // of having half of it cut off at the edges.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.fillPath(shape, muted ? Colors::quaternary(palette()) : Colors::controlBackground(palette()));
  const QColor separator = Colors::separator(palette());
  painter.setPen(QPen(muted ? separator : Colors::withAlpha(separator, 0.6), 1));
  painter.drawPath(shape);
}

}  // namespace orvane
