#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "screens/list/ListTexts.h"
#include "ui/design/RangeSelection.h"

// Writing the `selected` flags of a pane's items: one item, a Shift range inside one group, a
// whole group, or everything shown. Each write notifies the group's observers once.
namespace orvane::screens::Selection {

// Where the last checkbox change happened: the start of a Shift range.
struct Anchor {
  std::string group;
  int index = 0;
  bool operator==(const Anchor&) const = default;
};

// The items a checkbox change at `index` of `group` acts on: the one item, or with Shift held the
// items from the anchor to it when the anchor lies in the same group and still indexes an item.
RangeSelection::Range rangeFor(const std::optional<Anchor>& anchor, const std::string& group, int index, int itemCount,
                               bool shift);

// Sets the range's items to `on` and returns the new anchor (the changed item, Shift or not).
Anchor applyRange(OrvGroup& group, const std::optional<Anchor>& anchor, int index, bool on, bool shift);

// Sets every item of the group.
void setGroup(OrvGroup& group, bool on);

// Over the groups shown, in one pass: how many items and their freeable bytes, how many selected
// and theirs (a missing value counting 0).
struct Summary {
  int items = 0;
  ByteCount bytes = 0;
  int selected = 0;
  ByteCount selectedBytes = 0;
  bool allSelected() const { return selected == items; }
};
Summary summarize(const std::vector<GroupPtr>& groups);
Summary summarize(const OrvGroup& group);
Summary& operator+=(Summary& sum, const Summary& more);

// Select All selects every shown item unless all are selected, then Deselect All clears them.
void toggleAll(const std::vector<GroupPtr>& groups);

// The warnings of the items that carry one, in order.
std::vector<std::string> warnings(const std::vector<OrvItem>& items);

// What performing the items does to each, for the confirmation to say: an item of a group that
// lies in the Trash is deleted from it for good; one whose action moves it (or whose hint says it
// goes there) is moved to the Trash; any other is deleted, with or without a warning.
ListTexts::Effects effects(const std::vector<OrvItem>& items, const std::vector<GroupPtr>& groups);

}  // namespace orvane::screens::Selection
