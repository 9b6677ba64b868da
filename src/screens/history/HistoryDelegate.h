#include "ui/design/Metrics.h"
#pragma once

#include <QStyledItemDelegate>

namespace orvane::screens {

// Draws the history list in the inset style: each day's heading with its figures, then its entries
// on one rounded panel: the time, the name (shortened in the middle) over the category badge and
// how to get it back (whole, on as many lines as it takes at the list's width), and the bytes
// freed. The row the keyboard is on, while the list has the focus, is ringed.
class HistoryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The lines an entry's hint takes in its row, in a list `width` wide: all of it.
  static QStringList hintLines(const QModelIndex& index, int width);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  static constexpr int inset = 16, padding = Metrics::listRowEdge, timeWidth = 60, gap = Metrics::columnGap,
                       radius = Metrics::panelRadius;

 private:
  void paintDay(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintEntry(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace orvane::screens
