#pragma once

#include <optional>

#include <QModelIndex>

class QAbstractItemView;

// The row a list keeps where it stood while its rows are made again from a reload set off from
// elsewhere: the row under the pointer, else the first row in view. The screen knows the row
// again in its new rows by what it shows, and the view scrolls by what was added or taken away
// above it, so the rows a click was aimed at don't move from under it.
namespace orvane::RowAnchor {

struct Place {
  QModelIndex row;  // valid until the rows are made again
  int top = 0;      // how far down the view it stands
};

// None while the view is hidden or shows no row.
std::optional<Place> find(const QAbstractItemView& view);

// Scrolls `view` (which scrolls per pixel) so that `row`, the anchor's row among the new rows,
// stands `top` down the view again; a row that isn't shown (gone, or in a group closed since)
// leaves the view as it is.
void restore(QAbstractItemView& view, const QModelIndex& row, int top);

}  // namespace orvane::RowAnchor
