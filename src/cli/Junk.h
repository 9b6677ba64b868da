#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "providers/general/JunkCategory.h"
#include "providers/general/JunkItem.h"

namespace orvane::CLI {

// One Smart Clean category with its measured paths (size above 0, largest first) and its note.
struct JunkResult {
  JunkCategory category;
  std::vector<JunkItem> items;
  std::optional<std::string> note;

  ByteCount total() const;
  bool safe() const;  // one of the categories `clean --safe` deletes
};

// Runs every finder and sizes every path, all categories in one parallel loop; one result per
// category in table order. `quiet` keeps the spinner off.
std::vector<JunkResult> scanJunk(bool quiet);

// The JSON object of one category (id, title, detail, safe, total, count, note, items).
nlohmann::json junkJSON(const JunkResult& result);

}  // namespace orvane::CLI
