#include "core/Safety.h"

#include <algorithm>

#include "core/ProjectRoots.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/Roots.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace orvane {

namespace OrvSettings {

namespace {

constexpr const char* rootsKey = "projectRoots";

std::vector<std::string> rootsFrom(const nlohmann::json* stored) {
  if (!stored || !stored->is_array()) return {platform::homeDir()};
  std::vector<std::string> result;
  for (const auto& entry : *stored) {
    if (!entry.is_string()) return {platform::homeDir()};
    result.push_back(entry.get<std::string>());
  }
  return result;
}

}  // namespace

std::vector<std::string> storedRoots() {
  auto stored = platform::Settings::shared().value(rootsKey);
  return rootsFrom(stored ? &*stored : nullptr);
}

// Filtered here, where every screen, command and the guard read them, so a stored root that fails
// the roots rule (written by hand, or by an older version) is neither searched nor a removal base.
std::vector<std::string> roots() { return ProjectRoots::accepted(storedRoots(), platform::homeDir()); }

void setRoots(const std::vector<std::string>& roots) {
  platform::Settings::shared().set(rootsKey, roots);
}

void changeRoots(const std::function<std::vector<std::string>(std::vector<std::string> stored)>& change) {
  platform::Settings::shared().update([&](nlohmann::json& object) {
    auto found = object.find(rootsKey);
    object[rootsKey] = change(rootsFrom(found == object.end() ? nullptr : &*found));
  });
}

void resolveRootsAtStart() {
  platform::userRoots();
  platform::userFolders();
  roots();  // each stored root is judged as the user's roots resolve it
}

}  // namespace OrvSettings

namespace OrvSafety {

namespace {

bool twoBelow(const std::string& path, const std::string& base) {
  std::string prefix = base + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  return platform::splitPath(path.substr(prefix.size())).size() >= 2;
}

using platform::isInside;

// What the removal guard makes of a path, before any kind of base is looked for.
enum class Shape { refused, repository, candidate };

Shape shapeOf(const std::string& path, std::string& standard) {
  // "." and ".." are refused outright rather than resolved: resolving them is text work that a
  // symbolic link in the path can fool.
  if (path.empty() || platform::hasDotComponent(path)) return Shape::refused;
  standard = platform::standardizePath(path);
  if (standard.find("/../") != std::string::npos) return Shape::refused;
  // A repository's or worktree's own folder is never removed.
  if (platform::lexists(standard + "/.git")) return Shape::repository;
  return Shape::candidate;
}

std::vector<std::string> removalBases() {
  const std::string home = platform::homeDir();
  std::vector<std::string> bases = {home};
  for (auto& root : OrvSettings::roots())
    if (std::find(bases.begin(), bases.end(), root) == bases.end()) bases.push_back(root);
  return bases;
}

std::optional<std::string> baseBelow(const std::string& standard) {
  for (auto& base : removalBases())
    if (!base.empty() && twoBelow(standard, base)) return base;
  return std::nullopt;
}

std::string refusalOf(const std::string& standard) {
  const std::string folder = platform::parentPath(standard);
  const auto& apps = applicationFolders();
  if (std::find(apps.begin(), apps.end(), folder) != apps.end())
    return "Only an application (a folder named .app, not a link and not another disk) is moved from " + folder + ".";
  for (auto& base : removalBases())
    if (!base.empty() && (standard == base || isInside(standard, base)))
      return "It sits at the top of your home folder or a project root; Orvane moves only what lies deeper.";
  const auto points = platform::mountPoints();
  if (std::find(points.begin(), points.end(), standard) != points.end())
    for (const auto& prefix : mountPrefixes())
      if (isInside(standard, prefix))
        return "It's where a disk is mounted; Orvane moves only what lies inside the disk.";
  return "It's outside your home folder, your project roots and the disks mounted under /media, /run/media "
         "and /mnt.";
}

}  // namespace

std::optional<std::string> acceptingBase(const std::string& path) {
  std::string standard;
  if (shapeOf(path, standard) != Shape::candidate) return std::nullopt;
  return baseBelow(standard);
}

bool canRemove(const std::string& path) { return acceptingBase(path).has_value(); }

std::optional<std::string> deepInHome(const std::string& path) {
  const std::string home = platform::homeDir();
  if (home.empty() || path.compare(0, home.size() + 1, home + "/") != 0) return std::nullopt;
  const auto parts = platform::splitPath(path.substr(home.size() + 1));
  if (parts.size() < 2 || platform::hasDotComponent(path)) return std::nullopt;
  std::string below;
  for (const auto& part : parts) below += "/" + part;
  return home + below;
}

const std::vector<std::string>& mountPrefixes() {
  static const std::vector<std::string> prefixes = {"/media", "/run/media", "/mnt"};
  return prefixes;
}

// The innermost mount point holding the path decides: a disk mounted inside another is its own.
std::optional<std::string> mountedDiskBase(const std::string& path, const std::vector<std::string>& mountPoints) {
  std::optional<std::string> holder;
  for (const auto& point : mountPoints)
    if (isInside(path, point) && (!holder || point.size() > holder->size())) holder = point;
  if (!holder) return std::nullopt;
  for (const auto& prefix : mountPrefixes())
    if (isInside(*holder, prefix)) return holder;
  return std::nullopt;
}

const std::vector<std::string>& applicationFolders() {
  static const std::vector<std::string> folders = {"/Applications", "/Applications/Utilities"};
  return folders;
}

// The Apps screen moves the applications it lists to the Trash, and those in /Applications lie
// outside every other base. Exactly the shape it lists is let through: a bundle directly in an
// application folder, no deeper (its own files go with it) and nothing beside it. A link there
// could name anything, and a disk or a folder bound onto the bundle's name would move what isn't
// the application, so both stay. The move is reached from "/" through folders opened without
// following links, so a folder above it swapped for a link after this check fails the move.
std::optional<std::string> applicationBundleBase(const std::string& path, const std::vector<std::string>& folders) {
  if (std::find(folders.begin(), folders.end(), platform::parentPath(path)) == folders.end()) return std::nullopt;
  const std::string name = platform::lastComponent(path), suffix = ".app";
  if (name.size() <= suffix.size() || name.front() == '.' ||
      lowercased(name.substr(name.size() - suffix.size())) != suffix)
    return std::nullopt;
  std::string at;
  for (const auto& part : platform::splitPath(path)) {
    at += "/" + part;
    if (!platform::folderStatus(at).isDirectory) return std::nullopt;
  }
  if (!platform::onParentMount(path)) return std::nullopt;
  return "/";
}

TrashVerdict forTrash(const std::string& path) {
  std::string standard;
  switch (shapeOf(path, standard)) {
    case Shape::refused: return {.refusal = Failure{"Its path isn't a plain absolute path."}};
    case Shape::repository: return {.refusal = Failure{"It's the folder of a git repository; move what's inside it instead."}};
    case Shape::candidate: break;
  }
  if (auto base = baseBelow(standard)) return {.base = base};
  if (auto disk = mountedDiskBase(standard, platform::mountPoints())) return {.base = disk};
  if (auto bundle = applicationBundleBase(standard, applicationFolders())) return {.base = bundle};
  return {.refusal = Failure{refusalOf(standard)}};
}

}  // namespace OrvSafety

}  // namespace orvane
