#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The pieces of `text` between separators, empty pieces dropped ("a//b/" gives a, b).
std::vector<std::string> splitNonEmpty(std::string_view text, char separator);

// The pieces with `separator` between them ("a", "b" and ", " give "a, b").
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

// The word that agrees with a count in English, noun or verb: `one` for exactly 1, `many` for
// every other count, 0 included.
std::string_view agreeing(long long count, std::string_view one, std::string_view many);
// The count in digits and the noun that agrees with it: "0 items", "1 item", "2 items".
std::string counted(long long count, std::string_view one, std::string_view many);

// `text` with ASCII letters in lower case (other bytes, UTF-8 included, unchanged).
std::string lowercased(std::string text);

// `text` without leading and trailing characters from `blanks`.
std::string trim(std::string_view text, std::string_view blanks = " \t\r\n\v\f");

// The word as a reader would type it into a shell: as it is, or single-quoted when a character in
// it would mean something else to the shell (a blank, a quote, $, a glob, a redirection …).
std::string shellWord(const std::string& word);

}  // namespace orvane
