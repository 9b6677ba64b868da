#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Pane.h"
#include "core/ScanCache.h"
#include "core/Types.h"

namespace orvane::screens {

// One row of the dashboard: what a cleanup screen (or the Trash) found, and whether it is
// scanning. Its identity is its pane.
struct OverviewRow {
  Pane pane = Pane::overview;
  std::string title;
  std::string icon;
  std::optional<ByteCount> bytes;    // absent until measured
  std::optional<long> items;         // absent until counted
  std::optional<TimePoint> checked;  // when the figures were taken
  bool loading = false;
  bool junk = false;                 // everything the screen lists is rebuildable junk
  bool operator==(const OverviewRow&) const = default;
};

// What the dashboard reads of one screen's model.
struct PaneFigures {
  bool loaded = false;
  bool loading = false;
  ByteCount total = 0;
  long items = 0;
};

// What it reads of the Trash model.
struct TrashFigures {
  bool loaded = false;
  bool denied = false;
  bool loading = false;
  bool sizing = false;
  ByteCount total = 0;
  long items = 0;
};

struct RowSources {
  std::map<Pane, PaneFigures> panes;  // a screen missing here has no model
  TrashFigures trash;
  std::map<std::string, ScanCache::Entry> cache;
  TimePoint now;
};

// One row per catalogue screen in catalogue order, then the Trash. A loaded model gives live
// figures checked now; otherwise the scan cache of earlier runs gives them, or nothing does.
std::vector<OverviewRow> buildRows(const RowSources& sources);

// Largest first, an unmeasured row counting -1, equal sizes keeping their order: a screen with
// 0 bytes comes before every unmeasured one.
std::vector<OverviewRow> sortRows(std::vector<OverviewRow> rows);

// The rows of one section, in the given order.
std::vector<OverviewRow> section(const std::vector<OverviewRow>& rows, bool junk);

// What the junk screens could free together, unmeasured ones counting 0.
ByteCount reclaimable(const std::vector<OverviewRow>& rows);

// The screens Scan All visits, one after another.
inline constexpr std::array<Pane, 14> scanOrder{
    Pane::clean, Pane::trash, Pane::system, Pane::simulators, Pane::toolchains, Pane::ide, Pane::docker,
    Pane::ai,    Pane::apps,  Pane::large,  Pane::git,        Pane::projects,   Pane::worktrees, Pane::dedupe,
};

}  // namespace orvane::screens
