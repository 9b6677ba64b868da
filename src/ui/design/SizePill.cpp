/*
 * Draws a clickable capsule holding bold callout text and a trailing chevron, filled with the
 * accent colour or, when muted, with a quieter tone. sizeHint and paintEvent use the same margins,
 * so the text fits the size the layout gives.
 */
#include "ui/design/SizePill.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"

namespace orvane {

namespace {
constexpr int horizontalMargin = 12, verticalMargin = 5, gap = 4, chevron = 8;
}  // namespace

SizePill::SizePill(const Options& options, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), muted_(options.muted) {
  setText(options.text);
  setFont(orvane::font(TextStyle::callout, QFont::DemiBold));
  setCursor(Qt::PointingHandCursor);
  Symbols::tag(this, "chevron.right");
  // An empty action is allowed; a click then does nothing.
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

// With text 60 wide, the width is 60+4+8+24 = 96, and the height is the font's height plus 10.
QSize SizePill::sizeHint() const {
  QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text()) + gap + chevron + 2 * horizontalMargin,
          metrics.height() + 2 * verticalMargin};
}

void SizePill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF capsule = QRectF(rect()).adjusted(0, 0, 0, 0);
  QPainterPath shape;
  // A corner radius of half the height makes both ends fully round.
  shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  const QColor fill = muted_ ? Colors::quaternary(palette()) : Colors::accent(palette());
  const QColor ink = muted_ ? Colors::secondary(palette()) : Colors::onFill();
  // While pressed, the fill is drawn 15% darker.
  painter.fillPath(shape, isDown() ? fill.darker(115) : fill);
  painter.setPen(ink);
  painter.setFont(font());
  // The right inset leaves room for the gap and the chevron, so long text stops before the symbol.
  QRect textArea = rect().adjusted(horizontalMargin, 0, -(horizontalMargin + gap + chevron), 0);
  painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, text());
  QPixmap glyph = Symbols::tinted("chevron.right", chevron + 2, ink, devicePixelRatioF());
  // The chevron is drawn 2 pixels larger than the room kept for it, and is centred vertically by
  // that larger size.
  painter.drawPixmap(QPoint(width() - horizontalMargin - chevron - 1, (height() - chevron - 2) / 2), glyph);
}

}  // namespace orvane
