#pragma once

#include <cstddef>
#include <functional>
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

// What reading a JSON array element by element came to.
enum class ArrayRead {
  whole,       // every element was handed on, and the array closed
  notAnArray,  // the text is no array (or a handler turned an element down)
  unreadable,  // a read failed
};

// Reads the JSON array in the open file `fd` and hands `element` the text of each element in
// order, a piece of the file at a time, so an array of any length is read in bounded memory. The
// text is only split here, at the commas between elements (strings and nesting are followed);
// each element is left to the handler to parse, which returns false for one that doesn't. An
// element longer than `longest` bytes comes as `overlong` with no text.
ArrayRead forEachElement(int fd, std::size_t longest,
                         const std::function<bool(std::string_view text, bool overlong)>& element);

}  // namespace orvane::platform
