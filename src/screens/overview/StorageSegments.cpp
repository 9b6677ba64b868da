#include "screens/overview/StorageSegments.h"

#include <algorithm>

#include "core/DiskUsage.h"
#include "ui/design/Colors.h"

namespace orvane::screens {

namespace {

// What a row holds apart from the Trash once the Trash's own row has a figure: a screen that lists
// the Trash too (Smart Clean) leaves that share to the Trash's segment, as the headline's sum does.
std::vector<std::pair<const OverviewRow*, ByteCount>> ownShares(const std::vector<OverviewRow>& sorted) {
  const bool trashCounted = std::any_of(sorted.begin(), sorted.end(), [](const OverviewRow& row) {
    return row.pane == Pane::trash && row.junk && row.bytes.has_value();
  });
  std::vector<std::pair<const OverviewRow*, ByteCount>> shares;
  for (const OverviewRow& row : sorted) {
    if (!row.junk) continue;
    const ByteCount bytes = std::max<ByteCount>(row.bytes.value_or(0), 0);
    const ByteCount inTrash = trashCounted && row.pane != Pane::trash ? std::clamp<ByteCount>(row.inTrash, 0, bytes) : 0;
    shares.emplace_back(&row, bytes - inTrash);
  }
  std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return shares;
}

}  // namespace

std::vector<StorageBar::Segment> storageSegments(const std::vector<OverviewRow>& sorted, const DiskInfo& disk,
                                                 const QColor& otherColor) {
  const ByteCount threshold = disk.total / 400;
  std::vector<StorageBar::Segment> segments;
  ByteCount shown = 0;
  for (const auto& [row, bytes] : ownShares(sorted)) {
    if (segments.size() == maxScreenSegments) break;
    if (bytes <= threshold) continue;
    segments.push_back({row->title, bytes, DS::chart()[segments.size() % DS::chart().size()]});
    shown = plusBytes(shown, bytes);
  }
  const ByteCount used = diskUsage(disk).used;
  segments.push_back({"Everything else", std::max<ByteCount>(used - shown, 0), otherColor});
  return segments;
}

}  // namespace orvane::screens
