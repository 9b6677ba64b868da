#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"

namespace orvane {

namespace OrvSettings {
// Project roots from the settings key `projectRoots` (the home folder when the key is absent), only
// those the roots rule accepts (ProjectRoots::check), in their stored form and order.
std::vector<std::string> roots();
// Every stored root, those the roots rule refuses included, in stored order.
std::vector<std::string> storedRoots();
void setRoots(const std::vector<std::string>& roots);
// Changes the stored roots in one step: `change` is given every stored root, those the rule
// refuses now included (a disk that isn't plugged in, a folder renamed for a moment), and returns
// what to store, so a change to some roots leaves the others stored.
void changeRoots(const std::function<std::vector<std::string>(std::vector<std::string> stored)>& change);
// Resolves the user's roots (platform/Roots.h) before either face runs, so that a link on the way
// to one is judged as it stands at start: the home folder, the XDG base folders and each stored
// project root. The home's volume, whose figures every face shows, is the one the home resolves
// to then (platform::homeVolumeFolder).
void resolveRootsAtStart();
}  // namespace OrvSettings

namespace OrvSafety {
// The removal guard: inside the home folder or a project root, at least two components below it,
// no "." or ".." component, and no ".git" entry directly inside. Its bases decide only whether an
// item may be removed; nothing on the way to it is trusted for that (platform/Held.h).
bool canRemove(const std::string& path);
// The base (home folder or root) under which canRemove accepted the path; absent when refused.
std::optional<std::string> acceptingBase(const std::string& path);

// A removal guard's answer, which the road's delete of a listed item takes (Road::removeTree): the
// path it let through, as the delete reaches it, or, exactly when it refused, why, in words that
// follow "Refused to delete <name>: ". Only the guards below make one, and none can be changed
// once made, so the only way to a verdict is to ask a guard.
class Verdict {
 public:
  const std::optional<std::string> accepted;
  const std::optional<Failure> refusal;
  // What it let through may have its immutable and append-only flags cleared where they resist
  // the delete (platform::RemoveOptions::clearProtection): what the user put in the Trash.
  const bool clearsProtection = false;

 private:
  explicit Verdict(std::string accepted, bool clearsProtection = false)
      : accepted(std::move(accepted)), clearsProtection(clearsProtection) {}
  explicit Verdict(Failure refusal) : refusal(std::move(refusal)) {}

  friend Verdict deepInHome(const std::string& path);
  friend Verdict leftoverClone(const std::string& path);
  friend Verdict inTrash(const std::string& path);
};

// The narrower guard of the command line's safe clean, which deletes only what an app rebuilds in
// the user's own folders: whatever canRemove refuses, and then whatever doesn't lie at least two
// components below the home folder (a project root is no base of it). Like every guard's, its
// answer says only whether the item may go: the delete reaches it from the root
// (platform/Held.h), which maps a home given through a link onto its real path.
Verdict deepInHome(const std::string& path);

// The name an earlier version of the duplicate finder gave the clone it made beside a copy, to
// rename over it: this prefix and an upper-case UUID. A crash could leave one behind.
inline constexpr const char* leftoverClonePrefix = ".orvane-clone-";
bool isLeftoverCloneName(const std::string& name);
// The guard of the duplicate finder's sweep of those leftovers: a plain absolute path whose name is
// such a clone's, wherever it lies (it lies beside a copy the user chose to share, so the removal
// guard's rule of depth doesn't decide). The sweep lets one go only once it has found that it
// holds the kept file's bytes, so that its delete loses nothing.
Verdict leftoverClone(const std::string& path);

// The guard of a delete from the Trash: an item directly inside a folder laid out as one of the
// user's Trash folders (the home Trash's "files", ~/.Trash, a volume's .Trash-<uid>/files,
// .Trash/<uid>/files or .Trashes/<uid>), its name no "." or "..". Which of those folders are the
// user's own and trusted the Trash's listing decides (TrashFolders::dirs); this guard keeps its
// delete, which clears protection flags, from reaching anything else. Its verdict clears them.
Verdict inTrash(const std::string& path);

// The folders below which Linux mounts other disks.
const std::vector<std::string>& mountPrefixes();  // /media, /run/media, /mnt
// The disk of `mountPoints` that holds `path` when that disk is mounted below a mount prefix and
// the path lies inside it (not the disk's top folder itself); its mount point, else absent.
std::optional<std::string> mountedDiskBase(const std::string& path, const std::vector<std::string>& mountPoints);

// The folders outside the home folder where applications live (/Applications and its Utilities).
const std::vector<std::string>& applicationFolders();
// The base a move to the Trash reaches `path` from when it is an application bundle directly in
// one of `folders`: a real folder named "<name>.app", not a link, on the mount of the folder it
// lies in, every folder above it real too. Absent for anything else.
std::optional<std::string> applicationBundleBase(const std::string& path, const std::vector<std::string>& folders);

// The guard of a move to the Trash, and the base it accepted the path under: what canRemove
// accepts, what lies inside a disk mounted below a mount prefix, which a file manager would put
// in that disk's own Trash, and an application bundle in one of the applicationFolders(), which
// the Apps screen uninstalls. `refusal` says why, for the user, exactly when there is no base.
struct TrashVerdict {
  std::optional<std::string> base;
  std::optional<Failure> refusal;
};
TrashVerdict forTrash(const std::string& path);
}  // namespace OrvSafety

}  // namespace orvane
