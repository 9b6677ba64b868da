// The treemap's layout and tiles are plain functions of numbers: no window, no Qt application.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screens/lens/TreemapLayout.h"

using namespace orvane::screens::Treemap;

namespace {

// One row of the layout table: a description for the failure trace, the values in order, the area
// they fill, and the rectangles expected, written to two decimals.
struct LayoutCase {
  const char* what;
  std::vector<double> values;
  Rect area;
  std::vector<Rect> expected;  // to two decimals
};

// Sizes must match before any field is compared, since the loop indexes both vectors. Each field
// may differ by 0.005, half the last written decimal, so an expected 233.33 accepts a computed
// 233.333….
void expectNear(const std::vector<Rect>& actual, const std::vector<Rect>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("rectangle " + std::to_string(i));
    EXPECT_NEAR(actual[i].x, expected[i].x, 0.005);
    EXPECT_NEAR(actual[i].y, expected[i].y, 0.005);
    EXPECT_NEAR(actual[i].width, expected[i].width, 0.005);
    EXPECT_NEAR(actual[i].height, expected[i].height, 0.005);
  }
}

// Builds count entries of equal measure, each flagged true, which the tile tests read as full
// opacity.
std::vector<Shown> folders(std::size_t count, double measure = 1) { return std::vector<Shown>(count, {measure, true}); }

}  // namespace

// The classic case traced: the total is 24 over 600 × 400, so each unit is 10 000 square points.
// The two sixes take a column of 120 000 / 400 = 300 points. The remaining 300 × 400 is taller, so
// 4 and 3 take a top strip 70 000 / 300 ≈ 233.33 high, split 171.43 and 128.57.
TEST(Squarify, PlacesEachValueAsThePublishedLayoutDoes) {
  const LayoutCase cases[] = {
      {"nothing", {}, {0, 0, 600, 400}, {}},
      {"one value covers the area", {5}, {0, 0, 600, 400}, {{0, 0, 600, 400}}},
      {"the classic example",
       {6, 6, 4, 3, 2, 2, 1},
       {0, 0, 600, 400},
       {{0, 0, 300, 200},
        {0, 200, 300, 200},
        {300, 0, 171.43, 233.33},
        {471.43, 0, 128.57, 233.33},
        {300, 233.33, 120, 166.67},
        {420, 233.33, 120, 166.67},
        {540, 233.33, 60, 166.67}}},
      {"a second square would worsen the row from 1 to 4", {1, 1}, {0, 0, 200, 100}, {{0, 0, 100, 100}, {100, 0, 100, 100}}},
      {"two join, the third would worsen to 2.25",
       {1, 1, 1, 1},
       {0, 0, 100, 100},
       {{0, 0, 50, 50}, {0, 50, 50, 50}, {50, 0, 50, 50}, {50, 50, 50, 50}}},
      {"a tie joins (2 either way)", {1, 1}, {0, 0, 100, 100}, {{0, 0, 100, 50}, {0, 50, 100, 50}}},
      {"a tie joins (3 either way)", {1, 2}, {0, 0, 100, 100}, {{0, 0, 100, 33.33}, {0, 33.33, 100, 66.67}}},
      {"order is kept, not sorted", {2, 1}, {0, 0, 100, 100}, {{0, 0, 66.67, 100}, {66.67, 0, 33.33, 100}}},
      {"a taller remainder takes a strip at the top",
       {3, 2, 1},
       {0, 0, 300, 200},
       {{0, 0, 150, 200}, {150, 0, 150, 133.33}, {150, 133.33, 150, 66.67}}},
      {"a zero between positives is a line in its row",
       {1, 0, 1},
       {0, 0, 200, 100},
       {{0, 0, 100, 100}, {100, 0, 100, 0}, {100, 0, 100, 100}}},
      {"all zero", {0, 0}, {0, 0, 600, 400}, {{}, {}}},
      {"a negative total", {-3, 1}, {0, 0, 600, 400}, {{}, {}}},
      {"a not-a-number total", {std::nan(""), 1}, {0, 0, 600, 400}, {{}, {}}},
      {"zero width", {1, 2}, {0, 0, 0, 400}, {{}, {}}},
      {"zero height", {1, 2}, {0, 0, 600, 0}, {{}, {}}},
      {"an area given with a negative extent is read by its magnitude",
       {1, 1},
       {200, 100, -200, -100},
       {{0, 0, 100, 100}, {100, 0, 100, 100}}},
  };
  // The trace names the case, since every case shares this one assertion.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectNear(squarify(c.values, c.area), c.expected);
  }
}

