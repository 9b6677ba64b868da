#pragma once

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ScanCache.h"
#include "platform/Failure.h"
#include "platform/Types.h"
#include "sources/Pane.h"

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
  ByteCount inTrash = 0;             // of bytes, what lies in the Trash (Smart Clean's Trash category)
  // Why the screen couldn't look ("Docker isn't running"), when it couldn't: then it has no figures.
  std::optional<Failure> unchecked;
  bool loading = false;
  bool junk = false;                 // everything the screen lists is rebuildable junk
  bool operator==(const OverviewRow&) const = default;
};

// What the dashboard reads of one screen's model.
struct PaneFigures {
  bool loaded = false;
  bool loading = false;
  ByteCount total = 0;
  ByteCount inTrash = 0;  // of total
  long items = 0;
  std::optional<TimePoint> checked;  // when its last load ended
  std::optional<Failure> unchecked;  // what kept its last load from looking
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

// One thing a screen lists, as the dashboard counts it: the paths removing it deletes (none for
// what a tool removes by name, such as a Docker image) and its freeable bytes.
struct CountedItem {
  std::vector<std::string> paths;
  ByteCount bytes = 0;
  bool inTrash = false;  // an item of the Trash listed by another screen than the Trash's
};

struct RowSources {
  std::map<Pane, PaneFigures> panes;  // a screen missing here has no model
  TrashFigures trash;
  std::map<std::string, ScanCache::Entry> cache;
  TimePoint now;
  // The items behind each live figure (the loaded screens and the readable Trash), so that what
  // two screens list is counted once.
  std::map<Pane, std::vector<CountedItem>> items;
};

// One row per cleanup list in the table of sources' order, then the Trash. A loaded model gives live
// figures checked now; otherwise the scan cache of earlier runs gives them, or nothing does.
std::vector<OverviewRow> buildRows(const RowSources& sources);

// Largest first, an unmeasured row counting -1, equal sizes keeping their order: a screen with
// 0 bytes comes before every unmeasured one.
std::vector<OverviewRow> sortRows(std::vector<OverviewRow> rows);

// The rows of one section, in the given order.
std::vector<OverviewRow> section(const std::vector<OverviewRow>& rows, bool junk);

// A sum of figures that stops at the largest (or smallest) count rather than wrapping round: a
// figure read back from the scan cache may be anything.
inline ByteCount plusBytes(ByteCount sum, ByteCount bytes) {
  ByteCount result = 0;
  if (!__builtin_add_overflow(sum, bytes, &result)) return result;
  return bytes > 0 ? std::numeric_limits<ByteCount>::max() : std::numeric_limits<ByteCount>::min();
}

// What the junk screens could free together, unmeasured ones counting 0. The rows whose items are
// given count their items through countedOnce, all together; the others count their figure. Once
// the Trash's row has a figure it stands for everything in the Trash: what other screens list of
// it counts there, left out of their items and of their figures alike, so a saved scan adds up to
// what the same screens scanned now give.
ByteCount reclaimable(const std::vector<OverviewRow>& rows, const std::map<Pane, std::vector<CountedItem>>& items = {});

// The bytes of the items with every path counted once: the same path listed twice (a trashed file
// on the Trash screen and in Smart Clean), or one inside another's (an IDE version's caches inside
// a cache folder offered whole). Of such items the one with the shortest path counts (the first
// given, among equals) and the rest count nothing, so the sum never exceeds what removing them all
// frees: an item some of whose paths another counts is left out whole, since its bytes can't be
// split by path.
ByteCount countedOnce(const std::vector<CountedItem>& items);

}  // namespace orvane::screens
