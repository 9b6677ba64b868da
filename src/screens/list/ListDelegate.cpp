/*
 * Paints each row of the cleanup list by the kind the model reports for it, and turns left-button
 * releases and Space or Select key presses into calls on the screen's handlers. paint saves the
 * painter, fills the hover tint, then hands off to one painter per row kind. Group and item rows
 * share one layout: a box at the left inset, a text block with badges after its first line and an
 * optional second line, and a right-aligned size; group headers also get an icon tile. boxRect and
 * sizeRect are static, so click and helpEvent hit-test the same rectangles that painting used.
 */
#include "screens/list/ListDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "screens/list/ListModel.h"
#include "screens/list/RowTexts.h"
#include "ui/Symbols.h"
#include "ui/design/BadgeView.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/IconTile.h"
#include "ui/design/ListRows.h"
#include "ui/design/Metrics.h"

namespace orvane::screens {

namespace {

// The right end of every row's content sits trailingMargin in from the row's right edge; sizeRect
// and a group header's total both measure from there.
constexpr int boxSize = Metrics::checkbox, gap = Metrics::columnGap, badgeGap = Metrics::badgeGap, trailingMargin = 14,
              tileSize = 26;
constexpr int boxInset = 4;  // how far in a row's box starts, and a note's symbol in line with it
constexpr int lineGap = Metrics::spacingHairline;

using Kind = ListModel::Kind;

// A first line (with badges after it) and an optional second line, centred in the row together.
struct TextBlock {
  QString first;
  QFont firstFont;
  const std::vector<Badge>* badges = nullptr;
  QString second;
  Qt::TextElideMode elide = Qt::ElideRight;
};

void paintTextBlock(QPainter& painter, const QRect& area, const TextBlock& block, const QPalette& palette) {
  const QFontMetrics firstMetrics(block.firstFont);
  const QFont secondFont = font(TextStyle::caption);
  const QFontMetrics secondMetrics(secondFont);
  // The two lines are centred as one block: with a 17-pixel first line, a 1-pixel gap and a
  // 14-pixel caption the block is 32 tall, so in a 44-pixel row it starts 6 pixels down.
  const int height = firstMetrics.height() + (block.second.isEmpty() ? 0 : lineGap + secondMetrics.height());
  int y = area.top() + (area.height() - height) / 2;

  // Each badge costs badgeGap plus its natural width, so the room for the first line is the area
  // width minus that sum.
  int badgesWidth = 0;
  if (block.badges)
    for (const auto& badge : *block.badges) badgesWidth += badgeGap + BadgeView::naturalSize(badge.text).width();
  // Badges keep their natural size; the text before them gives way.
  const int textRoom = std::max(0, area.width() - badgesWidth);
  const QString first = firstMetrics.elidedText(block.first, block.elide, textRoom);
  painter.setFont(block.firstFont);
  painter.setPen(Colors::label(palette));
  const QRect firstRect(area.left(), y, textRoom, firstMetrics.height());
  painter.drawText(firstRect, Qt::AlignLeft | Qt::AlignVCenter, first);
  if (block.badges) {
    // Badges follow the elided text's real advance, not textRoom, so a short title keeps its
    // badges right beside it.
    int x = area.left() + firstMetrics.horizontalAdvance(first);
    for (const auto& badge : *block.badges) {
      x += badgeGap;
      const QSize size = BadgeView::naturalSize(badge.text);
      // Each badge is centred vertically on the first line's height, not on the whole block.
      BadgeView::paint(painter, QRect(QPoint(x, y + (firstMetrics.height() - size.height()) / 2), size), badge, palette);
      x += size.width();
    }
  }
  // Without a second line, the block height above already left the first line centred.
  if (block.second.isEmpty()) return;
  y += firstMetrics.height() + lineGap;
  painter.setFont(secondFont);
  painter.setPen(Colors::secondary(palette));
  // The second line has the full area width, since badges sit only on the first line; middle
  // elision keeps both the start and the end of a long text.
  painter.drawText(QRect(area.left(), y, area.width(), secondMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   secondMetrics.elidedText(block.second, Qt::ElideMiddle, area.width()));
}

// Painted before any content, so text and symbols draw over the tint.
void paintHover(QPainter& painter, const QStyleOptionViewItem& option) {
  if (option.state & QStyle::State_MouseOver)
    painter.fillRect(option.rect, Colors::withAlpha(Colors::quaternary(option.palette), 0.5));
}

}  // namespace

ListDelegate::ListDelegate(const ListModel* model, Handlers handlers, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), handlers_(std::move(handlers)) {}

QRect ListDelegate::boxRect(const QRect& row) {
  // The box is centred vertically: a 16-pixel box in a 44-pixel row starts 14 pixels below the
  // row's top.
  return {row.left() + boxInset, row.top() + (row.height() - boxSize) / 2, boxSize, boxSize};
}

QRect ListDelegate::sizeRect(const QRect& row) {
  // The column spans the row's full height, so helpEvent's hit test covers the whole strip and not
  // just the text.
  return {row.right() - trailingMargin - sizeColumn, row.top(), sizeColumn, row.height()};
}

// The height is the same for every index, note rows included; only the width varies from what the
// view gives.
QSize ListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {200, rowHeight}; }

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Paired with restore below, so one row's font, pen and hover fill don't carry over into the
  // next row.
  painter->save();
  paintHover(*painter, option);
  switch (model_->kind(index)) {
    case Kind::paneNote: paintNote(*painter, option, index.data().toString(), true); break;
    case Kind::groupNote: {
      const int group = model_->groupOf(index);
      // A group note shows the info symbol only when the group itself carries a note; a pane note
      // always shows it.
      paintNote(*painter, option, index.data().toString(), model_->groups()[group]->note().has_value());
      break;
    }
    case Kind::group: paintGroup(*painter, option, index); break;
    case Kind::item: paintItem(*painter, option, index); break;
  }
  painter->restore();
}

