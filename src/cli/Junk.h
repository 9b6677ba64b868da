#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "providers/general/JunkCategory.h"
#include "providers/general/JunkItem.h"

namespace orvane::CLI {

// One Smart Clean category with its measured paths (size above 0, largest freeable first) and its
// note.
struct JunkResult {
  JunkCategory category;
  std::vector<JunkItem> items;
  std::optional<std::string> note;

  // What removing every item frees, as Smart Clean and the Trash count it on every face.
  ByteCount total() const;
  bool safe() const;  // one of the categories `clean --safe` deletes
};

// Runs every finder and sizes every path, all categories in one parallel loop; one result per
// category in table order. `quiet` keeps the spinner off.
std::vector<JunkResult> scanJunk(bool quiet);

// The JSON object of one category (id, title, detail, safe, total, count, note, items); an item
// has its path, size and freeable bytes.
nlohmann::json junkJSON(const JunkResult& result);

}  // namespace orvane::CLI
