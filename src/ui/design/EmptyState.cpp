/*
 * Builds the message shown in place of an empty list: a column with a stretch above and below, so
 * the symbol, the bold title, the wrapped explanation and the optional default button sit centred
 * in whatever height the screen gives.
 */
#include "ui/design/EmptyState.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/TextLabel.h"

namespace orvane {

namespace {

QLabel* emptySymbol(const std::string& symbol, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The colour is passed as the Ink Colors::tertiary, a function of the palette, not as a fixed
  // colour.
  setSymbol(label, symbol, Metrics::symbolEmpty, Colors::tertiary);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* messageLabel(const QString& message, QWidget* parent) {
  // A wrapped label gets no room for its second line unless its width is fixed: as wide as the
  // text, and never wider than 440 points.
  const int longest = parent->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), 0, message).width();
  auto* label = textLabel(
      message, {.tone = Colors::Tone::secondary, .wrap = true, .width = std::min(Metrics::emptyMessageWidth, longest + 4)},
      parent);
  label->setAlignment(Qt::AlignCenter);
  // An explanation can hold a command to paste into a terminal.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

EmptyState::EmptyState(const std::string& symbol, const QString& title, const QString& message,
                       std::optional<QString> actionTitle, std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Metrics::emptyStateEdge, Metrics::emptyStateEdge, Metrics::emptyStateEdge,
                             Metrics::emptyStateEdge);
  column->setSpacing(Metrics::spacingRegular);
  column->addStretch(1);
  column->addWidget(emptySymbol(symbol, this), 0, Qt::AlignHCenter);
  auto* heading = new QLabel(title, this);
  heading->setFont(orvane::font(TextStyle::title2, QFont::DemiBold));
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading, 0, Qt::AlignHCenter);
  column->addWidget(messageLabel(message, this), 0, Qt::AlignHCenter);
  if (actionTitle && action) {
    // This comes on top of the column's regular spacing, setting the button a little further from
    // the message than the other parts are from each other.
    column->addSpacing(Metrics::spacingTight);
    button_ = new QPushButton(*actionTitle, this);
    button_->setDefault(true);
    button_->setMinimumHeight(Metrics::buttonHeight);
    connect(button_, &QPushButton::clicked, this, std::move(action));
    column->addWidget(button_, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
}

}  // namespace orvane
