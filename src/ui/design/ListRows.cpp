#include "ui/design/ListRows.h"

#include <QKeySequence>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"

namespace orvane::ListRows {

namespace {
constexpr int margin = Metrics::listRowEdge, gap = Metrics::columnGap, tick = Metrics::checkbox, textWidth = 160;
}

QRect tickRect(const QRect& row) { return QRect(row.left() + margin, row.center().y() - tick / 2, tick, tick); }

QString selectHint() {
  return QString::fromStdString(RangeSelection::hint(
      QKeySequence(Qt::CTRL | Qt::Key_A).toString(QKeySequence::NativeText).toStdString(),
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A).toString(QKeySequence::NativeText).toStdString()));
}

void paintSelectAll(QPainter* painter, const QRect& row, const QPalette& palette, RangeSelection::Tick state,
                    const QString& text) {
  const QRect symbol = tickRect(row);
  paintSymbol(painter, symbol, RangeSelection::symbolOf(state),
              state == RangeSelection::Tick::none ? Colors::secondary(palette) : Colors::accent(palette));
  const QRect label(symbol.right() + 1 + gap, row.top(), textWidth, row.height());
  painter->setFont(font(TextStyle::callout));
  painter->setPen(Colors::secondary(palette));
  painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text);
  const QRect hint(label.right() + gap, row.top(), std::max(row.right() - margin - label.right() - gap, 0), row.height());
  const QFont caption = font(TextStyle::caption);
  painter->setFont(caption);
  painter->setPen(Colors::tertiary(palette));
  painter->drawText(hint, Qt::AlignRight | Qt::AlignVCenter,
                    QFontMetrics(caption).elidedText(selectHint(), Qt::ElideRight, hint.width()));
}

void paintCheckbox(QPainter* painter, const QRect& box, bool on, bool enabled, const QWidget* widget) {
  QStyleOptionButton option;
  option.rect = box;
  option.palette = widget->palette();
  option.state = (on ? QStyle::State_On : QStyle::State_Off) | (enabled ? QStyle::State_Enabled : QStyle::State_None);
  widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, widget);
}

void paintSymbol(QPainter* painter, const QRect& box, const std::string& symbol, const QColor& color) {
  const int side = std::min(box.width(), box.height());
  const QRect square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  painter->drawPixmap(square, Symbols::tinted(symbol, side, color, painter->device()->devicePixelRatioF()));
}

}  // namespace orvane::ListRows
