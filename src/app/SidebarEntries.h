#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/CleanupList.h"
#include "core/ScanCache.h"
#include "sources/Pane.h"

namespace orvane {

// One line of the sidebar: a section header, or a row that selects a pane.
struct SidebarEntry {
  enum class Kind { header, row };
  Kind kind = Kind::row;
  std::string title;
  std::string symbol;  // rows only
  Pane pane = Pane::overview;
  bool badge = false;  // the row shows what its screen can free
};

// The table of screens in its order, each section after its header: Overview; "Cleanup" (Smart
// Clean, Darur Adur, Trash, Large & Old Files, Uninstaller, System Data); "Developer"; then
// History under an empty header.
std::vector<SidebarEntry> sidebarEntries();

// What a badge row can free: the live total of its model once that model has loaded, else the
// last scan's total from the cache (0 when there is none).
ByteCount badgeBytes(Pane pane, const CleanupList* model, const std::map<std::string, ScanCache::Entry>& cache);

// The badge's text; none below 1,000,000 bytes, so a screen with crumbs shows nothing.
std::optional<std::string> badgeText(ByteCount bytes);

// The widest texts a badge can take: three digits before the point in every unit a badge shows,
// each digit once, and the largest count there is. The sidebar keeps room for the widest of them.
std::vector<std::string> widestBadgeTexts();

}  // namespace orvane
