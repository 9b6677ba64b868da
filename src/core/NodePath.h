#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/DiskScanner.h"

namespace orvane {

// The node's full path, computed on each call: the root's name, then "/" and each name below it
// (no second "/" after a root that is exactly "/").
std::string nodePath(const FSNode& node);

// The node of the tree below `root` whose full path (nodePath) is `path`, the root itself for its
// own; null when no node of the tree has that path. Names are matched as they are, one component
// at a time, so "/a/bc" is never found under "/a/b".
NodePtr nodeAt(const NodePtr& root, const std::string& path);

// The nodes from the root down to the node itself (a root yields a list of one).
std::vector<NodePtr> nodeAncestors(const NodePtr& node);

// The nodes of `nodes` that lie inside no other of them: what acting on all of them acts on, each
// folder with what it holds.
std::vector<NodePtr> outermost(const std::set<NodePtr>& nodes);

}  // namespace orvane
