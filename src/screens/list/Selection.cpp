/*
 * Writes and reads the `selected` flags of list items. applyRange and setGroup change flags
 * through the group's mutable items, then emit a single "items" change on that group. summarize
 * folds each group's counts together through operator+=, and toggleAll uses that total to pick on
 * or off. warnings and effects only read items. effects first collects the ids of every item in a
 * Trash group, then puts each item into one tally.
 */
#include "screens/list/Selection.h"

#include <algorithm>
#include <set>

#include "core/HistoryTally.h"

namespace orvane::screens::Selection {

// A range never crosses groups: an anchor in another group counts as none.
RangeSelection::Range rangeFor(const std::optional<Anchor>& anchor, const std::string& group, int index, int itemCount,
                               bool shift) {
  // `here` is false when there is no anchor or when it was set in another group, and then no
  // anchor index is passed on.
  const bool here = anchor && anchor->group == group;
  return RangeSelection::rangeFor(index, here ? std::optional<int>(anchor->index) : std::nullopt, shift, itemCount);
}

Anchor applyRange(OrvGroup& group, const std::optional<Anchor>& anchor, int index, bool on, bool shift) {
  auto& items = group.mutableItems();
  const int count = static_cast<int>(items.size());
  const RangeSelection::Range range = rangeFor(anchor, group.id, index, count, shift);
  // The loop is clamped to indexes 0 to count-1, so a range that runs past the items touches only
  // those that exist: range 3..9 over 5 items sets items 3 and 4.
  for (int i = std::max(range.first, 0); i <= range.last && i < count; ++i) items[i].selected = on;
  group.changed.emit("items");
  // The clicked index becomes the anchor even after a Shift range, so the next Shift click
  // measures from it.
  return {group.id, index};
}

void setGroup(OrvGroup& group, bool on) {
  for (auto& item : group.mutableItems()) item.selected = on;
  group.changed.emit("items");
}

Summary summarize(const std::vector<GroupPtr>& groups) {
  Summary summary;
  for (const auto& group : groups) summary += summarize(*group);
  return summary;
}

Summary& operator+=(Summary& sum, const Summary& more) {
  sum.items += more.items;
  sum.bytes += more.bytes;
  sum.selected += more.selected;
  sum.selectedBytes += more.selectedBytes;
  return sum;
}

Summary summarize(const OrvGroup& group) {
  Summary summary;
  for (const auto& item : group.items()) {
    ++summary.items;
    summary.bytes += item.freeable.value_or(0);
    // Unselected items add to `items` and `bytes` only, so `selectedBytes` never counts more items
    // than `bytes` does.
    if (!item.selected) continue;
    ++summary.selected;
    summary.selectedBytes += item.freeable.value_or(0);
  }
  return summary;
}

void toggleAll(const std::vector<GroupPtr>& groups) {
  // allSelected compares the two counts, so 3 of 5 selected gives on = true and selects all. With
  // no items, 0 == 0 gives on = false.
  const bool on = !summarize(groups).allSelected();
  for (const auto& group : groups) setGroup(*group, on);
}

std::vector<std::string> warnings(const std::vector<OrvItem>& items) {
  std::vector<std::string> found;
  for (const auto& item : items)
    if (item.warning) found.push_back(*item.warning);
  return found;
}

ListTexts::Effects effects(const std::vector<OrvItem>& items, const std::vector<GroupPtr>& groups) {
  // These are the ids of items in groups that lie in the Trash. An item passed in with one of
  // these ids counts as deleted for good.
  std::set<std::string> inTrash;
  for (const auto& group : groups)
    if (group->inTrash)
      for (const auto& item : group->items()) inTrash.insert(item.id);
  ListTexts::Effects found;
  for (const auto& item : items) {
    // The Trash test comes first, so an item of a Trash group counts as trashDeleted even if its
    // action is trash. Each item lands in exactly one of the four tallies.
    if (inTrash.count(item.id)) ++found.trashDeleted;
    else if (item.action.kind == OrvAction::Kind::trash || History::saysInTrash(item.restoreHint)) ++found.trashed;
    else if (item.warning) ++found.warned;
    else ++found.rebuildable;
  }
  return found;
}

}  // namespace orvane::screens::Selection
