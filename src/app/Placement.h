#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace orvane {

// The top-left nearest `at` where a window of `size` lies wholly inside `area` (a screen's
// available geometry); the area's top-left edge wins for a window larger than it.
QPoint keptInside(const QPoint& at, const QSize& size, const QRect& area);

// Where a window of `size` opens centred over `over`, moved just enough to lie inside `area`.
QPoint centredOver(const QRect& over, const QSize& size, const QRect& area);

}  // namespace orvane
