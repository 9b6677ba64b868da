#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>

#include "app/SidebarEntries.h"

namespace orvane {

// The sidebar's lines as an item model: section headers (not selectable) and rows that carry
// their pane, symbol and badge text.
class SidebarModel : public QAbstractListModel {
 public:
  // badgeRole: the badge's text while one shows; badgeRowRole: whether the row ever shows one.
  enum Role { symbolRole = Qt::UserRole + 1, paneRole, headerRole, badgeRole, badgeRowRole };

  explicit SidebarModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The badge of a badge row; no text hides it. Rows without a badge ignore it.
  void setBadge(Pane pane, const std::optional<std::string>& text);
  std::optional<std::string> badge(Pane pane) const;

  QModelIndex indexOf(Pane pane) const;
  const std::vector<SidebarEntry>& entries() const { return entries_; }

 private:
  std::vector<SidebarEntry> entries_;
  std::vector<std::optional<std::string>> badges_;
};

}  // namespace orvane
