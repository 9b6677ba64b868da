#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>

#include "screens/history/DayGroups.h"

namespace orvane::screens {

// The grouped history as one list: each day's heading row, then its entries' rows. Display
// texts are ready for the delegate; the entries are kept as read.
class HistoryModel : public QAbstractListModel {
 public:
  enum Role {
    kindRole = Qt::UserRole + 1,  // Kind
    timeRole,                     // an entry's time of day
    categoryRole,
    restoreRole,                  // empty when there is no hint
    bytesRole,                    // the entry's, or the day's total, formatted
    positionRole,                 // Position of an entry within its day
    partialRole,                  // the badge of a removal that went only in part; empty otherwise
  };
  enum class Kind { day, entry };
  enum Position { single = 0, first = 1, middle = 2, last = 3 };

  explicit HistoryModel(QObject* parent = nullptr);

  // The history as read (in stored order), and the home folder that names are shortened against.
  void setEntries(History::Read history, std::string home);
  const History::Read& history() const { return history_; }
  const std::vector<HistoryEntry>& entries() const { return history_.entries; }
  const std::vector<DayGroup>& groups() const { return groups_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Row {
    Kind kind = Kind::day;
    std::size_t group = 0;
    std::size_t item = 0;  // entries only
  };
  QVariant dayData(const DayGroup& group, int role) const;
  QVariant entryData(const Row& row, int role) const;

  History::Read history_;
  std::vector<DayGroup> groups_;
  std::vector<Row> rows_;
  std::string home_;
};

}  // namespace orvane::screens
