#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>

#include "ui/TrashModel.h"
#include "ui/design/Metrics.h"

class QTimer;

namespace orvane::screens {

class FileIcons;

// The rows of the Trash list: the "select all" header row, then one row per item the search and
// filter let through, in the chosen order. Selection and sizes are read from the Trash model.
class TrashListModel : public QAbstractListModel {
 public:
  TrashListModel(const TrashModel& trash, QObject* parent = nullptr);

  // Takes the items the model last arranged, shared with it.
  void reload();
  // Repaints the rows in place; `selectionChanged` counts the selected rows again.
  void refresh(bool selectionChanged = true);

  const TrashModel& trash() const { return trash_; }
  const TrashModel::Shown& items() const { return *items_; }
  // Whether the rows are of the items listed now: selecting by rows of an earlier listing could
  // select what is no longer listed.
  bool current() const { return listing_ == trash_.listing(); }
  std::uint64_t listing() const { return listing_; }  // the listing the rows are of
  // The row that shows `item` (the same path holding the same item), looked for outwards from
  // `near`; -1 for none.
  int rowOf(const TrashItem& item, int near) const;
  int selectedShown() const;
  static bool isHeader(int row) { return row == 0; }
  // An item row's size column, as painted: its freeable bytes, "shared" where it frees none.
  static constexpr int SizeRole = Qt::UserRole + 1;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const TrashModel& trash_;
  TrashModel::ShownRows items_ = std::make_shared<const TrashModel::Shown>();
  std::uint64_t listing_ = 0;
  // How many rows are selected, counted when the rows or the selection change: the header row
  // shows it at every repaint, and a run repaints at every step.
  int selectedShown_ = 0;
  void countSelected();
};

class TrashList : public QListView {
 public:
  struct Actions {
    std::function<void(bool on, int row)> toggle;              // a checkbox changed (row among the items)
    std::function<void(bool on)> selectVisible;                // header symbol and shortcuts
    std::function<void(const TrashItem&, QPoint global)> menu;  // a row's context menu
  };

  TrashList(const TrashModel& trash, Actions actions, QWidget* parent = nullptr);

  TrashListModel* rows() const { return rows_; }
  FileIcons* icons() const { return icons_; }
  // Keeps the rings of folders not measured yet turning while they are being measured.
  void spin(bool measuring);

  struct Parts {
    QRect checkbox, icon, name, origin, date, size;
  };
  static Parts partsOf(const QRect& row);
  static constexpr int rowHeight = Metrics::listRow, headerHeight = Metrics::sectionRow;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TrashListModel* rows_;
  FileIcons* icons_;
  QTimer* spinner_;
  Actions actions_;
};

}  // namespace orvane::screens
