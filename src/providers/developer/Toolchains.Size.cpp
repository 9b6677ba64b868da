/*
 * Converts a size text such as "1.2GB" into a byte count: its first word is matched against
 * decimal suffixes, the rest is read as a C-locale number, then scaled and clamped into
 * ByteCount's range.
 */
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "providers/developer/Toolchains.h"

namespace orvane::Toolchains {

namespace {

// Leading spaces are skipped, so "  512MB free" gives "512MB"; text of spaces only comes back
// unchanged.
std::string firstWord(const std::string& text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return text;
  std::size_t end = text.find(' ', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// strtod in the C locale, whole text only, no leading white space.
std::optional<double> readNumber(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  // Made once; strtod_l with it reads "1.5" the same whatever the process locale's decimal
  // separator is.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  double value = strtod_l(text.c_str(), &end, cLocale);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

ByteCount truncateToBytes(double value) {
  if (std::isnan(value)) return 0;
  constexpr double limit = 9223372036854775807.0;  // rounds to 2^63
  // Values at or past the limit saturate instead of overflowing the cast.
  if (value >= limit) return std::numeric_limits<ByteCount>::max();
  if (value <= -limit) return std::numeric_limits<ByteCount>::min();
  return static_cast<ByteCount>(value);
}

}  // namespace

ByteCount parseSize(const std::string& text) {
  // "B" ends every other suffix, so it is tried last: "1.2GB" matches "GB" and gives 1.2 × 1e9 =
  // 1200000000.
  static const std::pair<const char*, double> suffixes[] = {
      {"TB", 1e12}, {"GB", 1e9}, {"MB", 1e6}, {"kB", 1e3}, {"KB", 1e3}, {"B", 1}};
  std::string piece = firstWord(text);
  for (auto [suffix, multiplier] : suffixes) {
    std::string_view tail(suffix);
    if (piece.size() < tail.size() || piece.compare(piece.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    // The first matching suffix decides: "xMB" gives 0 without trying "B".
    auto number = readNumber(piece.substr(0, piece.size() - tail.size()));
    return truncateToBytes(number.value_or(0) * multiplier);
  }
  return 0;
}

}  // namespace orvane::Toolchains
