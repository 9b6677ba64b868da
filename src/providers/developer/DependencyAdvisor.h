#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Model.h"

namespace orvane {

struct AdvisorRow {
  std::string project;  // the title of the project's group
  std::string manager;  // "pnpm", "bun", "yarn", "npm", or "mixed"
  ByteCount size = 0;   // freeable bytes of the project's node_modules folders
};

struct AdvisorReport {
  std::vector<AdvisorRow> rows;   // largest first
  ByteCount duplicatedTotal = 0;  // real space of every node_modules folder not managed by pnpm
  ByteCount uniqueTotal = 0;      // one copy of each distinct package version in those folders
  long packages = 0;              // package folders read, copies counted each time
  // Whether any of those folders lies on a volume that can clone files, so that copies of one
  // package may already share their blocks.
  bool clonesPossible = false;
};

// How much a shared package store would save across the projects' node_modules folders.
namespace DependencyAdvisor {

// Reads the projects screen's groups; `progress` is called from worker threads every 500 folders.
AdvisorReport analyze(const std::vector<GroupPtr>& projects, const std::function<void(long)>& progress);

// "pnpm", "bun", "yarn" or "npm", from the lock files beside the folder and up to five above.
std::string manager(const std::string& nodeModules);

// Package folders of a node_modules tree, scoped and nested ones included. Nested node_modules
// folders are entered only when they are real directories, each at most once.
std::vector<std::string> packages(const std::string& nodeModules);

// Allocated bytes of a package folder, leaving out its own nested node_modules.
ByteCount ownSize(const std::string& folder);

}  // namespace DependencyAdvisor

}  // namespace orvane
