#include "screens/lens/LensTexts.h"

#include <QLocale>

#include "core/OrvPane.h"
#include "platform/Format.h"
#include "screens/lens/LensRules.h"

namespace orvane::LensTexts {

namespace {
QString bytes(ByteCount count) { return QString::fromStdString(byteFormatter(count)); }
}  // namespace

QString grouped(long long count) { return QLocale().toString(count); }

QString seconds(double elapsed) { return QString::number(elapsed, 'f', 1) + "s"; }

QString progressLine(long items, double elapsed) { return grouped(items) + " items · " + seconds(elapsed); }

QString summary(ByteCount measure, long itemCount, double elapsed) {
  return bytes(measure) + " · " + grouped(itemCount) + " items · scanned in " + seconds(elapsed);
}

QString banner(TimePoint since, std::optional<ByteCount> rootDelta) {
  return "Since your scan " + QString::fromStdString(ago(since) + LensRules::deltaSuffix(rootDelta));
}

QString selectionLine(std::size_t count, ByteCount size) { return QString::number(count) + " selected · " + bytes(size); }

QString confirmTitle(std::size_t count, ByteCount size) {
  return "Move " + QString::number(count) + " item(s) (" + bytes(size) + ") to Trash?";
}

QString sizeHelp(ByteCount size, ByteCount freeable) {
  return "Size " + bytes(size) + " · frees " + bytes(freeable) + " when deleted";
}

QString smallerItems(long count) { return grouped(count) + " smaller items"; }

QString selectAllText(int selected, int count) {
  if (selected == 0) return "Select all";
  return QString::number(selected) + " of " + QString::number(count) + " selected";
}

}  // namespace orvane::LensTexts