void ListDelegate::paintGroup(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const OrvGroup& group = *model_->groups()[model_->groupOf(index)];
  const QRect row = option.rect;
  const Selection::Summary& counts = model_->summary(model_->groupOf(index));
  const auto check = RowTexts::groupCheck(counts.selected, counts.items);
  // When the check isn't enabled no box is drawn, but its space is still skipped below, so the
  // icon tile lines up with other headers.
  if (check.enabled)
    ListRows::paintSymbol(&painter, boxRect(row), check.symbol,
                          check.accent ? Colors::accent(option.palette) : Colors::secondary(option.palette));
  int x = boxRect(row).right() + 1 + gap;
  // Without a widget the tile is drawn at a pixel ratio of 1.
  const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
  IconTile::paint(painter, QPoint(x, row.top() + (row.height() - tileSize) / 2), tileSize, group.icon, option.palette,
                  ratio);
  x += tileSize + gap;

  int right = row.right() - trailingMargin;
  // The total is drawn only for a group with items, and the text block's right edge then moves
  // left by its width plus a gap.
  if (!group.items().empty()) {
    const QFont headline = font(TextStyle::headline);
    const QString total = index.data(ListModel::SizeRole).toString();
    const int width = QFontMetrics(headline).horizontalAdvance(total);
    painter.setFont(headline);
    painter.setPen(Colors::label(option.palette));
    painter.drawText(QRect(right - width, row.top(), width, row.height()), Qt::AlignRight | Qt::AlignVCenter, total);
    right -= width + gap;
  }
  // std::max keeps the width at zero rather than negative when the total and tile fill the row.
  paintTextBlock(painter, QRect(x, row.top(), std::max(0, right - x), row.height()),
                 {.first = index.data(Qt::DisplayRole).toString(),
                  .firstFont = font(TextStyle::headline),
                  .badges = &group.badges(),
                  .second = index.data(ListModel::DetailRole).toString()},
                 option.palette);
}

