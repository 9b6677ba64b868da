/*
 * Finds the put-back folder and name records of chosen entries in raw .DS_Store bytes.
 * putBackRecords slides over the buffer for a ptbL or ptbN tag followed by ustr and a bounded
 * UTF-16 length. It asks Scan which wanted name directly precedes the tag, and keeps the value
 * only if PutBackCheck accepts it. Names are matched through their decomposed form.
 */
#include "providers/general/DSStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "platform/Files.h"
#include "providers/general/CanonicalText.h"

namespace orvane::DSStore {

namespace {

constexpr std::size_t maxNameUnits = 1024;
constexpr std::uint32_t maxValueUnits = 4095;

// Read-only view of the buffer plus the wanted names; word and tagAt read four bytes without
// checks, so callers must keep at + 4 within size.
struct Scan {
  const unsigned char* data;
  std::size_t size;
  // Canonical (decomposed) form of each wanted name → the name as listed.
  std::unordered_map<std::string, std::string> wanted;

  std::uint32_t word(std::size_t at) const {
    return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 | std::uint32_t(data[at + 2]) << 8 |
           std::uint32_t(data[at + 3]);
  }
  bool tagAt(std::size_t at, const char* tag) const { return std::memcmp(data + at, tag, 4) == 0; }

  // Looks backwards from the record code for "length word, then that many UTF-16 units" that
  // spells one of the wanted names; the shortest match wins.
  const std::string* entryName(std::size_t code) const {
    if (wanted.empty()) return nullptr;
    // Capping k at (code - 4) / 2 keeps the length word's offset, code - 2k - 4, from going below
    // zero; k rises, so the shortest name wins.
    std::size_t maxK = std::min((code - 4) / 2, maxNameUnits);
    for (std::size_t k = 1; k <= maxK; ++k) {
      if (word(code - 2 * k - 4) != k) continue;
      auto text = CanonicalText::fromUTF16BE(data + code - 2 * k, k);
      auto found = wanted.find(CanonicalText::decomposed(text));
      if (found != wanted.end()) return &found->second;
    }
    return nullptr;
  }
};

void store(std::map<std::string, PutBack>& result, const std::string& name, bool isLocation, std::string value) {
  bool valid = isLocation ? PutBackCheck::validLocation(value) : PutBackCheck::validName(value);
  // A rejected value leaves no map entry, and a later accepted record of the same kind overwrites
  // an earlier one.
  if (!valid) return;
  auto& entry = result[name];
  (isLocation ? entry.location : entry.name) = std::move(value);
}

}  // namespace

std::map<std::string, PutBack> putBackRecords(const std::string& bytes, const std::set<std::string>& names) {
  std::map<std::string, PutBack> result;
  const std::size_t n = bytes.size();
  if (n < 20) return result;
  Scan scan{reinterpret_cast<const unsigned char*>(bytes.data()), n, {}};
  for (const auto& name : names) scan.wanted.emplace(CanonicalText::decomposed(name), name);

  // Starting at 8 leaves room before the tag for a length word and a name of at least one unit.
  std::size_t i = 8;
  while (i + 12 <= n) {
    bool location = scan.tagAt(i, "ptbL");
    if ((!location && !scan.tagAt(i, "ptbN")) || !scan.tagAt(i + 4, "ustr")) {
      ++i;
      continue;
    }
    std::uint32_t units = scan.word(i + 8);
    // A damaged length only costs this one candidate: the scan moves on by a byte.
    if (units == 0 || units > maxValueUnits || i + 12 + 2 * std::size_t(units) > n) {
      ++i;
      continue;
    }
    if (const std::string* name = scan.entryName(i))
      store(result, *name, location, CanonicalText::fromUTF16BE(scan.data + i + 12, units));
    // A well-formed record is skipped whole whether or not its name was wanted: 3 units move i on
    // by 18 bytes.
    i += 12 + 2 * std::size_t(units);
  }
  return result;
}

std::map<std::string, PutBack> putBackInfo(const std::string& dir, const std::set<std::string>& names) {
  auto bytes = platform::readFile(dir + "/.DS_Store");
  // An unreadable file gives an empty map.
  if (!bytes) return {};
  return putBackRecords(*bytes, names);
}

}  // namespace orvane::DSStore
