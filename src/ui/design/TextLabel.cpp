#include "ui/design/TextLabel.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include "ui/design/PaletteFollow.h"

namespace orvane {

FittedLines fittedLines(const QString& text, const QFont& font, int width, int maxLines) {
  // A line break in a plain text breaks the line there, as the label shows it.
  QString flowing = text;
  flowing.replace('\n', QChar::LineSeparator);
  QTextLayout layout(flowing, font);
  // A word wider than the line (a long path) breaks where it must rather than run out of the label.
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  FittedLines fitted;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(width, 1));
    if (fitted.lines.size() == maxLines - 1 && line.textStart() + line.textLength() < flowing.size()) {
      // The rest of the text on the last line it has, cut where it no longer fits.
      QString rest = flowing.mid(line.textStart());
      rest.replace(QChar::LineSeparator, ' ');
      fitted.lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
      fitted.cut = true;
      break;
    }
    fitted.lines << flowing.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return fitted;
}

LinesLabel::LinesLabel(int maxLines, QWidget* parent) : QLabel(parent), maxLines_(std::max(maxLines, 1)) {
  setWordWrap(true);
}

// However long its longest word, the label takes the width it is given: what doesn't fit is cut.
QSize LinesLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return {margins.left() + margins.right(), fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

int LinesLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const int room = width - margins.left() - margins.right();
  const auto lines = static_cast<int>(std::max<qsizetype>(fittedLines(text(), font(), room, maxLines_).lines.size(), 1));
  return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

FittedLines LinesLabel::fitted() const { return fittedLines(text(), font(), contentsRect().width(), maxLines_); }

bool LinesLabel::cut() const { return fitted().cut; }

bool LinesLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && cut()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    return true;
  }
  return QLabel::event(event);
}

// Drawn here, lines as fittedLines breaks them, so that what shows and what cut() says agree.
void LinesLabel::paintEvent(QPaintEvent*) {
  const FittedLines lines = fitted();
  QPainter painter(this);
  const QRect area = contentsRect();
  const int spacing = fontMetrics().lineSpacing();
  const int height = spacing * static_cast<int>(lines.lines.size());
  // Placed as the label places its text: at its alignment, the lines as one block.
  int top = area.top();
  if (alignment() & Qt::AlignVCenter) top += (area.height() - height) / 2;
  else if (alignment() & Qt::AlignBottom) top += area.height() - height;
  const int horizontal = static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
  for (const QString& line : lines.lines) {
    style()->drawItemText(&painter, QRect(area.left(), top, area.width(), spacing), horizontal | Qt::AlignVCenter,
                          palette(), isEnabled(), line, foregroundRole());
    top += spacing;
  }
}

QLabel* textLabel(const QString& text, const TextOptions& options, QWidget* parent) {
  auto* label = options.wrap && options.maxLines > 0 ? new LinesLabel(options.maxLines, parent) : new QLabel(parent);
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
