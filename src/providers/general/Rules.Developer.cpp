#include <algorithm>
#include <chrono>

#include "core/Shell.h"
#include "providers/developer/Projects.h"
#include "providers/developer/Worktrees.h"
#include "providers/general/Rules.h"

namespace orvane::Rules {

namespace {

constexpr double verifyTimeout = 20, ancestorTimeout = 30;

bool gitSucceeds(const std::string& git, const std::vector<std::string>& arguments, double timeout) {
  return Shell::run(git, arguments, timeout).code == 0;
}

std::string baseBranch(const std::string& git, const std::string& repository) {
  for (const char* candidate : {"origin/HEAD", "origin/main", "origin/master", "main", "master"})
    if (gitSucceeds(git, {"-C", repository, "rev-parse", "--verify", "--quiet", candidate}, verifyTimeout))
      return candidate;
  return {};
}

bool passesFilter(const OrvItem& item) { return item.selected && !item.warning && item.revealPath; }

}  // namespace

std::vector<OrvItem> projectLeftovers(int days, TimePoint now) {
  // A century back is as good as never, and further the clock can't count.
  const long long seconds = std::min(days, 36'600) * 86'400LL;
  const TimePoint cutoff = now - std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds));
  std::vector<OrvItem> items;
  // What the screen would pre-select at the user's days, and only what the user's own markers make
  // a project.
  for (const auto& group : Projects::loadUnattended(cutoff).groups)
    if (group->lastActive && *group->lastActive < cutoff)
      std::copy_if(group->items().begin(), group->items().end(), std::back_inserter(items),
                   [](const OrvItem& item) { return item.selected; });
  return items;
}

std::vector<OrvItem> projectLeftovers(int days) { return projectLeftovers(days, Clock::now()); }

// Repositories are taken one after another: each may run several git commands with long time-outs.
std::vector<OrvItem> mergedWorktrees() {
  auto git = Shell::which("git");
  if (!git) return {};
  std::vector<OrvItem> kept;
  for (const auto& group : Worktrees::load().groups) {
    const std::string base = baseBranch(*git, group->id);
    if (base.empty()) continue;
    for (const auto& item : group->items()) {
      if (!passesFilter(item)) continue;
      if (!gitSucceeds(*git, {"-C", *item.revealPath, "merge-base", "--is-ancestor", "HEAD", base}, ancestorTimeout))
        continue;
      OrvItem removable = item;
      removable.action = Worktrees::removalWhileClean(*git, group->id, *item.revealPath, item.action.named);
      kept.push_back(std::move(removable));
    }
  }
  return kept;
}

}  // namespace orvane::Rules
