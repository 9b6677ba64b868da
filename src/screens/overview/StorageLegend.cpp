/*
 * Lays out and paints the storage bar's legend as a grid filled row by row. columns decides how
 * many entries fit across a width. heightForWidth turns the segment count into rows for the
 * layout, and paintEvent places each entry with the same column count, so the height reserved
 * matches what is drawn.
 */
#include "screens/overview/StorageLegend.h"

#include <algorithm>

#include <QPainter>

#include "platform/Format.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"

namespace orvane::screens {

namespace {
constexpr int dot = 8, gap = 6;
}  // namespace

StorageLegend::StorageLegend(QWidget* parent) : QWidget(parent) {
  setFont(orvane::font(TextStyle::callout));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void StorageLegend::setSegments(std::vector<StorageBar::Segment> segments) {
  segments_ = std::move(segments);
  updateGeometry();
  update();
}

// Every column but the last needs minimumColumn plus spacing, hence one spacing added to the
// width: 400 gives 408 / 198 = 2 columns, and any width under 190 still gives 1.
int StorageLegend::columns(int width) { return std::max(1, (width + spacing) / (minimumColumn + spacing)); }

int StorageLegend::lineHeight() const { return fontMetrics().height(); }

int StorageLegend::heightForWidth(int width) const {
  const int count = static_cast<int>(segments_.size());
  if (count == 0) return 0;
  // Rounds up: 5 segments in 2 columns take 3 rows, so 3 lines and 2 spacings.
  const int rows = (count + columns(width) - 1) / columns(width);
  return rows * lineHeight() + (rows - 1) * spacing;
}

// Before the widget has been given a width, its height is measured as if it were 600 points wide.
QSize StorageLegend::sizeHint() const { return {minimumColumn, heightForWidth(width() > 0 ? width() : 600)}; }

void StorageLegend::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int perRow = columns(width());
  const int columnWidth = (width() - (perRow - 1) * spacing) / perRow;
  const QFontMetrics metrics = fontMetrics();
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    const StorageBar::Segment& segment = segments_[i];
    const int x = static_cast<int>(i % perRow) * (columnWidth + spacing);
    const int y = static_cast<int>(i / perRow) * (lineHeight() + spacing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(segment.color);
    painter.drawEllipse(QRectF(x, y + (lineHeight() - dot) / 2.0, dot, dot));
    const QString size = QString::fromStdString(byteFormatter(segment.bytes));
    const int sizeWidth = metrics.horizontalAdvance(size);
    // The size keeps its full width; the label gets what the column leaves after the dot and two
    // gaps, elided at the right, never below zero.
    const int labelSpace = std::max(0, columnWidth - dot - 2 * gap - sizeWidth);
    const QString label = metrics.elidedText(QString::fromStdString(segment.label), Qt::ElideRight, labelSpace);
    const int labelWidth = metrics.horizontalAdvance(label);
    painter.setPen(Colors::label(palette()));
    painter.drawText(QRect(x + dot + gap, y, labelWidth, lineHeight()), Qt::AlignVCenter | Qt::AlignLeft, label);
    painter.setPen(Colors::secondary(palette()));
    // The size follows the elided label directly instead of the column's right edge.
    painter.drawText(QRect(x + dot + 2 * gap + labelWidth, y, sizeWidth, lineHeight()), Qt::AlignVCenter, size);
  }
}

}  // namespace orvane::screens
