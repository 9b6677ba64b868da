/*
 * Lists one folder's contents for selection and browsing. LensListModel lays out the rows: row 0
 * is the select-all line, rows 1..n are the folder's items, and one last row sums the folder's
 * smaller items when it has any. show() rebuilds all of this for a new folder. LensRowDelegate
 * paints each kind of row, and LensList turns presses, double-clicks, context menus, shortcuts and
 * tooltips into calls on its Actions. Painting and hit-testing share the geometry of partsOf(), so
 * a click lands on exactly what was drawn. The checkboxes reflect the LensModel's selection; the
 * view's own selection is switched off.
 */
#include "screens/lens/LensList.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "platform/Format.h"
#include "screens/lens/LensRules.h"
#include "screens/lens/LensTexts.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/ListRows.h"
#include "ui/design/Metrics.h"
#include "ui/design/PlainText.h"
#include "ui/design/RangeSelection.h"

namespace orvane::screens {

namespace {

// `narrowest` is the list's minimum width.
constexpr int sizeColumn = Metrics::sizeColumn, narrowest = 380, icon = 18;
// These are the inset of the smaller-items line's icon and the gap between its size and the row's
// right edge.
constexpr int smallerIndent = 30, smallerTrailing = 18;  // the line that sums up the smaller items

QString bytes(ByteCount count) { return QString::fromStdString(byteFormatter(count)); }

class LensRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), LensList::rowHeight};
  }

  // Save and restore keep each kind's font and pen from leaking into the next row. Items are
  // passed as row − 1 because the select-all line takes row 0.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* rows = static_cast<const LensListModel*>(index.model());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (rows->kindOf(index.row())) {
      case LensListModel::Kind::selectAll: paintSelectAll(painter, option, *rows); break;
      case LensListModel::Kind::item: paintItem(painter, option, *rows, index.row() - 1); break;
      case LensListModel::Kind::smaller: paintSmaller(painter, option, *rows); break;
    }
    painter->restore();
  }

 private:
  static void paintSelectAll(QPainter* painter, const QStyleOptionViewItem& option, const LensListModel& rows) {
    const auto tick = rows.allTick();
    ListRows::paintSelectAll(painter, option.rect, option.palette, RangeSelection::tickOf(tick.selected, tick.selectable),
                             LensTexts::selectAllText(tick.selected, tick.selectable));
  }

  void paintItem(QPainter* painter, const QStyleOptionViewItem& option, const LensListModel& rows, int item) const {
    const NodePtr& node = rows.items()[item];
    const auto parts = LensList::partsOf(option.rect);
    const QPalette& palette = option.palette;

    // A row is ticked when its node is in the lens's selection, and enabled only when the model
    // finds no reason to refuse moving it to the Trash.
    ListRows::paintCheckbox(painter, parts.checkbox, rows.lens().selection().count(node) > 0, !rows.refusal(item),
                            option.widget);

    ListRows::paintSymbol(painter, parts.icon.adjusted(1, 1, -1, -1), LensRules::iconOf(*node),
               node->isDir ? Colors::accent(palette) : Colors::secondary(palette));

    const QFont body = font(TextStyle::body);
    painter->setFont(body);
    painter->setPen(Colors::label(palette));
    painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(body).elidedText(shownName(node->name), Qt::ElideMiddle, parts.name.width()));

    // The bar's length is the node's measure against the model's scale, which show() derives from
    // all the items shown, so the bars compare across rows.
    const ByteCount measure = LensRules::measure(*node, rows.realSpace());
    const double length = LensRules::barWidth(measure, rows.scale());
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(parts.bar.left(), parts.bar.top(), length, parts.bar.height()), Metrics::barRadius,
                           Metrics::barRadius);
    painter->fillPath(capsule, Colors::withAlpha(Colors::accent(palette), 0.5));

    // A size flagged secondary is drawn in the dimmer tone; the pen stays as it is for the chevron
    // after it.
    const LensTexts::RowSize size = LensTexts::rowSize(node->size, node->freeable, rows.realSpace());
    if (size.secondary) painter->setPen(Colors::secondary(palette));
    painter->drawText(parts.size, Qt::AlignRight | Qt::AlignVCenter, size.text);
    if (node->isDir) ListRows::paintSymbol(painter, parts.chevron, "chevron.right", Colors::secondary(palette));
  }

  static void paintSmaller(QPainter* painter, const QStyleOptionViewItem& option, const LensListModel& rows) {
    const QPalette& palette = option.palette;
    const QRect area = option.rect.adjusted(Metrics::listRowEdge, 0, -Metrics::listRowEdge, 0);
    const int side = Metrics::symbolRow;
    const QRect icon(area.left() + smallerIndent, area.center().y() - side / 2, side, side);
    ListRows::paintSymbol(painter, icon, "ellipsis.circle", Colors::tertiary(palette));
    painter->setFont(font(TextStyle::body));
    painter->setPen(Colors::secondary(palette));
    const QRect size(area.right() - smallerTrailing - sizeColumn + 1, area.top(), sizeColumn, area.height());
    const int textLeft = icon.right() + Metrics::spacingMedium;
    // The label runs from just past the icon to a spacing short of the size column, so a long
    // count cannot overlap the total.
    painter->drawText(QRect(textLeft, area.top(), size.left() - Metrics::spacingMedium - textLeft, area.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, LensTexts::smallerItems(rows.folder()->smallCount));
    painter->drawText(size, Qt::AlignRight | Qt::AlignVCenter, bytes(rows.folder()->smallBytes));
  }
};

}  // namespace

