/*
 * Draws a capsule-shaped usage bar. The whole capsule is first filled with the free-space colour,
 * then segments are laid from the left at the widths that widths() derives from their bytes, with
 * a gap after each. Clipping to the capsule rounds both ends and cuts off whatever runs past the
 * right edge. setSegments replaces the figures and schedules a repaint.
 */
#include "ui/design/StorageBar.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "ui/design/Colors.h"

namespace orvane {

StorageBar::StorageBar(std::vector<Segment> segments, ByteCount total, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), total_(total) {
  setFixedHeight(14);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StorageBar::setSegments(std::vector<Segment> segments, ByteCount total) {
  segments_ = std::move(segments);
  total_ = total;
  update();
}

std::vector<qreal> StorageBar::widths(const std::vector<ByteCount>& bytes, ByteCount total, qreal barWidth) {
  // A total of zero counts as 1, so the division never divides by zero.
  const double divisor = static_cast<double>(std::max<ByteCount>(total, 1));
  std::vector<qreal> result;
  for (ByteCount segment : bytes) {
    const qreal share = barWidth * static_cast<double>(segment) / divisor;
    // With a 300-point bar and a total of 1000, a segment of 5 bytes comes to 1.5 and is raised to
    // 3, while a segment of 0 bytes stays at 0.
    result.push_back(std::max(share, segment > 0 ? minimumWidth : 0.0));
  }
  return result;
}

void StorageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath capsule;
  capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  painter.setClipPath(capsule);
  painter.fillPath(capsule, DS::chartFree(palette()));
  std::vector<ByteCount> bytes;
  for (const Segment& segment : segments_) bytes.push_back(segment.bytes);
  const std::vector<qreal> sizes = widths(bytes, total_, width());
  qreal x = 0;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (sizes[i] > 0) painter.fillRect(QRectF(x, 0, sizes[i], height()), segments_[i].color);
    // The gap is added even after a zero-width segment, so an empty segment still shifts the
    // segments that follow it by 2 points.
    x += sizes[i] + gap;
  }
}

}  // namespace orvane
