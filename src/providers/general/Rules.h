#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/Model.h"

// The automatic cleanups: what each kind would remove now, as items ready to perform. The sources
// decide what may go and delete nothing themselves; they look at the disk (or ask a provider) when
// called, may take long, and keep no state.
namespace orvane::Rules {

// Smart Clean categories that may be cleaned without asking about each item: never the Trash or
// the installers in Downloads.
const std::set<std::string>& safeCategories();

// Every path of the safe Smart Clean categories, category by category in table order, each sized
// and deleted through the removal guard. No size filter and no removal of duplicate paths.
std::vector<OrvItem> smartClean();

// One item per entry of Xcode's DerivedData folder, hidden ones included; none when the folder
// can't be listed.
std::vector<OrvItem> derivedData();

// The items the projects screen would pre-select with `days` in place of its 30: those of every
// project last active more than `days` days before `now`, as an unattended removal sees projects
// (Projects::loadUnattended: only the user's own markers count, a folder touched lately is active);
// a project with no known activity is never taken.
std::vector<OrvItem> projectLeftovers(int days, TimePoint now);
std::vector<OrvItem> projectLeftovers(int days);

// The linked worktrees that the worktrees provider selects and warns nothing about, whose HEAD
// is already in the repository's base branch. Their removal asks git again just before and never
// forces (see Worktrees::removalWhileClean). None without git.
std::vector<OrvItem> mergedWorktrees();

}  // namespace orvane::Rules
