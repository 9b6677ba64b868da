#pragma once

#include <QPalette>

namespace orvane {

enum class Appearance { light, dark };

// The Fusion style with a light or a dark palette (Qt 6.4 has no colour-scheme setter).
QPalette palette(Appearance appearance);
void applyAppearance(Appearance appearance);
// Fusion with the platform's own palette, for a launch that forces no appearance.
void applyDefaultStyle();

}  // namespace orvane
