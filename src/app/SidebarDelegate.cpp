#include "app/SidebarDelegate.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/SidebarEntries.h"
#include "app/SidebarModel.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"

namespace orvane {

namespace {
constexpr int rowHeight = Metrics::sidebarRow, headerHeight = 30, blankHeaderHeight = 12, iconSize = Metrics::symbolRow;
}  // namespace

namespace {

constexpr int rowInset = 8, gap = 8, badgePadding = 12, badgeGap = Metrics::badgeGap;
constexpr int headerInset = 14, headerTrail = 10;
constexpr int headerDrop = 8;    // a header's title sits low, near the rows it heads
constexpr int badgeHeight = 18;  // a count's capsule, round at both ends

// Advances are measured as the painter lays them out (fractional at 2×), so a width that fits
// here fits on every screen.
int advance(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

QFont badgeFont() { return orvane::font(TextStyle::caption, QFont::DemiBold); }

}  // namespace

// The room a badge of any size takes beside a title, so that the sidebar needn't widen (and shift
// the screen beside it) when a badge appears or grows.
int SidebarDelegate::badgeRoom() {
  int widest = 0;
  for (const std::string& text : widestBadgeTexts())
    widest = std::max(widest, advance(badgeFont(), QString::fromStdString(text)));
  return badgeGap + widest + badgePadding;
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  // The width is what the line needs whole with the widest badge its row can carry, whether one
  // shows now or not: the sidebar is made that wide, once.
  const QString title = index.data().toString();
  if (index.data(SidebarModel::headerRole).toBool()) {
    const int width = headerInset + advance(orvane::font(TextStyle::caption, QFont::Bold), title) + headerTrail;
    return {width, title.isEmpty() ? blankHeaderHeight : headerHeight};
  }
  int width = 2 * rowInset + gap + iconSize + gap + titleWidth(title) + gap;
  if (index.data(SidebarModel::badgeRowRole).toBool()) width += badgeRoom();
  return {width, rowHeight};
}

void SidebarDelegate::paintHeader(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  painter->setFont(orvane::font(TextStyle::caption, QFont::Bold));
  // Headers are not selectable, so the view hands them the disabled colours; they read as text.
  QPalette palette = option.palette;
  palette.setCurrentColorGroup(QPalette::Active);
  painter->setPen(Colors::secondary(palette));
  QRect area = option.rect.adjusted(headerInset, headerDrop, -headerTrail, 0);
  painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
}

void SidebarDelegate::paintBadge(QPainter* painter, const QStyleOptionViewItem& option, QRect& area,
                                 const QString& text) const {
  painter->setFont(badgeFont());
  const int textWidth = advance(badgeFont(), text);
  QRect capsule(area.right() - textWidth - badgePadding, area.center().y() - badgeHeight / 2, textWidth + badgePadding,
                badgeHeight);
  QPainterPath shape;
  shape.addRoundedRect(capsule, badgeHeight / 2, badgeHeight / 2);
  painter->fillPath(shape, Colors::quaternary(option.palette));
  painter->setPen(Colors::secondary(option.palette));
  painter->drawText(capsule, Qt::AlignCenter, text);
  area.setRight(capsule.left() - badgeGap);
}

QRect SidebarDelegate::titleArea(const QRect& cell, const QString& badge) {
  const QRect row = cell.adjusted(rowInset, 1, -rowInset, -1);
  QRect text = row.adjusted(gap + iconSize + gap, 0, -gap, 0);
  if (!badge.isEmpty()) text.setRight(text.right() - advance(badgeFont(), badge) - badgePadding - badgeGap);
  return text;
}

int SidebarDelegate::titleWidth(const QString& title) { return advance(orvane::font(TextStyle::body), title); }

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (index.data(SidebarModel::headerRole).toBool()) {
    paintHeader(painter, option, index);
    painter->restore();
    return;
  }
  const QRect row = option.rect.adjusted(rowInset, 1, -rowInset, -1);
  if (option.state & QStyle::State_Selected) {
    QPainterPath shape;
    shape.addRoundedRect(row, Metrics::tileRadius, Metrics::tileRadius);
    painter->fillPath(shape, Colors::withAlpha(Colors::accent(option.palette), 0.18));
  }
  const QString symbol = index.data(SidebarModel::symbolRole).toString();
  QPixmap glyph = Symbols::tinted(symbol.toStdString(), iconSize, Colors::accent(option.palette),
                                  painter->device()->devicePixelRatioF());
  painter->drawPixmap(QRect(row.left() + gap, row.center().y() - iconSize / 2 + 1, iconSize, iconSize), glyph);
  QRect text = row.adjusted(gap + iconSize + gap, 0, -gap, 0);
  const QVariant badge = index.data(SidebarModel::badgeRole);
  if (badge.isValid()) paintBadge(painter, option, text, badge.toString());
  painter->setFont(orvane::font(TextStyle::body));
  painter->setPen(Colors::label(option.palette));
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
  painter->restore();
}

}  // namespace orvane
