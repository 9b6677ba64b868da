/*
 * find records the row under the pointer, else the one at the viewport's top-left corner, with its
 * rect's top. restore later takes the matching row in the rebuilt model and scrolls by the
 * difference.
 */
#include "ui/design/RowAnchor.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QScrollBar>

namespace orvane::RowAnchor {

std::optional<Place> find(const QAbstractItemView& view) {
  if (!view.isVisible() || !view.model() || view.model()->rowCount() == 0) return std::nullopt;
  const QPoint pointer = view.viewport()->mapFromGlobal(QCursor::pos());
  // A pointer outside the viewport counts as no row, so the first row in view is used.
  QModelIndex index = view.viewport()->rect().contains(pointer) ? view.indexAt(pointer) : QModelIndex();
  if (!index.isValid()) index = view.indexAt(QPoint(0, 0));
  if (!index.isValid()) return std::nullopt;
  return Place{index, view.visualRect(index).top()};
}

void restore(QAbstractItemView& view, const QModelIndex& row, int top) {
  const QRect shown = row.isValid() ? view.visualRect(row) : QRect();
  if (!shown.isValid()) return;
  // If the row stood at 40 and now stands at 100, the view scrolls down 60.
  const int moved = shown.top() - top;
  if (moved != 0) view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + moved);
}

}  // namespace orvane::RowAnchor
