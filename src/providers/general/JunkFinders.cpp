#include "providers/general/JunkFinders.h"

#include <algorithm>
#include <set>

#include "core/DiskScanner.h"
#include "platform/HomeLayout.h"
#include "platform/Listing.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Roots.h"
#include "platform/Text.h"
#include "providers/developer/OwnedFolders.h"
#include "providers/general/TrashFolders.h"
#include "providers/general/TrashListing.h"

namespace orvane::JunkFinders {

namespace {

using platform::HomePlace;

const std::set<std::string>& cacheNames() {
  static const std::set<std::string> names = {
      "Cache",       "Code Cache", "GPUCache",          "CachedData",      "ShaderCache",
      "GrShaderCache", "DawnCache", "DawnGraphiteCache", "DawnWebGPUCache", "CachedExtensionVSIXs"};
  return names;
}

// What a build makes for itself and makes again when it next needs it (compiled objects, results
// of earlier runs), where the other package caches hold downloads.
const std::set<std::string>& buildCacheNames() {
  static const std::set<std::string> names = {"go-build", "golangci-lint", "bazel", "ccache", "sccache", "zig", "vcpkg"};
  return names;
}

// On a Mac, package managers keep their caches in ~/.cache, apart from the apps' caches in
// ~/Library/Caches. Here both live in the one cache folder, and these entries of it are the
// package managers' and build tools'.
const std::set<std::string>& packageCacheNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> all = {
        "pip", "pypoetry", "uv", "pdm", "pipenv", "pre-commit",                  // Python
        "yarn", "pnpm", "node-gyp", "node", "typescript", "deno",                 // JavaScript
        "ms-playwright", "Cypress", "puppeteer", "electron", "electron-builder",  // browsers, shells
        "coursier", "composer", "rebar3"};                                       // JVM, PHP, Erlang
    all.insert(buildCacheNames().begin(), buildCacheNames().end());
    return all;
  }();
  return names;
}

// The model caches belong to the AI-model screen, which lists them with more care.
const std::set<std::string>& modelCacheNames() {
  static const std::set<std::string> names = {"huggingface", "torch", "whisper", "lm-studio"};
  return names;
}

bool holds(const std::string& outer, const std::string& inner) {
  return inner == outer || inner.rfind(outer + "/", 0) == 0;
}

// Whether the path is, holds or lies inside one of the claimed paths.
bool claimed(const std::string& path, const std::vector<std::string>& claims) {
  return std::any_of(claims.begin(), claims.end(),
                     [&](const std::string& c) { return holds(path, c) || holds(c, path); });
}

