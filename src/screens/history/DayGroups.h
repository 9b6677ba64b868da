#pragma once

#include <vector>

#include "core/History.h"
#include "platform/Types.h"

namespace orvane::screens {

// The entries of one calendar day.
struct DayGroup {
  TimePoint day;  // the start of the day, in the local time zone
  std::vector<HistoryEntry> items;
};

// The start of the local calendar day that holds `date` (midnight, or the first moment of the
// day where a clock change skips midnight).
TimePoint startOfDay(TimePoint date);

// The history grouped by local calendar day, the newest day first and in each day the newest
// removal first; entries with equal dates keep their stored order.
std::vector<DayGroup> byDay(const std::vector<HistoryEntry>& entries);

}  // namespace orvane::screens
