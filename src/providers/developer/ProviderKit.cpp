/*
 * Shared helpers for the developer providers: listing a folder's entries, ordering version texts
 * by their numbers, measuring many paths at once, and sorting items and groups by bytes.
 * versionLess decodes UTF-8 into code points, cuts the text into runs of numeric characters, and
 * reads each run as a number. A run holding anything but ASCII digits, or too large for 64 bits,
 * reads as 0. measure and listedAndMeasured run one parallelFor over every path, each index
 * writing only its own slot, so no lock is needed and results keep the input order.
 */
#include "providers/developer/ProviderKit.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/Parallel.h"
#include "core/Road.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::ProviderKit {

std::string home() { return platform::homeDir(); }

std::vector<std::string> allChildren(const std::string& folder) {
  return platform::entryNames(folder).value_or(std::vector<std::string>{});
}

std::vector<std::string> children(const std::string& folder) {
  auto names = allChildren(folder);
  // Drops empty names as well as hidden ones, so the test on the first character never reads past
  // the end.
  std::erase_if(names, [](const std::string& name) { return name.empty() || name[0] == '.'; });
  return names;
}

namespace {

// Decodes one UTF-8 code point at `at`, advancing it; an invalid byte decodes as itself.
char32_t decode(const std::string& text, std::size_t& at) {
  auto byte = static_cast<unsigned char>(text[at++]);
  // The lead byte sets how many continuation bytes follow. For "é" (0xC3 0xA9): extra is 1, the
  // point starts as 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
  int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  char32_t point = extra == 0 ? byte : byte & (0x3F >> extra);
  for (int i = 0; i < extra && at < text.size(); ++i) {
    auto next = static_cast<unsigned char>(text[at]);
    // A byte that isn't a continuation is left unread, so a cut-short sequence ends here and the
    // next call starts at that byte.
    if ((next & 0xC0) != 0x80) break;
    point = (point << 6) | (next & 0x3F);
    ++at;
  }
  return point;
}

// Whether a code point outside ASCII carries a numeric value (other scripts' digits, numerals,
// fractions, superscripts). Such characters belong to a number piece but make it unreadable.
bool isOtherNumeric(char32_t c) {
  static const char32_t digitZeros[] = {
      0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66,
      0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810,
      0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0,
      0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};
  // Each entry is the zero of a block of ten consecutive digits, so a point counts when it lies
  // within ten of one of them.
  for (char32_t zero : digitZeros)
    if (c >= zero && c < zero + 10) return true;
  static const std::pair<char32_t, char32_t> ranges[] = {
      {0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x00BC, 0x00BE}, {0x2070, 0x2070}, {0x2074, 0x2079},
      {0x2080, 0x2089}, {0x2150, 0x2189}, {0x2460, 0x249B}, {0x24EA, 0x24FF}, {0x2776, 0x2793},
      {0x3007, 0x3007}, {0x3021, 0x3029}, {0x3038, 0x303A}, {0x3220, 0x3229}, {0x3248, 0x324F},
      {0x3251, 0x325F}, {0x3280, 0x3289}, {0x32B1, 0x32BF}};
  for (auto [low, high] : ranges)
    if (c >= low && c <= high) return true;
  return false;
}

std::int64_t pieceValue(const std::string& piece) {
  std::int64_t value = 0;
  // from_chars reads ASCII digits only. A piece holding any other numeric character stops early
  // and fails the end check, and an overflowing piece reports an error; both yield 0.
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

std::vector<std::int64_t> numbers(const std::string& text) {
  std::vector<std::int64_t> result;
  std::string piece;
  auto flush = [&] {
    if (!piece.empty()) result.push_back(pieceValue(piece));
    piece.clear();
  };
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    char32_t c = decode(text, at);
    // The ASCII test comes first, so the tables are searched only for code points above 0x7F.
    bool numeric = (c >= '0' && c <= '9') || (c > 0x7F && isOtherNumeric(c));
    // The raw bytes of the code point are appended, so a multi-byte numeric character stays inside
    // the current piece.
    if (numeric) piece.append(text, start, at - start);
    else flush();
  }
  flush();
  return result;
}

// Character count of UTF-8 text (code points), as the length comparison counts characters.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) decode(text, at);
  return count;
}

}  // namespace

bool versionLess(const std::string& a, const std::string& b) {
  // For "1.10" against "1.9" the lists are [1,10] and [1,9]; position 1 has 10 > 9, so "1.9" is
  // less. For "2" against "2.0.1" the missing positions count 0, and at position 2, 0 < 1 makes
  // "2" less.
  auto left = numbers(a), right = numbers(b);
  std::size_t length = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < length; ++i) {
    std::int64_t x = i < left.size() ? left[i] : 0;
    std::int64_t y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y;
  }
  // With equal numbers the longer text is less and so orders first: versionLess("17-beta", "17")
  // is true. Two texts of equal length return false both ways.
  return characters(a) > characters(b);
}

std::vector<DiskScanner::Usage> measure(const std::vector<std::vector<std::string>>& groups) {
  struct Job {
    std::size_t group;
    const std::string* path;
  };
  std::vector<Job> jobs;
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (const auto& path : groups[g]) jobs.push_back({g, &path});
  std::vector<DiskScanner::Measured> slots(jobs.size());
  parallelFor(jobs.size(), [&](std::size_t i) { slots[i] = DiskScanner::measured(*jobs[i].path); });
  std::vector<std::vector<DiskScanner::Measured>> parts(groups.size());
  // Walking the jobs in order puts each group's measurements back in its own path order before
  // they are combined.
  for (std::size_t i = 0; i < jobs.size(); ++i) parts[jobs[i].group].push_back(std::move(slots[i]));
  std::vector<DiskScanner::Usage> sums;
  sums.reserve(groups.size());
  for (auto& group : parts) sums.push_back(DiskScanner::combined(std::move(group)));
  return sums;
}

std::vector<Measuring> listedAndMeasured(const std::vector<std::string>& paths) {
  std::vector<Measuring> found(paths.size());
  parallelFor(paths.size(), [&](std::size_t i) {
    // The listing is taken before the usage, so the state recorded is the one seen before
    // measuring.
    found[i].listed = Road::listing(paths[i]);
    found[i].usage = DiskScanner::usage(paths[i]);
  });
  return found;
}

std::vector<OrvItem> bySavings(std::vector<OrvItem> items) {
  std::stable_sort(items.begin(), items.end(), [](const OrvItem& a, const OrvItem& b) {
    return a.freeable.value_or(0) > b.freeable.value_or(0);
  });
  return items;
}

std::vector<GroupPtr> byTotal(std::vector<GroupPtr> groups) {
  std::vector<std::pair<ByteCount, GroupPtr>> keyed;
  // Each total is computed once before sorting, not again on every comparison.
  for (auto& group : groups) keyed.emplace_back(group->total(), std::move(group));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  groups.clear();
  for (auto& [total, group] : keyed) groups.push_back(std::move(group));
  return groups;
}

std::string gitMissing(const std::string& toDoWhat) {
  return "Git isn't installed. Install it with your package manager (for example, sudo apt install git) to " +
         toDoWhat + ".";
}

std::optional<std::string> linkedRoots(const std::vector<platform::TrustedRoot>& roots, const std::string& homePath) {
  std::vector<std::string> linked;
  for (const auto& root : roots)
    if (platform::linksElsewhere(root)) linked.push_back(platform::tildeForm(root.name, homePath) + " → " + root.real);
  if (linked.empty()) return std::nullopt;
  return "Through links: " + joined(linked, ", ") + ".";
}

}  // namespace orvane::ProviderKit
