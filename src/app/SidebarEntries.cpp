#include "app/SidebarEntries.h"

#include "platform/Format.h"
#include "ui/Catalogue.h"

namespace orvane {

namespace {

SidebarEntry header(std::string title) { return {SidebarEntry::Kind::header, std::move(title)}; }

SidebarEntry row(Pane pane, bool badge) {
  PaneLabel label = paneLabel(pane);
  return {SidebarEntry::Kind::row, label.title, label.symbol, pane, badge};
}

}  // namespace

std::vector<SidebarEntry> sidebarEntries() {
  const auto& cleanup = Catalogue::cleanup();
  std::vector<SidebarEntry> entries{row(Pane::overview, false), header("Cleanup"), row(cleanup.front().pane, true),
                                    row(Pane::lens, false), row(Pane::trash, true)};
  for (std::size_t i = 1; i < cleanup.size(); ++i) entries.push_back(row(cleanup[i].pane, true));
  entries.push_back(header("Developer"));
  for (const OrvScreen& screen : Catalogue::developer()) entries.push_back(row(screen.pane, true));
  entries.push_back(header(""));
  entries.push_back(row(Pane::history, false));
  return entries;
}

ByteCount badgeBytes(Pane pane, const OrvPane* model, const std::map<std::string, ScanCache::Entry>& cache) {
  if (model && model->loaded()) return model->total();
  auto cached = cache.find(std::string(rawValue(pane)));
  return cached == cache.end() ? 0 : cached->second.bytes;
}

std::optional<std::string> badgeText(ByteCount bytes) {
  if (bytes < 1'000'000) return std::nullopt;
  return byteFormatter(bytes);
}

}  // namespace orvane
