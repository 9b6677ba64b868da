#include "screens/overview/OverviewRow.h"

#include <algorithm>

#include "ui/Catalogue.h"

namespace orvane::screens {

namespace {

OverviewRow screenRow(const OrvScreen& screen, const RowSources& sources) {
  OverviewRow row{.pane = screen.pane, .title = screen.title, .icon = screen.icon, .junk = screen.junk};
  auto model = sources.panes.find(screen.pane);
  auto cached = sources.cache.find(std::string(rawValue(screen.pane)));
  if (model != sources.panes.end() && model->second.loaded) {
    row.bytes = model->second.total;
    row.items = model->second.items;
    row.checked = sources.now;
  } else if (cached != sources.cache.end()) {
    row.bytes = cached->second.bytes;
    row.items = cached->second.items;
    row.checked = cached->second.date;
  }
  row.loading = model != sources.panes.end() && model->second.loading;
  return row;
}

// The Trash model's figures stand only while it could read the Trash; its age is always the
// cache's, since the model keeps no date of its own.
OverviewRow trashRow(const RowSources& sources) {
  OverviewRow row{.pane = Pane::trash, .title = "Trash", .icon = "trash", .junk = true};
  const TrashFigures& trash = sources.trash;
  auto cached = sources.cache.find(std::string(rawValue(Pane::trash)));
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
  for (const OrvScreen& screen : Catalogue::all()) rows.push_back(screenRow(screen, sources));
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

ByteCount reclaimable(const std::vector<OverviewRow>& rows) {
  ByteCount sum = 0;
  for (const OverviewRow& row : rows)
    if (row.junk) sum += row.bytes.value_or(0);
  return sum;
}

}  // namespace orvane::screens
