#include "app/Appearance.h"

#include <QApplication>
#include <QStyleFactory>

namespace orvane {

namespace {

struct Tones {
  QColor window, base, alternate, text, button, highlight, disabledText, tooltip;
};

QPalette build(const Tones& tones) {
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
  palette.setColor(QPalette::BrightText, Qt::white);
  palette.setColor(QPalette::Highlight, tones.highlight);
  palette.setColor(QPalette::HighlightedText, Qt::white);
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
  if (appearance == Appearance::dark)
    return build({QColor(0x1e, 0x1e, 0x20), QColor(0x2a, 0x2a, 0x2d), QColor(0x32, 0x32, 0x35),
                  QColor(0xf2, 0xf2, 0xf4), QColor(0x3a, 0x3a, 0x3d), QColor(0x0a, 0x84, 0xff),
                  QColor(0x80, 0x80, 0x85), QColor(0x2a, 0x2a, 0x2d)});
  return build({QColor(0xf3, 0xf3, 0xf5), QColor(0xff, 0xff, 0xff), QColor(0xf7, 0xf7, 0xf9),
                QColor(0x1d, 0x1d, 0x1f), QColor(0xfb, 0xfb, 0xfc), QColor(0x00, 0x7a, 0xff),
                QColor(0xa0, 0xa0, 0xa5), QColor(0xff, 0xff, 0xff)});
}

void applyDefaultStyle() { QApplication::setStyle(QStyleFactory::create("Fusion")); }

void applyAppearance(Appearance appearance) {
  applyDefaultStyle();
  QApplication::setPalette(palette(appearance));
}

}  // namespace orvane
