#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The pieces of `text` between separators, empty pieces dropped ("a//b/" gives a, b).
std::vector<std::string> splitNonEmpty(std::string_view text, char separator);

// The pieces with `separator` between them ("a", "b" and ", " give "a, b").
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

// `text` with ASCII letters in lower case (other bytes, UTF-8 included, unchanged).
std::string lowercased(std::string text);

// `text` with its first byte in upper case when it is an ASCII letter ("caches" gives "Caches").
std::string capitalized(std::string text);

// `text` without leading and trailing characters from `blanks`.
std::string trim(std::string_view text, std::string_view blanks = " \t\r\n\v\f");

// The word written so that bash reads it back byte for byte, also pasted into an interactive
// shell with history expansion on: as it is when made only of characters known to be plain
// (ASCII letters and digits, and / . _ - + , : @ %), else in single quotes, or in $'…' with escapes
// when it holds a byte that isn't a visible character (a control character, a byte that isn't
// UTF-8, a character that doesn't show, such as a direction mark), so none can hide in the line.
std::string shellWord(const std::string& word);

}  // namespace orvane
