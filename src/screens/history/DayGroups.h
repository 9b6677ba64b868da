#pragma once

#include <vector>

#include "core/History.h"
#include "platform/Types.h"

namespace orvane::screens {

// The entries of one calendar day.
struct DayGroup {
  TimePoint day;  // the start of the day, in the local time zone
  std::vector<HistoryEntry> items;
  bool cut = false;  // some of its entries may have been let go with the history's oldest
};

// The start of the local calendar day that holds `date` (midnight, or the first moment of the
// day where a clock change skips midnight).
TimePoint startOfDay(TimePoint date);

// The history grouped by local calendar day, the newest day first and in each day the newest
// removal first; entries with equal dates keep their stored order.
std::vector<DayGroup> byDay(const std::vector<HistoryEntry>& entries);
// The same of a history as read, each day cut short by the entries it let go marked: every day up
// to that of the newest one let go, or, where that date isn't known, the oldest day.
std::vector<DayGroup> byDay(const History::Read& history);

}  // namespace orvane::screens
