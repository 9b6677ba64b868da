/*
 * Builds one OrvPane per screen, keyed by its pane. In demonstration mode each pane loads demo
 * data, or an empty result when no demo data is built in. pane gives null for a pane that has
 * none.
 */
#include "app/WindowModels.h"

#include "core/Demo.h"
#if __has_include("demo/Demo.h")
#include "demo/Demo.h"
#define ORVANE_HAS_DEMO_DATA 1
#endif

namespace orvane {

Provider providerFor(const OrvScreen& screen) {
#ifdef ORVANE_HAS_DEMO_DATA
  if (Demo::on()) return Demo::provider(screen.pane);
#else
  if (Demo::on()) return [] { return ProviderResult{}; };
#endif
  return screen.provider;
}

WindowModels::WindowModels() {
  for (const OrvScreen& screen : Screens::all())
    panes[screen.pane] = std::make_unique<OrvPane>(providerFor(screen), std::string(rawValue(screen.pane)));
}

OrvPane* WindowModels::pane(Pane which) const {
  auto found = panes.find(which);
  return found == panes.end() ? nullptr : found->second.get();
}

}  // namespace orvane
