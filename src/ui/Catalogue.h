#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "core/Pane.h"

namespace orvane {

// One cleanup screen of the catalogue: everything the window needs to show it.
struct OrvScreen {
  // The bar above the list: a project-roots bar with or without the stale filter and advisor.
  enum class Bar { none, roots, rootsNoFilter, rootsAdvisor };

  Pane pane;
  std::string title;
  std::string icon;    // a symbol name (see Symbols)
  std::string blurb;   // shown on the screen's empty states
  std::string action;  // the removal button's label and the confirmation's verb
  Bar bar = Bar::none;
  bool junk = false;   // everything listed is reclaimable junk
  Provider provider;   // slow: only ever run through OrvPane::load
};

// The two constant tables; the catalogue order is cleanup then developer.
namespace Catalogue {
const std::vector<OrvScreen>& cleanup();
const std::vector<OrvScreen>& developer();
const std::vector<OrvScreen>& all();
// The row of a catalogue pane; none for overview, lens, trash and history.
const OrvScreen* row(Pane pane);
}  // namespace Catalogue

}  // namespace orvane
