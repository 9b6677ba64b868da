#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Shell.h"
#include "platform/Types.h"

// What git says about one worktree; shared by the worktrees provider's two source files only.
namespace orvane::Worktrees {

// Whatever git couldn't check is absent: unknown, never "clean".
struct Findings {
  std::optional<long long> changes;  // uncommitted changes and untracked files
  std::optional<long long> ignored;  // ignored files and folders, which go with the worktree
  std::optional<long long> unpushed;
  // Over every checked-out submodule, nested ones included: local changes (ignored files too),
  // and commits that no remote of the submodule has. Absent when any of them couldn't be checked.
  struct Submodules {
    bool changes = false;
    bool unpushed = false;
  };
  std::optional<Submodules> submodules;
  std::optional<TimePoint> lastCommit;

  // Nothing would be lost with the worktree (given a remote): no change, no ignored file, no
  // commit missing from the remotes, here or in a submodule.
  bool clean() const;
};

// Runs git in `folder` ("-C folder" first), with the provider's time-out, while the paths of
// `named` hold what was listed there.
Shell::Result runGit(const std::string& git, const std::string& folder, std::vector<std::string> arguments,
                     const std::vector<platform::ListedPath>& named = {});

// Asks git about the worktree at `path`; `hasRemote` false skips the unpushed-commits query. Each
// query runs only while the paths of `named` hold what was listed there: the answers are then of
// the worktree that was listed.
Findings inspect(const std::string& git, const std::string& path, bool hasRemote,
                 const std::vector<platform::ListedPath>& named = {});

}  // namespace orvane::Worktrees
