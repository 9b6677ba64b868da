/*
 * Flattens the day-grouped history into one list of rows for a view: each day's heading row,
 * followed by one row per entry of that day. setEntries regroups the history with byDay and
 * rebuilds the row table. data then sends each row to the day or entry texts by its kind. Rows
 * hold positions into groups_, so both change together inside one model reset.
 */
#include "screens/history/HistoryModel.h"

#include "screens/history/HistoryTexts.h"

namespace orvane::screens {

HistoryModel::HistoryModel(QObject* parent) : QAbstractListModel(parent) {}

void HistoryModel::setEntries(History::Read history, std::string home) {
  beginResetModel();
  history_ = std::move(history);
  home_ = std::move(home);
  groups_ = byDay(history_);
  rows_.clear();
  // For days holding 2 and 1 entries the rows are: day 0, entry (0,0), entry (0,1), day 1, entry
  // (1,0).
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    rows_.push_back({Kind::day, g, 0});
    for (std::size_t i = 0; i < groups_[g].items.size(); ++i) rows_.push_back({Kind::entry, g, i});
  }
  endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

Qt::ItemFlags HistoryModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == kindRole) return static_cast<int>(row.kind);
  return row.kind == Kind::day ? dayData(groups_[row.group], role) : entryData(row, role);
}

QVariant HistoryModel::dayData(const DayGroup& group, int role) const {
  switch (role) {
    case Qt::DisplayRole: return dayHeading(group.day);
    case bytesRole: return dayTotal(group);
    default: return {};
  }
}

QVariant HistoryModel::entryData(const Row& row, int role) const {
  const std::vector<HistoryEntry>& items = groups_[row.group].items;
  const HistoryEntry& entry = items[row.item];
  switch (role) {
    case Qt::DisplayRole: return displayName(entry.name, home_);
    case Qt::ToolTipRole: return toolTip(entry);
    case timeRole: return timeOfDay(entry.date);
    case categoryRole: return QString::fromStdString(entry.category);
    case restoreRole: return restoreText(entry);
    case partialRole: return partialBadge(entry);
    case bytesRole: return sizeText(entry);
    case positionRole:
      // With three entries, item 0 is first, 1 middle and 2 last, since 2 + 1 equals the size.
      if (items.size() == 1) return single;
      return row.item == 0 ? first : row.item + 1 == items.size() ? last : middle;
    default: return {};
  }
}

}  // namespace orvane::screens
