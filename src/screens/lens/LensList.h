#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractListModel>
#include <QListView>

#include "core/LensModel.h"
#include "ui/design/Metrics.h"

namespace orvane::screens {

// The rows of the folder being shown: the "select all" row, one row per child in display order,
// and the smaller-items row when the scanner folded some. The selection is read from the Darur
// Adur model at every paint; nothing of it is copied.
class LensListModel : public QAbstractListModel {
 public:
  enum class Kind { selectAll, item, smaller };

  LensListModel(const LensModel& lens, QObject* parent = nullptr);

  void show(const NodePtr& folder, bool realSpace);
  // Repaints every row in place (the selection or the tree changed).
  void refresh();

  const NodePtr& folder() const { return folder_; }
  const std::vector<NodePtr>& items() const { return *items_; }
  bool realSpace() const { return realSpace_; }
  ByteCount scale() const { return scale_; }
  const LensModel& lens() const { return lens_; }

  Kind kindOf(int row) const;
  NodePtr itemAt(int row) const;  // null for the other rows
  static int rowOf(int item) { return item + 1; }
  // Why the item can't be moved to the Trash (asked once per item and folder shown).
  const std::optional<Failure>& refusal(int item) const;
  // The "select all" row's figures: the items selected, of those the Trash guard lets go. It
  // counts only those because "select all" passes the others by, so the tick reads "all" exactly
  // when another click has nothing left to add and clears the rows instead.
  struct AllTick {
    int selected = 0, selectable = 0;
  };
  AllTick allTick() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const LensModel& lens_;
  NodePtr folder_;
  // The folder's own children in size mode (a folder may hold a million: they aren't copied), a
  // sorted copy in real-space mode.
  std::vector<NodePtr> sorted_;
  const std::vector<NodePtr>* items_ = &sorted_;
  bool realSpace_ = false;
  ByteCount scale_ = 1;
  // Filled as rows are painted or clicked: a folder may hold a million items, and only the rows on
  // screen are ever asked about.
  mutable std::unordered_map<int, std::optional<Failure>> refusals_;
  // Asked of every item, so only once something is selected (with none the tick is empty
  // whatever the count), then kept until the folder or its tree changes.
  mutable std::optional<int> selectable_;
};

// The list itself: paints through its delegate and turns clicks into the screen's actions.
class LensList : public QListView {
 public:
  struct Actions {
    std::function<void(bool on, int item)> toggle;         // a checkbox changed
    std::function<void(bool on)> selectAll;                // the "select all" symbol or a shortcut
    std::function<void(const NodePtr&)> open;              // a folder's chevron or double click
    std::function<void(int item, QPoint global)> menu;     // a row's context menu
  };

  LensList(const LensModel& lens, Actions actions, QWidget* parent = nullptr);

  LensListModel* rows() const { return rows_; }
  int paintCount() const { return paints_; }

  // Where the parts of a row lie, for painting and for clicks.
  struct Parts {
    QRect checkbox, icon, name, bar, size, chevron, tick;
  };
  static Parts partsOf(const QRect& row);
  static constexpr int rowHeight = Metrics::compactRow;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  LensListModel* rows_;
  Actions actions_;
  int paints_ = 0;
};

}  // namespace orvane::screens
