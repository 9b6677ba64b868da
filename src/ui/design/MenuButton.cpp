#include "ui/design/MenuButton.h"

#include "ui/design/Metrics.h"

namespace orvane {

MenuButton::MenuButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

// The label is centred in what the arrow leaves: the gap before the arrow takes half the width
// added.
QSize MenuButton::sizeHint() const { return QPushButton::sizeHint() + QSize(2 * Metrics::spacingTight, 0); }

QSize MenuButton::minimumSizeHint() const { return QPushButton::minimumSizeHint() + QSize(2 * Metrics::spacingTight, 0); }

}  // namespace orvane
