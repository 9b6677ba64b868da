/*
 * Paints a rounded square in the accent colour at 12% opacity, with the symbol tinted in the
 * accent colour in the middle.
 */
#include "app/design/IconTile.h"

#include <QPainter>
#include <QPainterPath>

#include "app/Symbols.h"
#include "app/design/Colors.h"

namespace orvane {

IconTile::IconTile(std::string symbol, int size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size) {
  setFixedSize(size, size);
  Symbols::tag(this, symbol_);
}

void IconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(0, 0, size_, size_), cornerRadius, cornerRadius);
  const QColor accent = Colors::accent(palette());
  painter.fillPath(tile, Colors::withAlpha(accent, 0.12));
  const int glyph = glyphSize(size_);
  QPixmap pixmap = Symbols::tinted(symbol_, glyph, accent, devicePixelRatioF());
  // A 40-pixel tile gets a 20-pixel glyph at offset 10, centring it.
  painter.drawPixmap(QRect((size_ - glyph) / 2, (size_ - glyph) / 2, glyph, glyph), pixmap);
}

}  // namespace orvane
