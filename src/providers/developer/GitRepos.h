#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Model.h"

namespace orvane::GitRepos {

// The figures of one `git count-objects -v` report, in bytes and counts; 0 when missing.
struct Stats {
  std::int64_t looseSize = 0;
  std::int64_t looseCount = 0;
  std::int64_t packSize = 0;
  std::int64_t prunePackable = 0;
  std::int64_t garbageSize = 0;
  std::int64_t garbageCount = 0;
};

// Provider of the git repositories screen: repositories whose .git folder `git gc` would shrink.
ProviderResult load();

// The repository's item, or absent when it needs no cleanup or git can't inspect it. A repository
// whose settings keep git from running gets an item that says so, and git is not started.
std::optional<OrvItem> inspect(const std::string& repo, const std::string& git, bool hasLFS);

Stats parse(const std::string& report);

}  // namespace orvane::GitRepos
