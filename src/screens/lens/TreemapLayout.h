#pragma once

#include <cstddef>
#include <vector>

// The treemap's geometry, apart from any window: the squarified layout and the tiles drawn from
// it. Plain numbers in, plain rectangles out, so every case is checked without a display.
namespace orvane::screens::Treemap {

// (x, y) is the top-left corner; y grows downward. Extents are read by their magnitude.
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// One rectangle per value, in the order given, together filling `rect` in proportion to the
// values: the squarified layout, rows made as close to square as adding one more value allows.
// Nothing is sorted: callers that want the classic result pass the values largest first. A total
// that is not above 0, or an empty rectangle, gives (0, 0, 0, 0) for every value.
std::vector<Rect> squarify(const std::vector<double>& values, Rect rect);

// The worst aspect ratio of a row of areas laid along a side `side` long: +∞ for a row that holds
// a zero (or is empty), not-a-number when the arithmetic overflows. A candidate joins a row only
// when the row's worst does not rise with it, so a not-a-number never joins.
double worst(const std::vector<double>& row, double side);

constexpr std::size_t maxTiles = 60;
constexpr int colours = 10;

// What the view draws for one shown node.
struct Tile {
  Rect frame;           // the layout's rectangle
  Rect drawn;           // inset by one point on each side, never negative
  int colour = 0;       // index into the chart palette: the tile's position, not its node
  double opacity = 0;   // 0.85 for a folder, 0.5 for a file
  bool labelled = false;
};

struct Shown {
  double measure = 0;
  bool isDir = false;
};

// The tiles of the first 60 nodes in a `width` × `height` area; the rest are not drawn at all.
std::vector<Tile> tiles(const std::vector<Shown>& nodes, double width, double height);

}  // namespace orvane::screens::Treemap
