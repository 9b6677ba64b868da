#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"

namespace orvane::Worktrees {

// One worktree as `git worktree list --porcelain` lists it.
struct Entry {
  std::string path;
  std::optional<std::string> branch;  // without "refs/heads/", or "detached HEAD"
  bool locked = false;
  bool prunable = false;
};

// Provider of the worktrees screen: one group per repository with extra worktrees.
ProviderResult load();

// Entries in the order git listed them; blocks without a "worktree " line give none.
std::vector<Entry> parse(const std::string& porcelain);

}  // namespace orvane::Worktrees
