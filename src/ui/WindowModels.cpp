#include "ui/WindowModels.h"

#include "core/ScanCache.h"
#include "sources/SourceTable.h"

namespace orvane {

DiskReading::DiskReading(std::function<DiskInfo()> read)
    : read_(read ? std::move(read) : [] { return DiskInfo::current(); }) {
  info = read_();
}

WindowModels::WindowModels(std::shared_ptr<const Services> services)
    : services(std::move(services)), disk(this->services->disk) {
  for (const Source* source : Sources::lists())
    panes[source->pane] = std::make_unique<CleanupList>(this->services->provider(*source), source->raw, source->historyCategory());
  trashObserver_ = trash.changed.connect([this](const std::string& property) {
    if (property == "sizing" || property == "loaded") trashMeasured();
  });
}

void WindowModels::trashMeasured() {
  CleanupList* smart = pane(Pane::clean);
  if (!smart || trash.sizing() || trash.loading() || !trash.loaded() || trash.denied()) return;
  if (smart->loading() || smart->busy() || comparedListing_ == trash.listing()) return;
  comparedListing_ = trash.listing();
  std::optional<ByteCount> shown;
  if (smart->loaded()) {
    shown = smart->trashTotal();
  } else {
    const auto cache = ScanCache::all();
    if (auto found = cache.find(std::string(rawValue(Pane::clean))); found != cache.end()) shown = found->second.inTrash;
  }
  if (shown && *shown != trash.total()) smart->load();
}

void WindowModels::follow(const Removals::Change& change) {
  for (auto& [which, model] : panes) model->follow(change);
  lens.follow(change);
  // A Trash remembered in the scan cache is read again as a cleanup screen's is, so the dashboard
  // never counts a Trash that gained an item as the empty one it last saw.
  if (trash.loaded() || ScanCache::all().count(std::string(rawValue(Pane::trash)))) trash.reload();
}

CleanupList* WindowModels::pane(Pane which) const {
  auto found = panes.find(which);
  return found == panes.end() ? nullptr : found->second.get();
}

}  // namespace orvane