void appendAll(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

void appendNew(std::vector<std::string>& to, const std::vector<std::string>& from) {
  for (const auto& path : from)
    if (std::find(to.begin(), to.end(), path) == to.end()) to.push_back(path);
}

// A folder under a root of the user's whose link isn't followed is not listed: nothing found there
// could be reached to be removed.
bool unfollowed(const std::string& path) { return platform::unfollowedRootHolding(path).has_value(); }

std::optional<std::vector<DiskScanner::Entry>> listed(const std::string& folder) {
  if (unfollowed(folder)) return std::nullopt;
  return DiskScanner::list(folder);
}

// Why the folders aren't listed, when a root holding one of them isn't followed.
std::optional<std::string> unfollowedNote(const std::vector<std::string>& folders) {
  for (const auto& folder : folders)
    if (auto root = platform::unfollowedRootHolding(folder)) return root->sentence() + ".";
  return std::nullopt;
}

// Tidied like the table's folders, so the walk recognises it when it reaches it.
std::string homeTrashFolder() { return platform::standardizePath(platform::parentPath(TrashFolders::homeTrash().dir)); }

std::vector<std::string> fixedDeveloperPaths(const std::string& home) {
  std::vector<std::string> paths = {expand("~/.npm/_cacache", home)};
  appendAll(paths, platform::homePaths(HomePlace::pnpm, "store"));
  for (const char* path : {"~/.bun/install/cache", "~/.gradle/caches", "~/.cargo/registry/cache",
                           "~/.cargo/registry/src", "~/.m2/repository", "~/.cocoapods/repos", "~/.android/cache"})
    paths.push_back(expand(path, home));
  return paths;
}

// This system's cache folders, without the macOS one (whose entries are all the apps').
std::vector<std::string> hostCacheFolders() {
  auto folders = platform::homeFolders(HomePlace::caches);
  std::erase(folders, platform::macFolder(HomePlace::caches));
  return folders;
}

// What a finder leaves to others: the claimed folders, and the folders in which only some entries
// are claimed (OwnedFolders::shared).
struct Claims {
  std::vector<std::string> paths;
  std::vector<std::string> shared = OwnedFolders::shared();
};

bool isSharedFolder(const std::string& path, const Claims& claims) {
  if (std::find(claims.shared.begin(), claims.shared.end(), path) == claims.shared.end()) return false;
  auto entry = platform::entryAt(path);
  return entry && entry->isDir;  // a link is not entered
}

// The folder's entries that the filter keeps, less those that are claimed or lie in a claimed
// folder. An entry holding a claimed folder is left out whole, unless it is a shared folder: then
// its own entries are taken the same way, so that Chrome's cache stays beside Android Studio's.
std::vector<std::string> unclaimed(const std::string& folder, const std::string& home, const Claims& claims,
                                   const std::function<bool(const std::string&)>& keep = nullptr) {
  std::vector<std::string> found;
  for (auto& path : kids(folder, home, keep)) {
    if (!claimed(path, claims.paths)) found.push_back(std::move(path));
    else if (isSharedFolder(path, claims)) appendAll(found, unclaimed(path, home, claims));
  }
  return found;
}

struct Walk {
  std::vector<std::string> skipped;  // folders of other categories, neither entered nor taken
  std::vector<std::string> found;

  void run(const std::string& folder, int depth) {
    if (depth > 4) return;
    auto entries = listed(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
      if (!entry.isDir) continue;
      std::string path = folder + "/" + entry.name;
      if (std::find(skipped.begin(), skipped.end(), path) != skipped.end()) continue;
      if (cacheNames().count(entry.name)) appendNew(found, {path});
      else run(path, depth + 1);
    }
  }
};

// A link in the state folder is taken as an entry of its own and never followed.
std::vector<std::string> stateLogs(const std::string& folder, const std::string& home) {
  auto isLog = [](const std::string& name) { return isLogName(name); };
  std::vector<std::string> found;
  for (const auto& entry : listed(folder).value_or(std::vector<DiskScanner::Entry>{})) {
    std::string path = folder + "/" + entry.name;
    if (isLogName(entry.name)) found.push_back(path);
    else if (entry.isDir) appendAll(found, kids(path, home, isLog));
  }
  return found;
}

}  // namespace

std::string expand(const std::string& path, const std::string& home) {
  if (!path.empty() && path.front() == '~') return home + path.substr(1);
  return path;
}

std::vector<std::string> kids(const std::string& folder, const std::string& home,
                              const std::function<bool(const std::string&)>& keep) {
  std::string base = expand(folder, home);
  auto entries = listed(base);
  if (!entries) return {};
  std::vector<std::string> paths;
  for (const auto& entry : *entries) {
    if (entry.name == ".DS_Store" || (keep && !keep(entry.name))) continue;
    paths.push_back(base + "/" + entry.name);
  }
  return paths;
}

std::vector<std::string> existing(const std::vector<std::string>& paths, const std::string& home) {
  std::vector<std::string> found;
  for (const auto& path : paths) {
    std::string full = expand(path, home);
    if (platform::exists(full) && !unfollowed(full)) found.push_back(full);
  }
  return found;
}

FinderResult userCaches(const std::string& home) {
  Claims claims{developer(home).paths};
  appendAll(claims.paths, OwnedFolders::list(home));
  appendAll(claims.paths, platform::homeFolders(HomePlace::applicationSupport));
  appendAll(claims.paths, platform::homeFolders(HomePlace::logs));
  claims.paths.push_back(homeTrashFolder());
  auto replaceable = [](const std::string& name) { return !platform::isKeptCacheEntry(name); };
  FinderResult result;
  for (const auto& folder : platform::homeFolders(HomePlace::caches))
    appendAll(result.paths, unclaimed(folder, home, claims, replaceable));
  result.note = unfollowedNote(platform::homeFolders(HomePlace::caches));
  return result;
}

std::vector<std::string> appCaches(const std::string& home) {
  Walk walk{.skipped = fixedDeveloperPaths(home)};
  appendAll(walk.skipped, OwnedFolders::list(home));
  walk.skipped.push_back(homeTrashFolder());
  appendAll(walk.skipped, platform::homeFolders(HomePlace::caches));
  appendAll(walk.skipped, platform::homeFolders(HomePlace::logs));
  for (const auto& folder : platform::homeFolders(HomePlace::applicationSupport)) walk.run(folder, 1);
  return walk.found;
}

