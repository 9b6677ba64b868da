#include "ui/design/RangeSelection.h"

#include <algorithm>

namespace orvane::RangeSelection {

Range rangeFor(int index, std::optional<int> anchor, bool shift, int count) {
  // An anchor left behind by a longer list (before a search narrowed it) is no starting point.
  if (shift && anchor && *anchor >= 0 && *anchor < count) return {std::min(*anchor, index), std::max(*anchor, index)};
  return {index, index};
}

Tick tickOf(int selected, int count) {
  if (count > 0 && selected == count) return Tick::all;
  return selected > 0 ? Tick::some : Tick::none;
}

std::string symbolOf(Tick tick) {
  switch (tick) {
    case Tick::none: return "square";
    case Tick::some: return "minus.square.fill";
    case Tick::all: return "checkmark.square.fill";
  }
  return "square";
}

std::string hint(const std::string& selectAllKeys, const std::string& selectNoneKeys) {
  return "Shift-click to select a range · " + selectAllKeys + " all · " + selectNoneKeys + " none";
}

}  // namespace orvane::RangeSelection
