#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/Types.h"

namespace orvane {

// File-style byte counts in decimal units, always with digits ("0 bytes", "1 KB", "12.3 MB").
std::string byteFormatter(std::int64_t bytes);

namespace platform {
// Rounds half-way cases away from zero, as std::round does, without calling the maths library
// (the command line loads one shared library less for it).
double roundHalfAway(double value);
// Full English relative time for a past span in seconds ("1 second ago", "3 days ago").
std::string relativeTime(double secondsAgo);
// ISO 8601 in UTC with whole seconds ("2025-03-01T09:30:00Z") and back.
std::string isoDate(TimePoint date);
bool parseIsoDate(const std::string& text, TimePoint& date);

struct DateFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The six numbers of "YYYY-MM-DD?HH?MM?SS" (one separator of any kind between them, checked by
// the caller); absent when a digit is missing or the text is shorter.
std::optional<DateFields> dateFieldsAt(const std::string& text);
// A calendar date and time in UTC or the local time zone; absent when a field is out of range or
// the year lies outside 1900 to 2200 (the clock can't hold much more).
std::optional<TimePoint> dateFromFields(const DateFields& fields, bool utc);
// The date in the local time zone through a strftime pattern (C locale).
std::string formatLocal(TimePoint date, const char* pattern);
// "yyyy-MM-dd HH:mm" in the local time zone.
std::string localMinuteDate(TimePoint date);
// "yyyy-MM-ddTHH:mm:ss" in the local time zone, without a zone (as .trashinfo records keep it).
std::string localSecondDate(TimePoint date);
std::string newUUID();  // upper-case canonical text

// Dates kept in the settings file: seconds since 1 January 2001 UTC, as property lists count them.
double referenceSeconds(TimePoint date);
// Absent for a value that is no number or millions of years away; otherwise clamped to the start
// of 1970 and to the clock's end (2262).
std::optional<TimePoint> dateFromReferenceSeconds(const nlohmann::json& value);
}  // namespace platform

}  // namespace orvane
