#pragma once

#include <vector>

#include "core/Model.h"

namespace orvane {
class CleanupList;
}  // namespace orvane

namespace orvane::screens {

// Which parts the cleanup list screen shows for the state of its pane.
struct ListLayout {
  enum class Content {
    skeleton,  // the first scan runs: placeholder rows
    scan,      // never scanned: the screen's description and "Scan"
    allClear,  // scanned, and no shown group has an item or a note
    list,
  };

  struct Input {
    bool loaded = false;
    bool loading = false;
    int itemCount = 0;
    bool anyContent = false;  // a shown group has at least one item or a note
    bool result = false;      // the pane has the result line of its last removal and is not busy
  };

  bool header = false;  // while loading, or once loaded with at least one item
  Content content = Content::scan;
  // Once loaded: under the list when it has items, and under whatever shows while the last
  // removal's result stands, so a removal that empties the screen still says what it freed.
  bool footer = false;

  static ListLayout of(const Input& input);
  static Input inputOf(const CleanupList& pane, const std::vector<GroupPtr>& visible);
  bool operator==(const ListLayout&) const = default;
};

}  // namespace orvane::screens
