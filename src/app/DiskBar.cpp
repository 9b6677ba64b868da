/*
 * Shows the home volume's usage as a column: a drive symbol with the volume name, a painted meter
 * and a caption. setDisk turns a DiskInfo into figures through diskBarFigures, hands them to the
 * meter and puts their caption in the label. The constructor calls it once, so the widget is
 * filled before it is first shown.
 */
#include "app/DiskBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "platform/Names.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/TextLabel.h"

namespace orvane {

// The linear bar: the used share over the track, in red or the accent colour.
class DiskBar::Meter : public QWidget {
 public:
  explicit Meter(QWidget* parent) : QWidget(parent) { setFixedHeight(Metrics::meterHeight); }
  void show(const DiskBarFigures& figures) {
    // Both sides go to double so the share is a fraction, not integer division; maximum is at
    // least 1, so used 45 of maximum 100 gives 0.45.
    share_ = static_cast<double>(figures.used) / static_cast<double>(figures.maximum);
    red_ = figures.red;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), Metrics::barRadius, Metrics::barRadius);
    painter.fillPath(track, Colors::quaternary(palette()));
    // Clipping to the rounded track makes the fill's ends follow its rounded corners.
    painter.setClipPath(track);
    const QColor tint = red_ ? Colors::red() : Colors::accent(palette());
    // The clamp keeps the fill inside the track; a share of 0.45 on a 200-pixel meter fills 90
    // pixels.
    painter.fillRect(QRectF(0, 0, width() * std::clamp(share_, 0.0, 1.0), height()), tint);
  }

 private:
  double share_ = 0;
  bool red_ = false;
};

namespace {

QWidget* volumeRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(Metrics::spacingSmall);
  auto* icon = new QLabel(row);
  setSymbol(icon, "internaldrive", Metrics::symbolInline, Colors::secondary);
  auto* name = new QLabel(QString::fromStdString(platform::facilityNames().homeVolume), row);
  name->setObjectName("volumeName");
  name->setFont(orvane::font(TextStyle::caption, QFont::DemiBold));
  layout->addWidget(icon);
  layout->addWidget(name, 1);
  return row;
}

}  // namespace

DiskBar::DiskBar(DiskInfo disk, QWidget* parent) : QWidget(parent), meter_(new Meter(this)), caption_(textLabel(QString(), {.style = TextStyle::caption2, .tone = Colors::Tone::secondary}, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(Metrics::spacingSmall);
  column->addWidget(volumeRow(this));
  column->addWidget(meter_);
  column->addWidget(caption_);
  setDisk(disk);
}

void DiskBar::setDisk(DiskInfo disk) {
  figures_ = diskBarFigures(disk);
  meter_->show(figures_);
  caption_->setText(QString::fromStdString(figures_.caption));
}

QString DiskBar::caption() const { return caption_->text(); }

}  // namespace orvane
