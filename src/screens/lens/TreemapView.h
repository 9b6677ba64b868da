#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "core/DiskScanner.h"
#include "screens/lens/TreemapLayout.h"

namespace orvane::screens {

// The contents of one folder as a squarified treemap: a tile per node (the first 60 only), its
// area the node's measure. A click on a folder tile hands that folder to `onOpen`. It keeps no
// state beyond what it was last given; the layout is recomputed at every paint.
class TreemapView : public QWidget {
 public:
  using Metric = std::function<ByteCount(const FSNode&)>;
  static constexpr int narrowest = 240;  // the least width the map is given

  TreemapView(std::function<void(const NodePtr&)> onOpen, QWidget* parent = nullptr);

  void setNodes(std::vector<NodePtr> nodes, Metric metric);
  const std::vector<NodePtr>& nodes() const { return nodes_; }

  // The tiles for the widget's current size, in node order.
  std::vector<Treemap::Tile> tiles() const;
  // The shown node whose tile holds the point; null between tiles.
  NodePtr nodeAt(QPointF point) const;
  QString tooltipOf(const FSNode& node) const;  // "name — 1.2 GB"

  int paintCount() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::function<void(const NodePtr&)> onOpen_;
  std::vector<NodePtr> nodes_;
  Metric metric_;
  int paints_ = 0;
};

}  // namespace orvane::screens
