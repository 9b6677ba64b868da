#include "ui/design/ScreenHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/TextLabel.h"

namespace orvane {

ScreenHeader::ScreenHeader(const Options& options, QWidget* parent)
    : QWidget(parent), value_(new QLabel(options.value, this)), caption_(textLabel(options.caption,
                                 {.style = TextStyle::callout, .tone = Colors::Tone::secondary, .wrap = true, .maxLines = 2},
                                 this)),
      progress_(new QProgressBar(this)) {
  value_->setFont(orvane::font(TextStyle::largeNumber));

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(value_);
  texts->addWidget(caption_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(20, 14, 20, 12);
  row->setSpacing(12);
  row->addLayout(texts, 1);
  if (options.trailing) row->addWidget(options.trailing, 0, Qt::AlignRight | Qt::AlignVCenter);

  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  QSizePolicy keepRoom = progress_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(keepRoom);
  auto* progressRow = new QHBoxLayout;
  progressRow->setContentsMargins(20, 0, 20, 0);
  progressRow->addWidget(progress_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(row);
  column->addLayout(progressRow);
  column->addSpacing(6);
  column->addWidget(divider(this));
  setBusy(options.busy);
}

void ScreenHeader::setValue(const QString& value) { value_->setText(value); }
void ScreenHeader::setCaption(const QString& caption) { caption_->setText(caption); }
void ScreenHeader::setBusy(bool busy) { progress_->setVisible(busy); }
bool ScreenHeader::busy() const { return !progress_->isHidden(); }

}  // namespace orvane
