#include "ui/design/Band.h"

#include <QPainter>

#include "ui/design/Colors.h"

namespace orvane {

Band::Band(Fill fill, bool divider, QWidget* parent) : QWidget(parent), fill_(fill), divider_(divider) {}

void Band::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), fill_ == Fill::window ? colours.color(QPalette::Window)
                                                 : Colors::withAlpha(Colors::accent(colours), 0.08));
  if (divider_) painter.fillRect(QRect(0, 0, width(), 1), Colors::separator(colours));
}

}  // namespace orvane
