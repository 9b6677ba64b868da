#include "ui/design/ActionFooter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

#include "platform/Format.h"
#include "ui/Counted.h"
#include "ui/design/Colors.h"
#include "ui/design/Metrics.h"
#include "ui/design/TextLabel.h"

namespace orvane {

QString ActionFooter::summary(int selectedCount, ByteCount selectedBytes) {
  return groupedText(selectedCount) + " selected · " + QString::fromStdString(byteFormatter(selectedBytes));
}

ActionFooter::ActionFooter(Options options, QWidget* parent)
    : Band({.fill = Band::Fill::window, .divider = Band::Edge::top}, parent),
      summary_(textLabel(summary(options.selectedCount, options.selectedBytes), {.tone = Colors::Tone::secondary}, this)),
      button_(new QPushButton(options.actionTitle, this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Metrics::screenEdge, Metrics::barEdge, Metrics::screenEdge, Metrics::barEdge);
  row->setSpacing(Metrics::spacingRegular);
  // A filling widget is as tall as its lines, centred beside the button, so that a one-line result
  // reads level with it.
  if (options.leading && options.leadingFills) row->addWidget(options.leading, 1, Qt::AlignVCenter);
  else if (options.leading) row->addWidget(options.leading);
  if (!options.leading || !options.leadingFills) row->addStretch(1);
  summary_->setVisible(options.selectedCount >= 1);
  row->addWidget(summary_);
  button_->setMinimumWidth(90);
  button_->setMinimumHeight(30);
  button_->setDefault(true);
  button_->setEnabled(buttonEnabled(options.selectedCount, options.disabled));
  connect(button_, &QPushButton::clicked, this, std::move(options.action));
  row->addWidget(button_);
  // Return presses the button wherever the focus is in the window, as a default button does.
  auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
  returnKey->setContext(Qt::WindowShortcut);
  connect(returnKey, &QShortcut::activated, button_, [button = button_] {
    if (button->isEnabled()) button->click();
  });
}

}  // namespace orvane
