#pragma once

#include <optional>
#include <string>

// The version feed that the update check reads: a small JSON object
//   {"version": "1.4.0", "url": "https://orvane.example/download"}
// naming the newest version and the page that offers it. Nothing in it is ever run or downloaded.
namespace orvane::UpdateFeed {

inline constexpr std::size_t sizeLimit = 64 * 1024;  // a feed is a few dozen bytes

struct Feed {
  std::string version;
  std::optional<std::string> url;  // only an http or https address; anything else is dropped
};

// Absent when the text is no such object or its version is not one to four dot-separated numbers.
std::optional<Feed> parse(const std::string& text);

// Whether `candidate` is a later version than `current`, number by number, a missing one counting 0.
bool newer(const std::string& candidate, const std::string& current);

// What a check tells the user.
struct Result {
  enum class Kind { upToDate, available, failed };
  Kind kind = Kind::failed;
  std::string message;
  std::optional<std::string> url;  // the page of an available version
};
Result outcome(const std::optional<Feed>& feed, const std::string& currentVersion);
Result failure(const std::string& reason);

}  // namespace orvane::UpdateFeed
