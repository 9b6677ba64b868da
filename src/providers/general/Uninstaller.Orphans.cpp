/*
 * Finds the leftovers of apps that are no longer installed, going by names shaped like bundle
 * identifiers. orphans lists each Source place in the home folders and takes folders, or files
 * with the source's suffix, whose name without that suffix looksLikeBundleID. Their paths are
 * grouped by lowercased identifier. An identifier is reported only if an anchor source had it, it
 * is not a com.apple. or group. name and it holds no excluded word. It must also fail isInstalled,
 * which checks for an installed app with the same identifier, vendor or parent identifier.
 */
#include <algorithm>
#include <cctype>
#include <map>

#include "core/DiskScanner.h"
#include "platform/HomeLayout.h"
#include "providers/general/Uninstaller.h"
#include "platform/Text.h"

namespace orvane::Uninstaller {

namespace {

using platform::HomePlace;

// anchor marks the places whose entries alone can make an identifier an orphan; caches and
// preferences only add paths to an identifier already anchored.
struct Source {
  HomePlace place;
  const char* suffix;  // empty: directories named by the identifier itself
  bool anchor;
};

const Source sources[] = {
    {HomePlace::containers, "", true},
    {HomePlace::applicationScripts, "", true},
    {HomePlace::savedApplicationState, ".savedState", true},
    {HomePlace::caches, "", false},
    {HomePlace::preferences, ".plist", false},
};

// These are matched as substrings of the lowercased identifier, so "com.x.syncer" is excluded
// through "sync".
const char* const excludedWords[] = {"helper", "agent", "daemon", "xpc", "service", "loginitem",
                                     "launcher", "extension", "plugin", "widget", "intents", "crashpad",
                                     "crashreporter", "finder", "sync", "updater", "installer", "notification"};

// Unlike components, keeps empty pieces: "a..b" gives {"a", "", "b"}, which looksLikeBundleID then
// rejects.
std::vector<std::string> piecesKeepingEmpty(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('.', start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

// Letters and digits of other scripts arrive as UTF-8 bytes of 0x80 and above; they count as
// alphanumeric, as the identifier rules allow any script.
bool identifierByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '-' || c == '_'; }

bool hasExcludedWord(const std::string& key) {
  return std::any_of(std::begin(excludedWords), std::end(excludedWords),
                     [&](const char* word) { return key.find(word) != std::string::npos; });
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool looksLikeBundleID(const std::string& name) {
  auto pieces = piecesKeepingEmpty(name);
  // Needs three or more non-empty pieces made of identifier bytes, the first being 2 to 6
  // lowercase ASCII letters: "com.foo.bar" passes, while "Com.foo.bar" and "com.foo" don't.
  if (pieces.size() < 3) return false;
  for (const auto& piece : pieces)
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return identifierByte(c); }))
      return false;
  const auto& first = pieces.front();
  return first.size() >= 2 && first.size() <= 6 &&
         std::all_of(first.begin(), first.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isInstalled(const std::string& bid, const std::set<std::string>& installed) {
  std::string key = lowercased(bid);
  if (installed.count(key)) return true;
  auto parts = components(bid);
  // The vendor is the first two components; any installed identifier starting with it plus a dot
  // counts, so installed "com.foo.editor" covers "com.foo.other".
  std::string vendor = parts.size() >= 2 ? lowercased(parts[0] + "." + parts[1]) : key;
  if (std::any_of(installed.begin(), installed.end(),
                  [&](const std::string& id) { return id.rfind(vendor + ".", 0) == 0; }))
    return true;
  // Then the identifier and its parents down to three components: "com.foo.bar.baz" checks itself
  // and "com.foo.bar".
  for (std::size_t k = parts.size(); k >= 3; --k) {
    std::string candidate = parts[0];
    for (std::size_t i = 1; i < k; ++i) candidate += "." + parts[i];
    if (installed.count(lowercased(candidate)) || registered(candidate)) return true;
  }
  return false;
}

std::vector<Orphan> orphans(const std::set<std::string>& installed) {
  std::map<std::string, std::vector<std::string>> paths;
  std::map<std::string, std::string> display;
  std::set<std::string> anchored;
  for (const auto& source : sources) {
    std::string suffix = source.suffix;
    for (const auto& folder : platform::homeFolders(source.place))
      for (const auto& entry : DiskScanner::list(folder).value_or(std::vector<DiskScanner::Entry>{})) {
        if (suffix.empty() ? !entry.isDir : !endsWith(entry.name, suffix)) continue;
        std::string candidate = entry.name.substr(0, entry.name.size() - suffix.size());
        if (!looksLikeBundleID(candidate)) continue;
        std::string key = lowercased(candidate);
        paths[key].push_back(folder + "/" + entry.name);
        // emplace keeps the spelling first met for a key as the name shown.
        display.emplace(key, candidate);
        if (source.anchor) anchored.insert(key);
      }
  }
  std::vector<Orphan> result;
  for (const auto& key : anchored) {
    if (key.rfind("com.apple.", 0) == 0 || key.rfind("group.", 0) == 0 || hasExcludedWord(key)) continue;
    if (!isInstalled(display[key], installed)) result.push_back({display[key], paths[key]});
  }
  return result;
}

}  // namespace orvane::Uninstaller
