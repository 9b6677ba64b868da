#pragma once

#include <optional>
#include <string>

#include <QString>

#include "ui/design/Fonts.h"

class QPushButton;
class QWidget;

namespace orvane {

// How a link reads: its text style (none keeps the widget's own font), its colour (the accent, or
// orange where it leads to something that needs attention) and a symbol before the text in the
// same colour.
struct LinkOptions {
  enum class Tone { accent, warning };
  std::optional<TextStyle> style;
  Tone tone = Tone::accent;
  std::string symbol;   // none when empty
  int symbolSize = 12;
};

// A button that reads as a link: coloured text with no bezel and no padding, the pointing hand
// over it.
QPushButton* linkButton(const QString& title, const LinkOptions& options, QWidget* parent);

}  // namespace orvane