// A column when the area is at least as wide as it is tall (a square included), a strip at the top
// when it is taller.
TEST(Squarify, ASquareOrWiderAreaTakesAColumnATallerOneAStrip) {
  // In a square, two equal values tie at ratio 2 and join. The second area is taller, so they
  // stack as strips.
  expectNear(squarify({1, 1}, {0, 0, 100, 100}), {{0, 0, 100, 50}, {0, 50, 100, 50}});
  expectNear(squarify({1, 1}, {0, 0, 100, 300}), {{0, 0, 100, 150}, {0, 150, 100, 150}});
  expectNear(squarify({5}, {0, 0, 100, 300}), {{0, 0, 100, 300}});
}

// The worst ratio is infinite for an empty row or one holding a zero. Here {50, 50} along 10 is a
// row 10 thick with tiles 10 × 5, giving ratio 2. For infinite areas the ratio is ∞/∞, which is
// not a number.
TEST(Squarify, WorstIsInfiniteForAZeroAndNotANumberOnOverflow) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(worst({}, 10), infinity);
  EXPECT_EQ(worst({4, 0}, 10), infinity);
  EXPECT_DOUBLE_EQ(worst({50, 50}, 10), 2);  // along a side of 10: two 10 × 5 tiles
  EXPECT_TRUE(std::isnan(worst({infinity, infinity}, 100)));
}

// Values so small that scaling them overflows give areas of +∞ and a worst ratio that is not a
// number; such a candidate never joins the row, so each value opens its own.
TEST(Squarify, ANotANumberRatioNeverJoins) {
  // 1e-320 is subnormal, and dividing the area by their sum overflows, so each area becomes +∞.
  auto rects = squarify({1e-320, 1e-320}, {0, 0, 100, 100});
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].x, 0);
  // The second rectangle not starting at x = 0 shows it opened a new row.
  EXPECT_FALSE(rects[1].x == 0) << "joined the first row";
  for (const auto& tile : tiles({{1e-320, true}, {1e-320, true}}, 100, 100)) {
    EXPECT_EQ(tile.drawn, (Rect{1, 1, 0, 0}));
    EXPECT_FALSE(tile.labelled);
  }
}

// The drawn rectangle is the frame inset by one point per side: 600 − 2 = 598. Opacity is 0.85 for
// a true flag and 0.5 for a false one.
TEST(Tiles, InsetByOnePointWithColourOpacityAndLabelFromThePosition) {
  auto one = tiles({{10, true}}, 600, 400);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].drawn, (Rect{1, 1, 598, 398}));
  EXPECT_EQ(one[0].opacity, 0.85);
  EXPECT_TRUE(one[0].labelled);
  EXPECT_EQ(tiles({{10, false}}, 600, 400)[0].opacity, 0.5);
  EXPECT_TRUE(tiles({}, 600, 400).empty());

  // Colour comes from position: the eleventh tile reuses the first's colour, while the tenth has
  // colour 9.
  auto eleven = tiles(folders(11), 1100, 100);
  EXPECT_EQ(eleven[10].colour, eleven[0].colour);
  EXPECT_EQ(eleven[9].colour, 9);

  // Zero values or no room: empty tiles at (1, 1), without a label.
  for (const auto& tile : tiles({{0, true}, {0, false}}, 600, 400)) {
    EXPECT_EQ(tile.drawn, (Rect{1, 1, 0, 0}));
    EXPECT_FALSE(tile.labelled);
  }
}

TEST(Tiles, ALabelNeedsMoreThan60By34) {
  struct Case {
    double width, height;
    bool labelled;
  };
  // With one value, the frame is the whole area, so these sizes are the tile's own. A width of
  // exactly 60 or a height of exactly 34 is refused; anything above both is labelled.
  const Case cases[] = {{60, 100, false}, {100, 34, false}, {60.5, 34.5, true}, {61, 35, true}};
  for (const auto& c : cases)
    EXPECT_EQ(tiles({{1, true}}, c.width, c.height)[0].labelled, c.labelled) << c.width << " × " << c.height;
}

// Of 61 equal values, only maxTiles come back, and their frames sum to the full 240 000 square
// points within 1e-6.
TEST(Tiles, OnlyTheFirstSixtyAreShownAndTheyFillTheArea) {
  auto shown = tiles(folders(61), 600, 400);
  ASSERT_EQ(shown.size(), maxTiles);
  double area = 0;
  for (const auto& tile : shown) area += tile.frame.width * tile.frame.height;
  EXPECT_NEAR(area, 600.0 * 400.0, 1e-6);
}
