#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The pieces of `text` between separators, empty pieces dropped ("a//b/" gives a, b).
std::vector<std::string> splitNonEmpty(std::string_view text, char separator);

// `text` without leading and trailing characters from `blanks`.
std::string trim(std::string_view text, std::string_view blanks = " \t\r\n\v\f");

}  // namespace orvane
