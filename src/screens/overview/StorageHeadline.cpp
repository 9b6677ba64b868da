/*
 * Paints the storage headline by hand on one shared baseline. setDisk stores the disk figures and
 * asks for a new layout and a repaint. sizeHint and paintEvent then measure the same three texts
 * in the same three fonts, so the width asked for matches what is drawn. The free and used texts
 * are worked out again from the stored disk on each call rather than kept.
 */
#include "screens/overview/StorageHeadline.h"

#include <QPainter>

#include "core/DiskUsage.h"
#include "platform/Format.h"
#include "screens/overview/OverviewRowTexts.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"

namespace orvane::screens {

namespace {
constexpr int gap = 8;
const QString available = "available";
QFont large() { return orvane::font(TextStyle::largeNumber); }
QFont word() { return orvane::font(TextStyle::title3); }
QFont used() { return orvane::font(TextStyle::body); }
}  // namespace

StorageHeadline::StorageHeadline(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StorageHeadline::setDisk(const DiskInfo& disk) {
  disk_ = disk;
  updateGeometry();
  update();
}

QString StorageHeadline::freeText() const { return QString::fromStdString(byteFormatter(diskUsage(disk_).available)); }
QString StorageHeadline::usedLine() const { return usedText(disk_); }

QSize StorageHeadline::sizeHint() const {
  // The width is the three texts plus two gaps, e.g. free digits 120, "available" 70 and used text
  // 150 give 120 + 8 + 70 + 8 + 150 = 356.
  const int width = QFontMetrics(large()).horizontalAdvance(freeText()) + gap +
                    QFontMetrics(word()).horizontalAdvance(available) + gap +
                    QFontMetrics(used()).horizontalAdvance(usedLine());
  return {width, QFontMetrics(large()).height()};
}

void StorageHeadline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Every text is drawn at the large font's ascent, so the smaller words sit on the digits'
  // baseline rather than centred beside them.
  const int baseline = QFontMetrics(large()).ascent();
  painter.setFont(large());
  painter.setPen(Colors::label(palette()));
  painter.drawText(0, baseline, freeText());
  int x = QFontMetrics(large()).horizontalAdvance(freeText()) + gap;
  painter.setFont(word());
  painter.setPen(Colors::secondary(palette()));
  painter.drawText(x, baseline, available);
  painter.setFont(used());
  // The used text is aligned to the widget's right edge, not placed after "available";
  // minimumSizeHint returning sizeHint keeps the two from meeting.
  painter.drawText(width() - QFontMetrics(used()).horizontalAdvance(usedLine()), baseline, usedLine());
}

}  // namespace orvane::screens
