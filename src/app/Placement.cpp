#include "app/Placement.h"

#include <algorithm>

namespace orvane {

QPoint keptInside(const QPoint& at, const QSize& size, const QRect& area) {
  // QRect::right() is the last pixel inside: a window ends one pixel before left + width.
  const int lastX = std::max(area.left(), area.left() + area.width() - size.width());
  const int lastY = std::max(area.top(), area.top() + area.height() - size.height());
  return {std::clamp(at.x(), area.left(), lastX), std::clamp(at.y(), area.top(), lastY)};
}

QPoint centredOver(const QRect& over, const QSize& size, const QRect& area) {
  return keptInside(over.center() - QPoint(size.width() / 2, size.height() / 2), size, area);
}

}  // namespace orvane
