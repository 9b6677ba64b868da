#pragma once

#include <vector>

#include <QColor>

#include "core/DiskScanner.h"
#include "screens/overview/OverviewRow.h"
#include "ui/design/StorageBar.h"

namespace orvane::screens {

// The storage bar's segments: the six largest junk screens that hold more than a quarter of a
// percent of the disk, each in its chart colour, then "Everything else" in `otherColor` for the
// rest of the used space (never below 0). Available space is the bar's empty end, not a segment.
// Every byte is drawn once: while the Trash's row has a figure, what another screen lists of the
// Trash (OverviewRow::inTrash) is left out of that screen's segment. `sorted` is the dashboard's
// rows, largest first.
std::vector<StorageBar::Segment> storageSegments(const std::vector<OverviewRow>& sorted, const DiskInfo& disk,
                                                 const QColor& otherColor);

inline constexpr std::size_t maxScreenSegments = 6;

}  // namespace orvane::screens
