/*
 * Shows a tinted symbol pixmap on a label, or as a button's icon. It tags the widget with the
 * symbol's name and hands the rendering to followPalette under the key "symbol". The pixmap is
 * rendered at the widget's device pixel ratio.
 */
#include "ui/design/SymbolLabel.h"

#include <QAbstractButton>
#include <QLabel>

#include "ui/Symbols.h"
#include "ui/design/PaletteFollow.h"

namespace orvane {

namespace {

// A symbol is drawn in the colours of an enabled widget: a disabled one dims it itself.
QColor colourOf(const SymbolInk& ink, const QWidget* widget) {
  // A fixed colour is used as it is; a palette ink is looked up in the widget's normal palette.
  if (const auto* fixed = std::get_if<QColor>(&ink)) return *fixed;
  return std::get<Colors::Ink>(ink)(normalPalette(widget));
}

}  // namespace

QLabel* symbolLabel(const std::string& symbol, int size, SymbolInk ink, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The label is fixed at the symbol's own size, so the pixmap fills it exactly.
  label->setFixedSize(size, size);
  setSymbol(label, symbol, size, ink);
  return label;
}

void setSymbol(QLabel* label, const std::string& symbol, int size, SymbolInk ink) {
  Symbols::tag(label, symbol);
  // The lambda captures the symbol, size and ink by value, so it does not depend on the caller's
  // arguments once setSymbol returns.
  followPalette(label, "symbol", [symbol, size, ink](QWidget* widget) {
    static_cast<QLabel*>(widget)->setPixmap(Symbols::tinted(symbol, size, colourOf(ink, widget), widget->devicePixelRatioF()));
  });
}

void setButtonSymbol(QAbstractButton* button, const std::string& symbol, int size, SymbolInk ink) {
  Symbols::tag(button, symbol);
  followPalette(button, "symbol", [symbol, size, ink](QWidget* widget) {
    static_cast<QAbstractButton*>(widget)->setIcon(
        QIcon(Symbols::tinted(symbol, size, colourOf(ink, widget), widget->devicePixelRatioF())));
  });
}

}  // namespace orvane
