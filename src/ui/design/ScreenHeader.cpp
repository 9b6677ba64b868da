/*
 * Builds the header as three stacked parts: the number over its caption (with an optional trailing
 * widget beside them), an indeterminate progress bar, and a divider. After construction, only the
 * texts and the bar's visibility change.
 */
#include "ui/design/ScreenHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/TextLabel.h"

namespace orvane {

ScreenHeader::ScreenHeader(const Options& options, QWidget* parent)
    : QWidget(parent), value_(new QLabel(options.value, this)), caption_(textLabel(options.caption,
                                 {.style = TextStyle::callout, .tone = Colors::Tone::secondary, .wrap = true, .maxLines = 2},
                                 this)),
      progress_(new QProgressBar(this)) {
  value_->setFont(orvane::font(TextStyle::largeNumber));

  auto* texts = new QVBoxLayout;
  texts->setSpacing(Metrics::spacingHairline);
  texts->addWidget(value_);
  texts->addWidget(caption_);
  auto* row = new QHBoxLayout;
  // The top inset is footerEdge and the bottom is barEdge; the progress row below adds no vertical
  // margin.
  row->setContentsMargins(Metrics::screenEdge, Metrics::footerEdge, Metrics::screenEdge, Metrics::barEdge);
  row->setSpacing(Metrics::spacingRegular);
  row->addLayout(texts, 1);
  if (options.trailing) row->addWidget(options.trailing, 0, Qt::AlignRight | Qt::AlignVCenter);

  // A range of 0 to 0 makes the bar indeterminate: it moves without showing a value.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  QSizePolicy keepRoom = progress_->sizePolicy();
  // A hidden bar keeps its 4 pixels, so showing it or hiding it never moves what lies below the
  // header.
  keepRoom.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(keepRoom);
  auto* progressRow = new QHBoxLayout;
  progressRow->setContentsMargins(Metrics::screenEdge, 0, Metrics::screenEdge, 0);
  progressRow->addWidget(progress_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(row);
  column->addLayout(progressRow);
  column->addSpacing(Metrics::spacingSmall);
  column->addWidget(divider(this));
  // The visibility is set only after the bar is in the layout.
  setBusy(options.busy);
}

void ScreenHeader::setValue(const QString& value) { value_->setText(value); }
void ScreenHeader::setCaption(const QString& caption) { caption_->setText(caption); }
void ScreenHeader::setBusy(bool busy) { progress_->setVisible(busy); }
// This uses isHidden rather than isVisible, so it reports what setBusy asked for even while the
// header or its window is not shown.
bool ScreenHeader::busy() const { return !progress_->isHidden(); }

}  // namespace orvane
