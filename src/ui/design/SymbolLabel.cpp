#include "ui/design/SymbolLabel.h"

#include <QAbstractButton>
#include <QLabel>

#include "ui/Symbols.h"

namespace orvane {

QLabel* symbolLabel(const std::string& symbol, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  setSymbol(label, symbol, size, color);
  return label;
}

void setSymbol(QLabel* label, const std::string& symbol, int size, const QColor& color) {
  label->setPixmap(Symbols::tinted(symbol, size, color, label->devicePixelRatioF()));
  Symbols::tag(label, symbol);
}

void setButtonSymbol(QAbstractButton* button, const std::string& symbol, int size, std::optional<QColor> color) {
  const QColor ink = color ? *color : button->palette().color(QPalette::ButtonText);
  button->setIcon(QIcon(Symbols::tinted(symbol, size, ink, button->devicePixelRatioF())));
  Symbols::tag(button, symbol);
}

}  // namespace orvane
