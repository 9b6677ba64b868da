#include "ui/design/Metrics.h"
#pragma once

#include <functional>

#include <QStyledItemDelegate>

namespace orvane::screens {

class ListModel;

// Paints the rows of a cleanup list (group headers, item rows, note lines) and turns clicks and
// the space bar on their boxes into calls the screen handles. Every row has the same height, so
// the view lays out only the rows it shows, however many items there are.
class ListDelegate : public QStyledItemDelegate {
 public:
  struct Handlers {
    std::function<void(const QModelIndex& item, bool shift)> toggleItem;
    std::function<void(const QModelIndex& group)> toggleGroup;
    std::function<void(const QModelIndex& group)> openOrClose;  // a click on a header outside its box
  };

  ListDelegate(const ListModel* model, Handlers handlers, QObject* parent = nullptr);

  static constexpr int rowHeight = Metrics::listRow;
  static constexpr int sizeColumn = Metrics::sizeColumn;
  // Where a row's box is drawn (and clicked) inside the row's rectangle.
  static QRect boxRect(const QRect& row);
  // Where an item row's size column is, for its hover text.
  static QRect sizeRect(const QRect& row);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  void paintGroup(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintNote(QPainter& painter, const QStyleOptionViewItem& option, const QString& text, bool symbol) const;
  bool click(const QRect& row, QPoint at, Qt::KeyboardModifiers modifiers, const QModelIndex& index);

  const ListModel* model_;
  Handlers handlers_;
};

}  // namespace orvane::screens
