#include "screens/overview/StorageSegments.h"

#include <algorithm>

#include "app/design/Colors.h"
#include "core/DiskUsage.h"

namespace orvane::screens {

std::vector<StorageBar::Segment> storageSegments(const std::vector<OverviewRow>& sorted, const DiskInfo& disk,
                                                 const QColor& otherColor) {
  const ByteCount threshold = disk.total / 400;
  std::vector<StorageBar::Segment> segments;
  ByteCount shown = 0;
  for (const OverviewRow& row : sorted) {
    if (segments.size() == maxScreenSegments) break;
    const ByteCount bytes = row.bytes.value_or(0);
    if (!row.junk || bytes <= threshold) continue;
    segments.push_back({row.title, bytes, DS::chart()[segments.size() % DS::chart().size()]});
    shown += bytes;
  }
  const ByteCount used = diskUsage(disk).used;
  segments.push_back({"Everything else", std::max<ByteCount>(used - shown, 0), otherColor});
  return segments;
}

}  // namespace orvane::screens
