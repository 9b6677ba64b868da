#pragma once

#include <array>

#include <QColor>
#include <QPalette>

class QWidget;

// The semantic colours the screens draw with, taken from the window's palette so that the light
// and the dark appearance both work, and the chart palette `DS`.
namespace orvane::Colors {
// One of the colours below that come from a palette, named rather than taken: what is drawn with
// it takes it again from the palette of the moment when the appearance changes.
using Ink = QColor (*)(const QPalette& palette);

QColor accent(const QPalette& palette);
QColor label(const QPalette& palette);
QColor secondary(const QPalette& palette);    // secondary text
QColor tertiary(const QPalette& palette);
QColor quaternary(const QPalette& palette);   // fills of placeholders and muted pills
QColor separator(const QPalette& palette);
QColor controlBackground(const QPalette& palette);  // cards and lists
QColor buttonText(const QPalette& palette);  // a button's own text
QColor orange();  // warnings and growth
QColor green();   // shrinking
QColor red();     // failures and danger
QColor onFill();  // text and symbols on a saturated fill: the accent colour, a chart series
// The tray's symbol: one grey that reads on light and dark panels alike, since the tray's own
// background is unknown.
QColor trayGlyph();
QColor withAlpha(QColor color, double opacity);
// `base` moved `share` of the way towards `towards` (a sidebar a shade apart from the window).
QColor blend(const QColor& base, const QColor& towards, double share);

// The tones of the window in one appearance, which the application's palette is made of.
struct Scheme {
  QColor window, base, alternate, text, button, highlight, disabledText, tooltip;
};
const Scheme& lightScheme();
const Scheme& darkScheme();

enum class Tone { primary, secondary, tertiary };
// Draws a label's text in a semantic colour of the palette it inherits, now and in the appearance
// it is shown in later.
void setTextTone(QWidget* label, Tone tone);
}  // namespace orvane::Colors

namespace orvane::DS {
// The ten series colours (blue, purple, orange, teal, pink, yellow, mint, indigo, brown, cyan); the
// n-th series takes chart()[n % 10].
const std::array<QColor, 10>& chart();
QColor chartOther(const QPalette& palette);  // everything not shown on its own
QColor chartFree(const QPalette& palette);   // the empty track of a storage bar
}  // namespace orvane::DS
