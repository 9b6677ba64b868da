#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace orvane {

// File-style byte counts in decimal units, always with digits ("0 bytes", "1 KB", "12.3 MB").
std::string byteFormatter(std::int64_t bytes);

namespace platform {
// Full English relative time for a past span in seconds ("1 second ago", "3 days ago").
std::string relativeTime(double secondsAgo);
// ISO 8601 in UTC with whole seconds ("2025-03-01T09:30:00Z") and back.
std::string isoDate(TimePoint date);
bool parseIsoDate(const std::string& text, TimePoint& date);
// "yyyy-MM-dd HH:mm" in the local time zone.
std::string localMinuteDate(TimePoint date);
std::string newUUID();  // upper-case canonical text
}  // namespace platform

}  // namespace orvane
