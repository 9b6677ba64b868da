#include "screens/lens/TreemapLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::screens::Treemap {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A tile is drawn a point inside its frame, so neighbours stand apart; one smaller than a name
// and its size carries no label.
constexpr double tileInset = 1, labelledWidth = 60, labelledHeight = 34;

// Floating-point error can leave an extent of the remaining area a hair below zero.
Rect standardized(Rect r) {
  if (r.width < 0) r = {r.x + r.width, r.y, -r.width, r.height};
  if (r.height < 0) r = {r.x, r.y + r.height, r.width, -r.height};
  return r;
}

double sumOf(const std::vector<double>& areas) {
  double sum = 0;
  for (double area : areas) sum += area;
  return sum;
}

// Places one row along the shorter side of `remaining` and returns what is left of it. A row
// with nothing in it (only zero values after the last positive one) gets empty rectangles at the
// row's corner instead of a thickness divided by zero.
Rect layout(const std::vector<double>& row, Rect remaining, std::vector<Rect>& result) {
  remaining = standardized(remaining);
  const double sum = sumOf(row);
  const auto [x0, y0, w, h] = remaining;
  if (!(sum > 0)) {
    for (std::size_t i = 0; i < row.size(); ++i) result.push_back({x0, y0, 0, 0});
    return remaining;
  }
  if (h <= w) {
    const double t = sum / h;
    double y = y0;
    for (double area : row) {
      result.push_back({x0, y, t, area / t});
      y += area / t;
    }
    return {x0 + t, y0, w - t, h};
  }
  const double t = sum / w;
  double x = x0;
  for (double area : row) {
    result.push_back({x, y0, area / t, t});
    x += area / t;
  }
  return {x0, y0 + t, w, h - t};
}

}  // namespace

double worst(const std::vector<double>& row, double side) {
  if (row.empty()) return infinity;
  double sum = 0, largest = row.front(), smallest = row.front();
  for (double area : row) {
    sum += area;
    if (area > largest) largest = area;
    if (area < smallest) smallest = area;
  }
  if (!(smallest > 0 && sum > 0)) return infinity;
  const double wide = (side * side) * largest / (sum * sum);
  const double tall = (sum * sum) / ((side * side) * smallest);
  if (std::isnan(wide) || std::isnan(tall)) return notANumber;
  return std::max(wide, tall);
}

std::vector<Rect> squarify(const std::vector<double>& values, Rect rect) {
  const std::size_t n = values.size();
  if (n == 0) return {};
  const double total = sumOf(values);
  Rect remaining = standardized(rect);
  if (!(total > 0) || !(remaining.width > 0) || !(remaining.height > 0)) return std::vector<Rect>(n);

  const double scale = (remaining.width * remaining.height) / total;
  std::vector<Rect> result;
  result.reserve(n);
  std::vector<double> row;
  std::size_t i = 0;
  while (i < n) {
    const Rect free = standardized(remaining);
    const double side = free.height < free.width ? free.height : free.width;
    const double area = values[i] * scale;
    if (row.empty()) {
      row.push_back(area);
      ++i;
      continue;
    }
    std::vector<double> longer = row;
    longer.push_back(area);
    if (worst(longer, side) <= worst(row, side)) {  // false for not-a-number: it never joins
      row = std::move(longer);
      ++i;
      continue;
    }
    remaining = layout(row, remaining, result);
    row.clear();
  }
  if (!row.empty()) layout(row, remaining, result);
  return result;
}

std::vector<Tile> tiles(const std::vector<Shown>& nodes, double width, double height) {
  const std::size_t shown = std::min(nodes.size(), maxTiles);
  std::vector<double> values;
  values.reserve(shown);
  for (std::size_t i = 0; i < shown; ++i) values.push_back(nodes[i].measure);
  const auto frames = squarify(values, {0, 0, width, height});

  std::vector<Tile> result;
  result.reserve(shown);
  for (std::size_t i = 0; i < shown; ++i) {
    const Rect r = standardized(frames[i]);
    // A rectangle that isn't finite (a value too large to scale) is drawn empty, like a zero.
    const bool finite = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
    Tile tile;
    tile.frame = r;
    tile.drawn = finite ? Rect{r.x + tileInset, r.y + tileInset, std::max(r.width - 2 * tileInset, 0.0),
                               std::max(r.height - 2 * tileInset, 0.0)}
                        : Rect{tileInset, tileInset, 0, 0};
    tile.colour = static_cast<int>(i % colours);
    tile.opacity = nodes[i].isDir ? 0.85 : 0.5;
    tile.labelled = finite && r.width > labelledWidth && r.height > labelledHeight;
    result.push_back(tile);
  }
  return result;
}

}  // namespace orvane::screens::Treemap
