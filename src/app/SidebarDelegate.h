#pragma once

#include <QStyledItemDelegate>

namespace orvane {

// Draws a sidebar line: a section header in small secondary capitals, or a row with its symbol
// in the accent colour, its title and, at the trailing edge, its badge in a capsule.
class SidebarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The room a row drawn in `cell` leaves its title, after the symbol and before the badge (none
  // when empty), and the width a title needs there.
  static QRect titleArea(const QRect& cell, const QString& badge);
  static int titleWidth(const QString& title);
  static int badgeRoom();  // the widest badge a row can carry, with its gap

 private:
  void paintHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintBadge(QPainter* painter, const QStyleOptionViewItem& option, QRect& area, const QString& text) const;
};

}  // namespace orvane
