/*
 * Maps each text style to a pixel size and a default weight, and builds the font from the
 * application's font, so the family follows the platform and only the size and weight are
 * replaced.
 */
#include "ui/design/Fonts.h"

#include <QApplication>

namespace orvane {

namespace {

struct StyleMetrics {
  int pixels;
  QFont::Weight weight;
};

StyleMetrics metrics(TextStyle style) {
  switch (style) {
    case TextStyle::largeNumber: return {32, QFont::Bold};
    case TextStyle::largeTitle: return {26, QFont::Normal};
    case TextStyle::title2: return {17, QFont::Normal};
    case TextStyle::title3: return {15, QFont::Normal};
    case TextStyle::headline: return {13, QFont::DemiBold};
    case TextStyle::body: return {13, QFont::Normal};
    case TextStyle::callout: return {12, QFont::Normal};
    case TextStyle::caption: return {11, QFont::Normal};
    case TextStyle::caption2: return {10, QFont::Normal};
  }
  // Reached only for a value outside the enum, which gets the body style's figures.
  return {13, QFont::Normal};
}

}  // namespace

QFont font(TextStyle style) { return font(style, metrics(style).weight); }

QFont font(TextStyle style, QFont::Weight weight) {
  QFont result = QApplication::font();
  result.setPixelSize(metrics(style).pixels);
  result.setWeight(weight);
  return result;
}

}  // namespace orvane
