/*
 * Paints a square tile with rounded corners in a faint accent tint, with a symbol in the accent
 * colour centred on it. The widget is fixed at the tile's size and paints from its origin, while
 * the static paint serves any painter.
 */
#include "ui/design/IconTile.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/Symbols.h"
#include "ui/design/Colors.h"

namespace orvane {

IconTile::IconTile(std::string symbol, int size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size) {
  setFixedSize(size, size);
  Symbols::tag(this, symbol_);
}

void IconTile::paint(QPainter& painter, QPoint at, int size, const std::string& symbol, const QPalette& palette,
                     qreal devicePixelRatio) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(at, QSizeF(size, size)), cornerRadius, cornerRadius);
  const QColor accent = Colors::accent(palette);
  painter.fillPath(tile, Colors::withAlpha(accent, 0.12));
  const int glyph = glyphSize(size);
  QPixmap pixmap = Symbols::tinted(symbol, glyph, accent, devicePixelRatio);
  // Integer halving centres the glyph; when size minus glyph is odd, the spare pixel falls on the
  // right and the bottom.
  painter.drawPixmap(QRect(at.x() + (size - glyph) / 2, at.y() + (size - glyph) / 2, glyph, glyph), pixmap);
  painter.restore();
}

void IconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QPoint(0, 0), size_, symbol_, palette(), devicePixelRatioF());
}

}  // namespace orvane
