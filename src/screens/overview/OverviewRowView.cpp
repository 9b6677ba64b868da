#include "screens/overview/OverviewRowView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "screens/overview/OverviewRowTexts.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/IconTile.h"
#include "ui/design/Metrics.h"
#include "ui/design/SizePill.h"
#include "ui/design/Spinner.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

OverviewRowView::OverviewRowView(const OverviewRow& row, std::function<void(Pane)> select, QWidget* parent)
    : QWidget(parent), row_(row), select_(std::move(select)), title_(new QLabel(QString::fromStdString(row.title), this)),
      subtitle_(textLabel(QString(), {.style = TextStyle::caption, .tone = Colors::Tone::secondary}, this)),
      spinner_(new Spinner(Metrics::spinnerInline, this)) {
  setObjectName(QString("row-") + QString::fromUtf8(rawValue(row.pane).data(), rawValue(row.pane).size()));
  setCursor(Qt::PointingHandCursor);
  title_->setFont(orvane::font(TextStyle::headline));

  auto* texts = new QVBoxLayout;
  texts->setSpacing(Metrics::spacingHairline);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(Metrics::cardRowEdge, Metrics::cardRowPadding, Metrics::cardRowEdge,
                           Metrics::cardRowPadding);
  line->setSpacing(Metrics::spacingRegular);
  line->addWidget(new IconTile(row.icon, Metrics::rowTile, this));
  line->addLayout(texts);
  line->addStretch(1);
  line->addWidget(spinner_);
  setRow(row);
}

void OverviewRowView::setRow(const OverviewRow& row, TimePoint now) {
  row_ = row;
  subtitle_->setText(rowSubtitle(row, now));
  spinner_->setVisible(row.loading);
  updatePill();
}

// The pill is made again only when what it shows changes, so a click in progress is not lost
// to a refresh.
void OverviewRowView::updatePill() {
  const auto spec = rowPill(row_);
  if (pill_ && spec && pill_->text() == spec->text && pill_->muted() == spec->muted) return;
  delete pill_;
  pill_ = nullptr;
  if (!spec) return;
  pill_ = new SizePill({.text = spec->text, .muted = spec->muted}, [this] { choose(); }, this);
  pill_->setObjectName("pill");
  static_cast<QHBoxLayout*>(layout())->addWidget(pill_);
}

void OverviewRowView::setDivided(bool divided) {
  if (divided_ == divided) return;
  divided_ = divided;
  update();
}

void OverviewRowView::paintEvent(QPaintEvent*) {
  if (!divided_) return;
  QPainter painter(this);
  painter.fillRect(QRect(dividerInset, 0, width() - dividerInset, 1), Colors::separator(palette()));
}

void OverviewRowView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose();
  QWidget::mouseReleaseEvent(event);
}

// Going to another screen takes the dashboard down, this row with it; it happens once the click
// has been handled, never inside the row's own event, and not at all once the window is gone.
void OverviewRowView::choose() {
  if (!select_) return;
  QMetaObject::invokeMethod(
      window(), [select = select_, pane = row_.pane] { select(pane); }, Qt::QueuedConnection);
}

}  // namespace orvane::screens
