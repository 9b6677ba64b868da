/*
 * Lays out and paints the parts that the list delegates share. selectAllRow turns a row into rects
 * for the symbol, the text and the hint, and trims selectHint's text to whole pieces that fit.
 * paintSelectAll draws from that same layout, so what is drawn and what tickRect reports stand in
 * the same place. paintSymbol and paintCheckbox draw one piece in a given box.
 */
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
// A row's symbol starts listRowEdge in, its text one columnGap after it, and the hint ends
// listRowEdge before the row's end.
constexpr int margin = Metrics::listRowEdge, gap = Metrics::columnGap, tick = Metrics::checkbox;

// The hint's leading pieces that fit in `width`: a piece that doesn't fit is left out whole, with
// the ones after it, rather than cut short mid-word.
QString fittedHint(const QFontMetrics& metrics, int width) {
  // This must be the separator RangeSelection::hint puts between pieces, or the split finds only
  // one piece.
  static const QString separator = QStringLiteral(" · ");
  QString shown;
  for (const QString& piece : selectHint().split(separator)) {
    const QString longer = shown.isEmpty() ? piece : shown + separator + piece;
    // Pieces are only added from the front, so once one overflows, any shorter piece after it is
    // dropped too; if even the first piece overflows, the result is empty.
    if (metrics.horizontalAdvance(longer) > width) break;
    shown = longer;
  }
  return shown;
}
}

// For a row at (0, 0) that is 44 high, the centre is at y (0+43)/2 = 21, so the symbol is 16×16 at
// (12, 13).
QRect tickRect(const QRect& row) { return QRect(row.left() + margin, row.center().y() - tick / 2, tick, tick); }

QString selectHint() {
  return QString::fromStdString(RangeSelection::hint(
      QKeySequence(Qt::CTRL | Qt::Key_A).toString(QKeySequence::NativeText).toStdString(),
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A).toString(QKeySequence::NativeText).toStdString()));
}

SelectAllRow selectAllRow(const QRect& row, const QString& text) {
  SelectAllRow parts;
  parts.tick = tickRect(row);
  // The text takes no more than it needs, leaving the rest of the row to the hint.
  parts.label = QRect(parts.tick.right() + 1 + gap, row.top(), QFontMetrics(font(TextStyle::callout)).horizontalAdvance(text),
                      row.height());
  const int hintLeft = parts.label.right() + 1 + gap;
  // For a 400-wide row and a label 100 wide: the label spans 38–137, the hint starts at 148 and is
  // 400−12−148 = 240 wide. A narrow row clamps this to 0, and the hint then shows nothing.
  parts.hint = QRect(hintLeft, row.top(), std::max(row.right() + 1 - margin - hintLeft, 0), row.height());
  parts.hintText = fittedHint(QFontMetrics(font(TextStyle::caption)), parts.hint.width());
  return parts;
}

void paintSelectAll(QPainter* painter, const QRect& row, const QPalette& palette, RangeSelection::Tick state,
                    const QString& text) {
  const SelectAllRow parts = selectAllRow(row, text);
  // An empty selection draws its square in the secondary tone; a partial or full selection uses
  // the accent.
  paintSymbol(painter, parts.tick, RangeSelection::symbolOf(state),
              state == RangeSelection::Tick::none ? Colors::secondary(palette) : Colors::accent(palette));
  painter->setFont(font(TextStyle::callout));
  painter->setPen(Colors::secondary(palette));
  painter->drawText(parts.label, Qt::AlignLeft | Qt::AlignVCenter, text);
  painter->setFont(font(TextStyle::caption));
  painter->setPen(Colors::tertiary(palette));
  painter->drawText(parts.hint, Qt::AlignRight | Qt::AlignVCenter, parts.hintText);
}

void paintCheckbox(QPainter* painter, const QRect& box, bool on, bool enabled, const QWidget* widget) {
  QStyleOptionButton option;
  option.rect = box;
  option.palette = widget->palette();
  // A disabled box gets no State_Enabled, so the style draws it dimmed.
  option.state = (on ? QStyle::State_On : QStyle::State_Off) | (enabled ? QStyle::State_Enabled : QStyle::State_None);
  widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, widget);
}

void paintSymbol(QPainter* painter, const QRect& box, const std::string& symbol, const QColor& color) {
  const int side = std::min(box.width(), box.height());
  const QRect square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  // A 30×16 box gives a 16-pixel square centred in it. The pixmap is made at the device's pixel
  // ratio so that it stays sharp on high-density screens.
  painter->drawPixmap(square, Symbols::tinted(symbol, side, color, painter->device()->devicePixelRatioF()));
}

}  // namespace orvane::ListRows
