#include "screens/history/HistoryDelegate.h"

#include <algorithm>
#include <limits>

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include "screens/history/HistoryModel.h"
#include "ui/design/BadgeView.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {

constexpr int dayHeight = 36, rowMargin = 8, lineGap = Metrics::spacingHairline, badgeGap = Metrics::badgeGap;
constexpr int dayIndent = 4, dayFoot = 6;  // a day's heading, set in a little further than its panel, over it
constexpr int focusWidth = 2;              // the ring around the row the keyboard is on

QFont nameFont() { return orvane::font(TextStyle::body); }
QFont captionFont() { return orvane::font(TextStyle::caption); }
QFont headingFont() { return orvane::font(TextStyle::headline); }

bool isDay(const QModelIndex& index) {
  return index.data(HistoryModel::kindRole).toInt() == static_cast<int>(HistoryModel::Kind::day);
}

int badgeHeight() { return BadgeView::naturalSize("Ag").height(); }

// Where an entry's parts go in its panel, from `left` to `right`: the name's line, and under it the
// badges, then the hint, whole, on as many lines as it takes (a command the user may copy, as a
// worktree's `git -C … worktree add …`, is never cut short).
struct EntryParts {
  int badgeTop = 0;  // from the panel's top
  int hintX = 0;
  int hintWidth = 0;
  QStringList hint;  // its lines
  int height = 0;    // the row's
};

EntryParts entryParts(const QModelIndex& index, int left, int right) {
  EntryParts parts;
  parts.badgeTop = rowMargin + QFontMetrics(nameFont()).height() + lineGap;
  const int nameX = left + HistoryDelegate::padding + HistoryDelegate::timeWidth + HistoryDelegate::gap;
  parts.hintX = nameX + BadgeView::naturalSize(index.data(HistoryModel::categoryRole).toString().toStdString()).width() + badgeGap;
  if (const QString partial = index.data(HistoryModel::partialRole).toString(); !partial.isEmpty())
    parts.hintX += BadgeView::naturalSize(partial.toStdString()).width() + badgeGap;
  parts.hintWidth = std::max(0, right - HistoryDelegate::padding - parts.hintX);
  const QString hint = index.data(HistoryModel::restoreRole).toString();
  const QFontMetrics caption(captionFont());
  // Most hints fit on their line; only a longer one is laid out.
  if (!hint.isEmpty())
    parts.hint = caption.horizontalAdvance(hint) <= parts.hintWidth
                     ? QStringList{hint}
                     : fittedLines(hint, captionFont(), parts.hintWidth, std::numeric_limits<int>::max()).lines;
  const int lines = static_cast<int>(parts.hint.size());
  const int below = std::max(badgeHeight(), (badgeHeight() - caption.lineSpacing()) / 2 + lines * caption.lineSpacing());
  parts.height = parts.badgeTop + below + rowMargin;
  return parts;
}

// The list's width, which its rows take: the options a list lays its rows out with carry none.
int rowWidth(const QObject* delegate, const QStyleOptionViewItem& option) {
  if (const auto* view = qobject_cast<const QAbstractItemView*>(delegate->parent())) return view->viewport()->width();
  return option.rect.width();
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

void paintFocus(QPainter* painter, const QStyleOptionViewItem& option, const QPainterPath& around) {
  if (!(option.state & QStyle::State_HasFocus)) return;
  painter->setPen(QPen(Colors::accent(option.palette), focusWidth));
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(around);
}

}  // namespace

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = rowWidth(this, option);
  if (isDay(index)) return {width, dayHeight};
  return {width, entryParts(index, inset, width - inset - 1).height};
}

QStringList HistoryDelegate::hintLines(const QModelIndex& index, int width) {
  return entryParts(index, inset, width - inset - 1).hint;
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
  painter->setPen(Colors::secondary(option.palette));
  // The figures stay whole; in a narrow window the date gives way to them.
  const QString figures = index.data(HistoryModel::bytesRole).toString();
  painter->setFont(nameFont());
  painter->drawText(line, Qt::AlignRight | Qt::AlignBottom, figures);
  const int dateWidth = std::max(0, line.width() - QFontMetrics(nameFont()).horizontalAdvance(figures) - gap);
  painter->setFont(headingFont());
  painter->drawText(line, Qt::AlignLeft | Qt::AlignBottom,
                    QFontMetrics(headingFont()).elidedText(index.data().toString(), Qt::ElideRight, dateWidth));
  QPainterPath around;
  around.addRoundedRect(QRectF(option.rect.adjusted(inset, focusWidth, -inset, -focusWidth)), radius, radius);
  paintFocus(painter, option, around);
}

void HistoryDelegate::paintEntry(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const QPalette& palette = option.palette;
  const QRect area = option.rect.adjusted(inset, 0, -inset, 0);
  const int position = index.data(HistoryModel::positionRole).toInt();
  const QPainterPath shape = panel(area, position);
  painter->fillPath(shape, Colors::controlBackground(palette));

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

  const EntryParts parts = entryParts(index, area.left(), area.right());
  const int badgeTop = area.top() + parts.badgeTop;
  const Badge badge{index.data(HistoryModel::categoryRole).toString().toStdString(), Badge::Tone::info};
  const QSize badgeSize = BadgeView::naturalSize(badge.text);
  BadgeView::paint(*painter, QRect(QPoint(nameX, badgeTop), badgeSize), badge, palette);
  if (const QString partial = index.data(HistoryModel::partialRole).toString(); !partial.isEmpty()) {
    const Badge part{partial.toStdString(), Badge::Tone::warn};
    BadgeView::paint(*painter, QRect(QPoint(nameX + badgeSize.width() + badgeGap, badgeTop), BadgeView::naturalSize(part.text)),
                     part, palette);
  }
  painter->setFont(captionFont());
  painter->setPen(Colors::secondary(palette));
  // The first line stands beside the badges, the others under it.
  int top = badgeTop + (badgeSize.height() - caption.lineSpacing()) / 2;
  for (const QString& line : parts.hint) {
    painter->drawText(QRect(parts.hintX, top, parts.hintWidth, caption.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
    top += caption.lineSpacing();
  }
  paintFocus(painter, option, panel(area.adjusted(focusWidth / 2, focusWidth / 2, -focusWidth / 2, -focusWidth / 2), position));
}

}  // namespace orvane::screens
