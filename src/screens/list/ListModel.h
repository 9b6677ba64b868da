#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemModel>

#include "core/Model.h"
#include "screens/list/Selection.h"

namespace orvane::screens {

// The rows of a cleanup list over the groups a pane shows: the pane's note (when it has one) and
// one row per group at the top level; under each group its note line (when it has a note or no
// items) and one row per item. The model reads the groups in place and holds no copy of the items,
// so a hundred thousand items cost nothing until their rows are drawn.
class ListModel : public QAbstractItemModel {
 public:
  enum class Kind { paneNote, group, groupNote, item };
  enum Role {
    KindRole = Qt::UserRole + 1,  // int of Kind
    SymbolRole,                   // a group's box symbol
    SizeRole,                     // a group's total or an item's size text
    DetailRole,                   // a group's subtitle or an item's detail line, its time told from now
    IdRole,                       // the group's or the item's id
    NoteRole,                     // an item's note, whole (the tooltip over its text)
  };

  explicit ListModel(std::string home, QObject* parent = nullptr);

  // Replaces the rows; `groups` are the pane's visible groups.
  void reset(std::vector<GroupPtr> groups, std::optional<std::string> note);
  // Tells the view that the group's header and rows changed: a selection redraws them, a change of
  // its rows (a note or items added or taken away) resets the model. True when it reset.
  bool groupChanged(int group);

  const std::vector<GroupPtr>& groups() const { return groups_; }
  // Counts and bytes of one group's items, and of all, kept from the last reset or change: a
  // header painted or a caption written needs no pass over a long group.
  const Selection::Summary& summary(int group) const { return summaries_[group]; }
  Selection::Summary summary() const;
  const std::optional<std::string>& note() const { return note_; }
  const std::string& home() const { return home_; }
  // The clock the detail lines tell their times from ("Last commit 5 seconds ago"); tests set it.
  void setClock(std::function<TimePoint()> now) { now_ = std::move(now); }

  Kind kind(const QModelIndex& index) const;
  // The group of a group row or of a row under it, with its position among the groups; -1 for none.
  int groupOf(const QModelIndex& index) const;
  // An item row's position among its group's items; -1 for other rows.
  int itemOf(const QModelIndex& index) const;
  const OrvItem* item(const QModelIndex& index) const;
  QModelIndex groupIndex(int group) const;
  QModelIndex itemIndex(int group, int item) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  int firstGroupRow() const { return note_ ? 1 : 0; }
  bool hasBodyNote(int group) const;

  std::string home_;
  std::function<TimePoint()> now_ = [] { return Clock::now(); };
  int childRows(int group) const;

  std::vector<GroupPtr> groups_;
  std::optional<std::string> note_;
  std::vector<int> childRows_;  // each group's row count when the view last learnt it
  std::vector<Selection::Summary> summaries_;
};

}  // namespace orvane::screens
