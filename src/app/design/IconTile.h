#pragma once

#include <string>

#include <QWidget>

namespace orvane {

// A symbol in the accent colour, centred on a square tinted with the accent colour.
class IconTile : public QWidget {
 public:
  IconTile(std::string symbol, int size, QWidget* parent = nullptr);

  static int glyphSize(int size) { return size / 2; }  // the symbol is half the tile
  static constexpr int cornerRadius = 8;                // whatever the size

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string symbol_;
  int size_;
};

}  // namespace orvane
