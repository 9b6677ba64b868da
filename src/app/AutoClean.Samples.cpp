/*
 * Feeds the auto-clean rules from the demonstration's sample groups instead of the disk. Each
 * source filters one pane's groups and flattens the kept groups' items, keeping the groups' order.
 * DerivedData has no sample items.
 */
#include <algorithm>
#include <chrono>
#include <set>

#include "app/AutoClean.h"
#include "demo/Demo.h"
#include "providers/general/JunkModel.h"
#include "providers/general/Rules.h"

namespace orvane::AutoClean {

namespace {

std::vector<OrvItem> itemsOf(const std::vector<GroupPtr>& groups, const std::function<bool(const OrvGroup&)>& keep) {
  std::vector<OrvItem> items;
  for (const auto& group : groups)
    if (keep(*group)) items.insert(items.end(), group->items().begin(), group->items().end());
  return items;
}

// The sample Smart Clean groups carry the categories' titles; building the categories reads no file.
std::set<std::string> safeTitles() {
  std::set<std::string> titles;
  for (const auto& category : JunkModel::makeCategories())
    if (Rules::safeCategories().count(category.id)) titles.insert(category.title);
  return titles;
}

}  // namespace

Sources sampleSources() {
  return {.smartClean =
              [] {
                const auto titles = safeTitles();
                return itemsOf(Demo::groups(Pane::clean), [&](const OrvGroup& group) { return titles.count(group.title) > 0; });
              },
          .derivedData = [] { return std::vector<OrvItem>{}; },
          .projectLeftovers =
              [](int days) {
                // The cutoff is whole days before now. With 30 days, a group last active 31 days
                // ago is kept, while one active yesterday is not, and neither is one with no
                // activity date.
                const TimePoint cutoff = Clock::now() - std::chrono::hours(24) * days;
                return itemsOf(Demo::groups(Pane::projects),
                               [&](const OrvGroup& group) { return group.lastActive && *group.lastActive < cutoff; });
              },
          .mergedWorktrees =
              [] {
                auto items = itemsOf(Demo::groups(Pane::worktrees), [](const OrvGroup&) { return true; });
                // Only items that are already selected and carry no warning are handed to the run,
                // so a flagged sample worktree is never taken.
                std::erase_if(items, [](const OrvItem& item) { return !item.selected || item.warning; });
                return items;
              }};
}

}  // namespace orvane::AutoClean
