#include "screens/history/DayGroups.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace orvane::screens {

TimePoint startOfDay(TimePoint date) {
  // Whole seconds toward the past, so a moment just before midnight stays in its day.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
  std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&moment, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&local));
}

std::vector<DayGroup> byDay(const std::vector<HistoryEntry>& entries) {
  tzset();  // the user's zone as it is now, also when it changed while the program runs
  std::map<TimePoint, std::vector<HistoryEntry>, std::greater<>> days;
  for (const HistoryEntry& entry : entries) days[startOfDay(entry.date)].push_back(entry);
  std::vector<DayGroup> groups;
  for (auto& [day, items] : days) {
    std::stable_sort(items.begin(), items.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) { return a.date > b.date; });
    groups.push_back({day, std::move(items)});
  }
  return groups;
}

std::vector<DayGroup> byDay(const History::Read& history) {
  std::vector<DayGroup> groups = byDay(history.entries);
  if (!history.cut || groups.empty()) return groups;
  if (!history.cutThrough) {
    groups.back().cut = true;
    return groups;
  }
  const TimePoint through = startOfDay(*history.cutThrough);
  for (DayGroup& group : groups) group.cut = group.day <= through;
  return groups;
}

}  // namespace orvane::screens
