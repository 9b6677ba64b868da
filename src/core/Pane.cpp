/*
 * Maps each screen to its raw text name and back, by position in a fixed table that follows the
 * enum's order.
 */
#include "core/Pane.h"

namespace orvane {

namespace {
// Indexed by the enum's value, so it must list names in exactly the enum's order.
constexpr std::array<std::string_view, 17> rawValues{
    "overview", "clean", "lens", "trash", "large", "apps", "system", "projects", "worktrees", "git",
    "simulators", "toolchains", "ide", "docker", "ai", "dedupe", "history",
};
}  // namespace

std::string_view rawValue(Pane pane) { return rawValues[static_cast<std::size_t>(pane)]; }

std::optional<Pane> paneFromRaw(std::string_view text) {
  for (Pane pane : allPanes)
    if (rawValue(pane) == text) return pane;
  return std::nullopt;
}

}  // namespace orvane
