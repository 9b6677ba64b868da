#include "platform/HomeLayout.h"

#include <algorithm>

#include "platform/Paths.h"

namespace orvane::platform {

namespace {

struct Row {
  HomePlace place;
  const char* mac;  // below the home folder
};

constexpr Row rows[] = {
    {HomePlace::caches, "Library/Caches"},
    {HomePlace::applicationSupport, "Library/Application Support"},
    {HomePlace::preferences, "Library/Preferences"},
    {HomePlace::logs, "Library/Logs"},
    {HomePlace::pnpm, "Library/pnpm"},
    {HomePlace::androidSdk, "Library/Android/sdk"},
    {HomePlace::javaVirtualMachines, "Library/Java/JavaVirtualMachines"},
    {HomePlace::dockerDesktop, "Library/Containers/com.docker.docker/Data"},
    {HomePlace::containers, "Library/Containers"},
    {HomePlace::groupContainers, "Library/Group Containers"},
    {HomePlace::applicationScripts, "Library/Application Scripts"},
    {HomePlace::savedApplicationState, "Library/Saved Application State"},
    {HomePlace::httpStorages, "Library/HTTPStorages"},
    {HomePlace::webKit, "Library/WebKit"},
    {HomePlace::cookies, "Library/Cookies"},
    {HomePlace::launchAgents, "Library/LaunchAgents"},
    {HomePlace::developer, "Library/Developer"},
    {HomePlace::messages, "Library/Messages"},
    {HomePlace::iTunes, "Library/iTunes"},
};

// The cache folder is for what a program can make or download again, and most programs keep to
// that; these are the entries where popular setups, following the XDG folders loosely, keep what
// exists nowhere else.
const std::vector<KeptCacheEntry> keptEntries = {
    {"zsh", "shell history: zsh setups set HISTFILE to ~/.cache/zsh/history"},
    {"bash", "shell history: bash setups set HISTFILE to ~/.cache/bash/history"},
    {"vim", "editor undo history, swap files of unsaved changes and backups: vim setups set undodir, directory and "
            "backupdir below ~/.cache/vim"},
    {"nvim", "editor undo history, swap files of unsaved changes and backups: Neovim setups set undodir, directory "
             "and backupdir below ~/.cache/nvim"},
};

// The XDG base folders as this process sees them; a folder that can't serve is empty.
struct Bases {
  std::string home, cache, config, data, state;
};

// Whether `inner` is `outer` or lies below it.
bool holds(const std::string& outer, const std::string& inner) {
  if (inner == outer) return true;
  return inner.rfind(outer.back() == '/' ? outer : outer + "/", 0) == 0;
}

bool overlap(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && (holds(a, b) || holds(b, a));
}

// A base folder that is the home folder, or holds it, would turn the whole home into caches or
// settings; it counts as unset.
std::string usable(const std::string& folder, const std::string& home) {
  std::string tidy = standardizePath(folder);
  if (tidy.empty() || tidy[0] != '/' || holds(tidy, home)) return "";
  return tidy;
}

Bases bases() {
  std::string home = standardizePath(homeDir());
  if (home.empty() || home[0] != '/') return {};
  return {home, usable(cacheHome(), home), usable(configHome(), home), usable(dataHome(), home),
          usable(stateHome(), home)};
}

// A folder whose entries are offered for deletion whole stands in only when it shares no ground
// with the other base folders.
std::string apart(const std::string& folder, const std::vector<std::string>& others) {
  bool shared = std::any_of(others.begin(), others.end(), [&](const std::string& o) { return overlap(folder, o); });
  return shared ? "" : folder;
}

std::string below(const std::string& folder, const std::string& rest) {
  return folder.empty() ? "" : joinPath(folder, rest);
}

std::vector<std::string> hostFolders(HomePlace place, const Bases& b) {
  switch (place) {
    case HomePlace::caches: return {apart(b.cache, {b.config, b.data, b.state})};
    case HomePlace::applicationSupport: return {b.config, b.data};
    case HomePlace::preferences: return {b.config};
    case HomePlace::logs: return {apart(b.state, {b.config, b.data, b.cache})};
    case HomePlace::pnpm: return {below(b.data, "pnpm")};
    case HomePlace::androidSdk: return {below(b.home, "Android/Sdk")};
    case HomePlace::javaVirtualMachines: return {below(b.home, ".jdks")};
    case HomePlace::dockerDesktop: return {below(b.home, ".docker/desktop")};
    default: return {};
  }
}

const char* macRelative(HomePlace place) {
  for (const auto& row : rows)
    if (row.place == place) return row.mac;
  return "Library";
}

void addOnce(std::vector<std::string>& to, const std::string& folder) {
  if (!folder.empty() && std::find(to.begin(), to.end(), folder) == to.end()) to.push_back(folder);
}

}  // namespace

std::vector<std::string> homeFolders(HomePlace place) {
  Bases b = bases();
  if (b.home.empty()) return {};
  std::vector<std::string> folders;
  for (const auto& folder : hostFolders(place, b)) addOnce(folders, folder);
  std::string mac = joinPath(b.home, macRelative(place));
  if (exists(mac)) addOnce(folders, mac);
  return folders;
}

std::vector<std::string> homePaths(HomePlace place, const std::string& rest) {
  std::vector<std::string> paths;
  for (const auto& folder : homeFolders(place)) addOnce(paths, joinPath(folder, rest));
  return paths;
}

std::string macFolder(HomePlace place) { return joinPath(homeDir(), macRelative(place)); }

std::string shownFolder(HomePlace place) {
  Bases b = bases();
  for (const auto& folder : hostFolders(place, b))
    if (!folder.empty()) return folder;
  return macFolder(place);
}

std::vector<std::string> libraryStandIns() {
  Bases b = bases();
  std::vector<std::string> folders;
  for (const auto& folder : {b.cache, b.config, b.data, b.state}) addOnce(folders, folder);
  // A home laid out as a Mac's keeps programs' data in the table's folders, looked in as theirs
  // where they exist; the rest of ~/Library is the user's own on this system.
  if (!b.home.empty())
    for (const auto& row : rows)
      if (std::string mac = joinPath(b.home, row.mac); exists(mac)) addOnce(folders, mac);
  return folders;
}

const std::vector<KeptCacheEntry>& keptCacheEntries() { return keptEntries; }

bool isKeptCacheEntry(const std::string& name) {
  return std::any_of(keptEntries.begin(), keptEntries.end(),
                     [&](const KeptCacheEntry& kept) { return name == kept.name; });
}

std::string dotCacheApart() {
  Bases b = bases();
  if (b.home.empty()) return "";
  return apart(joinPath(b.home, ".cache"), {b.cache, b.config, b.data, b.state});
}

}  // namespace orvane::platform
