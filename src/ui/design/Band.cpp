/*
 * Paints the widget as one flat fill, picked from the palette at paint time so a palette change
 * shows on the next paint, plus an optional one-pixel divider along the top or bottom edge.
 */
#include "ui/design/Band.h"

#include <QPainter>

#include "ui/design/Colors.h"

namespace orvane {

Band::Band(Options options, QWidget* parent) : QWidget(parent), options_(options) {}

QColor Band::fillColor(Fill fill, const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  switch (fill) {
    case Fill::window: return window;
    case Fill::accentTint: return Colors::withAlpha(Colors::accent(palette), 0.08);
    case Fill::shade: return Colors::blend(window, Colors::label(palette), 0.03);
    case Fill::lifted: return Colors::blend(window, Colors::controlBackground(palette), 0.35);
  }
  return window;
}

void Band::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), fillColor(options_.fill, palette()));
  if (options_.divider == Edge::none) return;
  // A bottom divider sits on the last row of pixels: a 40-pixel band draws it at y 39.
  const int y = options_.divider == Edge::top ? 0 : height() - 1;
  painter.fillRect(QRect(0, y, width(), 1), Colors::separator(palette()));
}

}  // namespace orvane
