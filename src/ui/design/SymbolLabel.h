#pragma once

#include <string>

#include <QColor>

class QLabel;
class QWidget;

namespace orvane {

// A label showing one symbol `size` points large in one colour, tagged with the symbol's name.
QLabel* symbolLabel(const std::string& symbol, int size, const QColor& color, QWidget* parent);
// Shows another symbol (or colour) in such a label.
void setSymbol(QLabel* label, const std::string& symbol, int size, const QColor& color);

}  // namespace orvane
