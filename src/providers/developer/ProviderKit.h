#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/DiskScanner.h"
#include "core/Model.h"
#include "platform/Roots.h"

namespace orvane::ProviderKit {

// The user's home folder. Read from the platform on each call rather than cached, so a process
// whose home changes (a test's fixture home) never mixes two homes; in the app it never changes.
std::string home();

// Names of a folder's entries that don't begin with ".", unsorted; empty when it can't be listed.
std::vector<std::string> children(const std::string& folder);

// Names of all of a folder's entries, hidden ones included; empty when it can't be listed.
std::vector<std::string> allChildren(const std::string& folder);

// Numeric order of version texts taken from folder names: digit runs compare as numbers, a
// missing position counts 0, and of two texts with equal numbers the longer one orders first.
bool versionLess(const std::string& a, const std::string& b);

// Allocated and freeable bytes of each group of paths, summed per group (a file hard-linked only
// between paths of one group counts once, as freeable), all paths measured in one parallel loop
// so one large folder doesn't hold up the rest.
std::vector<DiskScanner::Usage> measure(const std::vector<std::vector<std::string>>& groups);

// Each path as it is now (Road::listing), then its figures, all paths in one parallel loop: what
// OrvItem::measured takes of a path the list measured, listed before it was measured.
std::vector<Measuring> listedAndMeasured(const std::vector<std::string>& paths);

// Items by freeable bytes, largest first, absent counting 0; equal savings keep their order.
std::vector<OrvItem> bySavings(std::vector<OrvItem> items);

// Groups by total freeable bytes, largest first; equal totals keep their order.
std::vector<GroupPtr> byTotal(std::vector<GroupPtr> groups);

// The note of a screen that needs git where none is on the search path: "Git isn't installed.
// Install it with your package manager (for example, sudo apt install git) to manage worktrees."
std::string gitMissing(const std::string& toDoWhat);

// Where the roots among `roots` that a link of the user's takes elsewhere lie (platform/Roots.h),
// for a listing to say once: "Through links: ~/.cache → /mnt/big/cache." Absent when none does.
std::optional<std::string> linkedRoots(const std::vector<platform::TrustedRoot>& roots, const std::string& homePath);

}  // namespace orvane::ProviderKit
