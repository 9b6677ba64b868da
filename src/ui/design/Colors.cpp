/*
 * Derives the semantic colours from a palette: most are the palette's text colour at a fixed
 * opacity, so they suit light and dark alike, while the status colours, both schemes and the chart
 * series are fixed values. setTextTone instead registers a callback with followPalette under the
 * key "tone" that rewrites the label's WindowText from the palette it inherits.
 */
#include "ui/design/Colors.h"

#include <QWidget>

#include "ui/design/PaletteFollow.h"

namespace orvane::Colors {

// The opacity multiplies the existing alpha rather than replacing it: secondary() is the text at
// 0.6, and chartOther takes 0.35 of that, 0.21 for opaque text.
QColor withAlpha(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QColor blend(const QColor& base, const QColor& towards, double share) {
  auto mix = [share](float from, float to) { return from + (to - from) * static_cast<float>(share); };
  return QColor::fromRgbF(mix(base.redF(), towards.redF()), mix(base.greenF(), towards.greenF()),
                          mix(base.blueF(), towards.blueF()));
}

void setTextTone(QWidget* label, Tone tone) {
  // Nothing is registered, so the label keeps whatever text colour its palette already gives it.
  if (tone == Tone::primary) return;  // the palette's own text colour
  followPalette(label, "tone", [tone](QWidget* widget) {
    QPalette palette = widget->palette();
    // The tone comes from the inherited palette, not the widget's own, whose WindowText an earlier
    // run already dimmed; since withAlpha multiplies, deriving from it again would dim it further.
    const QPalette base = inheritedPalette(widget);
    palette.setColor(QPalette::WindowText, tone == Tone::secondary ? secondary(base) : tertiary(base));
    widget->setPalette(palette);
  });
}

QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }
QColor label(const QPalette& palette) { return palette.color(QPalette::WindowText); }
QColor secondary(const QPalette& palette) { return withAlpha(label(palette), 0.6); }
QColor tertiary(const QPalette& palette) { return withAlpha(label(palette), 0.32); }
QColor quaternary(const QPalette& palette) { return withAlpha(label(palette), 0.1); }
QColor separator(const QPalette& palette) { return withAlpha(label(palette), 0.14); }
QColor controlBackground(const QPalette& palette) { return palette.color(QPalette::Base); }
QColor buttonText(const QPalette& palette) { return palette.color(QPalette::ButtonText); }
QColor orange() { return QColor(255, 149, 0); }
QColor green() { return QColor(52, 199, 89); }
QColor red() { return QColor(255, 59, 48); }
QColor onFill() { return QColor(Qt::white); }

// The static local is built on the first call and lives until exit, so callers may keep the
// returned reference.
const Scheme& lightScheme() {
  static const Scheme scheme{.window = QColor(0xf3, 0xf3, 0xf5),
                             .base = QColor(0xff, 0xff, 0xff),
                             .alternate = QColor(0xf7, 0xf7, 0xf9),
                             .text = QColor(0x1d, 0x1d, 0x1f),
                             .button = QColor(0xfb, 0xfb, 0xfc),
                             .highlight = QColor(0x00, 0x7a, 0xff),
                             .disabledText = QColor(0xa0, 0xa0, 0xa5),
                             .tooltip = QColor(0xff, 0xff, 0xff)};
  return scheme;
}

const Scheme& darkScheme() {
  static const Scheme scheme{.window = QColor(0x1e, 0x1e, 0x20),
                             .base = QColor(0x2a, 0x2a, 0x2d),
                             .alternate = QColor(0x32, 0x32, 0x35),
                             .text = QColor(0xf2, 0xf2, 0xf4),
                             .button = QColor(0x3a, 0x3a, 0x3d),
                             .highlight = QColor(0x0a, 0x84, 0xff),
                             .disabledText = QColor(0x80, 0x80, 0x85),
                             .tooltip = QColor(0x2a, 0x2a, 0x2d)};
  return scheme;
}

QColor trayGlyph() { return QColor(0x80, 0x80, 0x85); }

}  // namespace orvane::Colors

namespace orvane::DS {

const std::array<QColor, 10>& chart() {
  static const std::array<QColor, 10> colors{
      QColor(0, 122, 255), QColor(175, 82, 222), QColor(255, 149, 0),  QColor(48, 176, 199), QColor(255, 45, 85),
      QColor(255, 204, 0), QColor(0, 199, 190),  QColor(88, 86, 214),  QColor(162, 132, 94), QColor(50, 173, 230),
  };
  return colors;
}

QColor chartOther(const QPalette& palette) { return Colors::withAlpha(Colors::secondary(palette), 0.35); }
QColor chartFree(const QPalette& palette) { return Colors::withAlpha(Colors::secondary(palette), 0.12); }

}  // namespace orvane::DS
