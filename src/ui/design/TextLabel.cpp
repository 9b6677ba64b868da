#include "ui/design/TextLabel.h"

#include <QFrame>
#include <QLabel>

#include "ui/design/PaletteFollow.h"

namespace orvane {

QLabel* textLabel(const QString& text, const TextOptions& options, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Set before the text, so a wrapped label is measured as it will show (see PlainText.h).
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  if (options.style)
    label->setFont(options.weight ? font(*options.style, *options.weight) : font(*options.style));
  if (options.tone != Colors::Tone::primary) Colors::setTextTone(label, options.tone);
  if (options.wrap) {
    label->setWordWrap(true);
    if (options.maxLines > 0) label->setMaximumHeight(label->fontMetrics().lineSpacing() * options.maxLines + 2);
  }
  if (options.width > 0) {
    label->setFixedWidth(options.width);
    if (options.wrap) label->setMinimumHeight(label->heightForWidth(options.width));
  }
  return label;
}

QWidget* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setFixedHeight(1);
  // A plain line takes the text colour, far darker than a divider should be.
  followPalette(line, "divider", [](QWidget* widget) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, Colors::separator(inheritedPalette(widget)));
    widget->setPalette(colours);
  });
  return line;
}

}  // namespace orvane
