/*
 * Finds JetBrains IDE and Android Studio version folders and offers, for each product family with
 * at least two versions, every version as one removable item. roots() names the caches, config and
 * logs folders of both makers, versionFolders() maps family to version to the folders found,
 * entries() marks each family's newest version, and jetbrains() measures each version's folders
 * together and builds one group per family. ownedFolders() and sharedFolders() tell other screens
 * which of these folders this screen lists from. load() joins the groups of every finder into one
 * result.
 */
#include "providers/developer/IDELeftovers.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "platform/Files.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "providers/developer/IDELeftovers.Finders.h"
#include "providers/developer/ProviderKit.h"

namespace orvane::IDELeftovers {

namespace {

using ProviderKit::versionLess;

// Maps a folder's family prefix to the product's name; title() shows a family missing here as it
// stands.
const std::map<std::string, std::string>& jetbrainsNames() {
  static const std::map<std::string, std::string> names = {
      {"IntelliJIdea", "IntelliJ IDEA Ultimate"},
      {"IdeaIC", "IntelliJ IDEA Community"},
      {"PyCharm", "PyCharm"},
      {"PyCharmCE", "PyCharm Community"},
      {"WebStorm", "WebStorm"},
      {"PhpStorm", "PhpStorm"},
      {"GoLand", "GoLand"},
      {"Rider", "Rider"},
      {"CLion", "CLion"},
      {"DataGrip", "DataGrip"},
      {"RubyMine", "RubyMine"},
      {"RustRover", "RustRover"},
      {"AppCode", "AppCode"},
      {"DataSpell", "DataSpell"},
      {"Aqua", "Aqua"},
      {"Writerside", "Writerside"},
      {"AndroidStudio", "Android Studio"},
      {"AndroidStudioPreview", "Android Studio Preview"},
  };
  return names;
}

// One folder to look for version folders in; kind is "caches", "config" or "logs" and becomes the
// kind of each folder found there.
struct Root {
  std::string kind;
  std::string dir;
  bool google = false;
};

struct Folder {
  std::string kind;
  std::string path;
};

// One version of one family, with all the folders found for it across the roots; newest marks the
// family's highest version.
struct VersionEntry {
  std::string family;
  std::string version;
  std::vector<Folder> dirs;
  bool newest = false;
};

// family → version → folders, in the order the roots were visited.
using Versions = std::map<std::string, std::map<std::string, std::vector<Folder>>>;

// Each product keeps one folder per version in the caches, the settings (with plugins) and the
// logs; on Linux the settings and the plugins are two folders, under the config and data folders,
// and the logs sit inside the caches folder. An IDE started from the desktop doesn't see an
// XDG_CACHE_HOME that a shell profile sets, so its caches may be in ~/.cache all the same.
std::vector<Root> roots() {
  using platform::HomePlace;
  // A non-empty result adds the maker's folder below it as one more caches root, beside those
  // platform::homePaths gives.
  const std::string dotCache = platform::dotCacheApart();
  std::vector<Root> all;
  for (bool google : {false, true}) {
    const char* maker = google ? "Google" : "JetBrains";
    for (const auto& [kind, place] : {std::pair{"caches", HomePlace::caches},
                                      std::pair{"config", HomePlace::applicationSupport},
                                      std::pair{"logs", HomePlace::logs}}) {
      for (const auto& dir : platform::homePaths(place, maker)) all.push_back({kind, dir, google});
      if (place == HomePlace::caches && !dotCache.empty())
        all.push_back({kind, platform::joinPath(dotCache, maker), google});
    }
  }
  return all;
}

// The Google folders hold every Google product; only Android Studio's are IDE folders.
bool androidStudio(const std::string& name) { return name.rfind("AndroidStudio", 0) == 0; }

Versions versionFolders() {
  // Letters followed by a version that ends the name, year.minor with an optional patch; the
  // lookahead keeps the match to the letters. IntelliJIdea2023.3 gives family IntelliJIdea and
  // version 2023.3, AndroidStudioPreview2024.1 gives AndroidStudioPreview.
  static const std::regex familyPattern(R"(^[A-Za-z]+(?=\d{4}\.\d+(\.\d+)?$))");
  Versions versions;
  for (const auto& root : roots())
    for (const auto& name : ProviderKit::children(root.dir)) {
      std::smatch match;
      if (!std::regex_search(name, match, familyPattern)) continue;
      auto family = match.str(0);
      if (root.google && !androidStudio(family)) continue;
      auto path = root.dir + "/" + name;
      if (!platform::isDirectory(path)) continue;
      // The same version found under several roots collects all its folders, in the order the
      // roots were visited.
      versions[family][name.substr(family.size())].push_back({root.kind, path});
    }
  return versions;
}

std::vector<VersionEntry> entries(const Versions& versions) {
  std::vector<VersionEntry> all;
  for (const auto& [family, byVersion] : versions) {
    // A family with a single version is left out whole, so its only folders are never offered.
    if (byVersion.size() < 2) continue;
    auto newest = byVersion.begin()->first;
    for (const auto& [version, dirs] : byVersion)
      if (versionLess(newest, version)) newest = version;
    // Every version becomes an entry, the newest included, flagged so that it starts unselected
    // and carries a warning.
    for (const auto& [version, dirs] : byVersion) all.push_back({family, version, dirs, version == newest});
  }
  return all;
}

std::string title(const std::string& family) {
  auto known = jetbrainsNames().find(family);
  return known == jetbrainsNames().end() ? family : known->second;
}

std::vector<Badge> entryBadges(const VersionEntry& entry) {
  // One badge per kind: a version's settings and plugins may lie in two folders of kind "config".
  std::set<std::string> kindTexts;
  for (const auto& dir : entry.dirs) kindTexts.insert(dir.kind);
  std::vector<Badge> kinds;
  for (const auto& text : kindTexts) kinds.push_back({text, Badge::Tone::info});
  // The state badge comes first, then one info badge per kind in sorted order: folders of kinds
  // caches, config, config give older version, caches, config.
  std::vector<Badge> badges = {entry.newest ? Badge{"current", Badge::Tone::ok}
                                            : Badge{"older version", Badge::Tone::warn}};
  badges.insert(badges.end(), kinds.begin(), kinds.end());
  return badges;
}

// The newest version always warns; an older one warns only when it has a config folder, and
// otherwise has no warning.
std::optional<std::string> entryWarning(const VersionEntry& entry, const std::string& name) {
  if (entry.newest) return name + " is your current version; its settings, plugins and caches will be deleted";
  bool settings = std::any_of(entry.dirs.begin(), entry.dirs.end(), [](const Folder& f) { return f.kind == "config"; });
  if (settings) return "Settings and plugins of " + name + " are lost (newer versions already imported them)";
  return std::nullopt;
}

OrvItem entryItem(const VersionEntry& entry, const DiskScanner::Usage& usage) {
  // The first folder's path, from the earliest root visited, is the item's id; all folders are
  // removed together and listed in the detail joined by " · ".
  OrvItem item{.id = entry.dirs.front().path, .name = title(entry.family) + " " + entry.version};
  std::vector<std::string> paths;
  for (const auto& dir : entry.dirs) {
    item.detail += (paths.empty() ? "" : " · ") + displayForm(dir.path);
    paths.push_back(dir.path);
  }
  item.size = usage.size;
  item.freeable = usage.freeable;
  item.badges = entryBadges(entry);
  item.selected = !entry.newest;
  item.action = OrvAction::removePaths(paths);
  auto config = std::find_if(entry.dirs.begin(), entry.dirs.end(), [](const Folder& f) { return f.kind == "config"; });
  // Reveals the first config folder when there is one, since it holds the settings, else the first
  // folder.
  item.revealPath = config != entry.dirs.end() ? config->path : entry.dirs.front().path;
  item.restoreHint = entry.newest ? "Caches rebuild on next launch" : "Old IDE settings can't be restored";
  item.warning = entryWarning(entry, item.name);
  return item;
}

}  // namespace

std::string displayForm(const std::string& path) {
  return platform::tildeForm(path, ProviderKit::home());
}

nlohmann::json readJson(const std::string& path) {
  auto text = platform::readFile(path);
  // Parsing with no callback and exceptions off yields a discarded value for bad JSON, and an
  // unreadable file gives the same, so callers need test only is_discarded.
  return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json(nlohmann::json::value_t::discarded);
}

std::vector<GroupPtr> jetbrains() {
  auto all = entries(versionFolders());
  std::vector<std::vector<std::string>> paths;
  for (const auto& entry : all) {
    paths.emplace_back();
    for (const auto& dir : entry.dirs) paths.back().push_back(dir.path);
  }
  // Each entry's folders are measured as one set; sizes is read at the entry's index.
  auto sizes = ProviderKit::measure(paths);
  std::map<std::string, std::vector<OrvItem>> byFamily;
  // byFamily is keyed by family name, so groups are built in that order before load() passes them
  // on.
  for (std::size_t i = 0; i < all.size(); ++i) byFamily[all[i].family].push_back(entryItem(all[i], sizes[i]));
  std::vector<GroupPtr> groups;
  for (auto& [family, items] : byFamily) {
    // Every item of a family starts with the same title, so this orders by version, newest first.
    std::stable_sort(items.begin(), items.end(),
                     [](const OrvItem& a, const OrvItem& b) { return versionLess(b.name, a.name); });
    groups.push_back(makeGroup("ide-" + family, title(family),
                               "Every update leaves the previous version's caches, settings and logs behind.",
                               "hammer.circle", std::vector<Badge>{}, std::move(items), std::nullopt, std::nullopt));
  }
  return groups;
}

// JetBrains roots are owned whole; in Google roots only the AndroidStudio entries present now are,
// since the rest belong to Google's other programs.
std::vector<std::string> ownedFolders() {
  std::vector<std::string> owned;
  for (const auto& root : roots()) {
    if (!root.google) owned.push_back(root.dir);
    else
      for (const auto& name : ProviderKit::children(root.dir))
        if (androidStudio(name)) owned.push_back(root.dir + "/" + name);
  }
  for (auto& storage : workspaceStorages()) owned.push_back(std::move(storage));
  for (auto& folder : gradleFolders()) owned.push_back(std::move(folder));
  return owned;
}

// Only the Google roots, which hold Android Studio's folders beside others.
std::vector<std::string> sharedFolders() {
  std::vector<std::string> shared;
  for (const auto& root : roots())
    if (root.google) shared.push_back(root.dir);
  return shared;
}

ProviderResult load() {
  auto groups = jetbrains();
  for (auto& group : extensions()) groups.push_back(std::move(group));
  if (auto workspace = workspaceStorage()) groups.push_back(std::move(workspace));
  if (auto versions = gradle()) groups.push_back(std::move(versions));
  ProviderResult result{ProviderKit::byTotal(std::move(groups)), std::nullopt};
  // The note is set only when no finder produced a group.
  if (result.groups.empty()) result.note = "No old IDE versions, extensions or Gradle distributions found.";
  return result;
}

}  // namespace orvane::IDELeftovers
