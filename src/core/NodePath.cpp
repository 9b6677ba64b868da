#include "core/NodePath.h"

#include <algorithm>
#include <unordered_map>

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

// The nodes of a selection mostly share their folders (a whole folder selected at once): whether
// a folder is one of `nodes` or lies inside one is worked out once per folder, so the footer that
// shows a selection's size doesn't climb to the root for each of its items.
std::vector<NodePtr> outermost(const std::set<NodePtr>& nodes) {
  std::unordered_map<const FSNode*, bool> inSelection;
  std::vector<const FSNode*> way;
  std::vector<NodePtr> kept;
  for (const NodePtr& node : nodes) {
    bool inside = false;
    way.clear();
    for (NodePtr at = node->parent.lock(); at; at = at->parent.lock()) {
      if (const auto known = inSelection.find(at.get()); known != inSelection.end()) {
        inside = known->second;
        break;
      }
      way.push_back(at.get());
      if (nodes.count(at) > 0) {
        inside = true;
        break;
      }
    }
    for (const FSNode* folder : way) inSelection[folder] = inside;
    if (!inside) kept.push_back(node);
  }
  return kept;
}

}  // namespace orvane
