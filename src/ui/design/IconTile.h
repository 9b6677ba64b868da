#include "ui/design/Metrics.h"
#pragma once

#include <string>

#include <QWidget>

class QPainter;

namespace orvane {

// A symbol in the accent colour, centred on a square tinted with the accent colour.
class IconTile : public QWidget {
 public:
  IconTile(std::string symbol, int size, QWidget* parent = nullptr);

  static int glyphSize(int size) { return size / 2; }  // the symbol is half the tile
  static constexpr int cornerRadius = Metrics::panelRadius;  // whatever the size
  // Paints a tile of `size` with its top-left corner at `at` (lists paint tiles in their rows).
  static void paint(QPainter& painter, QPoint at, int size, const std::string& symbol, const QPalette& palette,
                    qreal devicePixelRatio);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string symbol_;
  int size_;
};

}  // namespace orvane