FinderResult logs(const std::string& home) {
  Claims claims{platform::homeFolders(HomePlace::caches)};
  appendAll(claims.paths, platform::homeFolders(HomePlace::applicationSupport));
  appendAll(claims.paths, OwnedFolders::list(home));
  claims.paths.push_back(homeTrashFolder());
  FinderResult result;
  for (const auto& folder : platform::homeFolders(HomePlace::logs)) {
    if (folder == platform::macFolder(HomePlace::logs)) {
      appendAll(result.paths, unclaimed(folder, home, claims));
      continue;
    }
    for (auto& path : stateLogs(folder, home))
      if (!claimed(path, claims.paths)) result.paths.push_back(std::move(path));
  }
  result.note = unfollowedNote(platform::homeFolders(HomePlace::logs));
  return result;
}

FinderResult xcode(const std::string& home) {
  std::string developer = platform::macFolder(HomePlace::developer);
  FinderResult result;
  for (const char* folder : {"/Xcode/DerivedData", "/Xcode/iOS DeviceSupport", "/Xcode/watchOS DeviceSupport",
                             "/Xcode/tvOS DeviceSupport"})
    appendAll(result.paths, kids(developer + folder, home));
  appendAll(result.paths, existing({developer + "/CoreSimulator/Caches"}, home));
  return result;
}

FinderResult developer(const std::string& home) {
  FinderResult result;
  auto packages = [](const std::string& name) { return packageCacheNames().count(name) > 0; };
  auto offered = [](const std::string& name) {
    return modelCacheNames().count(name) == 0 && !platform::isKeptCacheEntry(name);
  };
  result.paths = existing(fixedDeveloperPaths(home), home);
  for (const auto& folder : hostCacheFolders()) appendAll(result.paths, kids(folder, home, packages));
  // ~/.cache as the macOS rules mean it: a folder of its own, when it isn't one of this system's
  // base folders.
  const std::string dotCache = platform::dotCacheApart();
  if (!dotCache.empty()) {
    appendAll(result.paths, unclaimed(dotCache, home, {OwnedFolders::list(home)}, offered));
    result.note = unfollowedNote({dotCache});
  }
  return result;
}

// The Trash folders are the user's wherever the home folder is: the Trash screen's listing gives
// the same items, those on mounted volumes included.
FinderResult trash(const std::string&) {
  FinderResult result;
  const TrashListing::Result listing = TrashListing::read();
  if (!listing.homeUnreached.empty())
    result.note = "Orvane can't list your Trash: " + listing.homeUnreached + ".";
  else if (listing.homeDenied)
    result.note = "Grant Orvane " + platform::facilityNames().accessGrant + " to empty the Trash here.";
  for (const auto& item : listing.items) result.paths.push_back(item.path);
  return result;
}

FinderResult installers(const std::string& home) {
  // Disk images and packages of macOS, and the packages, images and self-extracting installers
  // (.run) that Linux installs from. An AppImage is no installer but the program itself, run from
  // where it was saved: deleting it removes the program.
  static const std::set<std::string> kinds = {"dmg", "pkg", "xip", "iso", "mpkg",
                                              "deb", "rpm", "snap", "run", "flatpakref"};
  // Only a file is an installer: a folder that carries the extension (thesis.run holding the
  // chapters) is the user's, and a link would go while what it names stays.
  FinderResult result;
  auto named = [](const std::string& name) { return kinds.count(platform::lowerExtension(name)) > 0; };
  for (auto& path : kids("~/Downloads", home, named))
    if (platform::isRegularFile(path)) result.paths.push_back(std::move(path));
  result.note = unfollowedNote({expand("~/Downloads", home)});
  return result;
}

bool madeByBuilds(const std::string& path) { return buildCacheNames().count(platform::lastComponent(path)) > 0; }

bool isLogName(const std::string& name) {
  std::string lower = lowercased(name);
  if (lower == "log" || lower == "logs") return true;
  auto dot = lower.find(".log");
  while (dot != std::string::npos) {
    std::size_t end = dot + 4;
    if (dot > 0 && (end == lower.size() || lower[end] == '.')) return true;
    dot = lower.find(".log", dot + 1);
  }
  return false;
}

}  // namespace orvane::JunkFinders
