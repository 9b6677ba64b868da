#include "core/LinkTally.h"

#include <algorithm>
#include <utility>

namespace orvane {

LinkTally::Change LinkTally::meet(const Entry& entry) {
  return add({entry.device, entry.fileID}, {1, entry.links, entry.size, entry.privateSize});
}

// The larger table takes in the smaller, so a file that climbs many levels before its last link
// is met is moved only a logarithmic number of times.
// Entries move as whole nodes, so a merge allocates nothing.
LinkTally::Change LinkTally::merge(LinkTally&& other) {
  if (other.open_.size() > open_.size()) std::swap(open_, other.open_);
  if (other.open_.empty()) return {};
  Change change;
  while (!other.open_.empty()) {
    auto moved = open_.insert(other.open_.extract(other.open_.begin()));
    if (moved.inserted) continue;
    auto step = add(moved.node.key(), moved.node.mapped());
    change.completed += step.completed;
    change.repeated += step.repeated;
  }
  return change;
}

// A link count that grew while the tree was being walked is taken at its highest, so a file that
// gained a link elsewhere is never taken for complete.
LinkTally::Change LinkTally::add(const Key& key, const Open& seen) {
  auto [at, added] = open_.try_emplace(key, seen);
  if (added) return {};
  Open& known = at->second;
  known.met += seen.met;
  known.links = std::max(known.links, seen.links);
  Change change{.repeated = seen.size};
  if (known.met >= known.links) {
    change.completed = known.privateSize;
    open_.erase(at);
  }
  return change;
}

}  // namespace orvane
