#include "providers/general/JunkFinders.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/DiskScanner.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "providers/general/TrashFolders.h"
#include "platform/Text.h"

namespace orvane::JunkFinders {

namespace {

const std::set<std::string>& cacheNames() {
  static const std::set<std::string> names = {
      "Cache",       "Code Cache", "GPUCache",          "CachedData",      "ShaderCache",
      "GrShaderCache", "DawnCache", "DawnGraphiteCache", "DawnWebGPUCache", "CachedExtensionVSIXs"};
  return names;
}

void walk(const std::string& folder, int depth, std::vector<std::string>& found) {
  if (depth > 4) return;
  auto entries = DiskScanner::list(folder);
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (!entry.isDir) continue;
    std::string path = folder + "/" + entry.name;
    if (cacheNames().count(entry.name)) found.push_back(path);
    else walk(path, depth + 1, found);
  }
}

std::string lowerExtension(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot + 1);
  ext = lowercased(std::move(ext));
  return ext;
}

void appendAll(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

std::string expand(const std::string& path, const std::string& home) {
  if (!path.empty() && path.front() == '~') return home + path.substr(1);
  return path;
}

std::vector<std::string> kids(const std::string& folder, const std::string& home,
                              const std::function<bool(const std::string&)>& keep) {
  std::string base = expand(folder, home);
  auto entries = DiskScanner::list(base);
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
    if (platform::exists(full)) found.push_back(full);
  }
  return found;
}

std::vector<std::string> appCaches(const std::string& home) {
  std::vector<std::string> found;
  walk(home + "/Library/Application Support", 1, found);
  return found;
}

FinderResult xcode(const std::string& home) {
  FinderResult result;
  for (const char* folder : {"~/Library/Developer/Xcode/DerivedData", "~/Library/Developer/Xcode/iOS DeviceSupport",
                             "~/Library/Developer/Xcode/watchOS DeviceSupport",
                             "~/Library/Developer/Xcode/tvOS DeviceSupport"})
    appendAll(result.paths, kids(folder, home));
  appendAll(result.paths, existing({"~/Library/Developer/CoreSimulator/Caches"}, home));
  return result;
}

FinderResult developer(const std::string& home) {
  FinderResult result;
  result.paths = existing({"~/.npm/_cacache", "~/Library/pnpm/store", "~/.bun/install/cache", "~/.gradle/caches",
                           "~/.cargo/registry/cache", "~/.cargo/registry/src", "~/.m2/repository",
                           "~/.cocoapods/repos", "~/.android/cache"},
                          home);
  // The model caches belong to the AI-model screen, which lists them with more care.
  static const std::set<std::string> modelCaches = {"huggingface", "torch", "whisper", "lm-studio"};
  appendAll(result.paths, kids("~/.cache", home, [](const std::string& name) { return !modelCaches.count(name); }));
  return result;
}

FinderResult trash(const std::string& home) {
  FinderResult result;
  auto homeTrash = TrashFolders::homeTrash();
  if (!DiskScanner::list(homeTrash.dir)) {
    result.note = "Grant Orvane " + platform::facilityNames().fullDiskAccess +
                  " in System Settings › Privacy & Security to empty the Trash here.";
    return result;
  }
  result.paths = kids(homeTrash.dir, home);
  // A Trash folder laid out the macOS way in the home folder holds the user's trashed items too.
  appendAll(result.paths, kids("~/.Trash", home));
  return result;
}

FinderResult installers(const std::string& home) {
  static const std::set<std::string> kinds = {"dmg", "pkg", "xip", "iso", "mpkg"};
  FinderResult result;
  result.paths = kids("~/Downloads", home, [](const std::string& name) { return kinds.count(lowerExtension(name)) > 0; });
  return result;
}

}  // namespace orvane::JunkFinders
