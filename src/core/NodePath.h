#pragma once

#include <string>
#include <vector>

#include "core/DiskScanner.h"

namespace orvane {

// The node's full path, computed on each call: the root's name, then "/" and each name below it
// (no second "/" after a root that is exactly "/").
std::string nodePath(const FSNode& node);

// The nodes from the root down to the node itself (a root yields a list of one).
std::vector<NodePtr> nodeAncestors(const NodePtr& node);

}  // namespace orvane
