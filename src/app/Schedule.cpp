#include "app/Schedule.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/Format.h"
#include "platform/Names.h"

namespace orvane::Schedule {

namespace {

constexpr long long century = 36'600;

// Seconds from `then` to `now`; a date in the future gives a negative span.
double secondsSince(TimePoint now, TimePoint then) { return std::chrono::duration<double>(now - then).count(); }

}  // namespace

int Range::clamp(long long stored) const {
  return static_cast<int>(std::clamp<long long>(stored, minimum, maximum));
}

int lowSpaceGigabytes(long long stored) { return lowSpaceRange.clamp(stored); }
int leftoverDays(long long stored) { return leftoverDaysRange.clamp(stored); }
int intervalDays(long long stored) { return static_cast<int>(std::clamp(stored, 1LL, century)); }

bool rulesDue(TimePoint now, std::optional<TimePoint> lastRun, long long storedInterval) {
  if (!lastRun) return true;
  return secondsSince(now, *lastRun) >= intervalDays(storedInterval) * 86'400.0;
}

bool lowSpaceDue(ByteCount free, long long gigabytes, TimePoint now, std::optional<TimePoint> lastWarning) {
  // A threshold past what a volume can hold is as good as the largest count there is.
  const ByteCount limit = gigabytes > INT64_MAX / 1'000'000'000 ? INT64_MAX : gigabytes * 1'000'000'000;
  if (free >= limit) return false;
  return !lastWarning || secondsSince(now, *lastWarning) > lowSpaceRepeatSeconds;
}

std::string lowSpaceTitle() { return "Your " + platform::facilityNames().computer + " is low on space"; }

std::string lowSpaceBody(ByteCount free) { return "Only " + byteFormatter(free) + " left. Open Orvane to see what can go."; }

}  // namespace orvane::Schedule
