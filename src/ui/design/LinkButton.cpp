#include "ui/design/LinkButton.h"

#include <QPushButton>

#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/PaletteFollow.h"

namespace orvane {

QPushButton* linkButton(const QString& title, const LinkOptions& options, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  if (options.style) button->setFont(font(*options.style));
  if (!options.symbol.empty()) Symbols::tag(button, options.symbol);
  // The accent is taken from the palette the button inherits: the style sheet's colour is the
  // button's own.
  followPalette(button, "link", [options](QWidget* widget) {
    const QColor ink = options.tone == LinkOptions::Tone::warning ? Colors::orange() : Colors::accent(inheritedPalette(widget));
    // Only a style sheet takes away the bezel's padding, so that the link lines up with the text
    // around it.
    const QString sheet = QString("QPushButton { color: %1; border: none; text-align: left; padding: 0; }").arg(ink.name());
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
    if (!options.symbol.empty())
      static_cast<QPushButton*>(widget)->setIcon(
          QIcon(Symbols::tinted(options.symbol, options.symbolSize, ink, widget->devicePixelRatioF())));
  });
  return button;
}

}  // namespace orvane
