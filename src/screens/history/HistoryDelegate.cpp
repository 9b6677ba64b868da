#include "screens/history/HistoryDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include "screens/history/HistoryModel.h"
#include "ui/design/BadgeView.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"

namespace orvane::screens {

namespace {

constexpr int dayHeight = 36, rowMargin = 8, lineGap = Metrics::spacingHairline, badgeGap = Metrics::badgeGap;
constexpr int dayIndent = 4, dayFoot = 6;  // a day's heading, set in a little further than its panel, over it

QFont nameFont() { return orvane::font(TextStyle::body); }
QFont captionFont() { return orvane::font(TextStyle::caption); }
QFont headingFont() { return orvane::font(TextStyle::headline); }

bool isDay(const QModelIndex& index) {
  return index.data(HistoryModel::kindRole).toInt() == static_cast<int>(HistoryModel::Kind::day);
}

int entryHeight() {
  return rowMargin + QFontMetrics(nameFont()).height() + lineGap + BadgeView::naturalSize("Ag").height() + rowMargin;
}

// The part of the panel this row covers: rounded at the top of its day's first entry and at the
// bottom of its last.
QPainterPath panel(const QRect& area, int position) {
  const bool roundTop = position == HistoryModel::single || position == HistoryModel::first;
  const bool roundBottom = position == HistoryModel::single || position == HistoryModel::last;
  const QRectF box(area);
  const qreal r = HistoryDelegate::radius;
  QPainterPath path;
  path.addRoundedRect(box, r, r);
  QPainterPath square;
  if (!roundTop) square.addRect(box.adjusted(0, 0, 0, -box.height() / 2));
  if (!roundBottom) square.addRect(box.adjusted(0, box.height() / 2, 0, 0));
  return path.united(square).simplified();
}

}  // namespace

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {option.rect.width(), isDay(index) ? dayHeight : entryHeight()};
}

void HistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (isDay(index)) paintDay(painter, option, index);
  else paintEntry(painter, option, index);
  painter->restore();
}

void HistoryDelegate::paintDay(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect line = option.rect.adjusted(inset + dayIndent, 0, -(inset + dayIndent), -dayFoot);
  painter->setFont(headingFont());
  painter->setPen(Colors::secondary(option.palette));
  painter->drawText(line, Qt::AlignLeft | Qt::AlignBottom, index.data().toString());
  painter->setFont(nameFont());
  painter->drawText(line, Qt::AlignRight | Qt::AlignBottom, index.data(HistoryModel::bytesRole).toString());
}

void HistoryDelegate::paintEntry(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const QPalette& palette = option.palette;
  const QRect area = option.rect.adjusted(inset, 0, -inset, 0);
  const int position = index.data(HistoryModel::positionRole).toInt();
  painter->fillPath(panel(area, position), Colors::controlBackground(palette));

  const QFontMetrics name(nameFont()), caption(captionFont());
  const int baseline = area.top() + rowMargin + name.ascent();
  const int timeX = area.left() + padding, nameX = timeX + timeWidth + gap;
  if (position == HistoryModel::middle || position == HistoryModel::last)
    painter->fillRect(QRect(nameX, area.top(), area.right() - padding - nameX, 1), Colors::separator(palette));

  painter->setFont(captionFont());
  painter->setPen(Colors::secondary(palette));
  painter->drawText(timeX, baseline, caption.elidedText(index.data(HistoryModel::timeRole).toString(), Qt::ElideRight, timeWidth));

  const QString bytes = index.data(HistoryModel::bytesRole).toString();
  const int bytesX = area.right() - padding - name.horizontalAdvance(bytes);
  painter->setFont(nameFont());
  painter->setPen(Colors::label(palette));
  painter->drawText(bytesX, baseline, bytes);
  painter->drawText(nameX, baseline, name.elidedText(index.data().toString(), Qt::ElideMiddle, bytesX - gap - nameX));

  const Badge badge{index.data(HistoryModel::categoryRole).toString().toStdString(), Badge::Tone::info};
  const QSize badgeSize = BadgeView::naturalSize(badge.text);
  const int badgeTop = area.top() + rowMargin + name.height() + lineGap;
  BadgeView::paint(*painter, QRect(QPoint(nameX, badgeTop), badgeSize), badge, palette);
  int restoreX = nameX + badgeSize.width() + badgeGap;
  if (const QString partial = index.data(HistoryModel::partialRole).toString(); !partial.isEmpty()) {
    const Badge part{partial.toStdString(), Badge::Tone::warn};
    const QSize partSize = BadgeView::naturalSize(part.text);
    BadgeView::paint(*painter, QRect(QPoint(restoreX, badgeTop), partSize), part, palette);
    restoreX += partSize.width() + badgeGap;
  }
  const QString restore = index.data(HistoryModel::restoreRole).toString();
  if (restore.isEmpty()) return;
  painter->setFont(captionFont());
  painter->setPen(Colors::secondary(palette));
  painter->drawText(QRect(restoreX, badgeTop, std::max(0, area.right() - padding - restoreX), badgeSize.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    caption.elidedText(restore, Qt::ElideRight, std::max(0, area.right() - padding - restoreX)));
}

}  // namespace orvane::screens