LensListModel::LensListModel(const LensModel& lens, QObject* parent) : QAbstractListModel(parent), lens_(lens) {}

// With real space the items are a sorted copy kept in `sorted_`. Otherwise `items_` points
// straight at the folder's children in their stored order, and holding `folder_` keeps that vector
// alive. A null folder leaves an empty list and no rows. The refusal cache and the selectable
// count are keyed to the old items, so they are dropped here.
void LensListModel::show(const NodePtr& folder, bool realSpace) {
  beginResetModel();
  folder_ = folder;
  realSpace_ = realSpace;
  sorted_ = folder && realSpace ? LensRules::sorted(*folder, realSpace) : std::vector<NodePtr>{};
  items_ = folder && !realSpace ? &folder->children : &sorted_;
  scale_ = LensRules::barScale(*items_, realSpace);
  refusals_.clear();
  selectable_.reset();
  endResetModel();
}

void LensListModel::refresh() {
  // Repaints every row in place, without a reset; the guard avoids asking for index(-1) when there
  // are no rows.
  if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// With 3 items and some smaller ones, rows 1–3 are items and row 4 is the smaller line; any row
// past the items is taken to be that line.
LensListModel::Kind LensListModel::kindOf(int row) const {
  if (row == 0) return Kind::selectAll;
  return row <= static_cast<int>(items_->size()) ? Kind::item : Kind::smaller;
}

NodePtr LensListModel::itemAt(int row) const { return kindOf(row) == Kind::item ? (*items_)[row - 1] : nullptr; }

// Each item's refusal is worked out at most once per show() and then served from the cache, since
// painting asks for it on every repaint.
const std::optional<Failure>& LensListModel::refusal(int item) const {
  auto found = refusals_.find(item);
  if (found == refusals_.end()) found = refusals_.emplace(item, LensModel::trashRefusal(*(*items_)[item])).first;
  return found->second;
}

// With nothing selected, the item count stands in for the selectable count, which skips a refusal
// check of every item. Otherwise that count is taken once and kept until show() resets it.
LensListModel::AllTick LensListModel::allTick() const {
  const int selected = LensRules::selectedAmong(lens_.selection(), *items_);
  if (selected == 0) return {0, static_cast<int>(items_->size())};
  if (!selectable_)
    selectable_ = static_cast<int>(std::count_if(items_->begin(), items_->end(),
                                                 [](const NodePtr& item) { return !LensModel::trashRefusal(*item); }));
  return {selected, *selectable_};
}

int LensListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !folder_) return 0;
  // One select-all row, one per item, and one more only when the folder has smaller items: 3 items
  // and smallCount 2 give 5 rows.
  return 1 + static_cast<int>(items_->size()) + (folder_->smallCount >= 1 ? 1 : 0);
}

QVariant LensListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole) return {};
  switch (kindOf(index.row())) {
    case Kind::selectAll: {
      const auto tick = allTick();
      return LensTexts::selectAllText(tick.selected, tick.selectable);
    }
    case Kind::item: return shownName((*items_)[index.row() - 1]->name);
    case Kind::smaller: return LensTexts::smallerItems(folder_->smallCount);
  }
  return {};
}

