#include "ui/design/LinkButton.h"

#include <QPushButton>

#include "ui/design/Colors.h"
#include "ui/design/SymbolLabel.h"

namespace orvane {

QPushButton* linkButton(const QString& title, const LinkOptions& options, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  if (options.style) button->setFont(font(*options.style));
  const QColor ink = options.tone == LinkOptions::Tone::warning ? Colors::orange() : Colors::accent(button->palette());
  // Only a style sheet takes away the bezel's padding, so that the link lines up with the text
  // around it.
  button->setStyleSheet(QString("QPushButton { color: %1; border: none; text-align: left; padding: 0; }").arg(ink.name()));
  if (!options.symbol.empty()) setButtonSymbol(button, options.symbol, options.symbolSize, ink);
  return button;
}

}  // namespace orvane
