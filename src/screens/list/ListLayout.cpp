/*
 * Decides which parts of the cleanup list screen show: of maps a few flags about the pane to a
 * header, a content kind and a footer, and inputOf derives those flags from the pane and the
 * groups currently shown.
 */
#include "screens/list/ListLayout.h"

#include <algorithm>

#include "core/CleanupList.h"

namespace orvane::screens {

ListLayout ListLayout::of(const Input& input) {
  ListLayout layout;
  // A loaded pane with zero items has no header, even when a group note fills the content.
  layout.header = input.loading || (input.loaded && input.itemCount >= 1);
  if (!input.loaded) layout.content = input.loading ? Content::skeleton : Content::scan;
  else layout.content = input.anyContent ? Content::list : Content::allClear;
  layout.footer = input.loaded && (input.itemCount >= 1 || input.result);
  return layout;
}

ListLayout::Input ListLayout::inputOf(const CleanupList& pane, const std::vector<GroupPtr>& visible) {
  int items = 0;
  for (const auto& group : visible) items += static_cast<int>(group->items().size());
  // A group with no items but a note still counts as content, so the screen lists it rather than
  // showing all clear.
  const bool any = std::any_of(visible.begin(), visible.end(),
                               [](const GroupPtr& group) { return !group->items().empty() || group->note(); });
  return {.loaded = pane.loaded(), .loading = pane.loading(), .itemCount = items, .anyContent = any,
          .result = pane.message().has_value() && !pane.busy()};
}

}  // namespace orvane::screens
