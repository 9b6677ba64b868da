#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::platform {

// Orvane's own files (settings, history, scan snapshots) nest three levels at most. The margin is
// room for what a later version may add; it also bounds every recursion over a value read from
// them (nlohmann's dump, copy and comparison recurse), so a file nested a hundred thousand deep
// can't overflow the stack of whoever later writes or copies what was read.
inline constexpr int ownJsonDepth = 16;

// Whether the arrays and objects of `text` nest no deeper than `depth`. Only brackets outside
// strings are counted; the parser rejects whatever else is wrong with the text.
bool nestsWithin(std::string_view text, int depth);

// The JSON value of one of Orvane's own files: discarded when the text doesn't parse or nests
// deeper than `depth`, which readers treat as a damaged file.
template <class Json = nlohmann::json>
Json parseOwnJson(std::string_view text, int depth = ownJsonDepth) {
  if (!nestsWithin(text, depth)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, false);
}

}  // namespace orvane::platform
