/*
 * Draws a badge as a rounded capsule tinted by its tone, either as a fixed-size widget or straight
 * onto any painter through the static paint. naturalSize measures the text in the badge font and
 * adds the margins. The widget reports that size as its hint and paints into exactly that
 * rectangle from its top-left corner, so the capsule keeps its size whatever room the layout
 * gives.
 */
#include "ui/design/BadgeView.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"

namespace orvane {

BadgeView::BadgeView(Badge badge, QWidget* parent) : QWidget(parent), badge_(std::move(badge)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BadgeView::sizeHint() const { return naturalSize(badge_.text); }

QFont BadgeView::font() { return orvane::font(TextStyle::caption2, QFont::Medium); }

QSize BadgeView::naturalSize(const std::string& text) {
  QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(QString::fromStdString(text)) + 2 * horizontalMargin,
          metrics.height() + 2 * verticalMargin};
}

QColor BadgeView::toneColor(Badge::Tone tone, const QPalette& palette) {
  switch (tone) {
    case Badge::Tone::ok: return Colors::green();
    case Badge::Tone::warn: return Colors::orange();
    case Badge::Tone::danger: return Colors::red();
    case Badge::Tone::info: break;
  }
  return Colors::secondary(palette);
}

void BadgeView::paint(QPainter& painter, const QRect& capsule, const Badge& badge, const QPalette& palette) {
  // save and restore keep the hint, font and pen set here from leaking into the caller's painter,
  // which a delegate goes on using for other cells.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tone = toneColor(badge.tone, palette);
  QPainterPath shape;
  // The radius is half the height, so the short ends are full semicircles: a capsule 16 pixels
  // high gets radius 8.
  shape.addRoundedRect(QRectF(capsule), capsule.height() / 2.0, capsule.height() / 2.0);
  painter.fillPath(shape, Colors::withAlpha(tone, 0.15));
  painter.setFont(font());
  painter.setPen(tone);
  painter.drawText(capsule, Qt::AlignCenter, QString::fromStdString(badge.text));
  painter.restore();
}

void BadgeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRect(QPoint(0, 0), naturalSize(badge_.text)), badge_, palette());
}

}  // namespace orvane
