/*
 * Presents the sidebar entries as a flat Qt list model, with a parallel vector of badge texts
 * holding one empty slot per entry from construction. Header lines answer no symbol or pane and
 * get no item flags, so the view can't select them. setBadge finds the row through indexOf and
 * reports only badgeRole as changed.
 */
#include "app/SidebarModel.h"

namespace orvane {

SidebarModel::SidebarModel(QObject* parent)
    : QAbstractListModel(parent), entries_(sidebarEntries()), badges_(entries_.size()) {}

int SidebarModel::rowCount(const QModelIndex& parent) const {
  // Only the root has rows; an entry has no children.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
  // Rows past the last entry give an empty value instead of reading out of range.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SidebarEntry& entry = entries_[static_cast<std::size_t>(index.row())];
  const bool header = entry.kind == SidebarEntry::Kind::header;
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(entry.title);
    case symbolRole: return header ? QVariant() : QString::fromStdString(entry.symbol);
    case paneRole: return header ? QVariant() : QVariant(static_cast<int>(entry.pane));
    case headerRole: return header;
    case badgeRowRole: return entry.badge;
    case badgeRole: {
      const auto& text = badges_[static_cast<std::size_t>(index.row())];
      return text ? QVariant(QString::fromStdString(*text)) : QVariant();
    }
    default: return {};
  }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || data(index, headerRole).toBool()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QModelIndex SidebarModel::indexOf(Pane pane) const {
  // The first matching row wins; headers are skipped, since their pane is only the default.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].kind == SidebarEntry::Kind::row && entries_[i].pane == pane) return index(static_cast<int>(i));
  return {};
}

void SidebarModel::setBadge(Pane pane, const std::optional<std::string>& text) {
  QModelIndex row = indexOf(pane);
  // Unknown panes and rows without a badge are ignored, so their slot stays empty.
  if (!row.isValid() || !entries_[static_cast<std::size_t>(row.row())].badge) return;
  auto& badge = badges_[static_cast<std::size_t>(row.row())];
  // An unchanged text emits nothing, so the view doesn't repaint the row.
  if (badge == text) return;
  badge = text;
  Q_EMIT dataChanged(row, row, {badgeRole});
}

std::optional<std::string> SidebarModel::badge(Pane pane) const {
  QModelIndex row = indexOf(pane);
  return row.isValid() ? badges_[static_cast<std::size_t>(row.row())] : std::nullopt;
}

}  // namespace orvane
