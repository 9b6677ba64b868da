#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::platform {

// Reads an XML or binary property list into JSON values: dictionaries, arrays, strings, numbers
// and Booleans as they are; a date as {"date": seconds since 1970}; data as its length
// ({"dataLength": n}). Absent when the file is missing, too large or not a property list.
std::optional<nlohmann::json> readPlist(const std::string& path);
std::optional<nlohmann::json> parsePlist(const std::string& bytes);

}  // namespace orvane::platform
