/*
 * Pure rules for the lens browser, with no widget state. A node is measured by allocated size or
 * by freeable space, and the same measure drives the list order, the treemap tiles and the bar
 * lengths. The selection helpers take the set by value and return the changed copy, so callers
 * assign the result back. The icon and root-delta lookups read only the node or change they are
 * given.
 */
#include "screens/lens/LensRules.h"

#include <algorithm>


namespace orvane::screens::LensRules {

ByteCount measure(const FSNode& node, bool realSpace) { return realSpace ? node.freeable : node.size; }

std::vector<NodePtr> sorted(const FSNode& folder, bool realSpace) {
  // The children are copied either way. In size mode they are returned in the tree's own order.
  // stable_sort keeps that order among items with equal freeable space.
  std::vector<NodePtr> items = folder.children;
  if (realSpace)
    std::stable_sort(items.begin(), items.end(), [](const NodePtr& a, const NodePtr& b) { return a->freeable > b->freeable; });
  return items;
}

std::vector<NodePtr> mapped(const std::vector<NodePtr>& items, bool realSpace, std::size_t limit) {
  std::vector<NodePtr> shown;
  for (const auto& item : items) {
    // The limit is checked before measuring, and items measuring 0 are skipped without counting
    // toward it.
    if (shown.size() >= limit) break;
    if (measure(*item, realSpace) > 0) shown.push_back(item);
  }
  return shown;
}

ByteCount barScale(const std::vector<NodePtr>& items, bool realSpace) {
  if (items.empty()) return 1;
  // The scale is taken from the first item, so it is the largest only when the items come largest
  // first. The floor of 1 keeps barWidth from dividing by zero.
  return std::max<ByteCount>(measure(*items.front(), realSpace), 1);
}

double barWidth(ByteCount measure, ByteCount scale) {
  // With measure 50 and scale 200 the bar is 50 × 80 / 200 = 20 points. With measure 0 it is the
  // 2-point floor.
  return std::max(static_cast<double>(measure) * barBox / static_cast<double>(std::max<ByteCount>(scale, 1)), 2.0);
}

std::set<NodePtr> applied(std::set<NodePtr> selection, const std::vector<NodePtr>& items, RangeSelection::Range range,
                          bool on) {
  // The range is clipped to the list at both ends, so a range with last below first changes
  // nothing. Inserting an already selected node leaves the set as it was.
  for (int i = std::max(range.first, 0); i <= range.last && i < static_cast<int>(items.size()); ++i) {
    if (on) selection.insert(items[i]);
    else selection.erase(items[i]);
  }
  return selection;
}

std::set<NodePtr> allApplied(std::set<NodePtr> selection, const std::vector<NodePtr>& items, bool on) {
  // With no items the range is {0, -1}, so the loop never runs and the selection comes back
  // unchanged.
  return applied(std::move(selection), items, {0, static_cast<int>(items.size()) - 1}, on);
}

int selectedAmong(const std::set<NodePtr>& selection, const std::vector<NodePtr>& items) {
  if (items.empty() || selection.empty()) return 0;
  // The items are one folder's children, and a folder may hold a million of them: when the
  // selection is the smaller side, count the selected nodes whose parent is that folder.
  if (selection.size() < items.size()) {
    // The first item's parent stands for the folder. If it has expired, folder is null and every
    // node fails the test, giving 0. For example, 3 selected among 1,000 items walks 3 nodes
    // rather than 1,000.
    const NodePtr folder = items.front()->parent.lock();
    return static_cast<int>(std::count_if(selection.begin(), selection.end(),
                                          [&](const NodePtr& n) { return folder && n->parent.lock() == folder; }));
  }
  return static_cast<int>(std::count_if(items.begin(), items.end(), [&](const NodePtr& n) { return selection.count(n) > 0; }));
}

bool movesSelection(const std::set<NodePtr>& selection, const NodePtr& node) {
  // A selection holding only this node gives false, so the menu then acts on the node alone.
  return selection.size() > 1 && selection.count(node) > 0;
}

std::string iconOf(const FSNode& node) {
  if (!node.isDir) return "doc.fill";
  return node.name.ends_with(".app") ? "app.fill" : "folder.fill";
}

std::optional<ByteCount> rootDelta(const std::vector<ScanChange>& changes, const std::string& rootName) {
  for (const auto& change : changes)
    if (change.path == rootName) return change.after - change.before;
  return std::nullopt;
}

}  // namespace orvane::screens::LensRules
