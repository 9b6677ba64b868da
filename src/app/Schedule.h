#pragma once

#include <optional>
#include <string>

#include "platform/Types.h"

// What the scheduler decides, as plain functions of the settings and the clock.
namespace orvane::Schedule {

inline constexpr int tickSeconds = 900;          // a wake-up every 15 minutes
inline constexpr int firstTickSeconds = 30;      // and one half a minute after start
inline constexpr int lowSpaceRepeatSeconds = 21'600;  // at most one warning in six hours

// A number the settings window sets with a stepper: its ends and its step. A value stored outside
// the window (by hand, or by an older version) counts as the nearest end, in the window that shows
// it and in the scheduler that uses it alike.
struct Range {
  int minimum;
  int maximum;
  int step;
  int clamp(long long stored) const;
};
inline constexpr Range lowSpaceRange{5, 500, 5};     // lowSpaceGB, in gigabytes
inline constexpr Range leftoverDaysRange{7, 365, 7};  // ruleProjectLeftoverDays, in days

int lowSpaceGigabytes(long long stored);  // lowSpaceRange.clamp
int leftoverDays(long long stored);       // leftoverDaysRange.clamp

// An interval below 1 day counts as 1; it stops at a century, beyond which the clock can't count.
int intervalDays(long long stored);

// Whether the rules are due: at least the interval since the last run (none: the distant past).
bool rulesDue(TimePoint now, std::optional<TimePoint> lastRun, long long storedInterval);

// Whether to warn: free space below the threshold of `gigabytes` × 1,000,000,000 bytes, and more
// than six hours since the last warning (none: the distant past).
bool lowSpaceDue(ByteCount free, long long gigabytes, TimePoint now, std::optional<TimePoint> lastWarning);

inline constexpr const char* autoCleanTitle = "Orvane auto-clean";
std::string lowSpaceTitle();
std::string lowSpaceBody(ByteCount free);

}  // namespace orvane::Schedule
