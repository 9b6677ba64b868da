#include "core/NodePath.h"

#include <algorithm>

#include "platform/Paths.h"

namespace orvane {

std::string nodePath(const FSNode& node) {
  auto parent = node.parent.lock();
  if (!parent) return node.name;
  std::string path = nodePath(*parent);
  if (path != "/") path += "/";
  return path + node.name;
}

NodePtr nodeAt(const NodePtr& root, const std::string& path) {
  if (!root) return nullptr;
  const std::string& top = root->name;
  if (path == top) return root;
  if (!platform::isInside(path, top)) return nullptr;
  NodePtr node = root;
  for (const auto& part : platform::splitPath(path.substr(top.size()))) {
    auto found = std::find_if(node->children.begin(), node->children.end(),
                              [&](const NodePtr& child) { return child->name == part; });
    if (found == node->children.end()) return nullptr;
    node = *found;
  }
  return node;
}

std::vector<NodePtr> nodeAncestors(const NodePtr& node) {
  std::vector<NodePtr> chain;
  for (NodePtr at = node; at; at = at->parent.lock()) chain.push_back(at);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::vector<NodePtr> outermost(const std::set<NodePtr>& nodes) {
  std::vector<NodePtr> kept;
  for (const NodePtr& node : nodes) {
    bool inside = false;
    for (NodePtr at = node->parent.lock(); at && !inside; at = at->parent.lock()) inside = nodes.count(at) > 0;
    if (!inside) kept.push_back(node);
  }
  return kept;
}

}  // namespace orvane
