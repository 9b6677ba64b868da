#include <map>
#include <optional>

#include "core/DiskScanner.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "core/Wording.h"
#include "platform/Files.h"
#include "platform/HomeLayout.h"
#include "platform/Landlock.h"
#include "platform/Paths.h"
#include "providers/developer/ProviderKit.h"
#include "providers/developer/Toolchains.h"
#include "platform/Text.h"

namespace orvane::Toolchains {

namespace {

constexpr double brewTimeout = 30;
constexpr double rustupTimeout = 300;

struct GroupInfo {
  const char* id;
  const char* title;
  const char* subtitle;
  const char* icon;
};

const GroupInfo groupTable[] = {
    {"node", "Node.js Versions", "Old versions pile up with every upgrade.", "hexagon"},
    {"python", "Python Versions", "", "chevron.left.forwardslash.chevron.right"},
    {"ruby", "Ruby Versions", "", "diamond"},
    {"rust", "Rust Toolchains", "", "gearshape.2"},
    {"flutter", "Flutter SDKs", "", "bird"},
    {"java", "Java JDKs", "Downloaded by IntelliJ, Android Studio or SDKMAN.", "cup.and.saucer"},
    {"go", "Go SDKs", "", "g.circle"},
    {"ndk", "Android NDKs", "Each project may pin its own NDK version.", "cpu"},
    {"xcode", "Xcode", "Archives, previews and build caches.", "hammer"},
    {"brew", "Homebrew", "Downloads and outdated versions.", "mug"},
};

enum class Rule { none, nvm, rustup };

struct VersionFolder {
  const char* group;
  const char* folder;  // "~/…", or below each folder of `place` when there is one
  const char* manager;
  Rule rule;
  std::optional<platform::HomePlace> place = std::nullopt;
};

const VersionFolder versionTable[] = {
    {"node", "~/.nvm/versions/node", "nvm", Rule::nvm},
    // fnm keeps its versions in the application-support folder: the data folder on Linux.
    {"node", "fnm/node-versions", "fnm", Rule::none, platform::HomePlace::applicationSupport},
    {"node", "~/.volta/tools/image/node", "volta", Rule::none},
    {"node", "~/.asdf/installs/nodejs", "asdf", Rule::none},
    {"python", "~/.pyenv/versions", "pyenv", Rule::none},
    {"python", "~/.local/share/uv/python", "uv", Rule::none},
    {"python", "~/.asdf/installs/python", "asdf", Rule::none},
    {"ruby", "~/.rbenv/versions", "rbenv", Rule::none},
    {"ruby", "~/.rubies", "chruby", Rule::none},
    {"ruby", "~/.asdf/installs/ruby", "asdf", Rule::none},
    {"rust", "~/.rustup/toolchains", "rustup", Rule::rustup},
    {"flutter", "~/fvm/versions", "fvm", Rule::none},
    {"flutter", "~/.fvm/versions", "fvm", Rule::none},
    {"java", "", "JDK", Rule::none, platform::HomePlace::javaVirtualMachines},
    {"go", "~/sdk", "go", Rule::none},
    {"ndk", "ndk", "NDK", Rule::none, platform::HomePlace::androidSdk},
};

struct XcodeCache {
  const char* label;
  const char* folder;
  const char* detail;
};

const XcodeCache xcodeCaches[] = {
    {"All DerivedData", "/Xcode/DerivedData", "Build cache for every Xcode project"},
    {"SwiftUI Previews", "/Xcode/UserData/Previews", "Preview simulators and builds"},
    {"Old device support files", "/Xcode/iOS DeviceSupport", "Re-created when you plug in a device"},
};

GroupPtr makeToolGroup(const std::string& id, std::vector<OrvItem> items) {
  for (const auto& info : groupTable)
    if (id == info.id)
      return makeGroup(std::string(info.id), std::string(info.title), std::string(info.subtitle),
                       std::string(info.icon), std::vector<Badge>{}, std::move(items), std::nullopt, std::nullopt);
  return nullptr;
}

// nvm's default alias may be a major version (18), a full folder name, or a name like lts/iron.
CurrentTest nvmRule() {
  std::string alias = read("/.nvm/alias/default");
  return [alias](const std::string& name) {
    if (alias.empty()) return false;
    return name == alias || name.rfind("v" + alias + ".", 0) == 0 || name == "v" + alias;
  };
}

std::string rustupDefault() {
  for (const auto& line : splitNonEmpty(read("/.rustup/settings.toml"), '\n')) {
    if (line.rfind("default_toolchain", 0) != 0) continue;
    auto pieces = splitNonEmpty(line, '"');
    return pieces.size() >= 2 ? pieces[1] : "";
  }
  return "";
}

CurrentTest rustupRule() {
  std::string toolchain = rustupDefault();
  return [toolchain](const std::string& name) { return !toolchain.empty() && name == toolchain; };
}

// rustup's home: the folder its toolchains folder lies in.
std::string rustupHome(const std::string& toolchain) { return platform::parentPath(platform::parentPath(toolchain)); }

// The record rustup keeps of an installed toolchain beside it, which it removes first on uninstall.
std::string updateHash(const std::string& toolchain) {
  return rustupHome(toolchain) + "/update-hashes/" + platform::lastComponent(toolchain);
}

// rustup runs confined by the kernel to the toolchain's folder, executing itself only, and on the
// home the toolchain was listed in (not one RUSTUP_HOME names elsewhere). Its update hash lies in
// a folder beside the toolchains, where rustup may change nothing (removing one entry there would
// allow removing them all), so Orvane removes it first through its guarded delete: rustup finds
// it gone and goes on. Orvane removes the toolchain's emptied folder itself too (runConfined).
std::optional<Failure> uninstall(const std::string& rustup, const std::string& name, const std::string& path,
                                 const Road::Listed& hashListed) {
  if (!OrvSafety::canRemove(path)) return Failure{"Refused to run rustup on " + homeForm(path)};
  if (auto failed = Road::removeTree(hashListed).failed()) return failed;
  // rustup reads its settings, the home's and the system's, and looks for the toolchain among the
  // installed ones before it acts.
  const std::string home = rustupHome(path);
  const auto result = Shell::runConfined(rustup, {"toolchain", "uninstall", name}, rustupTimeout,
                                         {.items = {path},
                                          .environment = {"RUSTUP_HOME=" + home},
                                          .reads = {home + "/settings.toml", "/etc/rustup/settings.toml"},
                                          .lists = {platform::parentPath(path)}});
  if (result.code == 0) return std::nullopt;
  const std::string text = Shell::failureText(result);
  return Failure{text.empty() ? "rustup failed" : text};
}

// Toolchains go through rustup when it is there, so its own records stay right. Where the kernel
// can't confine it, Orvane does what rustup would (the toolchain and its update hash go) with its
// own guarded delete: a rustup reading the toolchain's folder while someone changes it could be
// led out of it, and Orvane's delete never follows a link out of its folder.
ActionMaker rustupAction() {
  auto rustup = Shell::which("rustup");
  const bool confinable = platform::Landlock::abi() > 0;
  return [rustup, confinable](const std::string& name, const std::string& path) {
    if (!rustup || !confinable) return OrvAction::removePaths({path, updateHash(path)});
    // The update hash is taken as it is while listing, as the toolchain's folder is.
    OrvAction action = OrvAction::custom([rustup = *rustup, name, path, hash = Road::listing(updateHash(path))] {
      return uninstall(rustup, name, path, hash);
    });
    action.commands = {{*rustup, "toolchain", "uninstall", name}};
    // What rustup frees is what left of the toolchain's folder, not the figure it was listed with.
    action.shrinks = {path};
    return action;
  };
}

std::string expanded(const std::string& folder) {
  return folder.starts_with("~") ? ProviderKit::home() + folder.substr(1) : folder;
}

// The row's folder, or, for a macOS Library place, the folder below each place it lives in here.
std::vector<std::string> rowFolders(const VersionFolder& row) {
  if (!row.place) return {row.folder};
  if (*row.folder == '\0') return platform::homeFolders(*row.place);
  return platform::homePaths(*row.place, row.folder);
}

}  // namespace

std::vector<std::string> versionFolders() {
  std::vector<std::string> all;
  for (const auto& row : versionTable)
    for (const auto& folder : rowFolders(row))
      all.push_back(expanded(folder));
  return all;
}

namespace {

std::vector<GroupPtr> versionGroups() {
  CurrentTest nvm = nvmRule(), rust = rustupRule();
  ActionMaker rustAction = rustupAction();
  std::map<std::string, std::vector<OrvItem>> byGroup;
  for (const auto& row : versionTable)
    for (const auto& folder : rowFolders(row)) {
      auto items = row.rule == Rule::nvm      ? versions(folder, row.manager, nvm)
                   : row.rule == Rule::rustup ? versions(folder, row.manager, rust, rustAction)
                                              : versions(folder, row.manager);
      auto& list = byGroup[row.group];
      for (auto& item : items) list.push_back(std::move(item));
    }
  std::vector<GroupPtr> groups;
  for (const auto& info : groupTable) {
    auto found = byGroup.find(info.id);
    if (found == byGroup.end() || found->second.empty()) continue;
    groups.push_back(makeToolGroup(info.id, ProviderKit::bySavings(std::move(found->second))));
  }
  return groups;
}

std::vector<OrvItem> archives() {
  std::string root = platform::macFolder(platform::HomePlace::developer) + "/Xcode/Archives";
  std::vector<OrvItem> items;
  for (const auto& date : ProviderKit::children(root)) {
    for (const auto& entry : ProviderKit::allChildren(root + "/" + date)) {
      if (entry.size() < 10 || entry.compare(entry.size() - 10, 10, ".xcarchive") != 0) continue;
      std::string path = root + "/" + date + "/" + entry;
      OrvItem item = OrvItem::measured(path, entry.substr(0, entry.size() - 10));
      item.detail = "Archived " + date;
      item.badges = {{"archive", Badge::Tone::info}};
      item.warning = "Archives are needed to symbolicate crash reports of shipped builds";
      items.push_back(std::move(item));
    }
  }
  return items;
}

// The caches' contents go, the folders stay, so Xcode finds them where it expects them.
std::vector<OrvItem> caches() {
  std::vector<OrvItem> items;
  for (const auto& row : xcodeCaches) {
    std::string path = platform::macFolder(platform::HomePlace::developer) + row.folder;
    if (!platform::exists(path)) continue;
    std::vector<std::string> contents;
    for (const auto& entry : ProviderKit::allChildren(path)) contents.push_back(path + "/" + entry);
    // What the contents hold is taken before they are measured.
    OrvAction remove = OrvAction::removePaths(contents);
    auto usage = ProviderKit::measure({contents}).front();  // the folder's own blocks stay with it
    if (usage.empty()) continue;
    OrvItem item = OrvItem::measured(path, row.label, {.usage = usage, .action = std::move(remove)});
    item.detail = row.detail;
    item.selected = true;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

std::string read(const std::string& relative) {
  auto text = platform::readFile(ProviderKit::home() + relative);
  return text ? trim(*text) : "";
}

std::vector<OrvItem> versions(const std::string& folder, const std::string& manager, const CurrentTest& current,
                              const ActionMaker& action) {
  std::string base = expanded(folder);
  std::vector<OrvItem> items;
  for (const auto& name : ProviderKit::children(base)) {
    std::string path = base + "/" + name;
    if (!platform::isDirectory(path)) continue;
    // What the path holds, or what the action names, is taken before it is measured.
    Measuring found{.listed = Road::listing(path), .action = action ? std::optional(action(name, path)) : std::nullopt};
    found.usage = DiskScanner::usage(path);
    if (found.usage->empty()) continue;
    bool isCurrent = current && current(name);
    OrvItem item = OrvItem::measured(path, name, found);
    item.detail = path;
    item.badges = {{manager, Badge::Tone::info}};
    if (isCurrent) item.badges.push_back({"default", Badge::Tone::ok});
    if (isCurrent) item.warning = name + " is your default " + manager + " version";
    items.push_back(std::move(item));
  }
  return items;
}

GroupPtr homebrew() {
  auto brew = Shell::which("brew");
  if (!brew) return nullptr;
  std::string cache = trim(Shell::run(*brew, {"--cache"}, brewTimeout).out);
  if (cache.empty()) return nullptr;
  auto usage = DiskScanner::usage(cache);
  if (usage.empty()) return nullptr;
  OrvItem item;
  item.id = "brew-cleanup";
  item.name = "Download cache & old versions";
  item.detail = "brew cleanup --prune=all -s";
  item.size = usage.size;
  item.freeable = usage.freeable;
  item.selected = true;
  // Not confined as rustup is. brew is a shell script that starts Ruby, git and the system's
  // programs, and cleanup changes brew's whole prefix (old kegs, their links, its locks) beside
  // the cache: rules it could run under would allow executing the system's programs and writing
  // throughout the prefix, where whoever can write already changes brew's own code.
  item.action = OrvAction::run({{*brew, "cleanup", "--prune=all", "-s"}});
  item.revealPath = cache;
  return makeToolGroup("brew", {std::move(item)});
}

ProviderResult load() {
  auto groups = versionGroups();
  auto xcode = archives();
  for (auto& item : caches()) xcode.push_back(std::move(item));
  if (!xcode.empty()) groups.push_back(makeToolGroup("xcode", ProviderKit::bySavings(std::move(xcode))));
  if (auto brew = homebrew()) groups.push_back(brew);

  ProviderResult result;
  result.groups = ProviderKit::byTotal(std::move(groups));
  if (result.groups.empty()) result.note = "No extra toolchains or SDKs found.";
  return result;
}

}  // namespace orvane::Toolchains
