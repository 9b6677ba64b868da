#include "screens/overview/OverviewRow.h"

#include <algorithm>
#include <set>

#include "sources/SourceTable.h"

namespace orvane::screens {

namespace {

// Paths already counted, sorted, so that whether a path is one of them, lies inside one or holds
// one is a few look-ups rather than a pass over every item of every screen.
class CountedPaths {
 public:
  void add(const std::string& path) { paths_.insert(path); }

  bool overlaps(const std::string& path) const {
    if (paths_.count(path)) return true;
    // The counted paths inside this one sort together right after "<path>/".
    const std::string folder = path + "/";
    auto inside = paths_.lower_bound(folder);
    if (inside != paths_.end() && inside->starts_with(folder)) return true;
    // A counted path holding this one is one of its ancestors.
    for (auto slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1))
      if (paths_.count(path.substr(0, slash))) return true;
    return false;
  }

 private:
  std::set<std::string> paths_;
};

OverviewRow screenRow(const Source& screen, const RowSources& sources) {
  OverviewRow row{.pane = screen.pane, .title = screen.title, .icon = screen.symbol, .junk = screen.junk};
  auto model = sources.panes.find(screen.pane);
  auto cached = sources.cache.find(screen.raw);
  if (model != sources.panes.end() && model->second.loaded && model->second.unchecked) {
    row.unchecked = model->second.unchecked;
  } else if (model != sources.panes.end() && model->second.loaded) {
    row.bytes = model->second.total;
    row.inTrash = model->second.inTrash;
    row.items = model->second.items;
    row.checked = model->second.checked.value_or(sources.now);
  } else if (cached != sources.cache.end()) {
    row.bytes = cached->second.bytes;
    row.inTrash = cached->second.inTrash;
    row.items = cached->second.items;
    row.checked = cached->second.date;
  }
  row.loading = model != sources.panes.end() && model->second.loading;
  return row;
}

// The Trash model's figures stand only while it could read the Trash; its age is always the
// cache's, since the model keeps no date of its own.
OverviewRow trashRow(const RowSources& sources) {
  const Source& screen = Sources::of(Pane::trash);
  OverviewRow row{.pane = screen.pane, .title = screen.title, .icon = screen.symbol, .junk = screen.junk};
  const TrashFigures& trash = sources.trash;
  auto cached = sources.cache.find(screen.raw);
  if (trash.loaded && !trash.denied) {
    row.bytes = trash.total;
    row.items = trash.items;
  } else if (cached != sources.cache.end()) {
    row.bytes = cached->second.bytes;
    row.items = cached->second.items;
  }
  if (cached != sources.cache.end()) row.checked = cached->second.date;
  row.loading = trash.loading || trash.sizing;
  return row;
}

}  // namespace

std::vector<OverviewRow> buildRows(const RowSources& sources) {
  std::vector<OverviewRow> rows;
  for (const Source* screen : Sources::lists()) rows.push_back(screenRow(*screen, sources));
  rows.push_back(trashRow(sources));
  return rows;
}

std::vector<OverviewRow> sortRows(std::vector<OverviewRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const OverviewRow& a, const OverviewRow& b) {
    return a.bytes.value_or(-1) > b.bytes.value_or(-1);
  });
  return rows;
}

std::vector<OverviewRow> section(const std::vector<OverviewRow>& rows, bool junk) {
  std::vector<OverviewRow> chosen;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(chosen),
               [junk](const OverviewRow& row) { return row.junk == junk; });
  return chosen;
}

ByteCount reclaimable(const std::vector<OverviewRow>& rows, const std::map<Pane, std::vector<CountedItem>>& items) {
  // A saved figure has no paths to count once by: the share of the Trash each screen saved with
  // its figure is what keeps the Trash from counting twice after a restart.
  const bool trashCounted = std::any_of(rows.begin(), rows.end(), [](const OverviewRow& row) {
    return row.pane == Pane::trash && row.junk && row.bytes.has_value();
  });
  ByteCount sum = 0;
  std::vector<CountedItem> pooled;
  for (const OverviewRow& row : rows) {
    if (!row.junk) continue;
    auto live = items.find(row.pane);
    if (live == items.end()) {
      const ByteCount bytes = row.bytes.value_or(0);
      sum = plusBytes(sum, bytes - (trashCounted ? std::min(std::max<ByteCount>(row.inTrash, 0), std::max<ByteCount>(bytes, 0)) : 0));
      continue;
    }
    for (const CountedItem& item : live->second)
      if (!(trashCounted && item.inTrash)) pooled.push_back(item);
  }
  return plusBytes(sum, countedOnce(pooled));
}

ByteCount countedOnce(const std::vector<CountedItem>& items) {
  // Outer paths first, so an item holding others is the one that counts.
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto shortest = [&](std::size_t i) {
    std::size_t length = std::string::npos;
    for (const auto& path : items[i].paths) length = std::min(length, path.size());
    return length;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return shortest(a) < shortest(b); });
  CountedPaths counted;
  ByteCount sum = 0;
  for (std::size_t i : order) {
    const auto& paths = items[i].paths;
    if (std::any_of(paths.begin(), paths.end(), [&](const std::string& path) { return counted.overlaps(path); }))
      continue;
    for (const auto& path : paths) counted.add(path);
    sum = plusBytes(sum, items[i].bytes);
  }
  return sum;
}

}  // namespace orvane::screens
