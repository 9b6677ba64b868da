/*
 * Shows the Trash items in a list view with a select-all header row above them. TrashListModel
 * holds a shared snapshot of the TrashModel's shown items: row 0 is the header and row n shows
 * item n - 1. TrashRowDelegate paints each row from that snapshot, asking FileIcons for icons and
 * drawing a turning ring where a size is still missing. TrashList wires these together, hands
 * clicks, the context menu and the select shortcuts to its Actions, and repaints when an icon
 * arrives or, through spin, while unmeasured folders are listed. Which items are selected is kept
 * in the TrashModel, not in the view.
 */
#include "screens/trash/TrashList.h"

#include <utility>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTime>
#include <QTimer>

#include "core/Discard.h"
#include "core/CleanupList.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "screens/list/RowTexts.h"
#include "screens/trash/FileIcons.h"
#include "screens/trash/TrashTexts.h"
#include "ui/design/PlainText.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/ListRows.h"
#include "ui/design/Metrics.h"

namespace orvane::screens {

namespace {

constexpr int dateColumn = Metrics::dateColumn, sizeColumn = Metrics::sizeColumn, ring = 12;

// A folder not measured yet shows a small turning ring where its size will be; the list repaints
// it while such rows exist (TrashList::spin).
void paintPending(QPainter* painter, const QRect& column, const QPalette& palette) {
  // The ring sits at the right end of the size column, centred on the row.
  const QRectF box(column.right() - ring, column.center().y() - ring / 2, ring, ring);
  // The angle comes from the clock, a third of a degree per millisecond, so one turn takes 1080 ms
  // and each repaint shows it turned further without any stored state.
  const int angle = static_cast<int>(QTime::currentTime().msecsSinceStartOfDay() / 3 % 360);
  painter->setPen(QPen(Colors::secondary(palette), 1.6, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start makes
  // the 270 degree arc turn clockwise.
  painter->drawArc(box, -angle * 16, 270 * 16);
}

class TrashRowDelegate : public QStyledItemDelegate {
 public:
  TrashRowDelegate(FileIcons* icons, QObject* parent) : QStyledItemDelegate(parent), icons_(icons) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A row's height depends only on whether it is the header, so the view can lay out rows
    // without measuring their content.
    return {option.rect.width(), TrashListModel::isHeader(index.row()) ? TrashList::headerHeight : TrashList::rowHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cast holds because this delegate is only installed by TrashList, whose model is a
    // TrashListModel.
    const auto* rows = static_cast<const TrashListModel*>(index.model());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (TrashListModel::isHeader(index.row())) {
      const int shown = static_cast<int>(rows->items().size());
      const int selected = rows->selectedShown();
      // The header's tick shows none, some or all, from how many of the shown items are selected.
      ListRows::paintSelectAll(painter, option.rect, option.palette, RangeSelection::tickOf(selected, shown),
                               TrashTexts::headerText(selected, shown));
    } else {
      // Item rows are one below their index in the snapshot because row 0 is the header.
      paintItem(painter, option, *rows, rows->items()[index.row() - 1]);
    }
    painter->restore();
  }

 private:
  void paintItem(QPainter* painter, const QStyleOptionViewItem& option, const TrashListModel& rows,
                 const TrashItem& item) const {
    const auto parts = TrashList::partsOf(option.rect);
    const QPalette& palette = option.palette;
    ListRows::paintCheckbox(painter, parts.checkbox, rows.trash().isSelected(item), true, option.widget);
    // The row never waits for its icon: the area stays clear until the lookup is back.
    if (auto icon = icons_->icon(item.path, item.isDir, palette)) icon->paint(painter, parts.icon);

    const QFont body = font(TextStyle::body), caption = font(TextStyle::caption);
    painter->setFont(body);
    painter->setPen(Colors::label(palette));
    painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignBottom,
                      QFontMetrics(body).elidedText(shownName(item.name), Qt::ElideMiddle, parts.name.width()));
    painter->setFont(caption);
    painter->setPen(Colors::secondary(palette));
    painter->drawText(parts.origin, Qt::AlignLeft | Qt::AlignTop,
                      QFontMetrics(caption).elidedText(TrashTexts::originLine(item, platform::homeDir()), Qt::ElideMiddle,
                                                       parts.origin.width()));
    // An item with no trashed time leaves the date column empty.
    if (item.trashed)
      painter->drawText(parts.date, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(ago(*item.trashed)));
    // A size is shown once the item's freeable figure exists; until then the ring stands in the
    // column.
    if (item.freeable) {
      // As the cleanup lists show it: a file whose hard link elsewhere keeps its blocks is "shared".
      const RowTexts::SizeText size = RowTexts::sizeText(item.size, item.freeable);
      painter->setFont(body);
      painter->setPen(size.secondary ? Colors::secondary(palette) : Colors::label(palette));
      painter->drawText(parts.size, Qt::AlignRight | Qt::AlignVCenter, size.text);
    } else {
      paintPending(painter, parts.size, palette);
    }
  }

  FileIcons* icons_;
};

}  // namespace

TrashListModel::TrashListModel(const TrashModel& trash, QObject* parent) : QAbstractListModel(parent), trash_(trash) {}

// Sharing the arranged rows costs nothing however many there are; the rows replaced are freed off
// the main thread.
void TrashListModel::reload() {
  // The swap happens between begin and end of a reset so no view sees the old row count with the
  // new items.
  beginResetModel();
  // The old snapshot stays alive in old until the reset has ended and views no longer refer to its
  // rows.
  auto old = std::exchange(items_, trash_.shown());
  listing_ = trash_.shownListing();
  countSelected();
  endResetModel();
  // The count is read before old is moved into discard.
  const std::size_t count = old->size();
  discard(std::move(old), count);
}

void TrashListModel::refresh(bool selectionChanged) {
  if (selectionChanged) countSelected();
  // Repaints every row, header included, without a reset, so scroll position and layout stay; the
  // selection is counted again only when the caller says it changed.
  if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

void TrashListModel::countSelected() { selectedShown_ = trash_.selectedAmong(*items_); }

int TrashListModel::selectedShown() const { return selectedShown_; }

// A reload keeps the rows' order, so the row is where it was, or as many rows up as were taken
// away above it.
int TrashListModel::rowOf(const TrashItem& item, int near) const {
  const int count = static_cast<int>(items_->size());
  const auto shows = [&](int at) {
    // Positions outside 1 to count, including the header row 0, never match.
    if (at <= 0 || at > count) return false;
    const TrashItem& shown = (*items_)[at - 1];
    // An item matches only when both its identity and its path are the same.
    return shown.identity == item.identity && shown.path == item.path;
  };
  // Searches outward from near, the lower row first at each distance, until both directions pass
  // the list: near 10 tries 10, 9, 11, 8, 12 and so on. Returns -1 when the item is no longer
  // shown.
  for (int step = 0; near - step > 0 || near + step <= count; ++step) {
    if (shows(near - step)) return near - step;
    if (shows(near + step)) return near + step;
  }
  return -1;
}

int TrashListModel::rowCount(const QModelIndex& parent) const {
  // One row more than the items, for the header; as a flat list no index has children.
  return parent.isValid() ? 0 : 1 + static_cast<int>(items_->size());
}

QVariant TrashListModel::data(const QModelIndex& index, int role) const {
  // The header answers only the display role, with the same text its painted row shows.
  if (isHeader(index.row()))
    return role == Qt::DisplayRole ? TrashTexts::headerText(selectedShown(), static_cast<int>(items_->size())) : QVariant();
  const TrashItem& item = (*items_)[index.row() - 1];
  switch (role) {
    case Qt::DisplayRole: return shownName(item.name);
    // Empty until the item's size has been measured.
    case SizeRole: return item.freeable ? RowTexts::sizeText(item.size, item.freeable).text : QString();
    case Qt::ToolTipRole: return item.freeable ? RowTexts::sizeTooltip(item.size, item.freeable) : QString();
    default: return {};
  }
}

TrashList::TrashList(const TrashModel& trash, Actions actions, QWidget* parent)
    : QListView(parent), rows_(new TrashListModel(trash, this)), actions_(std::move(actions)) {
  setObjectName("trashList");
  // Any arrived icon repaints the whole viewport; the path is not used to find its row.
  icons_ = new FileIcons(
      [this](const std::string&) { viewport()->update(); }, this);
  setModel(rows_);
  setItemDelegate(new TrashRowDelegate(icons_, this));
  // The view keeps no selection of its own; ticks come from the TrashModel through Actions.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);  // so a row can be kept where it stood (TrashView)
  // The header row is taller than the items, so the rows can't be laid out as uniform: laid out in
  // batches between turns of the event loop, half a million rows never hold the window.
  setLayoutMode(QListView::Batched);
  setBatchSize(2000);
  spinner_ = new QTimer(this);
  // Twenty repaints a second while the ring turns.
  spinner_->setInterval(50);
  connect(spinner_, &QTimer::timeout, this, [this] { viewport()->update(); });
  auto* all = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
  connect(all, &QShortcut::activated, this, [this] { actions_.selectVisible(true); });
  auto* none = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
  connect(none, &QShortcut::activated, this, [this] { actions_.selectVisible(false); });
}

// Runs the repaint timer only while measuring is on, the list is visible and some shown item has
// no freeable size yet; otherwise stops it, so a finished or hidden list stops repainting.
void TrashList::spin(bool measuring) {
  const auto& items = rows_->items();
  bool pending = false;
  if (measuring && isVisible())
    for (const auto& item : items)
      if (!item.freeable) {
        pending = true;
        break;
      }
  // Started only when idle, since starting an active QTimer restarts its interval.
  if (pending && !spinner_->isActive()) spinner_->start();
  if (!pending) spinner_->stop();
}

// Lays a row out from both ends: checkbox then icon from the left, size then date from the right,
// and the name above the origin in what lies between, split at the row's vertical middle.
TrashList::Parts TrashList::partsOf(const QRect& row) {
  Parts parts;
  using namespace Metrics;
  const int left = row.left() + listRowEdge, right = row.right() - listRowEdge, middle = row.center().y();
  parts.checkbox = QRect(left, middle - checkbox / 2, checkbox, checkbox);
  parts.icon = QRect(parts.checkbox.right() + 1 + columnGap, middle - fileIcon / 2, fileIcon, fileIcon);
  // QRect's right edge is inclusive, hence the added 1 to keep the column exactly sizeColumn wide.
  parts.size = QRect(right - sizeColumn + 1, row.top(), sizeColumn, row.height());
  parts.date = QRect(parts.size.left() - columnGap - dateColumn, row.top(), dateColumn, row.height());
  const int textLeft = parts.icon.right() + 1 + columnGap;
  // Clamped at 0 for rows too narrow for the fixed columns.
  const int textWidth = std::max(parts.date.left() - columnGap - textLeft, 0);
  parts.name = QRect(textLeft, row.top(), textWidth, middle - row.top());
  parts.origin = QRect(textLeft, middle + spacingHairline, textWidth, row.bottom() - middle - spacingHairline);
  return parts;
}

void TrashList::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Other buttons, and presses below the last row, go to QListView unchanged.
  if (!index.isValid() || event->button() != Qt::LeftButton) return QListView::mousePressEvent(event);
  const QRect row = visualRect(index);
  const QPoint at = event->position().toPoint();
  if (TrashListModel::isHeader(index.row())) {
    // The tick's target is 4 points larger on every side than the drawn box.
    if (ListRows::tickRect(row).adjusted(-4, -4, 4, 4).contains(at)) {
      const int shown = static_cast<int>(rows_->items().size());
      // Selects all shown items unless all already are, in which case it clears them; a partial
      // selection becomes full.
      actions_.selectVisible(RangeSelection::tickOf(rows_->selectedShown(), shown) != RangeSelection::Tick::all);
    }
  } else if (partsOf(row).checkbox.adjusted(-4, -8, 4, 8).contains(at)) {
    const TrashItem& item = rows_->items()[index.row() - 1];
    // Sets the item to the opposite of its current state, passing its index in the snapshot.
    actions_.toggle(!rows_->trash().isSelected(item), index.row() - 1);
  }
  // Left clicks elsewhere on a row are accepted here without reaching QListView, so they do
  // nothing.
  event->accept();
}

void TrashList::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
  // The header row offers no menu.
  if (index.isValid() && !TrashListModel::isHeader(index.row()))
    actions_.menu(rows_->items()[index.row() - 1], event->globalPos());
}

}  // namespace orvane::screens
