#pragma once

#include <optional>

#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>

#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"

class QWidget;

namespace orvane {

// How a label reads: its text style (none keeps the widget's own font), a weight other than the
// style's, its tone, and whether it wraps. A wrapped label with `maxLines` never grows taller than
// that many lines, so a long message can't push the controls beside it around: a text that needs
// more ends its last line in an ellipsis and shows whole in the label's tooltip (LinesLabel).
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

// The lines a text takes at a width, broken between words (inside a word only where it is wider
// than the line), at most `maxLines` of them: when it needs more, the last one shown ends in an
// ellipsis and `cut` is set.
struct FittedLines {
  QStringList lines;
  bool cut = false;
};
FittedLines fittedLines(const QString& text, const QFont& font, int width, int maxLines);

// A wrapped label of at most `maxLines` lines (textLabel makes one for a wrapped text with
// maxLines). Its text stays whole (text()); what it can't show is cut with an ellipsis, and then
// its tooltip shows the whole text, whatever tooltip it was given.
class LinesLabel : public QLabel {
 public:
  LinesLabel(int maxLines, QWidget* parent);
  // Whether the text needs more lines than the label shows at its width.
  bool cut() const;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  FittedLines fitted() const;
  int maxLines_;
};

// A hairline across a column in the separator colour.
QWidget* divider(QWidget* parent);

}  // namespace orvane
