#pragma once

#include <set>
#include <string>

namespace orvane::Rules {

// Smart Clean categories that may be cleaned without asking about each item: never the Trash or
// the installers in Downloads.
const std::set<std::string>& safeCategories();

}  // namespace orvane::Rules
