#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Listing.h"

namespace orvane::platform {

// What a visit tells a tree walk.
enum class Step {
  next,  // go on (and into the entry, when it is a folder)
  skip,  // go on, but not into this folder
  stop,  // end the walk
};

// How a tree walk ended.
enum class WalkEnd { done, stopped, tooMany };

struct TreeWalkOptions {
  ListingOptions listing;
};

// Visits every entry below `folder` (the folder itself followed when it is a link, no link below
// it: each folder is reached from `folder`'s descriptor following no link on the way, so one swapped
// for a link after its parent was listed is passed over), handing `visit` the entry's path relative to `folder` and the entry as the listing gives
// it, its mount told on any kernel (0 when it can't be). Each folder's listing is read and closed
// before any of it is visited, so a walk holds one descriptor at a time however deep it goes.
// Each entry spends one of `budget`; a walk that runs out of it, or meets folders nested deeper
// than a tree that isn't made to hold the walk, ends with tooMany. A folder that can't be listed
// is passed over.
WalkEnd walkTree(const std::string& folder, long& budget,
                 const std::function<Step(const std::string& relative, const Entry& entry)>& visit,
                 TreeWalkOptions options = {});

// The mount that `path` (not followed when it is a link) lies on, numbered as Entry::mount.
// Absent when it can't be looked at.
std::optional<std::uint64_t> mountAt(const std::string& path);

}  // namespace orvane::platform
