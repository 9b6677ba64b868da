#pragma once

#include <QPushButton>

namespace orvane {

// A drop-down button: a push button with a menu, whose arrow the style draws beside the text and
// counts in the button's size. The style leaves the arrow a few pixels from the text's end; the
// button takes a little more, so that the two read apart at every scale.
class MenuButton : public QPushButton {
 public:
  MenuButton(const QString& text, QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace orvane
