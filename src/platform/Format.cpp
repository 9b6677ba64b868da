#include "platform/Format.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace orvane {

namespace {

struct Unit {
  const char* name;
  int decimals;
};

// Decimal multiples of 1000 as file sizes are shown: whole kilobytes, one decimal for megabytes,
// two from gigabytes up, trailing zeros dropped.
constexpr std::array<Unit, 6> units = {{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

std::string trimmedNumber(double value, int decimals) {
  std::string text = fmt::format("{:.{}f}", value, decimals);
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string positiveBytes(std::uint64_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  double scale = 1000;
  for (std::size_t i = 0; i < units.size(); ++i, scale *= 1000) {
    double factor = units[i].decimals == 0 ? 1 : units[i].decimals == 1 ? 10 : 100;
    double rounded = platform::roundHalfAway(static_cast<double>(bytes) / scale * factor) / factor;
    // 999,999 bytes rounds to 1000 KB, which reads as the next unit.
    if (rounded < 1000 || i + 1 == units.size()) return trimmedNumber(rounded, units[i].decimals) + " " + units[i].name;
  }
  return "";
}

}  // namespace

std::string byteFormatter(std::int64_t bytes) {
  if (bytes < 0) return "-" + positiveBytes(0 - static_cast<std::uint64_t>(bytes));
  return positiveBytes(static_cast<std::uint64_t>(bytes));
}

namespace platform {

double roundHalfAway(double value) {
  // From 2^52 on every double is a whole number (and NaN stays NaN).
  if (!(std::fabs(value) < 4503599627370496.0)) return value;
  double whole = static_cast<double>(static_cast<std::int64_t>(value));
  double rest = value - whole;  // exact: a double's fractional part is itself a double
  if (rest >= 0.5) return whole + 1;
  if (rest <= -0.5) return whole - 1;
  return whole;
}

namespace {

struct TimeUnit {
  const char* name;
  double seconds;
};

// Calendar months and years as their Gregorian averages, largest first.
constexpr std::array<TimeUnit, 7> timeUnits = {{{"year", 31556952},
                                                 {"month", 2629746},
                                                 {"week", 604800},
                                                 {"day", 86400},
                                                 {"hour", 3600},
                                                 {"minute", 60},
                                                 {"second", 1}}};

bool digitsAt(const std::string& text, std::size_t start, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = start; i < start + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int daysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

std::string formatTime(TimePoint date, const char* pattern, bool utc) {
  std::time_t seconds = Clock::to_time_t(date);
  std::tm parts{};
  if (utc) gmtime_r(&seconds, &parts);
  else localtime_r(&seconds, &parts);
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, pattern, &parts);
  return std::string(text, length);
}

}  // namespace

// The largest unit that fits, its count rounded to the nearest (90 days read "3 months ago", 13
// days "2 weeks ago"); a count that rounds up to a whole larger unit is told in that unit, so 59.6
// minutes read "1 hour ago", never "60 minutes ago".
std::string relativeTime(double secondsAgo) {
  const double span = std::isfinite(secondsAgo) && secondsAgo > 1 ? secondsAgo : 1;
  std::size_t unit = 0;
  while (unit + 1 < timeUnits.size() && span < timeUnits[unit].seconds) ++unit;
  auto count = static_cast<long long>(roundHalfAway(span / timeUnits[unit].seconds));
  while (unit > 0 && static_cast<double>(count) * timeUnits[unit].seconds >= timeUnits[unit - 1].seconds) {
    --unit;
    count = static_cast<long long>(roundHalfAway(span / timeUnits[unit].seconds));
  }
  count = std::max<long long>(count, 1);
  return std::to_string(count) + " " + timeUnits[unit].name + (count == 1 ? "" : "s") + " ago";
}

std::string isoDate(TimePoint date) { return formatTime(date, "%Y-%m-%dT%H:%M:%SZ", true); }

bool parseIsoDate(const std::string& text, TimePoint& date) {
  static constexpr std::array<std::pair<std::size_t, char>, 6> separators = {
      {{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}, {19, 'Z'}}};
  if (text.size() != 20) return false;
  for (auto [at, separator] : separators)
    if (text[at] != separator) return false;
  auto fields = dateFieldsAt(text);
  auto parsed = fields ? dateFromFields(*fields, true) : std::nullopt;
  if (!parsed) return false;
  date = *parsed;
  return true;
}

std::optional<DateFields> dateFieldsAt(const std::string& text) {
  DateFields f;
  if (text.size() < 19 || !digitsAt(text, 0, 4, f.year) || !digitsAt(text, 5, 2, f.month) ||
      !digitsAt(text, 8, 2, f.day) || !digitsAt(text, 11, 2, f.hour) || !digitsAt(text, 14, 2, f.minute) ||
      !digitsAt(text, 17, 2, f.second))
    return std::nullopt;
  return f;
}

std::optional<TimePoint> dateFromFields(const DateFields& f, bool utc) {
  // The clock counts nanoseconds in 64 bits, which ends in 2262.
  if (f.year < 1900 || f.year > 2200 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > daysInMonth(f.year, f.month) || f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 ||
      f.second < 0 || f.second > 59)
    return std::nullopt;
  std::tm parts{};
  parts.tm_year = f.year - 1900;
  parts.tm_mon = f.month - 1;
  parts.tm_mday = f.day;
  parts.tm_hour = f.hour;
  parts.tm_min = f.minute;
  parts.tm_sec = f.second;
  parts.tm_isdst = -1;
  std::time_t seconds = utc ? timegm(&parts) : std::mktime(&parts);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return Clock::from_time_t(seconds);
}

std::string formatLocal(TimePoint date, const char* pattern) { return formatTime(date, pattern, false); }

std::string localMinuteDate(TimePoint date) { return formatTime(date, "%Y-%m-%d %H:%M", false); }
std::string localSecondDate(TimePoint date) { return formatTime(date, "%Y-%m-%dT%H:%M:%S", false); }

std::string newUUID() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled < bytes.size()) {  // no getrandom (very old kernel): the library's source instead
    std::random_device device;
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += fmt::format("{:02X}", bytes[i]);
  }
  return text;
}

// This many seconds lie between 1970 and the reference date of 1 January 2001.
constexpr double referenceDateOffset = 978'307'200;

double referenceSeconds(TimePoint date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count() - referenceDateOffset;
}

std::optional<TimePoint> dateFromReferenceSeconds(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  const double stored = value.get<double>();
  // Millions of years away is no date at all, as an unset one.
  if (!std::isfinite(stored) || std::abs(stored) > 1e13) return std::nullopt;
  const double seconds = stored + referenceDateOffset;
  // The clock counts nanoseconds in 64 bits, 1677 to 2262, and a span from before about 1733 to
  // now no longer fits in it. No date Orvane stores lies before 1970, so an earlier one (the
  // platform's "distant past" included) reads as the start of 1970: long ago, and never a span
  // that overflows. A date past the clock's end reads as its last whole second.
  const auto lastSecond = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max());
  const double latest = static_cast<double>(lastSecond.count());
  const auto span = std::chrono::duration<double>(std::clamp(seconds, 0.0, latest));
  return TimePoint(std::chrono::duration_cast<Clock::duration>(span));
}

}  // namespace platform

}  // namespace orvane
