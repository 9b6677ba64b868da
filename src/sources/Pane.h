#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace orvane {

// The application's screens. A pane is named by its row in the table of sources
// (sources/SourceTable.h), which gives its raw value, its title and its place in the sidebar: a
// pane added here needs a row there, and nothing else lists the panes.
enum class Pane {
  overview, clean, lens, trash, large, apps, system, projects, worktrees, git,
  simulators, toolchains, ide, docker, ai, dedupe, history,
};

// Every pane once, in the table's (the sidebar's) order.
const std::vector<Pane>& allPanes();

// The raw value names a screen in the environment (ORVANE_PANE) and keys its summary in the scan
// cache.
std::string_view rawValue(Pane pane);

// Exact, case-sensitive match against the raw values; anything else gives nothing.
std::optional<Pane> paneFromRaw(std::string_view text);

}  // namespace orvane
