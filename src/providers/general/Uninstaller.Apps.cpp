/*
 * Finds installed application bundles and the files they leave in the home folder. findApps lists
 * each folder from appFolders and takes the ".app" folders found directly in it or one level down.
 * It hands each bundle to a Finder, which drops duplicates by resolved path, skips anything under
 * /System/ and Orvane itself, and reads Info.plist for the identifier, names and version.
 * leftovers then gathers the paths that exist in home places named after those names and that
 * identifier. Through ownedByOther it leaves out preference and launch agent files whose longer
 * identifier belongs to another installed app.
 */
#include <algorithm>
#include <cctype>

#include "core/DiskScanner.h"
#include "core/Safety.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/Plist.h"
#include "providers/general/Uninstaller.h"
#include "platform/Text.h"

namespace orvane::Uninstaller {

namespace {

// A name whose only dot is the first character stays whole, so ".hidden" stays ".hidden", while
// "Foo.app" gives "Foo".
std::string withoutExtension(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Gives nothing when the plist is not a dictionary or the value at key is not a string, so a
// version stored as a number counts as absent.
std::optional<std::string> stringValue(const nlohmann::json& dict, const char* key) {
  if (!dict.is_object() || !dict.contains(key) || !dict[key].is_string()) return std::nullopt;
  return dict[key].get<std::string>();
}

// Orvane has no bundle on Linux; its own identifier is all there is to recognise it by.
const std::string ownBundleID = "local.orvane";

// seen holds resolved paths, so a bundle reached both through a link and directly is taken once;
// apps keeps the order of first sighting.
struct Finder {
  std::set<std::string> seen;
  std::vector<App> apps;

  void consider(const std::string& path) {
    if (!platform::isFolderItself(path)) return;
    std::string real = platform::resolvedPath(path).value_or(path);
    // Duplicates are judged by the resolved path, while the App keeps the path as found; a path
    // that doesn't resolve stands for itself.
    if (real.rfind("/System/", 0) == 0 || !seen.insert(real).second) return;
    auto info = platform::readPlist(path + "/Contents/Info.plist").value_or(nlohmann::json::object());
    auto bid = stringValue(info, "CFBundleIdentifier");
    // The identifier is compared lowercased, so any casing of Orvane's own identifier is skipped;
    // a bundle without an identifier is skipped when its bare name is "Orvane".
    if (bid && lowercased(*bid) == ownBundleID) return;
    std::string name = withoutExtension(platform::lastComponent(path));
    if (!bid && name == "Orvane") return;
    std::vector<std::string> names;
    // Names come from the folder name, CFBundleName and CFBundleDisplayName in that order,
    // skipping empty and repeated ones: "Foo", "Foo", "Foo Pro" gives {"Foo", "Foo Pro"}.
    for (auto candidate : {std::optional<std::string>(name), stringValue(info, "CFBundleName"),
                           stringValue(info, "CFBundleDisplayName")})
      if (candidate && !candidate->empty() && std::find(names.begin(), names.end(), *candidate) == names.end())
        names.push_back(*candidate);
    auto version = stringValue(info, "CFBundleShortVersionString");
    // CFBundleVersion is read only when the short version string is missing.
    if (!version) version = stringValue(info, "CFBundleVersion");
    apps.push_back({path, name, bid, version, names});
  }
};

}  // namespace

// The Trash guard lets through a bundle directly in the system's folders, which are the guard's.
std::vector<std::string> appFolders() {
  std::vector<std::string> folders = OrvSafety::applicationFolders();
  folders.push_back(platform::homeDir() + "/Applications");
  return folders;
}

// Lowercase names too common to belong to one app; leftovers compares each app name against them
// lowercased.
const std::set<std::string>& genericNames() {
  static const std::set<std::string> names = {
      "notes", "music", "photos", "mail", "messages", "calendar", "reminders", "maps", "news", "books",
      "podcasts", "preview", "safari", "home", "clock", "weather", "stocks", "files", "backup", "backups",
      "cache", "caches", "data", "logs", "temp", "default", "google", "apple", "microsoft", "adobe",
      "mozilla", "jetbrains", "crashreporter", "updater", "helper", "plugins", "settings", "config"};
  return names;
}

std::vector<App> findApps() {
  Finder finder;
  auto folders = appFolders();
  for (const auto& folder : folders) {
    auto entries = DiskScanner::list(folder);
    if (!entries) continue;
    for (const auto& entry : *entries) {
      // Entries whose name starts with a dot are skipped, and so are entries that are not folders.
      if (!entry.isDir || entry.name.front() == '.') continue;
      std::string candidate = folder + "/" + entry.name;
      if (platform::lowerExtension(entry.name) == "app") {
        finder.consider(candidate);
        continue;
      }
      // A subfolder that is itself one of the app folders is skipped here, because it gets its own
      // pass and would otherwise be listed twice.
      if (std::find(folders.begin(), folders.end(), candidate) != folders.end()) continue;
      if (auto inner = DiskScanner::list(candidate))
        for (const auto& sub : *inner)
          if (sub.isDir && platform::lowerExtension(sub.name) == "app") finder.consider(candidate + "/" + sub.name);
    }
  }
  return finder.apps;
}

// Tries the stem's prefixes from longest down to one component longer than bid. For stem
// "com.a.b.c" and bid "com.a" it checks "com.a.b.c" then "com.a.b"; any that is installed
// (lowercased) or registered marks the file as another app's.
bool ownedByOther(const std::string& stem, const std::string& bid, const std::set<std::string>& installed) {
  auto parts = components(stem);
  std::size_t own = components(bid).size();
  for (std::size_t k = parts.size(); k > own; --k) {
    std::string candidate = parts[0];
    for (std::size_t i = 1; i < k; ++i) candidate += "." + parts[i];
    if (installed.count(lowercased(candidate)) || registered(candidate)) return true;
  }
  return false;
}

std::vector<std::string> leftovers(const std::optional<std::string>& bid, const std::vector<std::string>& names,
                                   const std::set<std::string>& installed, const std::set<std::string>& sharedNames) {
  using platform::HomePlace;
  std::vector<std::string> found;
  // Keeps only paths that lexists finds, so a dangling link counts; each path is kept once, in the
  // order it was found.
  auto addPath = [&](const std::string& path) {
    if (platform::lexists(path) && std::find(found.begin(), found.end(), path) == found.end()) found.push_back(path);
  };
  auto add = [&](HomePlace place, const std::string& relative) {
    for (const auto& path : platform::homePaths(place, relative)) addPath(path);
  };
  for (const auto& name : names) {
    std::string key = lowercased(name);
    // Names shorter than four characters, generic ones, names shared with another app and names
    // with a slash are never looked up, so "Mail" or "a/b" find nothing.
    if (name.size() < 4 || genericNames().count(key) || sharedNames.count(key) || name.find('/') != std::string::npos)
      continue;
    add(HomePlace::applicationSupport, name);
    add(HomePlace::logs, name);
  }
  // The identifier is used only when it has at least two dot components and no slash; a bare "foo"
  // leaves only the name-based finds.
  if (!bid || bid->find('/') != std::string::npos || components(*bid).size() < 2)
    return found;
  const std::string& id = *bid;
  for (const auto& [place, suffix] : std::vector<std::pair<HomePlace, std::string>>{
           {HomePlace::applicationSupport, ""}, {HomePlace::caches, ""}, {HomePlace::preferences, ".plist"},
           {HomePlace::containers, ""}, {HomePlace::savedApplicationState, ".savedState"},
           {HomePlace::httpStorages, ""}, {HomePlace::httpStorages, ".binarycookies"}, {HomePlace::webKit, ""},
           {HomePlace::logs, ""}, {HomePlace::applicationScripts, ""}, {HomePlace::cookies, ".binarycookies"}})
    add(place, id + suffix);
  for (auto place : {HomePlace::preferences, HomePlace::launchAgents})
    for (const auto& folder : platform::homeFolders(place)) {
      for (const auto& entry : DiskScanner::list(folder).value_or(std::vector<DiskScanner::Entry>{})) {
        const std::string& n = entry.name;
        // Only files ending in ".plist" with something before it are looked at. The stem must
        // start with the identifier plus a dot, so "com.a.helper.plist" matches "com.a".
        if (entry.isDir || n.size() <= 6 || n.compare(n.size() - 6, 6, ".plist") != 0) continue;
        std::string stem = n.substr(0, n.size() - 6);
        if (stem.rfind(id + ".", 0) == 0 && !ownedByOther(stem, id, installed)) addPath(folder + "/" + n);
      }
    }
  std::string lowerID = lowercased(id);
  for (const auto& folder : platform::homeFolders(HomePlace::groupContainers)) {
    std::vector<std::string> matches;  // by name, not in the folder's own order, so every run lists alike
    for (const auto& entry : DiskScanner::list(folder).value_or(std::vector<DiskScanner::Entry>{})) {
      std::string n = lowercased(entry.name);
      // A group container matches when its lowercased name equals the identifier or ends in a dot
      // plus it, so "team.com.a" matches "com.a".
      bool match = n == lowerID || (n.size() > lowerID.size() + 1 &&
                                    n.compare(n.size() - lowerID.size() - 1, std::string::npos, "." + lowerID) == 0);
      if (entry.isDir && match) matches.push_back(entry.name);
    }
    std::sort(matches.begin(), matches.end());
    for (const auto& name : matches) addPath(folder + "/" + name);
  }
  return found;
}

// Empty pieces are dropped, so "a..b" gives {"a", "b"}.
std::vector<std::string> components(const std::string& text) { return splitNonEmpty(text, '.'); }

// No identifier counts as registered here, so only the installed set decides.
bool registered(const std::string&) { return false; }

}  // namespace orvane::Uninstaller
