/*
 * Answers pane questions from the table of sources by scanning it linearly, so allPanes follows
 * the table's (sidebar) order rather than the enum's, and an unknown raw value yields nothing.
 */
#include "sources/Pane.h"

#include "sources/SourceTable.h"

namespace orvane {

const std::vector<Pane>& allPanes() {
  static const std::vector<Pane> panes = [] {
    std::vector<Pane> listed;
    for (const Source& source : Sources::all()) listed.push_back(source.pane);
    return listed;
  }();
  return panes;
}

std::string_view rawValue(Pane pane) { return Sources::of(pane).raw; }

std::optional<Pane> paneFromRaw(std::string_view text) {
  for (const Source& source : Sources::all())
    if (source.raw == text) return source.pane;
  return std::nullopt;
}

}  // namespace orvane
