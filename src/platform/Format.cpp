#include "platform/Format.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include <fmt/format.h>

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
    double factor = std::pow(10.0, units[i].decimals);
    double rounded = std::round(static_cast<double>(bytes) / scale * factor) / factor;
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

namespace {

struct TimeUnit {
  const char* name;
  double seconds;
};

// Calendar months and years as their Gregorian averages; the largest unit that fits wins and
// its count is truncated, so 13 days read as "1 week ago".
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

std::string relativeTime(double secondsAgo) {
  double span = std::isfinite(secondsAgo) && secondsAgo > 1 ? secondsAgo : 1;
  for (const auto& unit : timeUnits) {
    if (span < unit.seconds) continue;
    auto count = static_cast<long long>(span / unit.seconds);
    return std::to_string(count) + " " + unit.name + (count == 1 ? "" : "s") + " ago";
  }
  return "1 second ago";
}

std::string isoDate(TimePoint date) { return formatTime(date, "%Y-%m-%dT%H:%M:%SZ", true); }

bool parseIsoDate(const std::string& text, TimePoint& date) {
  static constexpr std::array<std::pair<std::size_t, char>, 6> separators = {
      {{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}, {19, 'Z'}}};
  if (text.size() != 20) return false;
  for (auto [at, separator] : separators)
    if (text[at] != separator) return false;
  int year, month, day, hour, minute, second;
  if (!digitsAt(text, 0, 4, year) || !digitsAt(text, 5, 2, month) || !digitsAt(text, 8, 2, day) ||
      !digitsAt(text, 11, 2, hour) || !digitsAt(text, 14, 2, minute) || !digitsAt(text, 17, 2, second))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return false;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  date = Clock::from_time_t(timegm(&parts));
  return true;
}

std::string localMinuteDate(TimePoint date) { return formatTime(date, "%Y-%m-%d %H:%M", false); }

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

}  // namespace platform

}  // namespace orvane
