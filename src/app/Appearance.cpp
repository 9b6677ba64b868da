#include "app/Appearance.h"

#include <QApplication>
#include <QStyleFactory>

#include "ui/design/Colors.h"

namespace orvane {

namespace {

QPalette build(const Colors::Scheme& tones) {
  // The bevel roles (light, mid, dark, shadow) come from the button tone: Fusion paints scroll bars,
  // frames and sliders with them, and the defaults are a light theme's.
  QPalette palette(tones.button, tones.window);
  palette.setColor(QPalette::Window, tones.window);
  palette.setColor(QPalette::WindowText, tones.text);
  palette.setColor(QPalette::Base, tones.base);
  palette.setColor(QPalette::AlternateBase, tones.alternate);
  palette.setColor(QPalette::Text, tones.text);
  palette.setColor(QPalette::Button, tones.button);
  palette.setColor(QPalette::ButtonText, tones.text);
  palette.setColor(QPalette::BrightText, Colors::onFill());
  palette.setColor(QPalette::Highlight, tones.highlight);
  palette.setColor(QPalette::HighlightedText, Colors::onFill());
  palette.setColor(QPalette::Link, tones.highlight);
  palette.setColor(QPalette::ToolTipBase, tones.tooltip);
  palette.setColor(QPalette::ToolTipText, tones.text);
  palette.setColor(QPalette::PlaceholderText, tones.disabledText);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, tones.disabledText);
  return palette;
}

}  // namespace

QPalette palette(Appearance appearance) {
  return build(appearance == Appearance::dark ? Colors::darkScheme() : Colors::lightScheme());
}

void applyDefaultStyle() { QApplication::setStyle(QStyleFactory::create("Fusion")); }

void applyAppearance(Appearance appearance) {
  applyDefaultStyle();
  QApplication::setPalette(palette(appearance));
}

}  // namespace orvane
