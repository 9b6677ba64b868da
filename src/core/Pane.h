#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

// The application's seventeen screens, in sidebar order. The raw value names a screen in the
// environment (ORVANE_PANE), keys its summary in the scan cache and keys the sample data.
enum class Pane {
  overview, clean, lens, trash, large, apps, system, projects, worktrees, git,
  simulators, toolchains, ide, docker, ai, dedupe, history,
};

inline constexpr std::array<Pane, 17> allPanes{
    Pane::overview, Pane::clean, Pane::lens, Pane::trash, Pane::large, Pane::apps,
    Pane::system, Pane::projects, Pane::worktrees, Pane::git, Pane::simulators,
    Pane::toolchains, Pane::ide, Pane::docker, Pane::ai, Pane::dedupe, Pane::history,
};

std::string_view rawValue(Pane pane);

// Exact, case-sensitive match against the raw values; anything else gives nothing.
std::optional<Pane> paneFromRaw(std::string_view text);

}  // namespace orvane
