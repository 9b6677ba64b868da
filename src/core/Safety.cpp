#include "core/Safety.h"

#include <algorithm>

#include "core/ProjectRoots.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/Roots.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Volume.h"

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
  platform::homeVolumeFolder();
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

// The path in its standard form, when it is a plain absolute one. "." and ".." are refused outright
// rather than resolved: resolving them is text work that a symbolic link in the path can fool.
std::optional<std::string> plainPath(const std::string& path) {
  if (path.empty() || platform::hasDotComponent(path)) return std::nullopt;
  std::string standard = platform::standardizePath(path);
  if (standard.find("/../") != std::string::npos) return std::nullopt;
  return standard;
}

const Failure notPlain{"its path isn't a plain absolute path"};

Shape shapeOf(const std::string& path, std::string& standard) {
  auto plain = plainPath(path);
  if (!plain) return Shape::refused;
  standard = std::move(*plain);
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

// Of a path no base accepts: whether it is a base or lies inside one, too near its top.
bool nearTheTopOfABase(const std::string& standard) {
  for (auto& base : removalBases())
    if (!base.empty() && (standard == base || isInside(standard, base))) return true;
  return false;
}

std::string refusalOf(const std::string& standard) {
  const std::string folder = platform::parentPath(standard);
  const auto& apps = applicationFolders();
  if (std::find(apps.begin(), apps.end(), folder) != apps.end())
    return "Only an application (a folder named .app, not a link and not another disk) is moved from " + folder + ".";
  if (nearTheTopOfABase(standard))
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

namespace {

// What the removal guard makes of a path: its shape, and the base accepting it, if any.
struct Judged {
  std::string standard;
  Shape shape = Shape::refused;
  std::optional<std::string> base;
};

Judged judge(const std::string& path) {
  Judged judged;
  judged.shape = shapeOf(path, judged.standard);
  if (judged.shape == Shape::candidate) judged.base = baseBelow(judged.standard);
  return judged;
}

// Why a path of this shape isn't let through at all, whatever its base; absent for a candidate.
std::optional<Failure> shapeRefusal(Shape shape) {
  switch (shape) {
    case Shape::refused: return notPlain;
    case Shape::repository: return Failure{"it's the folder of a git repository"};
    case Shape::candidate: break;
  }
  return std::nullopt;
}

// Why canRemove refuses what it judged; absent when it accepts it.
std::optional<Failure> removalRefusal(const Judged& judged) {
  if (judged.base) return std::nullopt;
  if (auto refusal = shapeRefusal(judged.shape)) return refusal;
  if (nearTheTopOfABase(judged.standard)) return Failure{"it sits at the top of your home folder or a project root"};
  return Failure{"it's outside your home folder and your project roots"};
}

// The folders a Trash item lies directly in, by their layout (TrashFolders::dirs finds them).
bool laidOutAsTrash(const std::string& folder) {
  const std::string uid = std::to_string(platform::realUserId());
  if (folder == platform::joinPath(platform::dataHome(), "Trash") + "/files") return true;
  const std::string home = platform::homeDir();
  if (!home.empty() && folder == platform::joinPath(home, ".Trash")) return true;
  for (const std::string& end : {"/.Trash-" + uid + "/files", "/.Trash/" + uid + "/files", "/.Trashes/" + uid})
    if (folder.ends_with(end)) return true;
  return false;
}

}  // namespace

std::optional<std::string> acceptingBase(const std::string& path) { return judge(path).base; }

bool canRemove(const std::string& path) { return acceptingBase(path).has_value(); }

// Narrowed from canRemove's judgement rather than written beside it, so that a rule canRemove
// gains holds for the safe clean too.
Verdict deepInHome(const std::string& path) {
  const Judged judged = judge(path);
  if (auto refusal = removalRefusal(judged)) return Verdict(std::move(*refusal));
  const std::string home = platform::homeDir();
  if (home.empty() || !twoBelow(judged.standard, home))
    return Verdict(Failure{"the safe clean deletes only what lies at least two levels below your home folder"});
  return Verdict(judged.standard);
}

bool isLeftoverCloneName(const std::string& name) {
  const std::string prefix = leftoverClonePrefix;
  if (name.size() != prefix.size() + 36 || !name.starts_with(prefix)) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    const char c = name[prefix.size() + i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

Verdict leftoverClone(const std::string& path) {
  const auto standard = plainPath(path);
  if (!standard) return Verdict(notPlain);
  if (!isLeftoverCloneName(platform::lastComponent(*standard)))
    return Verdict(Failure{"it isn't named as a clone an earlier version left behind"});
  return Verdict(*standard);
}

// What the user trashed goes whatever it is, a repository's folder included.
Verdict inTrash(const std::string& path) {
  const auto standard = plainPath(path);
  if (!standard) return Verdict(notPlain);
  if (*standard == "/" || !laidOutAsTrash(platform::parentPath(*standard))) return Verdict(Failure{"it isn't in a Trash folder"});
  return Verdict(*standard, true);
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