void ListDelegate::paintItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const OrvItem* item = model_->item(index);
  // An index past the group's items gives no item; the row then shows only the hover tint.
  if (!item) return;
  const QRect row = option.rect;
  const QRect box = boxRect(row);
  // The same symbols as the group's box, so a group and its items read alike.
  ListRows::paintSymbol(&painter, box, item->selected ? "checkmark.square.fill" : "square",
                        item->selected ? Colors::accent(option.palette) : Colors::secondary(option.palette));

  const RowTexts::SizeText size = RowTexts::sizeText(item->size, item->freeable);
  const QRect sizeArea = sizeRect(row);
  painter.setFont(font(TextStyle::body));
  // RowTexts decides when the size is shown in the secondary tone instead of the label colour.
  painter.setPen(size.secondary ? Colors::secondary(option.palette) : Colors::label(option.palette));
  painter.drawText(sizeArea, Qt::AlignRight | Qt::AlignVCenter, size.text);

  const int x = box.right() + 1 + gap;
  // The text stops spacingMedium short of the size column, so elided names never touch the size.
  const int right = sizeArea.left() - Metrics::spacingMedium;
  paintTextBlock(painter, QRect(x, row.top(), std::max(0, right - x), row.height()),
                 {.first = index.data(Qt::DisplayRole).toString(),
                  .firstFont = font(TextStyle::body),
                  .badges = &item->badges,
                  .second = index.data(ListModel::DetailRole).toString(),
                  .elide = Qt::ElideMiddle},
                 option.palette);
}

void ListDelegate::paintNote(QPainter& painter, const QStyleOptionViewItem& option, const QString& text,
                             bool symbol) const {
  // The note starts at boxInset, so its symbol lines up with the boxes of the rows around it.
  QRect area = option.rect.adjusted(boxInset, 0, -trailingMargin, 0);
  const QColor tone = Colors::secondary(option.palette);
  if (symbol) {
    const int side = Metrics::symbolInline;
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    painter.drawPixmap(QRect(area.left(), area.top() + (area.height() - side) / 2, side, side),
                       Symbols::tinted("info.circle", side, tone, ratio));
    // The text starts past the symbol and a small gap; without a symbol it uses the whole inset
    // area.
    area.setLeft(area.left() + side + Metrics::spacingSmall);
  }
  const QFont callout = font(TextStyle::callout);
  painter.setFont(callout);
  painter.setPen(tone);
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(callout).elidedText(text, Qt::ElideRight,
                                                                                            area.width()));
}

// Returns whether the event was handled. Item rows act only on their box; group headers always
// consume the click; note rows never do.
bool ListDelegate::click(const QRect& row, QPoint at, Qt::KeyboardModifiers modifiers, const QModelIndex& index) {
  const Kind kind = model_->kind(index);
  // The box takes a few points of slack around it, as a checkbox's label would.
  const bool onBox = boxRect(row).adjusted(-4, -8, 6, 8).contains(at);
  if (kind == Kind::item && onBox && handlers_.toggleItem) {
    handlers_.toggleItem(index, modifiers.testFlag(Qt::ShiftModifier));
    return true;
  }
  if (kind != Kind::group) return false;
  const auto& group = *model_->groups()[model_->groupOf(index)];
  // A header with no items ignores its box, so a click anywhere on it opens or closes the group; a
  // missing handler still leaves the click consumed.
  if (onBox && !group.items().empty() && handlers_.toggleGroup) handlers_.toggleGroup(index);
  else if (handlers_.openOrClose) handlers_.openOrClose(index);
  return true;
}

bool ListDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  switch (event->type()) {
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Other buttons are passed on, so right clicks reach the view.
      if (mouse->button() != Qt::LeftButton) return false;
      return click(option.rect, mouse->position().toPoint(), mouse->modifiers(), index);
    }
    // A double click on a header is consumed, so the view does nothing further with it; the
    // release before it already opened or closed the group.
    case QEvent::MouseButtonDblClick: return model_->kind(index) == Kind::group;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) return false;
      // The key acts as a click at the box's centre, so Space toggles an item or a group's
      // selection, and on a header with no items it opens or closes the group.
      return click(option.rect, boxRect(option.rect).center(), key->modifiers(), index);
    }
    default: return false;
  }
}

bool ListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
  // Only tooltips are handled here; other help events keep the base behaviour.
  if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  // The size column tells the sizes; the rest of an item's row, its note whole, which its second
  // line may cut short.
  const bool onSize = sizeRect(option.rect).contains(event->pos());
  const QString text = index.data(onSize ? int(Qt::ToolTipRole) : int(ListModel::NoteRole)).toString();
  // Only item rows show a tooltip; on any other row, or with no text, a tooltip left over from
  // another row is hidden.
  if (model_->kind(index) == Kind::item && !text.isEmpty()) {
    QToolTip::showText(event->globalPos(), text, view);
  } else {
    QToolTip::hideText();
  }
  // Always true, so the base class never shows its own tooltip in place of this one.
  return true;
}

}  // namespace orvane::screens
