/*
 * Paints placeholder rows, each with rounded bars where a checkbox, a tile, a title, a detail line
 * and a size figure would stand, all in the palette's quaternary colour. The widget is disabled
 * and lets mouse events pass through, so it only shows and never takes clicks.
 */
#include "ui/design/SkeletonRows.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"

namespace orvane {

namespace {

void bar(QPainter& painter, QRectF area, const QColor& color) {
  QPainterPath shape;
  shape.addRoundedRect(area, Metrics::placeholderRadius, Metrics::placeholderRadius);
  painter.fillPath(shape, color);
}

}  // namespace

SkeletonRows::SkeletonRows(int count, QWidget* parent) : QWidget(parent), count_(count) {
  setEnabled(false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Row 0 gives {14, 30}, and row 3 gives {14 + 21 mod 18, 30 + 33 mod 24} = {17, 39}; the
// remainders keep titles within 14–31 letters and captions within 30–53.
SkeletonRows::Lengths SkeletonRows::lengths(int row) { return {14 + (7 * row) % 18, 30 + (11 * row) % 24}; }

QSize SkeletonRows::sizeHint() const { return {400, count_ * rowHeight + 16}; }

void SkeletonRows::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor redacted = Colors::quaternary(palette());
  const QFontMetricsF headline(orvane::font(TextStyle::headline)), caption(orvane::font(TextStyle::caption));
  const qreal left = 24, right = width() - 24;
  for (int row = 0; row < count_; ++row) {
    // Rows start 8 points down, which matches the 16 extra points of sizeHint: 8 above and 8
    // below.
    const qreal top = 8 + row * rowHeight, middle = top + rowHeight / 2.0;
    const Lengths size = lengths(row);
    bar(painter, {left, middle - 7, 14, 14}, redacted);
    bar(painter, {left + 24, middle - 15, 30, 30}, redacted);
    const qreal textLeft = left + 64;
    // Each text bar's width is a run of 'x' measured in that row's font, so it matches a real line
    // of that length.
    bar(painter, {textLeft, middle - 13, headline.horizontalAdvance(QString(size.headline, 'x')), 11}, redacted);
    bar(painter, {textLeft, middle + 3, caption.horizontalAdvance(QString(size.caption, 'x')), 9}, redacted);
    // Each size bar is as wide as "00.0 GB" in the headline font and is aligned right, 24 points
    // from the edge.
    const qreal sizeWidth = headline.horizontalAdvance("00.0 GB");
    bar(painter, {right - sizeWidth, middle - 6, sizeWidth, 12}, redacted);
  }
}

}  // namespace orvane
