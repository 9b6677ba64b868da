#include "ui/design/Metrics.h"
#pragma once

#include <QStyledItemDelegate>

namespace orvane::screens {

// Draws the history list in the inset style: each day's heading with its figures, then its entries
// on one rounded panel: the time, the name (shortened in the middle) over the category badge and
// how to get it back, and the bytes freed.
class HistoryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  static constexpr int inset = 16, padding = Metrics::listRowEdge, timeWidth = 60, gap = Metrics::columnGap,
                       radius = Metrics::panelRadius;

 private:
  void paintDay(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintEntry(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace orvane::screens
