/*
 * Draws one folder's nodes as the tiles that Treemap::tiles lays out for the widget's current
 * size. It turns clicks and tooltip requests into lookups of the tile under the pointer. setNodes
 * stores the nodes and the measure function and schedules a repaint. Painting, clicking and
 * tooltips each call tiles() afresh, so all three agree with the size on screen and with each
 * other.
 */
#include "screens/lens/TreemapView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "platform/Format.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/PlainText.h"

namespace orvane::screens {

namespace {

// labelInset is the text's distance from the tile's frame. Because the drawn rectangle already
// sits one point inside the frame, the text box is moved in by one less.
constexpr double cornerRadius = Metrics::tileRadius, labelInset = 6;

QRectF toQt(const Treemap::Rect& r) { return QRectF(r.x, r.y, r.width, r.height); }

}  // namespace

TreemapView::TreemapView(std::function<void(const NodePtr&)> onOpen, QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)) {
  setObjectName("treemap");
  setMouseTracking(true);
  setMinimumWidth(narrowest);
}

void TreemapView::setNodes(std::vector<NodePtr> nodes, Metric metric) {
  nodes_ = std::move(nodes);
  metric_ = std::move(metric);
  update();
}

// Only the first maxTiles nodes are measured, in list order. With no metric set every measure is
// 0, and squarify then gives every tile an empty rectangle.
std::vector<Treemap::Tile> TreemapView::tiles() const {
  std::vector<Treemap::Shown> shown;
  const std::size_t count = std::min(nodes_.size(), Treemap::maxTiles);
  shown.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    shown.push_back({static_cast<double>(metric_ ? metric_(*nodes_[i]) : 0), nodes_[i]->isDir});
  return Treemap::tiles(shown, width(), height());
}

// Tile i belongs to nodes_[i] because tiles() keeps node order. Empty drawn rectangles are
// skipped, and the one-point insets leave gaps between tiles where no node is found.
NodePtr TreemapView::nodeAt(QPointF point) const {
  const auto all = tiles();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].drawn.width > 0 && all[i].drawn.height > 0 && toQt(all[i].drawn).contains(point)) return nodes_[i];
  return nullptr;
}

QString TreemapView::tooltipOf(const FSNode& node) const {
  return shownName(node.name) + " — " + QString::fromStdString(byteFormatter(metric_ ? metric_(node) : 0));
}

void TreemapView::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont nameFont = orvane::font(TextStyle::caption, QFont::DemiBold);
  const QFont sizeFont = orvane::font(TextStyle::caption2);
  const auto all = tiles();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Treemap::Tile& tile = all[i];
    const QRectF box = toQt(tile.drawn);
    // Zero-sized and non-finite tiles have empty drawn boxes and are left undrawn.
    if (box.isEmpty()) continue;
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(shape, Colors::withAlpha(DS::chart()[tile.colour], tile.opacity));
    if (!tile.labelled) continue;
    // For example, with labelInset 6 the text starts 5 points inside the drawn box, which is 6
    // points inside the frame.
    const QRectF text = box.adjusted(labelInset - 1, labelInset - 1, -(labelInset - 1), -(labelInset - 1));
    painter.setPen(Colors::onFill());
    painter.setFont(nameFont);
    const QFontMetricsF nameMetrics(nameFont);
    // The name is cut at the right to fit the text box's width. The size line goes one point below
    // the name's line height.
    const QString name = nameMetrics.elidedText(shownName(nodes_[i]->name), Qt::ElideRight, text.width());
    painter.drawText(QRectF(text.left(), text.top(), text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     name);
    painter.setFont(sizeFont);
    painter.drawText(QRectF(text.left(), text.top() + nameMetrics.height() + 1, text.width(), QFontMetricsF(sizeFont).height()),
                     Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(byteFormatter(metric_(*nodes_[i]))));
  }
}

void TreemapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  NodePtr node = nodeAt(event->position());
  // Only folder tiles open; a click on a file tile or in a gap does nothing.
  if (node && node->isDir && onOpen_) onOpen_(node);
}

bool TreemapView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    NodePtr node = nodeAt(help->pos());
    if (node) QToolTip::showText(help->globalPos(), tooltipOf(*node), this);
    else QToolTip::hideText();
    // The tooltip event is consumed whether or not a node was found, so the base class never
    // handles it here.
    return true;
  }
  return QWidget::event(event);
}

}  // namespace orvane::screens
