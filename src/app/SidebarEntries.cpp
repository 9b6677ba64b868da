#include "app/SidebarEntries.h"

#include <limits>

#include "app/ScreenTable.h"
#include "platform/Format.h"

namespace orvane {

namespace {

// The header a section starts with; the top section has none, the last an empty one.
std::optional<std::string> sectionHeader(SidebarPlace::Section section) {
  switch (section) {
    case SidebarPlace::Section::top: return std::nullopt;
    case SidebarPlace::Section::cleanup: return "Cleanup";
    case SidebarPlace::Section::developer: return "Developer";
    case SidebarPlace::Section::bottom: return "";
  }
  return std::nullopt;
}

}  // namespace

std::vector<SidebarEntry> sidebarEntries() {
  std::vector<SidebarEntry> entries;
  std::optional<SidebarPlace::Section> section;
  for (const ScreenEntry& screen : screenTable()) {
    if (screen.sidebar.section != section) {
      section = screen.sidebar.section;
      if (auto header = sectionHeader(*section)) entries.push_back({SidebarEntry::Kind::header, *header});
    }
    entries.push_back({SidebarEntry::Kind::row, screen.title, screen.symbol, screen.pane, screen.sidebar.badge});
  }
  return entries;
}

ByteCount badgeBytes(Pane pane, const CleanupList* model, const std::map<std::string, ScanCache::Entry>& cache) {
  if (model && model->loaded()) return model->total();
  auto cached = cache.find(std::string(rawValue(pane)));
  return cached == cache.end() ? 0 : cached->second.bytes;
}

std::optional<std::string> badgeText(ByteCount bytes) {
  if (bytes < 1'000'000) return std::nullopt;
  return byteFormatter(bytes);
}

std::vector<std::string> widestBadgeTexts() {
  std::vector<std::string> texts;
  // A digit times 111.1 megabytes, or times 111.11 of a larger unit, reads as that digit over and
  // over: "999.9 MB", "999.99 GB" (megabytes are shown with one decimal, the others with two).
  for (ByteCount digit = 1; digit <= 9; ++digit) {
    texts.push_back(*badgeText(digit * 111'100'000));
    for (const ByteCount unit : {ByteCount{10'000'000}, ByteCount{10'000'000'000}, ByteCount{10'000'000'000'000}})
      texts.push_back(*badgeText(digit * unit * 11'111));
  }
  texts.push_back(*badgeText(std::numeric_limits<ByteCount>::max()));
  return texts;
}

}  // namespace orvane
