/*
 * Presents a cleanup list's groups as a two-level tree: the top-level rows are an optional pane
 * note followed by one header per group, and each group's children are an optional body note
 * followed by its items. An index's internal id encodes its parent (0 at top level, g + 1 under
 * group g), so parent, kind and groupOf work it out without a lookup. Child counts and selection
 * summaries are cached per group by reset; groupChanged refreshes them after the screen changes a
 * group, and resets the whole model when the number of child rows changed.
 */
#include "screens/list/ListModel.h"

#include "platform/Format.h"
#include "screens/list/RowTexts.h"
#include "ui/design/PlainText.h"

namespace orvane::screens {

namespace {
// Top-level rows carry 0; the rows under group g carry g + 1.
constexpr quintptr topLevel = 0;
}  // namespace

ListModel::ListModel(std::string home, QObject* parent) : QAbstractItemModel(parent), home_(std::move(home)) {}

// The caches are rebuilt between beginResetModel and endResetModel, so views that query rowCount
// after the reset see the new counts.
void ListModel::reset(std::vector<GroupPtr> groups, std::optional<std::string> note) {
  beginResetModel();
  groups_ = std::move(groups);
  note_ = std::move(note);
  childRows_.clear();
  summaries_.clear();
  for (int group = 0; group < static_cast<int>(groups_.size()); ++group) {
    childRows_.push_back(childRows(group));
    summaries_.push_back(Selection::summarize(*groups_[group]));
  }
  endResetModel();
}

// Returns true only when it had to reset; an out-of-range group changes nothing and emits nothing.
bool ListModel::groupChanged(int group) {
  if (group < 0 || group >= static_cast<int>(groups_.size())) return false;
  summaries_[group] = Selection::summarize(*groups_[group]);
  // A changed child count (an item gained or lost, or a body note appearing) can't be announced as
  // a plain data change, so the model rebuilds from its own groups.
  if (childRows(group) != childRows_[group]) {
    reset(groups_, note_);
    return true;
  }
  const QModelIndex header = groupIndex(group);
  Q_EMIT dataChanged(header, header);
  const int rows = rowCount(header);
  // An empty group has no children, so no range is announced for it.
  if (rows > 0) Q_EMIT dataChanged(index(0, 0, header), index(rows - 1, 0, header));
  return false;
}

Selection::Summary ListModel::summary() const {
  Selection::Summary sum;
  for (const auto& group : summaries_) sum += group;
  return sum;
}

// For example, a group with a body note and 3 items has 4 child rows.
int ListModel::childRows(int group) const {
  return (hasBodyNote(group) ? 1 : 0) + static_cast<int>(groups_[group]->items().size());
}

bool ListModel::hasBodyNote(int group) const { return RowTexts::groupBodyNote(*groups_[group]).has_value(); }

ListModel::Kind ListModel::kind(const QModelIndex& index) const {
  // Under a pane note, top-level row 0 is the note and the groups follow it from firstGroupRow().
  if (index.internalId() == topLevel) return note_ && index.row() == 0 ? Kind::paneNote : Kind::group;
  const int group = static_cast<int>(index.internalId() - 1);
  // Under group 2 with a body note, row 0 is that note and row 1 is item 0; without a note, row 0
  // is item 0.
  return hasBodyNote(group) && index.row() == 0 ? Kind::groupNote : Kind::item;
}

int ListModel::groupOf(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  if (index.internalId() != topLevel) return static_cast<int>(index.internalId() - 1);
  // A top-level row that isn't a group header, such as the pane note, gives -1.
  const int group = index.row() - firstGroupRow();
  return group >= 0 && group < static_cast<int>(groups_.size()) ? group : -1;
}

int ListModel::itemOf(const QModelIndex& index) const {
  if (!index.isValid() || kind(index) != Kind::item) return -1;
  // Row 3 of a group with a body note is item 2.
  return index.row() - (hasBodyNote(groupOf(index)) ? 1 : 0);
}

const OrvItem* ListModel::item(const QModelIndex& index) const {
  const int at = itemOf(index);
  if (at < 0) return nullptr;
  const auto& items = groups_[groupOf(index)]->items();
  return at < static_cast<int>(items.size()) ? &items[at] : nullptr;
}

QModelIndex ListModel::groupIndex(int group) const { return createIndex(group + firstGroupRow(), 0, topLevel); }

QModelIndex ListModel::itemIndex(int group, int item) const {
  return createIndex(item + (hasBodyNote(group) ? 1 : 0), 0, static_cast<quintptr>(group + 1));
}

QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const {
  // Checking against rowCount first returns an invalid index for any row past the end, and for
  // every row under a note or item.
  if (row < 0 || column != 0 || row >= rowCount(parent)) return {};
  if (!parent.isValid()) return createIndex(row, 0, topLevel);
  return createIndex(row, 0, static_cast<quintptr>(groupOf(parent) + 1));
}

QModelIndex ListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == topLevel) return {};
  return groupIndex(static_cast<int>(child.internalId() - 1));
}

int ListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return firstGroupRow() + static_cast<int>(groups_.size());
  // Only group headers have children; notes and items report none.
  if (parent.internalId() != topLevel || kind(parent) != Kind::group) return 0;
  return childRows_[groupOf(parent)];
}

int ListModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Kind rowKind = kind(index);
  if (role == KindRole) return static_cast<int>(rowKind);
  // A note is drawn on one line, cut short where the row ends; its tooltip reads it whole.
  const bool noteText = role == Qt::DisplayRole || role == Qt::ToolTipRole;
  if (rowKind == Kind::paneNote) return noteText ? shownName(*note_) : QVariant();
  const OrvGroup& group = *groups_[groupOf(index)];
  if (rowKind == Kind::groupNote) return noteText ? *RowTexts::groupBodyNote(group) : QVariant();
  if (rowKind == Kind::group) {
    const Selection::Summary& counts = summaries_[groupOf(index)];
    const auto check = RowTexts::groupCheck(counts.selected, counts.items);
    switch (role) {
      case Qt::DisplayRole: return shownName(group.title);  // a project's name, found on disk
      case DetailRole: return shownName(group.subtitleAt(now_()));
      case IdRole: return QString::fromStdString(group.id);
      case SymbolRole: return QString::fromStdString(check.symbol);
      case SizeRole:
        // A group without items has no total, and the delegate then draws none.
        return counts.items == 0 ? QVariant() : QString::fromStdString(byteFormatter(counts.bytes));
      case Qt::CheckStateRole:
        return check.state == RowTexts::GroupCheck::State::all    ? Qt::Checked
               : check.state == RowTexts::GroupCheck::State::some ? Qt::PartiallyChecked
                                                                  : Qt::Unchecked;
      default: return {};
    }
  }
  const OrvItem* shown = item(index);
  if (!shown) return {};
  switch (role) {
    case Qt::DisplayRole: return shownName(shown->name);
    case DetailRole: return RowTexts::itemDetailText(*shown, now_(), home_);
    case NoteRole: return shown->note ? shownName(*shown->note) : QVariant();
    case IdRole: return QString::fromStdString(shown->id);
    case SizeRole: return RowTexts::sizeText(shown->size, shown->freeable).text;
    case Qt::ToolTipRole: return RowTexts::sizeTooltip(shown->size, shown->freeable);
    case Qt::CheckStateRole: return shown->selected ? Qt::Checked : Qt::Unchecked;
    default: return {};
  }
}

// ItemIsUserCheckable is left out, so the view never toggles CheckStateRole itself; selection
// changes go through the delegate's handlers.
Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace orvane::screens
