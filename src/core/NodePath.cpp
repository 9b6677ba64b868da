#include "core/NodePath.h"

#include <algorithm>

namespace orvane {

std::string nodePath(const FSNode& node) {
  auto parent = node.parent.lock();
  if (!parent) return node.name;
  std::string path = nodePath(*parent);
  if (path != "/") path += "/";
  return path + node.name;
}

std::vector<NodePtr> nodeAncestors(const NodePtr& node) {
  std::vector<NodePtr> chain;
  for (NodePtr at = node; at; at = at->parent.lock()) chain.push_back(at);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace orvane
