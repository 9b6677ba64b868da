#pragma once

#include <string>
#include <variant>

#include <QColor>

#include "ui/design/Colors.h"

class QAbstractButton;
class QLabel;
class QWidget;

namespace orvane {

// A symbol's colour: a fixed one (orange for a warning), or one of the palette's, which the symbol
// takes again whenever the palette changes (the desktop turned light or dark).
using SymbolInk = std::variant<QColor, Colors::Ink>;

// A label showing one symbol `size` points large in one colour, tagged with the symbol's name.
QLabel* symbolLabel(const std::string& symbol, int size, SymbolInk ink, QWidget* parent);
// Shows another symbol (or colour) in such a label.
void setSymbol(QLabel* label, const std::string& symbol, int size, SymbolInk ink);
// Gives a button one symbol `size` points large as its icon, in `ink` (by default the button's text
// colour), tagged with the symbol's name.
void setButtonSymbol(QAbstractButton* button, const std::string& symbol, int size,
                     SymbolInk ink = Colors::buttonText);

}  // namespace orvane
