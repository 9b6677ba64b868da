/*
 * Reads a small JSON version feed, checks that its version is dotted numbers, and turns the feed
 * and the running version into what the user is told. parse keeps an address only when it is http
 * or https. newer compares versions number by number. outcome maps a missing feed to a failure, an
 * equal or older version to up to date, and a later one to available with its page.
 */
#include "app/UpdateFeed.h"

#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Text.h"

namespace orvane::UpdateFeed {

namespace {

std::optional<std::vector<long>> numbers(const std::string& version) {
  auto parts = splitNonEmpty(version, '.');
  // A leading, trailing or doubled dot is refused outright, so "1..2" or ".1" never yields an
  // empty part.
  if (parts.empty() || parts.size() > 4 || version.front() == '.' || version.back() == '.' ||
      version.find("..") != std::string::npos)
    return std::nullopt;
  std::vector<long> values;
  for (const auto& part : parts) {
    long value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // At most nine digits, so each number stays below one billion and fits a long.
    if (error != std::errc() || end != part.data() + part.size() || part.size() > 9) return std::nullopt;
    values.push_back(value);
  }
  return values;
}

bool webAddress(const std::string& url) {
  const std::string lower = lowercased(url.substr(0, 8));
  return lower.starts_with("https://") || lower.starts_with("http://");
}

}  // namespace

std::optional<Feed> parse(const std::string& text) {
  if (text.size() > sizeLimit) return std::nullopt;
  // Exceptions are off, so bad JSON gives a discarded value, which is_object rejects.
  const auto object = nlohmann::json::parse(text, nullptr, false);
  if (!object.is_object() || !object.contains("version") || !object["version"].is_string()) return std::nullopt;
  Feed feed{object["version"].get<std::string>(), std::nullopt};
  if (!numbers(feed.version)) return std::nullopt;
  if (object.contains("url") && object["url"].is_string() && webAddress(object["url"].get<std::string>()))
    feed.url = object["url"].get<std::string>();
  return feed;
}

bool newer(const std::string& candidate, const std::string& current) {
  auto a = numbers(candidate), b = numbers(current);
  if (!a || !b) return false;
  // Padding to four makes "1.4" equal "1.4.0", and 1.4.1 against 1.4 compares [1,4,1,0] >
  // [1,4,0,0].
  a->resize(4, 0);
  b->resize(4, 0);
  return *a > *b;
}

Result outcome(const std::optional<Feed>& feed, const std::string& currentVersion) {
  if (!feed) return failure("the server's answer isn't a version feed");
  if (!newer(feed->version, currentVersion))
    return {Result::Kind::upToDate, "Orvane " + currentVersion + " is up to date.", std::nullopt};
  return {Result::Kind::available, "Version " + feed->version + " is available.", feed->url};
}

Result failure(const std::string& reason) {
  return {Result::Kind::failed, "Couldn't check for updates: " + reason + ".", std::nullopt};
}

}  // namespace orvane::UpdateFeed
