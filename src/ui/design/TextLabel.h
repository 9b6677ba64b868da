#pragma once

#include <optional>

#include <QFont>
#include <QString>

#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"

class QLabel;
class QWidget;

namespace orvane {

// How a label reads: its text style (none keeps the widget's own font), a weight other than the
// style's, its tone, and whether it wraps. A wrapped label with `maxLines` never grows taller than
// that many lines, so a long message can't push the controls beside it around.
struct TextOptions {
  std::optional<TextStyle> style;
  std::optional<QFont::Weight> weight;
  Colors::Tone tone = Colors::Tone::primary;
  bool wrap = false;
  int maxLines = 0;  // 0: as many as the text needs
  // A fixed width; a wrapped label gets the height of all its lines only with its width fixed.
  int width = 0;
};

QLabel* textLabel(const QString& text, const TextOptions& options, QWidget* parent);

// A hairline across a column in the separator colour.
QWidget* divider(QWidget* parent);

}  // namespace orvane
