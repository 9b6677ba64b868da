#include "ui/design/ScreenHeader.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"

namespace orvane {

namespace {

QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font(style));
  Colors::setTextTone(label, Colors::Tone::secondary);
  return label;
}

}  // namespace

ScreenHeader::ScreenHeader(const QString& value, const QString& caption, bool busy, QWidget* trailing,
                           QWidget* parent)
    : QWidget(parent), value_(new QLabel(value, this)), caption_(secondaryLabel(caption, TextStyle::callout, this)),
      progress_(new QProgressBar(this)) {
  value_->setFont(orvane::font(TextStyle::largeNumber));
  caption_->setWordWrap(true);
  caption_->setMaximumHeight(caption_->fontMetrics().lineSpacing() * 2 + 2);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(value_);
  texts->addWidget(caption_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(20, 14, 20, 12);
  row->setSpacing(12);
  row->addLayout(texts, 1);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);

  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  QSizePolicy keepRoom = progress_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(keepRoom);
  auto* progressRow = new QHBoxLayout;
  progressRow->setContentsMargins(20, 0, 20, 0);
  progressRow->addWidget(progress_);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  divider->setFixedHeight(1);
  // A plain line takes the text colour, far darker than a divider should be.
  QPalette line = divider->palette();
  line.setColor(QPalette::WindowText, Colors::separator(line));
  divider->setPalette(line);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(row);
  column->addLayout(progressRow);
  column->addSpacing(6);
  column->addWidget(divider);
  setBusy(busy);
}

void ScreenHeader::setValue(const QString& value) { value_->setText(value); }
void ScreenHeader::setCaption(const QString& caption) { caption_->setText(caption); }
void ScreenHeader::setBusy(bool busy) { progress_->setVisible(busy); }
bool ScreenHeader::busy() const { return !progress_->isHidden(); }

}  // namespace orvane
