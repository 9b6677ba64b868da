#pragma once

#include <optional>
#include <string>

// The checkbox rules the list screens share: Shift-click ranges from an anchor row and the
// three-state "select all" symbol. Plain functions of indices and counts.
namespace orvane::RangeSelection {

struct Range {
  int first = 0;
  int last = 0;  // included
  bool operator==(const Range&) const = default;
};

// The rows a checkbox change at `index` gives its new state: from the anchor to the row while
// Shift is held and the anchor is still one of the `count` rows, else the row alone.
Range rangeFor(int index, std::optional<int> anchor, bool shift, int count);

enum class Tick { none, some, all };
// `all` needs at least one row, every one of them selected.
Tick tickOf(int selected, int count);
// "square", "minus.square.fill" or "checkmark.square.fill".
std::string symbolOf(Tick tick);

// The hint beside the "select all" symbol, with the platform's names of the two shortcuts.
std::string hint(const std::string& selectAllKeys, const std::string& selectNoneKeys);

}  // namespace orvane::RangeSelection
