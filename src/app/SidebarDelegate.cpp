#include "app/SidebarDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include "app/SidebarModel.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"

namespace orvane {

namespace {
constexpr int rowHeight = Metrics::sidebarRow, headerHeight = 30, blankHeaderHeight = 12, iconSize = 16;
}  // namespace

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  if (!index.data(SidebarModel::headerRole).toBool()) return {200, rowHeight};
  return {200, index.data().toString().isEmpty() ? blankHeaderHeight : headerHeight};
}

void SidebarDelegate::paintHeader(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  painter->setFont(orvane::font(TextStyle::caption, QFont::Bold));
  // Headers are not selectable, so the view hands them the disabled colours; they read as text.
  QPalette palette = option.palette;
  palette.setCurrentColorGroup(QPalette::Active);
  painter->setPen(Colors::secondary(palette));
  QRect area = option.rect.adjusted(14, 8, -10, 0);
  painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
}

void SidebarDelegate::paintBadge(QPainter* painter, const QStyleOptionViewItem& option, QRect& area,
                                 const QString& text) const {
  painter->setFont(orvane::font(TextStyle::caption, QFont::DemiBold));
  const int textWidth = painter->fontMetrics().horizontalAdvance(text);
  QRect capsule(area.right() - textWidth - 12, area.center().y() - 9, textWidth + 12, 18);
  QPainterPath shape;
  shape.addRoundedRect(capsule, 9, 9);
  painter->fillPath(shape, Colors::quaternary(option.palette));
  painter->setPen(Colors::secondary(option.palette));
  painter->drawText(capsule, Qt::AlignCenter, text);
  area.setRight(capsule.left() - 6);
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (index.data(SidebarModel::headerRole).toBool()) {
    paintHeader(painter, option, index);
    painter->restore();
    return;
  }
  const QRect row = option.rect.adjusted(8, 1, -8, -1);
  if (option.state & QStyle::State_Selected) {
    QPainterPath shape;
    shape.addRoundedRect(row, Metrics::tileRadius, Metrics::tileRadius);
    painter->fillPath(shape, Colors::withAlpha(Colors::accent(option.palette), 0.18));
  }
  const QString symbol = index.data(SidebarModel::symbolRole).toString();
  QPixmap glyph = Symbols::tinted(symbol.toStdString(), iconSize, Colors::accent(option.palette),
                                  painter->device()->devicePixelRatioF());
  painter->drawPixmap(QRect(row.left() + 8, row.center().y() - iconSize / 2 + 1, iconSize, iconSize), glyph);
  QRect text = row.adjusted(8 + iconSize + 8, 0, -8, 0);
  const QVariant badge = index.data(SidebarModel::badgeRole);
  if (badge.isValid()) paintBadge(painter, option, text, badge.toString());
  painter->setFont(orvane::font(TextStyle::body));
  painter->setPen(Colors::label(option.palette));
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
  painter->restore();
}

}  // namespace orvane
