#pragma once

#include <optional>
#include <string>

#include <QColor>

class QAbstractButton;
class QLabel;
class QWidget;

namespace orvane {

// A label showing one symbol `size` points large in one colour, tagged with the symbol's name.
QLabel* symbolLabel(const std::string& symbol, int size, const QColor& color, QWidget* parent);
// Shows another symbol (or colour) in such a label.
void setSymbol(QLabel* label, const std::string& symbol, int size, const QColor& color);
// Gives a button one symbol `size` points large as its icon, in `color` or else the button's text
// colour, tagged with the symbol's name.
void setButtonSymbol(QAbstractButton* button, const std::string& symbol, int size,
                     std::optional<QColor> color = std::nullopt);

}  // namespace orvane