// The view's selection is off because ticking goes through Actions into the lens. Ctrl+A selects
// all and Ctrl+Shift+A selects none.
LensList::LensList(const LensModel& lens, Actions actions, QWidget* parent)
    : QListView(parent), rows_(new LensListModel(lens, this)), actions_(std::move(actions)) {
  setObjectName("lensList");
  setModel(rows_);
  setItemDelegate(new LensRowDelegate(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setMinimumWidth(narrowest);
  setMouseTracking(true);
  auto* all = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
  connect(all, &QShortcut::activated, this, [this] { actions_.selectAll(true); });
  auto* none = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
  connect(none, &QShortcut::activated, this, [this] { actions_.selectAll(false); });
}

// Placed from both ends: checkbox and icon from the left, then chevron, size column and bar from
// the right, and the name takes what lies between. Both painting and the mouse handlers call this
// with the same row rectangle.
LensList::Parts LensList::partsOf(const QRect& row) {
  Parts parts;
  using namespace Metrics;
  const int left = row.left() + listRowEdge, right = row.right() - listRowEdge, middle = row.center().y();
  parts.checkbox = QRect(left, middle - checkbox / 2, checkbox, checkbox);
  parts.icon = QRect(parts.checkbox.right() + 1 + columnGap, middle - icon / 2, icon, icon);
  parts.chevron = QRect(right - symbolChevron + 1, middle - symbolChevron / 2, symbolChevron, symbolChevron);
  parts.size = QRect(parts.chevron.left() - columnGap - sizeColumn, row.top(), sizeColumn, row.height());
  parts.bar = QRect(parts.size.left() - columnGap - static_cast<int>(LensRules::barBox), middle - meterHeight / 2,
                    static_cast<int>(LensRules::barBox), meterHeight);
  const int nameLeft = parts.icon.right() + 1 + columnGap;
  // Clamped at 0 so that a row narrower than its fixed parts gives an empty name box instead of a
  // negative one.
  parts.name = QRect(nameLeft, row.top(), std::max(parts.bar.left() - spacingMedium - nameLeft, 0), row.height());
  parts.tick = ListRows::tickRect(row);
  return parts;
}

void LensList::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Other buttons, and presses outside any row, get the view's usual handling; left presses on
  // rows never reach it.
  if (!index.isValid() || event->button() != Qt::LeftButton) return QListView::mousePressEvent(event);
  const auto parts = partsOf(visualRect(index));
  const QPoint at = event->position().toPoint();
  const int row = index.row();
  switch (rows_->kindOf(row)) {
    case LensListModel::Kind::selectAll: {
      // The tick's hit area reaches 4 pixels past its drawn box.
      if (!parts.tick.adjusted(-4, -4, 4, 4).contains(at)) break;
      const auto tick = rows_->allTick();
      // Selects all unless everything selectable is already ticked, in which case it clears.
      actions_.selectAll(RangeSelection::tickOf(tick.selected, tick.selectable) != RangeSelection::Tick::all);
      break;
    }
    case LensListModel::Kind::item: {
      const NodePtr node = rows_->itemAt(row);
      if (parts.checkbox.adjusted(-4, -6, 4, 6).contains(at)) {
        // A refused item ignores the press. Otherwise its item index goes out with the opposite of
        // its current state.
        if (!rows_->refusal(row - 1)) actions_.toggle(!rows_->lens().selection().count(node), row - 1);
      } else if (node->isDir && parts.chevron.adjusted(-6, -10, 6, 10).contains(at)) {
        actions_.open(node);
      }
      break;
    }
    case LensListModel::Kind::smaller: break;
  }
  event->accept();
}

void LensList::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  const NodePtr node = index.isValid() ? rows_->itemAt(index.row()) : nullptr;
  const bool onCheckbox = index.isValid() && partsOf(visualRect(index)).checkbox.adjusted(-4, -6, 4, 6).contains(
                                                 event->position().toPoint());
  // A double-click on the checkbox does not open the folder, so quick ticking does not navigate.
  if (node && node->isDir && !onCheckbox) actions_.open(node);
  event->accept();
}

void LensList::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
  // Only item rows offer a menu; the select-all and smaller lines do not.
  if (index.isValid() && rows_->kindOf(index.row()) == LensListModel::Kind::item)
    actions_.menu(index.row() - 1, event->globalPos());
}

bool LensList::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const NodePtr node = index.isValid() ? rows_->itemAt(index.row()) : nullptr;
  QString text;
  if (node) {
    const auto parts = partsOf(visualRect(index));
    // Over the size column the tip explains the size; elsewhere on a refused item it gives the
    // reason it can't be moved.
    if (parts.size.contains(help->pos())) text = LensTexts::sizeHelp(node->size, node->freeable);
    else if (const auto& why = rows_->refusal(index.row() - 1)) text = LensTexts::cantMove(why->why);
  }
  if (text.isEmpty()) QToolTip::hideText();
  else QToolTip::showText(help->globalPos(), text, viewport());
  // The event is always consumed, and an empty text hides any tip left from another row.
  return true;
}

void LensList::paintEvent(QPaintEvent* event) {
  // `paints_` counts the view's paint events.
  ++paints_;
  QListView::paintEvent(event);
}

}  // namespace orvane::screens
