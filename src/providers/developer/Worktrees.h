#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "platform/Mounts.h"

namespace orvane::Worktrees {

// One worktree as `git worktree list --porcelain` lists it.
struct Entry {
  std::string path;
  std::optional<std::string> branch;  // without "refs/heads/", or "detached HEAD"
  std::optional<std::string> head;    // the commit checked out
  bool locked = false;
  bool prunable = false;
};

// Provider of the worktrees screen: one group per repository with extra worktrees.
ProviderResult load();

// Where load() learns which disks are configured and which are mounted, to tell a worktree
// deleted by hand from one whose disk is away. Tests point these at fixtures; nullopt restores
// the system's.
void setMountSources(std::optional<platform::MountSources> sources);

// The removal for cleanups that don't ask: just before acting it asks git again and removes the
// worktree only while nothing would be lost with it (no change, no ignored file, nothing missing
// from a remote, here or in a submodule), and without --force, so git itself refuses a worktree
// that changed in between. One whose status can't be read now is left in place, and so is one
// whose folder, or its repository's, is no longer what `named` says was listed (the listed
// item's OrvAction::named).
OrvAction removalWhileClean(const std::string& git, const std::string& repository, const std::string& path,
                            const std::vector<platform::ListedPath>& named);

// Entries in the order git listed them; blocks without a "worktree " line give none.
std::vector<Entry> parse(const std::string& porcelain);

}  // namespace orvane::Worktrees
