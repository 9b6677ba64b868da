#include "ui/WindowModels.h"

#include "core/Demo.h"
#include "demo/Demo.h"

namespace orvane {

Provider providerFor(const OrvScreen& screen) {
  if (Demo::on()) return Demo::provider(screen.pane);
  return screen.provider;
}

WindowModels::WindowModels() {
  for (const OrvScreen& screen : Catalogue::all())
    panes[screen.pane] = std::make_unique<OrvPane>(providerFor(screen), std::string(rawValue(screen.pane)));
}

void WindowModels::follow(const Removals::Change& change) {
  for (auto& [which, model] : panes) model->follow(change);
  lens.follow(change);
  if (trash.loaded()) trash.load();
}

OrvPane* WindowModels::pane(Pane which) const {
  auto found = panes.find(which);
  return found == panes.end() ? nullptr : found->second.get();
}

}  // namespace orvane
