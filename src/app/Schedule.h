#pragma once

#include <optional>
#include <string>

#include "core/Types.h"

// What the scheduler decides, as plain functions of the settings and the clock.
namespace orvane::Schedule {

inline constexpr int tickSeconds = 900;          // a wake-up every 15 minutes
inline constexpr int firstTickSeconds = 30;      // and one half a minute after start
inline constexpr int lowSpaceRepeatSeconds = 21'600;  // at most one warning in six hours

// Settings written outside the window may hold anything: an interval below 1 day counts as 1, a
// project age below 7 days as 7; both stop at a century, beyond which the clock can't count.
int intervalDays(long long stored);
int leftoverDays(long long stored);

// Whether the rules are due: at least the interval since the last run (none: the distant past).
bool rulesDue(TimePoint now, std::optional<TimePoint> lastRun, long long storedInterval);

// Whether to warn: free space below the threshold of `gigabytes` × 1,000,000,000 bytes, and more
// than six hours since the last warning (none: the distant past).
bool lowSpaceDue(ByteCount free, long long gigabytes, TimePoint now, std::optional<TimePoint> lastWarning);

inline constexpr const char* autoCleanTitle = "Orvane auto-clean";
std::string lowSpaceTitle();
std::string lowSpaceBody(ByteCount free);

}  // namespace orvane::Schedule
