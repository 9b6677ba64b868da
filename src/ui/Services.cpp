/*
 * Builds the two sets of services the application can start with. real() wires each callback to
 * the core, the platform and the disk rules, while samples() answers from fixed demonstration data
 * and turns the four shell switches off. Each returns a newly made set behind a shared pointer to
 * const, which callers then pass around as one. The cleanup sources follow the same split:
 * diskCleanups forwards each automatic cleanup to Rules, and sampleCleanups picks items out of the
 * sample groups of the matching screens.
 */
#include "ui/Services.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "core/Demo.h"
#include "core/HistoryTrace.h"
#include "demo/DemoData.h"
#include "platform/Paths.h"
#include "providers/general/JunkModel.h"
#include "providers/general/Rules.h"
#include "sources/SourceTable.h"

namespace orvane {

namespace {

// Flattens the items of every group `keep` accepts into one list, in the groups' order; if no
// group is accepted, the list is empty.
std::vector<OrvItem> itemsOf(const std::vector<GroupPtr>& groups, const std::function<bool(const OrvGroup&)>& keep) {
  std::vector<OrvItem> items;
  for (const auto& group : groups)
    if (keep(*group)) items.insert(items.end(), group->items().begin(), group->items().end());
  return items;
}

// The sample Smart Clean groups carry the categories' titles; building the categories reads no file.
std::set<std::string> safeTitles() {
  // The sample Smart Clean groups are matched by title, so the titles of the categories Rules
  // counts as safe are gathered here.
  std::set<std::string> titles;
  for (const auto& category : JunkModel::makeCategories())
    if (Rules::safeCategories().count(category.id)) titles.insert(category.title);
  return titles;
}

// Each cleanup is a lambda that calls Rules only when a run or a Quick Clean asks for it, so
// building the set reads nothing.
CleanupSources diskCleanups() {
  return {.smartClean = [] { return Rules::smartClean(); },
          .derivedData = [] { return Rules::derivedData(); },
          .projectLeftovers = [](int days) { return Rules::projectLeftovers(days); },
          .mergedWorktrees = [] { return Rules::mergedWorktrees(); }};
}

// The samples of the matching screens, whose actions do nothing and succeed, so a Quick Clean or
// Run Now shows what it would free.
CleanupSources sampleCleanups() {
  return {.smartClean =
              [] {
                // The titles are rebuilt on each call, and sample groups whose title is not among
                // them are left out.
                const auto titles = safeTitles();
                return itemsOf(Sources::samples(Pane::clean).groups, [&](const OrvGroup& group) { return titles.count(group.title) > 0; });
              },
          .derivedData = [] { return std::vector<OrvItem>{}; },
          .projectLeftovers =
              [](int days) {
                // Days are counted as 24-hour spans: 30 days puts the cutoff 720 hours before now.
                // A group with no last activity is never picked.
                const TimePoint cutoff = Clock::now() - std::chrono::hours(24) * days;
                return itemsOf(Sources::samples(Pane::projects).groups,
                               [&](const OrvGroup& group) { return group.lastActive && *group.lastActive < cutoff; });
              },
          .mergedWorktrees =
              [] {
                // Every sample worktree group is flattened, and then only the items that are
                // selected and carry no warning are kept.
                auto items = itemsOf(Sources::samples(Pane::worktrees).groups, [](const OrvGroup&) { return true; });
                std::erase_if(items, [](const OrvItem& item) { return !item.selected || item.warning; });
                return items;
              }};
}

}  // namespace

std::shared_ptr<const Services> Services::real() {
  auto made = std::make_shared<Services>();
  // Real lists come from the source's loader; the sample set uses the source's samples instead.
  made->provider = [](const Source& source) { return source.loader; };
  made->history = [] { return History::listing(); };
  made->clearHistory = [] { History::clear(); };
  made->home = platform::homeDir();
  // Access and the access problem are probed each time they are asked for, not once at start.
  made->access = [] { return fullDiskAccess(); };
  made->accessProblem = [] { return orvane::accessProblem(); };
  made->disk = [] { return DiskInfo::current(); };
  made->cleanups = diskCleanups();
  return made;
}

// Nothing real is read or changed: fixed samples, access always granted, no lock, no login entry,
// nothing online and no scheduler.
std::shared_ptr<const Services> Services::samples() {
  auto made = std::make_shared<Services>();
  made->provider = [](const Source& source) { return source.samples; };
  made->history = [] { return History::Read{.entries = DemoData::history()}; };
  made->clearHistory = [] {};
  made->home = Demo::sampleHome;
  made->access = [] { return true; };
  made->accessProblem = [] { return std::optional<AccessProblem>(); };
  made->disk = [] { return orvane::Demo::sampleDisk(); };
  made->cleanups = sampleCleanups();
  // These four switches default to true in the header; only the sample set turns them off.
  made->cleanupLock = false;
  made->loginItem = false;
  made->updates = false;
  made->background = false;
  return made;
}

}  // namespace orvane
