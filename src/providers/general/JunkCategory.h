#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// What a finder found just now: absolute paths, or a sentence shown in their place.
struct FinderResult {
  std::vector<std::string> paths;
  std::optional<std::string> note;
};

// One Smart Clean category. Its finder only lists; sizing and deleting are the caller's work, and
// the caller keeps what the finder returned (the category holds no results of its own).
struct JunkCategory {
  std::string id;
  std::string title;
  std::string detail;
  std::string icon;
  bool defaultSelected = true;
  std::function<FinderResult()> finder;
  // What the history says of a deleted item: how it comes back. Empty where nothing brings it back
  // (what is deleted from the Trash).
  std::string restoreHint;
  // Where the category's items come back in different ways: the hint of the item at a path.
  std::function<std::string(const std::string& path)> hintOf;

  std::string hintFor(const std::string& path) const { return hintOf ? hintOf(path) : restoreHint; }
};

}  // namespace orvane
