/*
 * Finds two kinds of leftovers of VS Code-style editors: extension folders the editor marked in
 * its .obsolete file or that an older version of the same extension still holds, and per-folder
 * workspace storage whose project is gone. Each editor in the `editors()` table is scanned in
 * turn. The candidate paths are measured in one `listedAndMeasured` call, and result i belongs to
 * candidate i. Only candidates whose measured usage isn't empty become pre-selected items, grouped
 * per editor for extensions and in one group for workspace data.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "platform/HomeLayout.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "providers/developer/IDELeftovers.Finders.h"
#include "providers/developer/IDELeftovers.h"
#include "providers/developer/ProviderKit.h"
#include "platform/Text.h"

namespace orvane::IDELeftovers {

namespace {

// `extensions` starts with a slash so it can be appended straight to the home folder.
struct Editor {
  std::string name;
  std::string extensions;  // relative to the home folder
  std::string support;     // folder name in the application-support folders (~/.config on Linux)
};

// The table's order is the order in which extension groups appear.
const std::vector<Editor>& editors() {
  static const std::vector<Editor> table = {
      {"VS Code", "/.vscode/extensions", "Code"},
      {"VS Code Insiders", "/.vscode-insiders/extensions", "Code - Insiders"},
      {"VSCodium", "/.vscode-oss/extensions", "VSCodium"},
      {"Cursor", "/.cursor/extensions", "Cursor"},
      {"Windsurf", "/.windsurf/extensions", "Windsurf"},
  };
  return table;
}

// `folder` is the whole folder name; `version` is the text after the dash that starts the version.
struct ExtensionVersion {
  std::string folder;
  std::string version;
};

struct ExtensionFind {
  std::string editor;
  std::string path;
  std::string name;
  std::string reason;
  bool obsolete = false;
};

struct Orphan {
  std::string editor;
  std::string dir;
  std::string target;
};

// ---- Extensions ----

bool readsAsFalse(const nlohmann::json& value) {
  return (value.is_boolean() && !value.get<bool>()) || (value.is_number() && value.get<double>() == 0);
}

// A missing or non-object .obsolete file marks nothing.
std::set<std::string> obsoleteSet(const std::string& folder) {
  std::set<std::string> marked;
  auto json = readJson(folder + "/.obsolete");
  if (!json.is_object()) return marked;
  for (const auto& [name, value] : json.items())
    if (!readsAsFalse(value)) marked.insert(name);
  return marked;
}

// `relativeLocation` wins; otherwise the last component of `location.path` names the folder.
std::optional<std::string> referencedFolder(const nlohmann::json& element) {
  auto relative = element.find("relativeLocation");
  if (relative != element.end() && relative->is_string()) return relative->get<std::string>();
  auto location = element.find("location");
  if (location == element.end() || !location->is_object()) return std::nullopt;
  auto path = location->find("path");
  if (path == location->end() || !path->is_string()) return std::nullopt;
  return platform::lastComponent(path->get<std::string>());
}

// Absent when extensions.json isn't an array of objects only; the caller then keeps the newest
// version instead.
std::optional<std::set<std::string>> referencedSet(const std::string& folder) {
  auto json = readJson(folder + "/extensions.json");
  if (!json.is_array() || !std::all_of(json.begin(), json.end(), [](const auto& e) { return e.is_object(); }))
    return std::nullopt;
  std::set<std::string> referenced;
  for (const auto& element : json)
    if (auto name = referencedFolder(element)) referenced.insert(*name);
  return referenced;
}

// `list` must not be empty; on a tie the earlier entry stays, since only a strictly newer one
// replaces it.
const ExtensionVersion& newestOf(const std::vector<ExtensionVersion>& list) {
  const ExtensionVersion* newest = &list.front();
  for (const auto& entry : list)
    if (ProviderKit::versionLess(newest->version, entry.version)) newest = &entry;
  return *newest;
}

// Superseded folders of one extension id: everything but the referenced folders, or, when the
// editor's list names none of them, everything but the newest.
void supersededFinds(const Editor& editor, const std::string& folder, const std::vector<ExtensionVersion>& list,
                     const std::optional<std::set<std::string>>& referenced, std::vector<ExtensionFind>& finds) {
  std::vector<ExtensionVersion> kept;
  // Folders named in extensions.json are kept; an unreadable or empty list, or one naming none of
  // them, leaves `kept` empty, so the newest is kept instead.
  if (referenced && !referenced->empty())
    std::copy_if(list.begin(), list.end(), std::back_inserter(kept),
                 [&](const ExtensionVersion& e) { return referenced->count(e.folder) > 0; });
  if (kept.empty()) kept.push_back(newestOf(list));
  // With several referenced folders, the reason names the newest of them.
  auto keep = newestOf(kept).version;
  for (const auto& entry : list) {
    bool isKept = std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.folder == entry.folder; });
    if (!isKept) finds.push_back({editor.name, folder + "/" + entry.folder, entry.folder, "Superseded by " + keep, false});
  }
}

void editorFinds(const Editor& editor, std::vector<ExtensionFind>& finds) {
  // The first dash followed by three dotted numbers splits the name: "ms-python.python-2024.2.1"
  // gives id "ms-python.python" and version "2024.2.1".
  static const std::regex versionPattern(R"(-\d+\.\d+\.\d+)");
  auto folder = ProviderKit::home() + editor.extensions;
  std::vector<std::string> names;
  for (const auto& name : ProviderKit::children(folder))
    if (platform::isDirectory(folder + "/" + name)) names.push_back(name);
  if (names.empty()) return;
  auto obsolete = obsoleteSet(folder);
  auto referenced = referencedSet(folder);
  std::map<std::string, std::vector<ExtensionVersion>> byId;
  for (const auto& name : names) {
    // An obsolete folder is reported once and kept out of the version grouping, so it can't also
    // be listed as superseded.
    if (obsolete.count(name)) {
      finds.push_back({editor.name, folder + "/" + name, name, "Marked for removal by " + editor.name, true});
      continue;
    }
    std::smatch match;
    if (!std::regex_search(name, match, versionPattern)) continue;
    auto id = name.substr(0, match.position(0));
    // An id without a dot is skipped, so folders not named publisher.name are never touched.
    if (id.find('.') == std::string::npos) continue;
    // Ids are grouped case-insensitively, so "Foo.Bar-1.0.0" and "foo.bar-2.0.0" compare as one
    // extension.
    byId[lowercased(id)].push_back({name, match.str(0).substr(1)});
  }
  // An id with a single folder has nothing superseded.
  for (const auto& [id, list] : byId)
    if (list.size() > 1) supersededFinds(editor, folder, list, referenced, finds);
}

OrvItem extensionItem(const ExtensionFind& find, const Measuring& found) {
  OrvItem item = OrvItem::measured(find.path, find.name, found);
  item.detail = find.reason;
  item.badges = {{find.obsolete ? "obsolete" : "older version", Badge::Tone::ok}};
  item.selected = true;
  item.restoreHint = "Reinstall the extension from the marketplace";
  return item;
}

// ---- Workspace storage ----

std::string percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' decodes only when two characters follow it and both are hex digits; otherwise it is
    // copied as it stands, so "%2" or "%zz" survive unchanged.
    int high = text[i] == '%' && i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
    int low = high >= 0 ? hexDigit(text[i + 2]) : -1;
    if (low < 0) {
      out += text[i];
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// The path of a file URL ("file:///Users/someone/src/app", or with a host), escapes decoded.
std::optional<std::string> fileURLPath(const std::string& url) {
  static const std::regex filePattern(R"(^[Ff][Ii][Ll][Ee]:(//[^/?#]*)?([^?#]*))");
  std::smatch match;
  if (!std::regex_search(url, match, filePattern)) return std::nullopt;
  auto path = percentDecoded(match.str(2));
  if (path.empty()) return std::nullopt;
  return path;
}

bool within(const std::string& path, const std::string& folder) {
  // The added slash keeps "/media/ab" from counting as within "/media/a".
  return path == folder || path.rfind(folder + "/", 0) == 0;
}

std::vector<std::string> storagesOf(const Editor& editor) {
  return platform::homePaths(platform::HomePlace::applicationSupport, editor.support + "/User/workspaceStorage");
}

// Mount points are read once and shared by every editor's check.
std::vector<Orphan> orphans() {
  std::vector<Orphan> found;
  auto mounted = platform::mountPoints();
  for (const auto& editor : editors()) {
    for (const auto& storage : storagesOf(editor))
      for (const auto& name : ProviderKit::children(storage)) {
        auto dir = storage + "/" + name;
        auto target = workspaceTarget(dir + "/workspace.json");
        // A project on a disk that isn't plugged in is not gone.
        if (!target || platform::exists(*target) || onUnpluggedDisk(*target, mounted)) continue;
        found.push_back({editor.name, dir, *target});
      }
  }
  return found;
}

OrvItem orphanItem(const Orphan& orphan, const Measuring& found) {
  OrvItem item = OrvItem::measured(orphan.dir, platform::lastComponent(orphan.target), found);
  item.detail = orphan.editor + " · " + displayForm(orphan.target) + " no longer exists";
  item.badges = {{orphan.editor, Badge::Tone::info}, {"orphaned", Badge::Tone::ok}};
  item.selected = true;
  item.restoreHint = "Editor state (open tabs, history) for a deleted project";
  return item;
}

}  // namespace

// Linux mounts other disks in a folder of their own below /media, /media/<user>, /run/media/<user>
// or /mnt; a path there that no mounted file system holds is on a disk that isn't plugged in.
bool onUnpluggedDisk(const std::string& target, const std::vector<std::string>& mountPoints) {
  auto parts = platform::splitPath(target);
  // A macOS path under /Volumes is on an unplugged disk when its volume folder doesn't exist.
  if (parts.size() >= 2 && parts[0] == "Volumes") return !platform::exists("/Volumes/" + parts[1]);
  // Only the first base that prefixes the target decides: /media/u/disk/p with a mount at
  // /media/u/disk is plugged in; with none below /media it is not.
  for (const std::string base : {"/media", "/run/media", "/mnt"}) {
    if (target.rfind(base + "/", 0) != 0) continue;
    return std::none_of(mountPoints.begin(), mountPoints.end(), [&](const std::string& point) {
      return within(point, base) && within(target, point);
    });
  }
  return false;
}

std::optional<std::string> workspaceTarget(const std::string& workspaceJson) {
  auto json = readJson(workspaceJson);
  if (!json.is_object()) return std::nullopt;
  // "folder" (a single-folder window) is read before "workspace"; a non-string value gives no
  // target.
  auto value = json.find("folder");
  if (value == json.end()) value = json.find("workspace");
  if (value == json.end() || !value->is_string()) return std::nullopt;
  return fileURLPath(value->get<std::string>());
}

std::vector<GroupPtr> extensions() {
  std::vector<ExtensionFind> finds;
  for (const auto& editor : editors()) editorFinds(editor, finds);
  std::vector<std::string> paths;
  for (const auto& find : finds) paths.push_back(find.path);
  // Measuring all paths in one call keeps `found[i]` aligned with `finds[i]`.
  const auto found = ProviderKit::listedAndMeasured(paths);
  std::vector<GroupPtr> groups;
  for (const auto& editor : editors()) {
    std::vector<OrvItem> items;
    for (std::size_t i = 0; i < finds.size(); ++i)
      if (finds[i].editor == editor.name && !found[i].usage->empty()) items.push_back(extensionItem(finds[i], found[i]));
    if (items.empty()) continue;
    // The group id comes from the editor's name, so each editor keeps its own group.
    groups.push_back(makeGroup("ext-" + editor.name, editor.name + " Extensions",
                               "Old extension versions left behind after updates.", "puzzlepiece.extension",
                               std::vector<Badge>{}, ProviderKit::bySavings(std::move(items)), std::nullopt,
                               std::nullopt));
  }
  return groups;
}

std::vector<std::string> workspaceStorages() {
  std::vector<std::string> all;
  for (const auto& editor : editors())
    for (auto& storage : storagesOf(editor)) all.push_back(std::move(storage));
  return all;
}

GroupPtr workspaceStorage() {
  const auto orphaned = orphans();
  std::vector<std::string> paths;
  for (const auto& orphan : orphaned) paths.push_back(orphan.dir);
  const auto found = ProviderKit::listedAndMeasured(paths);
  std::vector<OrvItem> items;
  for (std::size_t i = 0; i < orphaned.size(); ++i)
    if (!found[i].usage->empty()) items.push_back(orphanItem(orphaned[i], found[i]));
  // No group at all, rather than an empty one, when nothing is orphaned.
  if (items.empty()) return nullptr;
  return makeGroup("workspace-orphans", "Editor workspace data for deleted projects",
                   "Open tabs, local history and indexes VS Code-style editors keep per folder.", "tray.full",
                   std::vector<Badge>{}, ProviderKit::bySavings(std::move(items)), std::nullopt, std::nullopt);
}

}  // namespace orvane::IDELeftovers
