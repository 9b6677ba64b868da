#pragma once

#include <QFont>

namespace orvane {

// The text styles the screens use, in pixel sizes so that a design measured in points lays out
// the same on every screen density.
enum class TextStyle { largeNumber, largeTitle, title2, title3, headline, body, callout, caption, caption2 };

QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);

}  // namespace orvane
